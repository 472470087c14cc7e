#pragma once
// The device history: a property list shared by all users ("shared_devices_history.plist", file
// kind 42) recording every modem used with the application, one record per manufacturer, model and
// serial number, with the firmware and PRL versions it last reported and when it was last
// attached. The update client asks whether the current device is ready, prunes old records by the
// server's date, and lists recently attached other devices in its requests.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "foundation/Value.h"

namespace fnd {
class RunLoop;
}

namespace sal {

// What the device history asks of a device controller. Texts are nullopt when the device does not
// know them (yet).
class History_Device {
 public:
  virtual ~History_Device() = default;
  // False for an object that is not a device controller after all.
  virtual bool Is_Device_Controller() const { return true; }
  virtual bool isSDKStarted() const = 0;
  virtual bool isShuttingDownSDK() const = 0;
  virtual std::optional<std::string> manufacturer() const = 0;
  virtual std::optional<std::string> deviceModel() const = 0;
  virtual std::optional<std::string> firmwareVersion() const = 0;
  virtual std::optional<std::string> PRLVersionAsInteger() const = 0;
  virtual bool has_Cellular_PRL_Version() const = 0;
  virtual std::optional<std::uint32_t> venderID() const = 0;
  virtual std::optional<std::uint32_t> productID() const = 0;
  virtual std::optional<std::string> getHardwareCatagory() const = 0;
  virtual std::optional<std::string> ESN() const = 0;
  virtual std::optional<std::string> imei() const = 0;
  virtual bool isConnected() const = 0;
  virtual bool isRoaming() const = 0;
};

class Device_History_Log {
 public:
  // `loop` runs the delayed retries (the main run loop when null).
  explicit Device_History_Log(fnd::RunLoop* loop = nullptr);

  bool Determine_Device_Ready_For_Usage(const History_Device* device);
  bool Get_All_Device_Serial_Numbers(const History_Device* device, std::optional<std::string>* serial_Esn,
                                     std::optional<std::string>* serial_Imei);
  std::string Get_Arbitrary_ESN_Or_IMEI(const History_Device* device);
  // Records the device, or retries every 15 s while its facts are not all known.
  void Add_To_Device_History_List(const std::shared_ptr<History_Device>& device);
  void Add_To_Device_History_List_Deferred_Release(const std::shared_ptr<History_Device>& device);

  // Lists of type 0 (firmware), 1 (PRL) and 2 (serial numbers); nullopt when nothing is listed.
  std::optional<std::string> Get_Current_Inactive_Device_Model_Firmware_Strings(
      const std::string& field_Header, const std::optional<std::string>& manufacturer,
      const std::optional<std::string>& model, const std::optional<std::string>& serialnumber, int list_Creation_Mode);
  std::optional<std::string> Get_Current_Inactive_Device_Model_Prl_Strings(
      const std::string& field_Header, const std::optional<std::string>& manufacturer,
      const std::optional<std::string>& model, const std::optional<std::string>& serialnumber, int list_Creation_Mode);
  std::optional<std::string> Get_Current_Inactive_Device_Model_Serial_Strings(
      const std::string& field_Header, const std::optional<std::string>& manufacturer,
      const std::optional<std::string>& model, const std::optional<std::string>& serialnumber, int list_Creation_Mode);
  std::optional<std::string> Concat_Inactive_Device_Firmware_Or_Prl(const std::string& field_Header,
                                                                    const std::optional<std::string>& manufacturer,
                                                                    const std::optional<std::string>& model,
                                                                    const std::optional<std::string>& serialnumber,
                                                                    int list_Creation_Mode, int type_Of_Information);
  std::optional<std::string> Concat_Unique_Recent_Firmware_Or_Prl(const fnd::Value::Array& list,
                                                                  const std::string& field_Header,
                                                                  const std::optional<std::string>& manufacturer,
                                                                  const std::optional<std::string>& model,
                                                                  const std::optional<std::string>& serialnumber,
                                                                  int list_Creation_Mode, int type_Of_Information);
  bool Scan_List_Checking_Unique(const fnd::Value& record, const fnd::Value::Array& list_To_Scan,
                                 int type_Of_Information, bool* is_Unique);
  std::optional<std::string> Concat_Firmware_Or_Prl_From_List(const fnd::Value::Array& list,
                                                              const std::string& field_Header, int type_Of_Information);

  // Drops records attached more than 182.625 days before `date_Text` and repairs future dates.
  void Prune_Device_History_List(const std::string& date_Text);
  void Delete_All_Devices_Much_Older_Than(fnd::Value::Array& list, fnd::Date current_Date, bool* found_Something);

  // The file's path (kind 42, all users), or nullopt.
  static std::optional<std::string> History_Path();

 private:
  bool Write_History(const std::string& path, const fnd::Value::Array& list, const char* operation);
  fnd::RunLoop* loop_;
  // Delayed retries hold only a weak reference, so a retry that fires after this object has gone
  // does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace sal
