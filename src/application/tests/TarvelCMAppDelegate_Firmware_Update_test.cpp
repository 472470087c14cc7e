// Firmware and PRL updates of the ready device: the offer from a real receipts database, the
// answers remembered per device state, the updater run with the SDK out of the way and watched in
// virtual time (good end, failure code, hang, launch failure), the bundle forms, the SDK's restart
// attempts, the PRL write reported by the device, and the software-update progress window
// (pictured) with its automatic close.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "application/tests/support/Recording_Device_Update_Parts.h"
#include "foundation/Clock.h"
#include "update_content/Update_Manager_Receipts.h"
#include "update_content/windows/NQLProgressSoftwareUpdate.h"

namespace {

using application::TarvelCMAppDelegate;
using application::Update_Device_Role;
using application_test::Recording_Controller_Parts;
using application_test::Recording_Device_Update_Parts;
using update_content::NQLProgressSoftwareUpdate;

// Qt allows one application object per process, so the first call makes it and later calls return
// the same one. QApplication keeps a reference to argc and uses argv for its whole life, so both
// are static; as locals they would be gone once this function returned.
QApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "firmware_update_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The ASSERT ends only this helper when the window is null; the calling test goes on, marked as
// failed. Pictures go to a screenshots folder under the test binary directory, or under the
// current directory when the variable is not set.
void Save_Screenshot(QWidget* window, const std::string& name) {
  ASSERT_NE(window, nullptr);
  // Pending layout and paint events are delivered first, so the grab shows the texts and button
  // states that were just set.
  QApplication::processEvents();
  const char* binary = std::getenv("AIRDECK_TEST_BINARY_DIR");
  const std::string dir = std::string(binary ? binary : ".") + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(window->grab().save(QString::fromStdString(dir + "/" + name + ".png"))) << name;
}

// The parts with a real receipts database.
class Update_Parts : public Recording_Controller_Parts {
 public:
  // Not owned: the fixture's shared pointer keeps the database alive, and this stays null until
  // SetUp has opened it.
  update_content::Update_Manager_Receipts* receipts_Database = nullptr;
  update_content::Update_Manager_Receipts* Get_Update_Manager_Receipts() override { return receipts_Database; }
};

// The controller whose alerts with buttons answer from a list, and whose texts come from a table.
class Update_Controller : public TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  // A key missing from this table comes back as "#####", so an alert with a known text also proves
  // which key the controller asked for.
  std::map<std::string, std::string> texts;
  std::vector<int> answers;  // 0 the first button; used up in turn, then 1
  struct Offer {
    std::string message, info, first, second;
  };
  // Grows over the whole test and is not emptied between steps, so the tests compare running
  // totals.
  std::vector<Offer> offers;
  // Runs after the offer is recorded and before its answer is returned, which lets a test change
  // the device as if that happened while the user was still reading.
  std::function<void()> during_Offer;
  bool update_Manager = true;
  std::string Get_Multilanguage_String(const std::string& key) override {
    auto it = texts.find(key);
    return it == texts.end() ? "#####" : it->second;
  }
  // Takes the place of the modal alert, so nothing blocks. Answers are taken from the front: with
  // {0} the first offer is accepted and any later one gets 1, the second button.
  int Display_CCS_1_Alert(const std::string& message, const std::string& info, bool, bool, const std::string& first,
                          const std::string& second) override {
    offers.push_back({message, info, first, second});
    if (during_Offer) during_Offer();
    if (answers.empty()) return 1;
    int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  bool Has_Update_Manager() override { return update_Manager; }
};

// googletest builds a new fixture for each test, so the database folder, recorded calls and
// remembered answers start empty. The member order matters: the loop is built from the clock, so
// the clock must be declared first.
class FirmwareUpdate : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Update_Parts parts;
  Recording_Device_Update_Parts devices;
  std::string folder;
  std::shared_ptr<update_content::Update_Manager_Receipts> receipts;
  std::unique_ptr<Update_Controller> controller;

