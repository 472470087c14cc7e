#pragma once
// What the CCS request builder asks of the controller beyond the update services: the product's
// claimed install date, the edition's reporting rules, the active device's driver and connection,
// the running system's identity object and the receipts of installed updates. Reached with
// Controller_Role<Controller_CCS_Request_Services>(); the program's controller implements every
// operation, test controllers carry their own answers.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Date.h"

namespace sal {
class Installation_Global_Id_Fingerprint;
}

namespace app {

class Controller_CCS_Request_Services {
 public:
  virtual ~Controller_CCS_Request_Services() = default;

  // `Get_Md5_GUI_Product_Claimed_Install_Date`: empty when unknown.
  virtual std::string Get_Md5_GUI_Product_Claimed_Install_Date() = 0;
  // `Is_Product_Allowing_CCS_Reported_Device_Serial_Numbers`
  virtual bool Is_Product_Allowing_CCS_Reported_Device_Serial_Numbers() const = 0;
  // `Is_Product_Allowing_OS_10_6_Reported_To_CCS` and its two sisters.
  virtual bool Is_Product_Allowing_OS_10_6_Reported_To_CCS() const = 0;
  virtual bool Is_Product_Allowing_OS_10_7_Reported_To_CCS() const = 0;
  virtual bool Is_Product_Allowing_OS_10_8_Reported_To_CCS() const = 0;
  // `Is_Skin_Choice_Product_Ostrowave`
  virtual bool Is_Skin_Choice_Product_Ostrowave() = 0;
  // `Get_Disable_Primary_CCS_URL_Until_Quit`: the primary CCS server is not to be asked again
  // during this run.
  virtual bool Get_Disable_Primary_CCS_URL_Until_Quit() = 0;
  // `Get_Current_Active_Device_Model_Driver_Version_String`: manufacturer, model and driver
  // version joined by "%7C"; nullopt without an active device.
  virtual std::optional<std::string> Get_Current_Active_Device_Model_Driver_Version_String() = 0;
  // `Get_CCS_Active_Connection_If_Our_Drivers`: "&connectedto=WiMax" or empty.
  virtual std::string Get_CCS_Active_Connection_If_Our_Drivers() = 0;
  // `Get_Installation_Eternal_Global_Registry`: the installation identity object, which also
  // answers the system-version questions; nullptr when none could be made.
  virtual sal::Installation_Global_Id_Fingerprint* Get_Installation_Eternal_Global_Registry() = 0;
  // The receipts database's
  // `Get_CCS_Update_Installed_Technology_Good_Date:technology_Type_String:technology_Server_Date:date_Of_Last_Change:`:
  // the newest good install receipt of a technology (trying each of its aliases, or only `alias`);
  // false when there is none.
  virtual bool Get_CCS_Update_Installed_Technology_Good_Date(std::uint32_t technology,
                                                             const std::optional<std::string>& alias,
                                                             std::optional<std::string>* technology_Server_Date,
                                                             std::optional<fnd::Date>* date_Of_Last_Change) = 0;
};

}  // namespace app
