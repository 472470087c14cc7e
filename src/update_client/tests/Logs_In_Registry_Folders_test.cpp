// The settings services find their files through the controller's registry of file kinds: with
// the update manager's registry behind it, the debug log, the event log and the device history land
// in the registry's folders.
#include <gtest/gtest.h>

#include "foundation/RunLoop.h"
#include "settings_and_logs/Device_History_Log.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "update_client/Update_Manager.h"
#include "update_content/tests/support/Content_Test_Support.h"

using namespace update_client;
using content_test::Private_System;

namespace {

// Points the settings services at an update manager's registry through the controller, writes one
// line to each of two logs and reads the files back from disk. The controller passes on the
// registry of the manager it was given, or null while it has none, so the test sets that pointer
// before it makes a log. Each log is flushed before its file is read, while the device history is
// checked by its path alone.
class Registry_Controller : public content_test::Recording_Controller {
 public:
  sal::File_Kind_Locations* Get_Update_Manager_Registry() override {
    return manager ? manager->Get_Update_Manager_Registry() : nullptr;
  }
  Update_Manager* Get_Update_Manager() override { return manager; }
  Update_Manager* manager = nullptr;
};

// An unreadable file comes back as an empty string, in which no marker text is found, so a missing
// log fails the expectation.
std::string Read(const std::string& path) {
  fnd::Bytes bytes;
  return fnd::files::readFile(path, bytes) ? fnd::stringOf(bytes) : std::string();
}

TEST(Logs_In_Registry_Folders, DebugLogEventLogAndDeviceHistory) {
  Private_System system;
  Private_System::Make_Shared_Folder();
  content_test::Test_Bundle bundle;
  Registry_Controller controller;
  auto clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Update_Manager manager(&loop);
  controller.manager = &manager;

  {
    sal::Diagnostics_Logs debug_Log;
    debug_Log.Log("a line of the debug log");
    debug_Log.Flush_Debug_Log_Buffer();
    EXPECT_EQ(debug_Log.Main_File_Path(), Private_System::User_Support_Folder() + "/Series_A/Diagnostics.txt");
  }
  EXPECT_NE(Read(Private_System::User_Support_Folder() + "/Series_A/Diagnostics.txt").find("a line of the debug log"),
            std::string::npos);
  {
    // Flushed by the same call as the debug log, yet expected directly in the shared folder, not
    // under the user's.
    sal::Event_Text_Logs events;
    events.Log("an event");
    events.Flush_Debug_Log_Buffer();
  }
  EXPECT_NE(Read(Private_System::Shared_Folder() + "/permanentevents.txt").find("an event"), std::string::npos);
  EXPECT_EQ(sal::Device_History_Log::History_Path(), Private_System::Shared_Folder() + "/shared_devices_history.plist");
}

}  // namespace