  void SetUp() override {
    Qt_App();
    // mkdtemp writes the generated name over the X characters in place, so this has to be a
    // writable array and not a string literal.
    char pattern[] = "/tmp/airdeck-fw-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    auto path = update_content::Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(folder);
    ASSERT_TRUE(path);
    receipts = update_content::Update_Manager_Receipts::Init_With_Path(*path);
    ASSERT_TRUE(receipts);
    // A raw pointer is handed over, so the receipts member must stay set for as long as the
    // controller may ask for updates.
    parts.receipts_Database = receipts.get();
    parts.device_Updates = &devices;
    // The ready state in the parts and the device record in the update parts are separate objects.
    // Both must say present here, and a test that connects the modem may have to change both.
    parts.ready.present = true;
    devices.device.present = true;
    devices.device.sdk_Started = true;
    devices.device.manufacturer = "Sierra Wireless";
    devices.device.model = "AC250U";
    devices.device.firmware_Version = "p2005600";
    // The PRL version is held as text although it is a number, and it must equal the old version
    // given to Store_Update for a stored list to match this device.
    devices.device.prl_Version_As_Integer = "51021";
    devices.device.mdn = "212-555-1234";
    devices.device.meid = "A1000012345678";
    devices.device.esn = "8B12ABCD";
    controller = std::make_unique<Update_Controller>(parts, loop);
    // Prl_2 ends with a space and Prl_3 begins with one, because the controller joins them around
    // the version without adding any: "Install the roaming list " + "51030" + " now?".
    controller->texts = {{"Main_Update_Device_Firmware_Ostro_1", "A firmware update is ready for your modem."},
                         {"Main_Update_Device_Firmware_Ostro_Begin", "Update Now"},
                         {"Main_Update_Device_Firmware_Ostro_Cancel", "Later"},
                         {"Main_Update_Device_Firmware_Tool_Finished_Bad", "The firmware update failed. Error code: "},
                         {"Main_Update_Device_Prl_1", "A new roaming list (PRL) is ready for your modem."},
                         {"Main_Update_Device_Prl_2", "Install the roaming list "},
                         {"Main_Update_Device_Prl_3", " now?"},
                         {"Button_OK", "OK"},
                         {"Button_Cancel", "Cancel"}};
  }
  void TearDown() override {
    // The progress window is reached through a shared accessor and not owned by the fixture.
    // Closing it here, while the controller still exists, keeps a visible window from carrying
    // over into the next test.
    if (NQLProgressSoftwareUpdate* window = NQLProgressSoftwareUpdate::sharedWindowControllerIfMade()) window->close();
    // The controller goes before the folder does, so it is no longer there to use the stored files
    // when they are removed.
    controller.reset();
    std::filesystem::remove_all(folder);
  }

  // A stored update for the device in the receipts: `technology_Alias` "Firmware" or "PRL".
  std::string Store_Update(const std::string& alias, const std::string& old_Version, const std::string& file_Name,
                           std::optional<std::string> new_Version, bool as_Folder = false) {
    // The returned path is the one written into the receipt, so a test can compare it directly
    // with what was launched or opened.
    const std::string image = folder + "/" + file_Name;
    if (as_Folder) {
      std::filesystem::create_directories(image);
    } else {
      // The temporary stream is destroyed at the end of the statement, so the script is flushed
      // and closed before its mode is changed to executable.
      std::ofstream(image) << "#!/bin/sh\nexit 0\n";
      ::chmod(image.c_str(), 0755);
    }
    // These details tie the update to a device: manufacturer, model and old revision have to fit
    // the ready device. Once a test moves the device to another version, the same receipt no
    // longer leads to an offer.
    fnd::Value details = fnd::Value::dictionaryOf({{"manufacturer", "Sierra Wireless"},
                                                   {"model", "AC250U"},
                                                   {"oldrevision", old_Version},
                                                   {update_content::Update_Manager_Receipts::kHolding_Tank_Location, image}});
    // Without a new version the key is left out altogether, not stored as an empty text.
    if (new_Version) details.set("newrevision", *new_Version);
    EXPECT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(
        true, update_content::Update_Manager_Receipts::Create_CCS_Technology_Key(alias), std::string("2026-01-05 10:00:00.000"),
        alias, details));
    return image;
  }

  // A write result the device reports through the device manager, which resets the marks of its
  // current device when it is busy.
  void Report_From_Device(int result) {
    // The busy mark is read before the controller is told, since the parts must already say
    // whether the marks were cleared when the result arrives. A nonzero result then drops the
    // mark; a result of 0 leaves it in place.
    parts.update_Marks_Cleared = devices.device.busy;
    controller->Set_Prl_Update_Recent_Result(result, true);
    if (result != 0 && parts.update_Marks_Cleared) devices.device.busy = false;
  }

  // Keeps just the calls that matter for closing and reopening the SDK around the updater, in the
  // order they were recorded. Comparing the whole list therefore checks the order and also that
  // none of these calls was repeated.
  std::vector<std::string> SDK_And_Task() const {
    return devices.only({"mark firmware", "stopSDK", "pause", "launch", "startSDK", "clear marks", "delete output"});
  }
};

