// The launch drawer on the real device manager (with the device manager's fake modems): a click
// while the started modem is disconnected starts connecting and parks the launch in the manager;
// when the connection comes up the manager hands it back and the entry opens.
#include <gtest/gtest.h>

#include "controller_api/Controller_Drawer_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "main_window/Drawer_Launcher_Entry.h"
#include "main_window/Drawer_Manager.h"
#include "main_window/Variable_String_Replacement.h"
#include "main_window/drawer_adapters/Drawer_Device_Source_NQL.h"
#include "profiles_and_gps/GPSManager.h"
#include "support/Device_Manager_Fakes.h"
#include "support/Drawer_Fakes.h"

namespace main_window {
namespace {

// The device manager's fake controller, also in the drawer's role.
class Drawer_App_Controller : public manager_test::Fake_App_Controller, public app::Controller_Drawer_Services_Defaults {
 public:
  // Null until the end of SetUp and again from early TearDown. Has_Dropdown_Drawer_Manager answers
  // from this pointer, and the two network-ready callbacks drop their call while it is null.
  Drawer_Manager* drawer = nullptr;
  Variable_String_Replacement* tokens = nullptr;
  bool Has_Dropdown_Drawer_Manager() override { return drawer != nullptr; }
  // The way back for a parked launch: the index is the entry's position in the list, and the
  // signed value is cast because the drawer takes an unsigned one.
  void Perform_Action_Programmable_Apps_Icons_Network_Ready(int index) override {
    if (drawer) drawer->Perform_Action_Programmable_Apps_Icons_Network_Ready(static_cast<std::uint32_t>(index));
  }
  void Perform_Action_Programmable_Gps_Icons_Network_Ready(int index) override {
    if (drawer) drawer->Perform_Action_Programmable_Gps_Icons_Network_Ready(static_cast<std::uint32_t>(index));
  }
  Variable_String_Replacement* Get_Variable_String_Replacement() override { return tokens; }
  Drawer_Manager* Get_Dropdown_Drawer_Manager() override { return drawer; }
  bool Has_Current_Window_Backpanel() override { return true; }
  bool Has_Update_Manager() override { return true; }
  bool Has_Update_Manager_Registry() override { return true; }
  bool runModal_GPS_APPS_PCA() override { return true; }
  // Ignores the name it is given and writes type 0, so any feature name resolves to the same maps
  // key. The caller must pass a non-null type pointer.
  std::optional<std::string> Get_Feature_GPS_Real_Key_For_Name_Key(const std::string&, std::uint32_t* type) override {
    *type = 0;
    return std::string("Google.Maps");
  }
  // The GPS test expects a maps.google.com address, so this root must not appear in the URL that
  // is opened there.
  std::optional<std::string> Get_Feature_GPS_Root_URL_For_Name(const std::string&) override {
    return std::string("http://maps.example/");
  }
};

class Drawer_On_Device_Manager : public manager_test::Device_Manager_Test {
 public:
  void SetUp() override {
    Device_Manager_Test::SetUp();
    // The drawer's queue reads the main loop's clock: the same virtual time.
    ASSERT_TRUE(fnd::RunLoop::main().setClock(clock));
    drawer_Controller.window = &window;
    app::Set_Tarvel_CM_App_Delegate(&drawer_Controller);
    // Construction order matters: the source wraps the base fixture's manager, and the replacement
    // and the drawer both keep to this source by raw pointer. TearDown therefore releases them in
    // the reverse order, before the base class takes the manager down.
    source = std::make_unique<Drawer_Device_Source_NQL>(*manager);
    tokens = std::make_unique<Variable_String_Replacement>(source.get());
    drawer = std::make_unique<Drawer_Manager>(&surface, source.get());
    drawer->Set_Reachability_Probe(nullptr);
    // The three start-up steps run in the order of a program launch and come before the back panel
    // is asked for its URL opener below.
    drawer->Init_From_File_Owner_Nib_Handshake();
    drawer->Init_From_App_Will_Finish_Launching_Handshake();
    drawer->Initialize_Drawer_For_Window_Attach();
    // Records the address in place of opening a browser and returns true, so the drawer takes the
    // launch as done.
    drawer->Get_Drawer_Backpanel()->Set_URL_Opener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    // Published only once the drawer is set up; until here the controller reports that it has no
    // drawer.
    drawer_Controller.drawer = drawer.get();
    drawer_Controller.tokens = tokens.get();
  }
  void TearDown() override {
    // The timer's callback uses the drawer through this fixture, so it has to stop before the
    // drawer is destroyed. Only the GPS test creates it, hence the null check.
    if (queue_Timer) queue_Timer->invalidate();
    pgs::GPSManager::Reset_Shared_GPS_Manager();
    // Cleared before the drawer goes, so a late network-ready callback finds null and not a
    // destroyed object.
    drawer_Controller.drawer = nullptr;
    drawer.reset();
    tokens.reset();
    source.reset();
    Device_Manager_Test::TearDown();
    // The main run loop is shared by the whole process and outlives the fixture, so it must not
    // keep this test's virtual clock.
    fnd::RunLoop::main().setClock(fnd::Clock::real());
  }
  Drawer_App_Controller drawer_Controller;
  drawer_test::Surface surface;
  std::unique_ptr<Drawer_Device_Source_NQL> source;
  std::unique_ptr<Variable_String_Replacement> tokens;
  std::unique_ptr<Drawer_Manager> drawer;
  std::vector<std::string> opened;
  std::shared_ptr<fnd::Timer> queue_Timer;
};

TEST_F(Drawer_On_Device_Manager, LaunchWaitingForTheConnectionOpensWhenItComesUp) {
  manager_test::Fake_Modem* m = started(manager_test::kMoto, 0x0220);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(manager->currentReadyDevice(), m);
  Drawer_Launcher_Entry::Write_List(false, {fnd::Value::dictionaryOf({{Drawer_Launcher_Entry::kName, "Firefox"},
                                                                       {Drawer_Launcher_Entry::kParams,
                                                                        "portal.example/?id=$esn&m=$devicemake"}})});
  drawer->Perform_Action_Programmable_Apps_By_Index(0);
  advance(1.0);
  // Nothing opened but at least one connect attempt made: the click has started the connection and
  // the launch is waiting.
  EXPECT_TRUE(opened.empty());
  EXPECT_GT(m->connects, 0);

  // The modem has to be connected before the manager is told so, because the manager's handling of
  // the event may ask the modem for its state.
  m->forceConnected(true);
  manager->pppConnectionIsUp();
  EXPECT_TRUE(drawer_Controller.logged("Launching Deferred App: 0"));
  // The log line is there at once, but the opened address is checked only after the loop has had a
  // little virtual time to run.
  advance(0.1);
  ASSERT_EQ(opened.size(), 1u);
  // The modem has no MEID ("Unknown"): its ESN without the "0x" stands in.
  ASSERT_EQ(m->MEID(), "Unknown");
  std::string esn = m->ESN();
  // The rfind with position 0 is a prefix test: "0x1234ABCD" becomes "1234ABCD", and a value
  // without the prefix stays as it is.
  if (esn.rfind("0x", 0) == 0) esn = esn.substr(2);
  // Each value is encoded by itself, so the "?", "=" and "&" of the entry's own address stay
  // literal.
  EXPECT_EQ(opened[0], "http://portal.example/?id=" + Variable_String_Replacement::Percent_Encode_Component(esn) +
                           "&m=" + Variable_String_Replacement::Percent_Encode_Component(m->manufacturer()));
}

TEST_F(Drawer_On_Device_Manager, GpsLaunchWaitsForTheModemsFixInVirtualTime) {
  manager_test::Fake_Modem* m = started(manager_test::kMoto, 0x0220);
  ASSERT_EQ(manager->currentReadyDevice(), m);
  // Connected from the start, so the missing fix is the only thing left to hold the launch back.
  m->forceConnected(true);
  Drawer_Launcher_Entry::Write_List(true, {fnd::Value::dictionaryOf({{Drawer_Launcher_Entry::kName, "Firefox"},
                                                                      {Drawer_Launcher_Entry::kParams, "coffee"}})});
  // The controller's 1.0 s timer runs the drawer's queue.
  queue_Timer = loop.scheduleTimer(1.0, true, [this](fnd::Timer&) { drawer->Launch_Pending_GPS_Queued_Items(); },
                                   fnd::ModeSet::DefaultAndModal());
  drawer->Perform_Action_Programmable_GPS_By_Index(0);
  // Five virtual seconds give the 1.0 s timer several turns; each finds no fix and leaves the
  // entry in the queue.
  advance(5.0);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(drawer->Get_Drawer_Backpanel()->Queued_Launches(), 1u);

  // The modem reports a fix.
  m->setLastFixGPS(fnd::Value::dictionaryOf(
      {{"Latitude", "47.500000"}, {"Longitude", "-122.250000"}, {"Timestamp", loop.now()}}));
  // One more turn of the timer is enough to find the fix and empty the queue.
  advance(1.0);
  ASSERT_EQ(opened.size(), 1u);
  // The entry's text becomes q, and the fix becomes near, with latitude and longitude joined by
  // "+" and their six decimals kept as reported. The comparison is exact, double "&&" included.
  EXPECT_EQ(opened[0], "http://maps.google.com/maps?f=l&hl=en&&q=coffee&near=47.500000+-122.250000&ie=UTF8");
}

}  // namespace
}  // namespace main_window
