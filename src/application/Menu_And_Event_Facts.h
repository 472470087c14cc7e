#pragma once
// What the controller reads of the device layer to validate the menus and to write connection
// event records: plain snapshots taken by the Controller_Parts at the moment of asking, so that the
// rules themselves stay in the controller and can be tested with any device state.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Value.h"

namespace application {

// One device controller as the menu rules see it. `present` NO: no such device (every other field
// is then meaningless).
struct Menu_Device_Facts {
  bool present = false;
  std::string category;  // `getHardwareCatagory`
  bool sdk_Started = false;
  bool connected = false;
  bool enabled = false;  // `isEnabled`
  bool activated = false;
  bool performing_OMA = false;
  bool performing_IOTA = false;
  bool performing_Activation = false;
  bool modem_Locked = false;     // `isModemLocked`
  bool will_Be_Locked = false;   // `willModemBeLocked`
  bool supports_Lock_Device = false;
  bool supports_Auto_Lock = false;
  bool auto_Lock_On = false;
  bool sim_Ok = true;
  bool supports_Change_PIN = false;
  bool require_PUK = false;
  bool supports_Dual_Mode = false;
  bool has_Sibling = false;      // `siblingDeviceController`
  // The device manager's `deviceSupportsDSA:withProductID:` for its vendor and product IDs.
  bool supports_DSA = false;
  // Its interface node (`getNodeForDevice`): present, `isChildInUse`; and its
  // `isDeviceDisabledSettingSet`.
  bool has_Node = false;
  bool node_In_Use = false;
  bool disabled_By_Setting = false;
  // The interface tree's `getModeForCatagory:` for its category.
  int mode_Of_Category = 0;
};

// Everything `validateMenuItem:` reads of the device manager and the interface tree.
struct Menu_Validation_Facts {
  Menu_Device_Facts current;  // `currentDevice`
  // `findAttachedDeviceForTechnology:` with "CDMA Devices" and with "WiMAX".
  Menu_Device_Facts attached_3G;
  Menu_Device_Facts attached_4G;
  // `findAttachedDualModeDeviceForTechnology:` with "CDMA Devices" found a device.
  bool dual_Mode_Device_For_3G = false;
  bool switching_To_3g = false;    // `isSwitchingTo3g`
  bool waiting_For_WiMAX = false;  // `isWaitingForWiMAX`
  bool waiting_For_3g = false;     // `isWaitingFor3g`
  int airplane_Mode = 0;           // `getAirplaneMode`
  // The interface tree: `getModeForCatagory:` and `getInterfaceStatus:` of the two categories, and
  // `anyValidConnectionCheckingCurrentTechnology:checkDisabledInterfaces:` with YES, YES.
  int mode_3G = 0;
  int mode_4G = 0;
  int interface_Status_3G = 0;
  int interface_Status_4G = 0;
  bool any_Valid_Connection = false;
};

// One device controller as a connection event record sees it.
struct Event_Device_Facts {
  bool present = false;
  std::string roaming_Status;      // `roamingStatus`
  int eri = 0;                     // `getERI`
  int system_ID = -1;              // `systemID`
  std::uint32_t connect_Time = 0;  // `getConnectTime`, ticks of 1/60 s
  std::uint64_t bytes_Sent = 0;
  std::uint64_t bytes_Received = 0;
  std::string category;            // `getHardwareCatagory`
  std::optional<std::string> model;  // `deviceModel`
  std::string firmware;            // `firmwareVersion`
  std::string mac_Address;         // `MACAddress`
  std::string meid;                // `MEID`
  std::optional<std::string> esn;  // `ESN`
  std::string network_Name;        // `networkName`
  // The profile manager's `findProfileForTechnology:ignoreMode:` with the category and NO (null:
  // no profile).
  fnd::Value profile;
};

}  // namespace application

namespace application {

// A menu item as `validateMenuItem:` sees it: its action (the selector text, e.g.
// "doEnableDisableDevice:") and tag decide the rule; the title and the tick may be changed.
struct Menu_Item {
  std::string action;
  int tag = 0;
  std::string title;
  bool state_On = false;
};

}  // namespace application