TEST_F(FirmwareUpdate, AnAcceptedUpdaterRunsWithTheSDKClosedAndIsWatchedToItsEnd) {
  const std::string tool = Store_Update("Firmware", "p2005600", "updater", std::string("p2005700"));
  controller->answers = {0};
  EXPECT_TRUE(controller->Determine_Firmware_Update_Waiting_Or_Install(false));
  ASSERT_EQ(controller->offers.size(), 1u);
  EXPECT_EQ(controller->offers[0].message, "A firmware update is ready for your modem.");
  EXPECT_EQ(controller->offers[0].first, "Update Now");
  EXPECT_EQ(controller->offers[0].second, "Later");
  EXPECT_EQ(devices.launched, tool);
  // The order is the point: the device is marked first, then the SDK is closed, and a pause comes
  // before the launch, so the tool does not start while the SDK still holds the modem.
  EXPECT_EQ(SDK_And_Task(), (std::vector<std::string>{"mark firmware", "stopSDK", "pause", "launch"}));
  EXPECT_EQ(controller->Get_Firmware_Updater_State(), 1u);
  EXPECT_TRUE(controller->Determine_Updating_Firmware_Or_Prl());
  // The remembered answer is filed under kind, manufacturer, model, current version and MDN,
  // joined by " : ". A change in any of these makes a different key and so a new question.
  EXPECT_EQ(controller->Get_User_Queried_Update_Answer(
                "Firmware : Sierra Wireless : AC250U : p2005600 : 212-555-1234"),
            std::optional<bool>(true));
  EXPECT_TRUE(parts.logged("About to launch the executable task as commandline item"));

  NQLProgressSoftwareUpdate* window = NQLProgressSoftwareUpdate::sharedWindowControllerIfMade();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->window()->isVisible());
  EXPECT_EQ(window->Get_Current_Server_Filename()->text().toStdString(), "Firmware update tool started");
  // While the tool runs the button is disabled and the bar only animates, since the updater gives
  // no measure of how far it is.
  EXPECT_FALSE(window->Get_Primary_Button()->isEnabled());
  EXPECT_TRUE(window->Get_Animating());
  Save_Screenshot(window->window(), "firmware_update_running");

  // While the updater runs, the watcher waits.
  clock->advance(30);
  controller->Firmware_Updater_State_Machine();
  EXPECT_EQ(controller->Get_Firmware_Updater_State(), 1u);
  // The end of the updater is played by hand: the task stops, reports 0, and the modem shows the
  // new version. Nothing reacts until the state machine is called, because it polls the task.
  devices.task_Running = false;
  devices.task_Exit_Status = 0;
  devices.device.firmware_Version = "p2005700";
  controller->Firmware_Updater_State_Machine();
  EXPECT_EQ(controller->Get_Firmware_Updater_State(), 0u);
  EXPECT_TRUE(parts.logged("SUCCESS : Firmware updater tool completed."));
  EXPECT_TRUE(parts.logged("NOTE : Resume_Open_SDK_After_Firmware : SDK OPEN was good on first attempt"));
  // The recorded calls were not cleared, so the list holds the start and the end of the run. The
  // tool's output is deleted and the marks are cleared before the SDK is started again.
  EXPECT_EQ(SDK_And_Task(), (std::vector<std::string>{"mark firmware", "stopSDK", "pause", "launch", "delete output",
                                                       "clear marks", "startSDK"}));
  EXPECT_FALSE(controller->Determine_Updating_Firmware_Or_Prl());
  EXPECT_TRUE(devices.device.sdk_Started);
  EXPECT_EQ(window->Get_Current_Server_Filename()->text().toStdString(), "Firmware update tool finished.");
  EXPECT_EQ(window->Get_Download_Item_String()->text().toStdString(), "Click 'Close' to complete the update process.");
  EXPECT_TRUE(window->Get_Primary_Button()->isEnabled());
  EXPECT_EQ(window->Get_Progress_Bar()->value(), window->Get_Progress_Bar()->maximum());
  Save_Screenshot(window->window(), "firmware_update_finished");
  // The new firmware version is a new device state: the same update is not offered for it.
  EXPECT_FALSE(controller->Determine_Firmware_Update_Waiting_Or_Install(false));
  // Still one: the device now reports p2005700, while the receipt is for p2005600.
  EXPECT_EQ(controller->offers.size(), 1u);

  // The finished window closes by itself 18 seconds after the final report.
  clock->advance(17);
  // 17 seconds are still short of the 18; the further 2 make 19, and the next call closes the
  // window. Advancing the clock alone closes nothing, as the check is made in this method.
  controller->Autoclose_Software_Update_Progress_Window();
  EXPECT_TRUE(window->window()->isVisible());
  clock->advance(2);
  controller->Autoclose_Software_Update_Progress_Window();
  // The loaded check comes first so that the inner window is only asked for when it still exists;
  // a window that is unloaded counts as closed too.
  EXPECT_FALSE(window->isWindowLoaded() && window->window()->isVisible());
}

