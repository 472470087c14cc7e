#pragma once
// Stand-ins for the tests of the profile store and the GPS manager: a controller that records its
// log lines and answers the profile and GPS role, the update registry's cached files, the main
// window's back panel and drawer, the user-facing services, and a private root with its own main
// bundle and user defaults.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controller_api/Controller_Profiles_And_Gps_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/Value.h"
#include "profiles_and_gps/Drawer_Manager_Services.h"
#include "profiles_and_gps/Profile_Update_Registry.h"
#include "profiles_and_gps/Profiles_And_Gps_UI.h"
#include "profiles_and_gps/Window_Backpanel_Services.h"
#include "support/TempFolder.h"

namespace pgs_test {

class Fake_Update_Registry : public pgs::Profile_Update_Registry {
 public:
  std::optional<std::string> Get_Gprs_Feature(const std::string& path) override;
  std::optional<fnd::Bytes> Load_Encrypted_File_From_Best_Cache(std::uint16_t kind, fnd::TextEncoding* encodingUsed,
                                                               std::optional<fnd::Date>* disk_File_Date) override;
  // Sets the cached carrier file.
  void Set_Carrier_File(const std::string& text, fnd::Date date, fnd::TextEncoding encoding = fnd::TextEncoding::UTF8);

  std::map<std::string, std::string> gprs;
  std::optional<fnd::Bytes> carrier;
  fnd::TextEncoding carrier_Encoding = fnd::TextEncoding::UTF8;
  std::optional<fnd::Date> carrier_Date;
  std::vector<std::uint16_t> kinds_Asked;
};

class Recording_Drawer : public pgs::Drawer_Manager_Services {
 public:
  void updateDrawerGPSData() override { ++refreshes; }
  void Update_Textfield_Gps_Longitude_Data(const std::string& t) override { fields["Longitude"] = t; }
  void Update_Textfield_Gps_Latitude_Data(const std::string& t) override { fields["Latitude"] = t; }
  void Update_Textfield_Gps_Timestamp_Data(const std::string& t) override { fields["Timestamp"] = t; }
  void Update_Textfield_Gps_Satellites_Data(const std::string& t) override { fields["Satellites"] = t; }
  void Update_Textfield_Gps_HEPE_Data(const std::string& t) override { fields["HEPE"] = t; }
  void Update_Textfield_Gps_Altitude_Data(const std::string& t) override { fields["Altitude"] = t; }
  void Perform_Action_Programmable_Apps_By_Index(long index) override { launched.push_back(index); }
  void Perform_Action_Programmable_Gps_Icons_Check_Network(std::uint32_t index) override {
    launched_Gps.push_back(index);
  }

  int refreshes = 0;
  std::map<std::string, std::string> fields;
  std::vector<long> launched;
  std::vector<std::uint32_t> launched_Gps;
};

class Recording_Backpanel : public pgs::Window_Backpanel_Services {
 public:
  struct Push {
    long state, features, privacy;
  };
  void Change_State_GPS_Button_Cdma_Grouping(long state, long features) override {
    last_State = state;
    last_Features = features;
  }
  void Change_State_GPS_Privacy_Icon(long state) override {
    pushes.push_back({last_State, last_Features, state});
  }
  void Close_Attached_Bottom_Drawer_For_GPS_Panel(bool) override { ++drawer_Closes; }
  pgs::Drawer_Manager_Services* getDrawerManager() override { return drawer; }

  long last_State = -1, last_Features = -1;
  std::vector<Push> pushes;
  int drawer_Closes = 0;
  Recording_Drawer* drawer = nullptr;
};

class Test_Controller : public app::Controller_Services_Defaults, public app::Controller_Profiles_And_Gps_Services_Defaults {
 public:
  Test_Controller() { app::Set_Tarvel_CM_App_Delegate(this); }
  ~Test_Controller() override { app::Set_Tarvel_CM_App_Delegate(nullptr); }

  void Log_Error(const std::string& message, const std::string& module) override {
    lines.push_back(module.empty() ? message : module + ": " + message);
  }
  std::optional<std::string> Get_Feature(const std::string& path) override {
    auto it = features.find(path);
    if (it == features.end()) return std::nullopt;
    return it->second;
  }
  bool Is_Skin_Choice_Kestrel_Canada() override { return kestrel_Canada; }
  sal::Registry_Eternal_Item_Management* Get_Registry_Eternal_Item_Management() override { return eternal; }

  pgs::Profile_Update_Registry* Get_Profile_Update_Registry() override { return registry; }
  pgs::Window_Backpanel_Services* Get_Current_Window_Backpanel() override { return backpanel; }
  pgs::Drawer_Manager_Services* Get_Dropdown_Drawer_Manager() override { return drawer; }
  bool Is_Skin_Choice_Product_Classic_Tarvel() override { return classic_Tarvel; }

  bool Logged(const std::string& line) const;
  long Count(const std::string& line) const;

  std::vector<std::string> lines;
  std::map<std::string, std::string> features;
  bool kestrel_Canada = false;
  bool classic_Tarvel = false;
  sal::Registry_Eternal_Item_Management* eternal = nullptr;
  pgs::Profile_Update_Registry* registry = nullptr;
  pgs::Window_Backpanel_Services* backpanel = nullptr;
  pgs::Drawer_Manager_Services* drawer = nullptr;
};

class Fake_UI : public pgs::Profiles_And_Gps_UI {
 public:
  std::optional<std::string> Run_Save_Panel_For_IEF() override { return save_Path; }
  std::optional<std::vector<std::string>> Run_Open_Panel_For_IEF() override { return open_Paths; }
  bool Open_URL(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  bool Launch_Default_Browser() override {
    ++browser_Launches;
    return true;
  }
  bool runModal_GPS_FUNC_PCA() override {
    ++consents_Asked;
    return consent;
  }
  int doModalQuendalAccountVerification() override {
    ++verifications;
    return verification_Answer;
  }
  void Show_Autonomous_Mode_Warning() override { ++autonomous_Warnings; }
  void displayAlert(const std::string& message, const std::string& info) override {
    alerts.push_back(message + " / " + info);
  }

  std::optional<std::string> save_Path;
  std::optional<std::vector<std::string>> open_Paths;
  std::vector<std::string> opened;
  int browser_Launches = 0;
  bool consent = true;
  int consents_Asked = 0;
  int verification_Answer = 0;
  int verifications = 0;
  int autonomous_Warnings = 0;
  std::vector<std::string> alerts;
};

// A private root: a main bundle "airdeck.app" (executable "airdeck", so the store's key is
// "airdeck Profiles") and the standard user defaults of a test domain in the root's Preferences
// folder. Restores the defaults and the installed user interface on destruction.
class Private_Root {
 public:
  explicit Private_Root(const fnd::Value::Dictionary& extraInfo = {});
  ~Private_Root();
  const std::string& Path() const { return folder_.path(); }
  std::string Preferences_File() const;
  std::string Bundle_Path() const { return Path() + "/airdeck.app"; }
  // The stored value of `key` as another process reads it from the file.
  fnd::Value On_Disk(const std::string& key) const;

  static constexpr const char* kDomain = "com.example.profiles-test";

 private:
  testsupport::TempFolder folder_;
};

// A stored profile with name, technology and type (and more keys).
fnd::Value Profile(const std::string& name, const std::string& technology, const std::string& type = "User",
                   fnd::Value::Dictionary more = {});
// The names of the stored profiles, in order.
std::vector<std::string> Stored_Names();

}  // namespace pgs_test
