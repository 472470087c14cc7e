/*
 * Test double that stands where the application's controller stands. Construction publishes it as
 * the global controller and destruction sets that pointer to null, so a test keeps a single one
 * alive around the code it exercises. The test fills the public fields first; the getters hand
 * them to the services unchanged. Errors logged by the services collect in a list guarded by a
 * mutex, which the test then reads, searches or empties.
 */
#pragma once
// A controller stand-in for tests: records what the services log and registers itself as the
// application delegate's controller for its lifetime.

#include <mutex>
#include <string>
#include <vector>

#include "controller_api/Controller_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "settings_and_logs/File_Kind_Locations.h"

namespace sal_test {

class Recording_Controller : public app::Controller_Services_Defaults {
 public:
  Recording_Controller() { app::Set_Tarvel_CM_App_Delegate(this); }
  ~Recording_Controller() override { app::Set_Tarvel_CM_App_Delegate(nullptr); }

  void Log_Error(const std::string& message, const std::string& module) override {
    // Only the list of lines is guarded, so logging may come from several threads; the public
    // fields have no lock.
    std::lock_guard<std::mutex> lock(mutex_);
    // Message "x" from module "M" is stored as "M: x", and from an empty module as "x".
    lines_.push_back(module.empty() ? message : module + ": " + message);
  }
  sal::File_Kind_Locations* Get_Update_Manager_Registry() override { return with_Locations ? &locations : nullptr; }
  std::string Get_Log_File_Header() override { return header; }
  sal::Diagnostics_Logs* Get_Diagnostics_Logs() override { return diagnostics; }
  sal::Event_Text_Logs* Get_Event_Log() override { return events; }
  sal::Registry_Item_Management* Get_Registry_Item_Management() override { return registry; }
  sal::Registry_Eternal_Item_Management* Get_Registry_Eternal_Item_Management() override { return eternal; }
  sal::User_Preference_Local_Item_Management* Get_User_Preference_Local_Item_Management() override {
    return user_Registry;
  }
  std::string Get_Md5_GUI_Product_Serial() override { return serial; }
  bool Get_App_Quitting_Now() override { return quitting; }

  // When false, the locations getter answers null although the object below still exists.
  bool with_Locations = true;
  sal::Default_File_Kind_Locations locations;
  std::string header;
  std::string serial;
  bool quitting = false;
  // This pointer and the four below are borrowed: the test owns the objects and keeps them alive
  // while services may ask for them.
  sal::Diagnostics_Logs* diagnostics = nullptr;
  sal::Event_Text_Logs* events = nullptr;
  sal::Registry_Item_Management* registry = nullptr;
  sal::Registry_Eternal_Item_Management* eternal = nullptr;
  sal::User_Preference_Local_Item_Management* user_Registry = nullptr;

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool Logged(const std::string& line) {
    // Searches a copy, because Lines() takes the mutex itself and a std::mutex cannot be locked
    // twice by one thread. The whole line must match, module prefix included.
    for (const auto& l : Lines())
      if (l == line) return true;
    return false;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace sal_test