TEST_F(FirmwareUpdate, DeclinedOrLaterIsRememberedPerDeviceStateUntilTheUserAsks) {
  Store_Update("Firmware", "p2005600", "updater", std::string("p2005700"));
  // One answer is enough for the whole test: once the list is empty, later offers also get 1 and
  // are declined.
  controller->answers = {1};
  controller->Determine_Firmware_Update_Waiting_Or_Install(false);
  ASSERT_EQ(controller->offers.size(), 1u);
  EXPECT_FALSE(devices.called("launch"));
  // A declined offer must leave no trace of an update: a leftover count or busy mark would make
  // the modem look as if it were still being updated.
  EXPECT_EQ(controller->Get_Prl_Or_Firmware_Busy_Counter(), 0u);
  EXPECT_FALSE(devices.device.busy);
  EXPECT_EQ(controller->Get_User_Queried_Update_Answer("Firmware : Sierra Wireless : AC250U : p2005600 : 212-555-1234"),
            std::optional<bool>(false));
  // The slower timer's question does not ask again for the same device state.
  controller->Ask_To_Update_Active_Device_If_Firmware_Pending();
  // Still one offer, because manufacturer, model, version and MDN are the same as in the
  // remembered answer.
  EXPECT_EQ(controller->offers.size(), 1u);
  // Another modem (another MDN) is asked.
  devices.device.mdn = "212-555-9999";
  controller->Ask_To_Update_Active_Device_If_Firmware_Pending();
  EXPECT_EQ(controller->offers.size(), 2u);
  // The user's own check forgets the answer and asks at once.
  controller->Start_Firmware_Update_Check();
  EXPECT_EQ(controller->offers.size(), 3u);
}

// The state is checked again after the user has answered, not only before the offer. Both offers
// are accepted here, yet neither the updater nor the PRL window may start on a modem that went
// online in the meantime.
TEST_F(FirmwareUpdate, AModemConnectedWhileTheOfferWasReadIsLeftUnmarked) {
  Store_Update("Firmware", "p2005600", "updater", std::string("p2005700"));
  Store_Update("PRL", "51021", "new.prl", std::string("51030"));
  controller->answers = {0, 0};
  controller->during_Offer = [&] { devices.device.connected = true; };
  controller->Ask_To_Update_Active_Device_If_Firmware_Pending();
  // Disconnected again so that the PRL offer can be made at all; the hook is still set and
  // connects the modem once more while that second offer is open.
  devices.device.connected = false;
  controller->Ask_To_Update_Active_Device_If_Prl_Pending();
  EXPECT_EQ(controller->offers.size(), 2u);
  EXPECT_FALSE(devices.called("launch"));
  EXPECT_FALSE(devices.called("PRL window " + folder + "/new.prl"));
  EXPECT_FALSE(devices.device.busy);
  EXPECT_FALSE(controller->Determine_Updating_Firmware_Or_Prl());
}

