#pragma once
// What the controller's firmware and PRL updates and the update-server request's device texts ask
// of the program's objects: the device manager's devices (read, marked busy, their SDK stopped and
// started), the update client's task runner that runs a firmware updater, the manual PRL window,
// the device history and a blocking pause on the main thread. Linux_Device_Update_Parts answers
// with the real objects; tests use a fake.
//
// A device is named by its role in the device manager: the current ready device
// (`currentReadyDevice`), the current device (`currentDevice`), or the device whose SDK was last
// stopped for an update (its manager may no longer count it as current while its SDK is closed;
// the current device when that device is gone).
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>

namespace app {
struct Commandline_Task_Record;
}

namespace application {

enum class Update_Device_Role { Ready, Current, Updated };

// What the update orchestration reads of a device; `present` false when the manager has no such
// device (every other field is then empty).
struct Update_Device_Facts {
  bool present = false;
  bool sdk_Started = false;      // `isSDKStarted`
  bool busy = false;             // `isProbablyUpdatingFirmwareOrPrl`
  bool connected = false;        // `isConnected`
  std::optional<std::string> manufacturer;
  std::optional<std::string> model;                   // `deviceModel`
  std::optional<std::string> firmware_Version;        // `firmwareVersion`
  std::optional<std::string> prl_Version_As_Integer;  // `PRLVersionAsInteger`
  std::optional<std::string> mdn;                     // `MDN`
  std::optional<std::string> mac_Address;             // `MACAddress`
  std::optional<std::string> meid;                    // `MEID`
  std::optional<std::string> esn;                     // `ESN`
  std::optional<std::string> driver_Version;          // `driverVersion`; nullopt when it reports none
  std::uint16_t vendor_ID = 0;
  std::uint16_t product_ID = 0;
};

// A device's update marks: `setUpdatingFirmware`, `setUpdatingPRL`, `clearUpdatingFirmwareOrPRL`.
enum class Update_Mark { Firmware, Prl, Cleared };

// The device history's lists of the devices not plugged in now.
enum class Inactive_Device_List { Firmware, Prl, Serial };

class Device_Update_Parts {
 public:
  virtual ~Device_Update_Parts() = default;

  // ---- devices
  virtual Update_Device_Facts Update_Device(Update_Device_Role role) = 0;
  // Nothing without such a device.
  virtual void Set_Update_Mark(Update_Device_Role role, Update_Mark mark) = 0;
  // `stopSDK` and `startSDK:` (with the device manager) of the device: 0 when done, else the
  // device's error code; -1 without such a device. A device started again while the manager has
  // no current device becomes its current device once more.
  virtual int Stop_Device_SDK(Update_Device_Role role) = 0;
  virtual int Start_Device_SDK(Update_Device_Role role) = 0;

  // ---- the update client
  // `Determine_CCS_Updates_Active` of the update client's check engine (false without one).
  virtual bool Update_Checks_Active() = 0;
  // The task runner (`Launch_Commandline_Task:...` with no arguments and a window, `Is_Task_Still_Launched:`,
  // `Delete_Temp_Task_Outputfile:`), and the end of a task that is given up on.
  virtual bool Launch_Updater_Task(app::Commandline_Task_Record* record, const std::string& executable) = 0;
  virtual bool Is_Updater_Task_Still_Launched(app::Commandline_Task_Record* record) = 0;
  virtual void Delete_Updater_Task_Output(app::Commandline_Task_Record* record) = 0;
  virtual bool Terminate_Updater_Task(app::Commandline_Task_Record* record) = 0;

  // ---- the manual PRL window
  // `NQLDownloaderWindowController isDownloaderWindowOpen`.
  virtual bool Is_PRL_Window_Open() = 0;
  // `sharedPRLWindowController:updateFromPath:` for the ready device, run modally; returns when the
  // window has closed (at once without a ready device).
  virtual void Run_PRL_Window_For_Ready_Device(const std::string& path) = 0;

  // ---- the device history (nothing, false or nullopt without one)
  virtual bool Has_Device_History() = 0;
  // `Get_All_Device_Serial_Numbers:serial_Esn:serial_Imei:` of the ready device.
  virtual bool Ready_Device_Serial_Numbers(std::optional<std::string>* esn, std::optional<std::string>* imei) = 0;
  // The list of the devices other than the ready device, with the field header of the list.
  virtual std::optional<std::string> Inactive_Device_Strings(Inactive_Device_List list, int list_Mode) = 0;
  virtual void Prune_Device_History(const std::string& ccs_Date) = 0;

  // ---- waiting
  // Blocks the main thread for the given seconds (the virtual clock moves on in tests).
  virtual void Pause_Main_Thread(double seconds) = 0;
};

}  // namespace application