// An update is stored and would be offered, so in each case the one changed condition is what
// holds the offer back.
TEST_F(FirmwareUpdate, NoOfferWhileConnectedUnknownOrBusyAndTheUserCheckSaysWhy) {
  Store_Update("Firmware", "p2005600", "updater", std::string("p2005700"));
  struct Case {
    const char* name;
    std::function<void(Recording_Device_Update_Parts&, Update_Parts&)> shape;
  };
  const Case cases[] = {
      {"modem connected", [](auto& d, auto& p) { p.ready.connected = true; d.device.connected = true; }},
      {"firmware Unknown", [](auto& d, auto&) { d.device.firmware_Version = "Unknown"; }},
      {"model unknown", [](auto& d, auto&) { d.device.model = "unknown"; }},
      {"no manufacturer", [](auto& d, auto&) { d.device.manufacturer.reset(); }},
      {"SDK closed", [](auto& d, auto&) { d.device.sdk_Started = false; }},
      {"PRL window open", [](auto& d, auto&) { d.prl_Window_Open = true; }},
      {"a check is running", [](auto& d, auto&) { d.checks_Active = true; }},
      {"no main window", [](auto&, auto& p) { p.backpanel = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The controller reaches the devices through a pointer, so the state is copied out and
    // assigned back into the same object. The main window flag is not part of the ready state and
    // has to be restored on its own.
    Recording_Device_Update_Parts saved_Devices = devices;
    application::Ready_Device_State saved_Ready = parts.ready;
    c.shape(devices, parts);
    controller->Ask_To_Update_Active_Device_If_Firmware_Pending();
    EXPECT_TRUE(controller->offers.empty());
    devices = saved_Devices;
    parts.ready = saved_Ready;
    parts.backpanel = true;
  }
  // The user's check explains a connected modem instead of offering.
  parts.ready.connected = true;
  devices.device.connected = true;
  controller->Start_Firmware_Update_Check();
  EXPECT_TRUE(controller->offers.empty());
  ASSERT_EQ(parts.alerts.size(), 1u);
  EXPECT_EQ(parts.alerts[0].message, "#####");  // "Main_Update_Device_Firmware_Needs_Modem_Off_1" (no text in this table)
  // With a text under this key the same alert now shows it, which proves that the earlier "#####"
  // came from this key and not from some other missing one.
  controller->texts["Main_Update_Device_Firmware_Needs_Modem_Off_1"] = "Needs modem off";
  controller->Start_Firmware_Update_Check();
  EXPECT_EQ(parts.alerts.back().message, "Needs modem off");
}

// Two rounds share one body. The tool that exits with 3 is noticed on the first tick, well inside
// the limit; the hanging one is only ended when the limit of 300 seconds has passed.
TEST_F(FirmwareUpdate, AFailingOrHangingUpdaterEndsWithItsCodeAndTheModemUsableAgain) {
  Store_Update("Firmware", "p2005600", "updater", std::string("p2005700"));
  controller->Set_Firmware_Updater_Time_Limit(300);
  for (bool hangs : {false, true}) {
    SCOPED_TRACE(hangs ? "hangs" : "exits with 3");
    devices.calls.clear();
    // Answers are remembered per MDN among other things, so each round needs its own number;
    // clearing the calls likewise keeps the terminate check to this round.
    devices.device.mdn = hangs ? "212-555-0002" : "212-555-0001";
    controller->answers = {0};
    controller->Ask_To_Update_Active_Device_If_Firmware_Pending();
    ASSERT_EQ(controller->Get_Firmware_Updater_State(), 1u);
    // The hanging round changes nothing, so its task stays running as the launch left it.
    if (!hangs) {
      devices.task_Running = false;
      devices.task_Exit_Status = 3;
    }
    // At 299 seconds the hanging updater is still within its limit and the state stays 1. Two more
    // seconds make 301, and the next tick terminates it. For the tool that already ended, that
    // second tick finds state 0 and changes nothing.
    clock->advance(299);
    controller->Firmware_Updater_State_Machine();
    EXPECT_EQ(controller->Get_Firmware_Updater_State(), hangs ? 1u : 0u);
    clock->advance(2);
    controller->Firmware_Updater_State_Machine();
    EXPECT_EQ(controller->Get_Firmware_Updater_State(), 0u);
    // The hanging updater never gives an exit code of its own, yet a failure code is still
    // reported for it. The codes differ between the rounds, so the log line of one cannot satisfy
    // the check of the other.
    const int code = hangs ? 15 : 3;
    EXPECT_EQ(devices.called("terminate"), hangs);
    EXPECT_TRUE(parts.logged("ERROR : Firmware updater tool returned failure code : " + std::to_string(code)));
    NQLProgressSoftwareUpdate* window = NQLProgressSoftwareUpdate::sharedWindowControllerIfMade();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Get_Download_Item_String()->text().toStdString(),
              "The firmware update failed. Error code: " + std::to_string(code));
    if (!hangs) Save_Screenshot(window->window(), "firmware_update_failed");
    // The modem is usable again: SDK open, marks cleared, nothing counted busy.
    EXPECT_TRUE(devices.device.sdk_Started);
    // A failure has to release the modem as fully as a success does; a mark left behind would
    // block later offers for this device.
    EXPECT_FALSE(devices.device.busy);
    EXPECT_FALSE(controller->Determine_Updating_Firmware_Or_Prl());
  }
}

// The path in the receipt may be a plain executable or a bundle folder. For a bundle, the file to
// launch is the one named by CFBundleExecutable in its Info.plist, looked up under Contents/MacOS.
TEST_F(FirmwareUpdate, TheUpdaterFormDecidesWhatIsLaunched) {
  struct Case {
    const char* name;
    bool folder;
    const char* bundle_Part;  // made inside the folder
    bool launched;
    // Null where no particular log line is expected; the check is then skipped.
    const char* log;
  };
  const Case cases[] = {
      {"plain file", false, nullptr, true, "About to launch the executable task as commandline item"},
      {"bundle", true, "bundle", true, nullptr},
      {"folder that is not a bundle", true, nullptr, false,
       "Get_Bundle_Main_Executable_For_This_OS : NSBundle is invalid, lacks /Contents (item is a bundle inside another folder?)"},
      {"bundle without Info.plist", true, "contents only", false,
       "Get_Bundle_Main_Executable_For_This_OS : NSBundle is invalid, lacks /Contents/Info.plist"},
  };
  // Gives each case its own version and file: case 2 uses p200562 and updater2. Neither a
  // remembered answer nor an earlier receipt can then stand in for it.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    devices.calls.clear();
    devices.launched.clear();
    // Each case is its own firmware version, with its own stored updater.
    devices.device.firmware_Version = "p20056" + std::to_string(n);
    const std::string image =
        Store_Update("Firmware", *devices.device.firmware_Version, "updater" + std::to_string(n), std::nullopt, c.folder);
    ++n;
    std::string executable = image;
    // "contents only" makes the Contents folders but no Info.plist, so it passes the first bundle
    // check and fails on the second. A null part leaves an empty folder, which fails on the first.
    if (c.bundle_Part) {
      std::filesystem::create_directories(image + "/Contents/MacOS");
      if (std::string(c.bundle_Part) == "bundle") {
        std::ofstream(image + "/Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleExecutable</key>"
               "<string>flash</string></dict></plist>\n";
        executable = image + "/Contents/MacOS/flash";
        std::ofstream(executable) << "#!/bin/sh\n";
        ::chmod(executable.c_str(), 0755);
      }
    }
    controller->answers = {0};
    controller->Ask_To_Update_Active_Device_If_Firmware_Pending();
    EXPECT_EQ(devices.called("launch"), c.launched);
    if (c.launched) {
      EXPECT_EQ(devices.launched, executable);
      // The launched updater has to be seen to its end here, otherwise the next case would start
      // with one still being watched.
      devices.task_Running = false;
      controller->Firmware_Updater_State_Machine();
    } else {
      EXPECT_TRUE(parts.logged("Invalid tool. could not update firmware using : " + image));
      // The form is checked before the SDK is closed, so an unusable updater does not interrupt
      // the device.
      EXPECT_FALSE(devices.called("stopSDK"));
    }
    if (c.log) EXPECT_TRUE(parts.logged(c.log));
    EXPECT_FALSE(controller->Determine_Updating_Firmware_Or_Prl());
  }
}

// The SDK is already closed when the launch fails, so the failure path itself must clear the marks
// and reopen it. State 0 is reached within the same call, without waiting for a tick of the state
// machine.
TEST_F(FirmwareUpdate, AnUpdaterThatCannotStartIsReportedAndTheSDKReopened) {
  Store_Update("Firmware", "p2005600", "updater", std::string("p2005700"));
  devices.launch_Works = false;
  controller->answers = {0};
  controller->texts["Main_Update_Device_Firmware_Tool_No_Launch_1"] = "The firmware update tool could not be started.";
  controller->Ask_To_Update_Active_Device_If_Firmware_Pending();
  EXPECT_EQ(controller->Get_Firmware_Updater_State(), 0u);
  ASSERT_EQ(parts.alerts.size(), 1u);
  EXPECT_EQ(parts.alerts[0].message, "The firmware update tool could not be started.");
  // There is no "delete output" here, unlike after a run that had started.
  EXPECT_EQ(SDK_And_Task(), (std::vector<std::string>{"mark firmware", "stopSDK", "pause", "launch", "clear marks", "startSDK"}));
  EXPECT_FALSE(controller->Determine_Updating_Firmware_Or_Prl());
  NQLProgressSoftwareUpdate* window = NQLProgressSoftwareUpdate::sharedWindowControllerIfMade();
  // The window was already made before the launch was tried, so it exists but has to be hidden
  // again.
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->window()->isVisible());
}

TEST_F(FirmwareUpdate, TheSDKIsReopenedAtMostTwiceWithAPause) {
  struct Case {
    // The results of the start attempts in turn, 0 being success. With {5, 7} both attempts fail
    // and the log gives 7, the reason of the last one.
    std::vector<int> results;
    // Lets the SDK become open during the pause. In the last case the first attempt fails with 5,
    // the state is looked at again after the pause, and no second start is made.
    std::function<void()> during_Pause;
    const char* log;
    int starts;
  };
  const Case cases[] = {
      {{0}, nullptr, "NOTE : Resume_Open_SDK_After_Firmware : SDK OPEN was good on first attempt", 1},
      {{5, 0}, nullptr, "NOTE : Resume_Open_SDK_After_Firmware : SDK OPEN was good on second attempt after pause", 2},
      {{5, 7}, nullptr, "NOTE : Resume_Open_SDK_After_Firmware : SDK OPEN FAILED ! reason = 7", 2},
      {{5}, [this] { devices.device.sdk_Started = true; },
       "NOTE : Resume_Open_SDK_After_Firmware : SDK OPEN was openned behind our backs. OK.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    devices.calls.clear();
    // An earlier case may have left the SDK open, which would take the branch for an SDK that is
    // already running and make no attempt.
    devices.device.sdk_Started = false;
    devices.start_SDK_Results = c.results;
    devices.on_Pause = [&](double) {
      if (c.during_Pause) c.during_Pause();
    };
    controller->Resume_Open_SDK_After_Firmware(Update_Device_Role::Current);
    EXPECT_TRUE(parts.logged(c.log));
    EXPECT_EQ(static_cast<int>(devices.only({"startSDK"}).size()), c.starts);
  }
  // With the SDK open from the start, the method only logs a caution.
  devices.device.sdk_Started = true;
  controller->Resume_Open_SDK_After_Firmware(Update_Device_Role::Current);
  EXPECT_TRUE(parts.logged("CAUTION : Resume_Open_SDK_After_Firmware : SDK was already still running after firmware update"));
}

// The count goes 0, 0, 1, 0, 0: a decrement at zero is ignored, so an unmatched end of an update
// cannot push it below zero.
TEST_F(FirmwareUpdate, TheBusyCounterNeverGoesBelowZero) {
  controller->Decrement_Prl_Or_Firmware_Busy_Counter();
  EXPECT_EQ(controller->Get_Prl_Or_Firmware_Busy_Counter(), 0u);
  controller->Increment_Prl_Or_Firmware_Busy_Counter();
  controller->Decrement_Prl_Or_Firmware_Busy_Counter();
  controller->Decrement_Prl_Or_Firmware_Busy_Counter();
  EXPECT_EQ(controller->Get_Prl_Or_Firmware_Busy_Counter(), 0u);
}

// ------------------------------------------------------------------ PRL

TEST_F(FirmwareUpdate, AnAcceptedPrlIsWrittenFromThePrlWindowAndReportedOnTheNextTick) {
  const std::string file = Store_Update("PRL", "51021", "new.prl", std::string("51030"));
  controller->answers = {0};
  // The device writes the list while the window runs: 0 before, then 2, through the device manager.
  devices.during_PRL_Window = [&](const std::string&) {
    controller->Set_Prl_Update_Recent_Result(0, true);
    // The version changes before the result is reported, so the device already shows the new list
    // when the controller hears of the write.
    devices.device.prl_Version_As_Integer = "51030";
    Report_From_Device(2);
  };
  // The window's callback runs inside this call, so the result 2 is already stored when it
  // returns. The state machine only evaluates it on the next tick.
  EXPECT_TRUE(controller->Determine_Prl_Waiting_Or_Install(false));
  ASSERT_EQ(controller->offers.size(), 1u);
  EXPECT_EQ(controller->offers[0].info, "Install the roaming list 51030 now?");
  EXPECT_EQ(controller->offers[0].first, "OK");
  EXPECT_TRUE(devices.called("PRL window " + file));
  EXPECT_FALSE(devices.called("stopSDK"));  // the SDK stays open for a PRL
  EXPECT_EQ(controller->Get_Prl_Updater_State(), 1u);
  // Nothing counts as updating any more although the updater state is still 1: the device's report
  // has already released the marks, and the tick only delivers the outcome.
  EXPECT_FALSE(controller->Determine_Updating_Firmware_Or_Prl());
  controller->Prl_Updater_State_Machine();
  EXPECT_EQ(controller->Get_Prl_Updater_State(), 0u);
  EXPECT_TRUE(parts.logged("SUCCESS : PRL update completed."));
  EXPECT_TRUE(parts.alerts.empty());
  // The device's new PRL version is a new state, for which no update waits.
  EXPECT_FALSE(controller->Determine_Prl_Waiting_Or_Install(false));
}

TEST_F(FirmwareUpdate, APrlWindowClosedWithoutAWriteOrAFailedWriteIsReportedAsFailed) {
  Store_Update("PRL", "51021", "new.prl", std::nullopt);
  controller->texts["Main_Update_Device_Prl_Fail_1"] = "The roaming list was not updated.";
  // 0 stands for a window closed with no report at all, and 3 for a write the device reports as
  // failed. Both must end in the same alert.
  for (int result : {0, 3}) {
    SCOPED_TRACE(result);
    devices.device.mdn = "212-555-000" + std::to_string(result);
    // Cleared per round so that the later count of one alert refers to this round only.
    parts.alerts.clear();
    controller->answers = {0};
    devices.during_PRL_Window = [&](const std::string&) {
      if (result == 0) return;
      Report_From_Device(result);
    };
    controller->Ask_To_Update_Active_Device_If_Prl_Pending();
    // Without a new version the two texts are joined directly.
    EXPECT_EQ(controller->offers.back().info, "Install the roaming list  now?");
    controller->Prl_Updater_State_Machine();
    EXPECT_TRUE(parts.logged("ERROR : PRL update failed."));
    ASSERT_EQ(parts.alerts.size(), 1u);
    EXPECT_EQ(parts.alerts[0].message, "The roaming list was not updated.");
    // In the round without a report no device callback released the mark, so the controller has to
    // do it when the window is closed.
    EXPECT_FALSE(devices.device.busy);
    EXPECT_FALSE(controller->Determine_Updating_Firmware_Or_Prl());
  }
}

TEST_F(FirmwareUpdate, ADeclinedPrlIsNotOfferedAgainUntilTheUserAsks) {
  Store_Update("PRL", "51021", "new.prl", std::string("51030"));
  controller->answers = {1};
  controller->Ask_To_Update_Active_Device_If_Prl_Pending();
  controller->Ask_To_Update_Active_Device_If_Prl_Pending();
  EXPECT_EQ(controller->offers.size(), 1u);
  EXPECT_FALSE(devices.called("PRL window"));
  // For a roaming list the key holds the PRL version where a firmware key holds the firmware
  // version, so an answer to one kind does not silence the other.
  EXPECT_EQ(controller->Get_User_Queried_Update_Answer("PRL : Sierra Wireless : AC250U : 51021 : 212-555-1234"),
            std::optional<bool>(false));
  controller->Start_Prl_Update_Check();
  EXPECT_EQ(controller->offers.size(), 2u);
}

// ------------------------------------------------------------------ the request's device texts

TEST_F(FirmwareUpdate, TheRequestDescribesTheReadyDevice) {
  devices.device.driver_Version = "2.0.6";
  // Both numbers turn up in the log line below as four hex digits, with 0x0021 keeping its leading
  // zeros.
  devices.device.vendor_ID = 0x1199;
  devices.device.product_ID = 0x0021;
  // The parts are joined with "%7C", the escaped form of the vertical bar, while the space in the
  // manufacturer's name stays as it is.
  EXPECT_EQ(controller->Get_Current_Active_Device_Model_Firmware_String(0),
            std::optional<std::string>("Sierra Wireless%7CAC250U%7Cp2005600"));
  EXPECT_EQ(controller->Get_Current_Active_Device_Model_Prl_String(1), std::optional<std::string>("Sierra Wireless%7CAC250U%7C51021"));
  EXPECT_EQ(controller->Get_Current_Active_Device_Model_Driver_Version_String(),
            std::optional<std::string>("Sierra Wireless%7CAC250U%7C2.0.6"));
  // A device updated over the air is not described for the update purposes.
  parts.updates_Via_OMA = true;
  EXPECT_EQ(controller->Get_Current_Active_Device_Model_Firmware_String(2), std::nullopt);
  EXPECT_TRUE(parts.logged("CCS CML : ignore : avoiding CCS for a device that is IOTA-OMA trusted. : vendor= 0x1199 product= 0x0021"));
  // Purpose 0 still gets its text for the same device, so the exclusion depends on the argument
  // and not on the device alone.
  EXPECT_TRUE(controller->Get_Current_Active_Device_Model_Firmware_String(0).has_value());
  parts.updates_Via_OMA = false;
  // Texts outside the request's safe set are escaped; without a manufacturer there is no text.
  devices.device.firmware_Version = "p2005600 [Jan/12]";
  // Only the slash is escaped, to %2F; the space and the square brackets pass unchanged.
  EXPECT_EQ(controller->Get_Current_Active_Device_Model_Firmware_String(0),
            std::optional<std::string>("Sierra Wireless%7CAC250U%7Cp2005600 [Jan%2F12]"));
  devices.device.manufacturer = "";
  EXPECT_EQ(controller->Get_Current_Active_Device_Model_Firmware_String(0), std::nullopt);
  devices.device.present = false;
  EXPECT_EQ(controller->Get_Current_Active_Device_Model_Driver_Version_String(), std::nullopt);
}

// ------------------------------------------------------------------ progress windows

TEST_F(FirmwareUpdate, ProgressPercentagesFollowTheExpectedSize) {
  // An expected size of 0 gives no percentage rather than a division by zero. 50 of 200 gives 25,
  // and 300 of 200 would be 150 but is held at 100.
  EXPECT_EQ(TarvelCMAppDelegate::Progress_Percentage(10, 0), std::nullopt);
  EXPECT_EQ(TarvelCMAppDelegate::Progress_Percentage(50, 200), std::optional<double>(25.0));
  EXPECT_EQ(TarvelCMAppDelegate::Progress_Percentage(300, 200), std::optional<double>(100.0));
}

TEST_F(FirmwareUpdate, ACheckReportShowsItsProgressAndAFailedEndClosesTheWindow) {
  update_content::Progress_Record record;
  record.semi_Unique_Identifier = 7;
  record.needs_Window_Addition = true;
  record.expected_Content_Length = 400;
  // With a valid expected length the window can show a real share, so the bar is filled instead of
  // animated.
  record.expected_Content_Length_Valid = true;
  record.current_Total_Bytes = 100;
  record.server_Filename = std::string("FeatureManager.xml");
  record.user_Descriptive_Download_Type = std::string("Checking for updates");
  update_content::Progress_Bar_List_Item item;
  item.initialize_Fully(record, false, false, 1);
  controller->Update_Software_Update_Progress_Window(item);
  NQLProgressSoftwareUpdate* window = NQLProgressSoftwareUpdate::sharedWindowControllerIfMade();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->window()->isVisible());
  EXPECT_FALSE(window->Get_Animating());
  // 100 of 400 bytes is a quarter. Multiplying the value by 4 checks that without fixing what the
  // bar's maximum is.
  EXPECT_EQ(window->Get_Progress_Bar()->value() * 4, window->Get_Progress_Bar()->maximum());
  Save_Screenshot(window->window(), "update_check_progress_quarter");
  record.needs_Window_Addition = false;
  // The same item is filled again for the same identifier, now with the first flag set, which ends
  // the check as failed.
  item.initialize_Fully(record, true, false, 2);
  controller->Update_Software_Update_Progress_Window(item);
  EXPECT_FALSE(window->window()->isVisible());
  // The window is already closed at once, so no timer is left waiting to close it.
  EXPECT_FALSE(controller->Get_Autoclose_CCS_Progress_Timer_Needed());
}

}  // namespace
