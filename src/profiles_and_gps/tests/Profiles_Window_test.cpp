// The profiles window and the technology chooser on Qt's offscreen platform, driven as a user
// drives them (clicks, double clicks, keys, drops on the profile list); every change is read back
// from the preferences file with Python's plistlib.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTest>

#include "profiles_and_gps/NQLProfileManager.h"
#include "profiles_and_gps/windows/NQLProfilesWindowController.h"
#include "profiles_and_gps/windows/NQLTableColumn.h"
#include "support/Profile_Windows_Test_Support.h"
#include "support/Profiles_Test_Support.h"

namespace pgs {
namespace {

using namespace pgs_test;

// Fixture for the window's tests. A test stores profiles with Store, drives the modal window with
// Run_Window and, once the window has closed, reads the preferences file through plistlib, so what
// is checked is what was written and not what the window holds. GoogleTest builds a new fixture
// object for each test, so the recorded calls in `services` start empty; a test that loops over
// cases has to clear them itself.
class ProfilesWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A QApplication must exist before the first widget is made.
    wimax::test::windowApp();
    Profiles_Window_Services::Install(services);
  }
  void TearDown() override { Profiles_Window_Services::Install(nullptr); }

  // Stores `profiles`; the shared manager's start-up then adds the default CDMA profile when
  // none of them is a CDMA profile.
  void Store(const fnd::Value::Array& profiles) {
    // The order matters: the profiles are on file before the old shared manager is dropped, and
    // the last call makes the new one, whose start-up then works on these profiles.
    NQLProfileManager::Write_Profiles(profiles);
    NQLProfileManager::Reset_Shared_Profile_Manager();
    NQLProfileManager::sharedProfileManager();
  }

  // Opens the window modally on `device`, runs `steps` on it and closes it.
  void Run_Window(std::shared_ptr<Profiles_Window_Device> device, std::function<void(QWidget*)> steps) {
    // The steps are queued before the window opens, because doModalWithDevice does not return
    // until the modal run is over. The look-out fires inside that run, so what the steps capture
    // by reference is still alive when they use it.
    whenShown("NQLProfiles", [steps](QWidget* w) {
      steps(w);
      // Steps such as a successful Connect may have closed the window already. Otherwise it has to
      // be closed here, or the modal run would not end. An ASSERT that fails inside `steps`
      // returns from `steps` only, so this line is still reached.
      if (w->isVisible()) w->close();
    });
    NQLProfilesWindowController::doModalWithDevice(std::move(device));
  }

  std::string Prefs() const { return root.Preferences_File(); }

  Test_Controller controller;
  Private_Root root;
  std::shared_ptr<Recording_Window_Services> services = std::make_shared<Recording_Window_Services>();
};

QTableWidget* List(QWidget* w) { return child<QTableWidget>(w, "mProfileList"); }
QPushButton* Button(QWidget* w, const char* name) { return child<QPushButton>(w, name); }

// Gives one line of the details table as "label = value"; with Travel selected, row 1 reads
// "Profile Name = Travel". A row that is not there gives a text that no expectation matches,
// instead of a null item being used.
std::string Detail(QWidget* w, int row) {
  QTableWidget* info = child<QTableWidget>(w, "mProfileInfo");
  if (!info || row >= info->rowCount()) return "<no row>";
  return info->item(row, 0)->text().toStdString() + " = " + info->item(row, 1)->text().toStdString();
}

// The last argument of keyPress is the modifier state before the key goes down, so Control is sent
// with Shift already held. Neither key is released, which leaves Add enabled for the steps that
// follow.
void Hold_Shift_And_Control(QWidget* w) {
  QTest::keyPress(w, Qt::Key_Shift, Qt::NoModifier);
  QTest::keyPress(w, Qt::Key_Control, Qt::ShiftModifier);
}

// Three modal runs are nested here: the window, the chooser and the editor. Each click that opens
// the next one returns only when that one has ended, so the look-out for a window is always queued
// just before the click that brings it up.
TEST_F(ProfilesWindow, AddsAWiMAXProfileThroughTheChooserAndTheEditor) {
  Store({});
  Run_Window(nullptr, [&](QWidget* w) {
    screenshot(w, "profiles_window");
    EXPECT_FALSE(Button(w, "mAddButton")->isEnabled());
    Hold_Shift_And_Control(w);
    whenShown("NQLChooseProfileTechnology", [](QWidget* chooser) {
      screenshot(chooser, "profiles_technology_chooser");
      // Row 1 of the chooser is WiMAX, as the editor's title then confirms.
      clickRow(child<QTableWidget>(chooser, "mTechTable"), 1);
      whenShown("NQLEditProfile", [](QWidget* editor) {
        EXPECT_EQ(editor->windowTitle().toStdString(), "WiMAX Profile");
        typeInto(child<QLineEdit>(editor, "mProfileName"), "Home WiMAX");
        click(child<QPushButton>(editor, "mSaveButton"));
      });
      click(child<QPushButton>(chooser, "mAddButton"));
    });
    click(Button(w, "mAddButton"));
    // The default CDMA profile, added because the store was empty, is row 0 and the new profile is
    // row 1. Column 2 of the list holds the name.
    ASSERT_EQ(List(w)->rowCount(), 2);
    EXPECT_EQ(List(w)->item(1, 2)->text().toStdString(), "Home WiMAX");
  });
  // Values come back as "type:value", so the checks below cover the stored type as well:
  // frequencies and NAP ids are strings, and the leading zeros of "000004" are kept. A missing key
  // makes `at` throw, which fails the test too.
  const auto store = Store_From_Plistlib(Prefs());
  ASSERT_EQ(store.size(), 2u);
  EXPECT_EQ(store[0].at("Veldra Profile Name"), "str:Mobile Broadband");
  const Plist_Profile& added = store[1];
  EXPECT_EQ(added.at("Veldra Profile Name"), "str:Home WiMAX");
  EXPECT_EQ(added.at("Veldra Profile Technology"), "str:WiMAX");
  EXPECT_EQ(added.at("Veldra Profile Type"), "str:User");
  EXPECT_EQ(added.count("Virgin Profile"), 0u);
  EXPECT_EQ(added.at("centerfrequency/0"), "str:2499000");
  EXPECT_EQ(added.at("centerfrequency/32"), "str:2611000");
  EXPECT_EQ(added.at("napids/1"), "str:000004");
  // The whole addition, through chooser and editor, refreshes the service panels once.
  EXPECT_EQ(services->panel_Refreshes, 1);
}

// Without a selection the chooser's Add gives a WiMAX profile, the same as row 1. The first
// technology in each expected list belongs to the default CDMA profile that Store({}) brings in.
TEST_F(ProfilesWindow, ChooserAddsCDMAForTheFirstRowAndWiMAXWithoutASelection) {
  struct Case {
    const char* name;
    int row;  // -1: no row clicked
    bool cancel;
    std::vector<std::string> technologies;  // of the store afterwards
  };
  const std::vector<Case> cases = {
      {"row 0", 0, false, {"CDMA Devices", "CDMA Devices"}},
      {"row 1", 1, false, {"CDMA Devices", "WiMAX"}},
      {"no selection", -1, false, {"CDMA Devices", "WiMAX"}},
      {"cancelled", 1, true, {"CDMA Devices"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store({});
    Run_Window(nullptr, [&](QWidget* w) {
      Hold_Shift_And_Control(w);
      whenShown("NQLChooseProfileTechnology", [&](QWidget* chooser) {
        if (c.row >= 0) clickRow(child<QTableWidget>(chooser, "mTechTable"), c.row);
        // Leaves before the editor's look-out is queued. No editor opens after Cancel, and a
        // look-out that finds nothing fails the test and aborts the innermost modal run.
        if (c.cancel) return click(child<QPushButton>(chooser, "mCancelButton"));
        whenShown("NQLEditProfile", [](QWidget* editor) { click(child<QPushButton>(editor, "mSaveButton")); });
        click(child<QPushButton>(chooser, "mAddButton"));
      });
      click(Button(w, "mAddButton"));
    });
    std::vector<std::string> technologies;
    // Drops the four characters of the type prefix: "str:WiMAX" becomes "WiMAX".
    for (const auto& p : Store_From_Plistlib(Prefs())) technologies.push_back(p.at("Veldra Profile Technology").substr(4));
    EXPECT_EQ(technologies, c.technologies);
  }
}

TEST_F(ProfilesWindow, CancellingTheEditorOfANewProfileLeavesNoTrace) {
  Store({Profile("Office", "CDMA Devices")});
  // Taken after the manager's start-up, so a later difference can only come from the window.
  // Office is a CDMA profile, so no default is added and the list has one row.
  const std::string before = File_Bytes(Prefs());
  Run_Window(nullptr, [&](QWidget* w) {
    Hold_Shift_And_Control(w);
    whenShown("NQLChooseProfileTechnology", [](QWidget* chooser) {
      clickRow(child<QTableWidget>(chooser, "mTechTable"), 1);
      whenShown("NQLEditProfile", [](QWidget* editor) {
        typeInto(child<QLineEdit>(editor, "mProfileName"), "Never Saved");
        click(child<QPushButton>(editor, "mCancelButton"));
      });
      click(child<QPushButton>(chooser, "mAddButton"));
    });
    click(Button(w, "mAddButton"));
    EXPECT_EQ(List(w)->rowCount(), 1);
    // The cancelled profile leaves no row behind, and no other row is selected in its place.
    EXPECT_TRUE(List(w)->selectionModel()->selectedRows().isEmpty());
  });
  EXPECT_EQ(Names_From_Plistlib(Prefs()), (std::vector<std::string>{"Office"}));
  // Comparing bytes is stricter than comparing names: a change to any other key of the stored
  // profile would show here as well.
  EXPECT_EQ(File_Bytes(Prefs()), before);
}

TEST_F(ProfilesWindow, EditsTheDoubleClickedProfileAndCancelLeavesTheStoreAsItWas) {
  Store({Profile("Office", "CDMA Devices", "User", {{"Veldra User Generated Profile", "Yes"}}),
         Profile("Travel", "CDMA Devices", "User", {{"Veldra User Generated Profile", "Yes"}})});
  const std::string before = File_Bytes(Prefs());
  Run_Window(nullptr, [&](QWidget* w) {
    whenShown("NQLEditProfile", [](QWidget* editor) {
      typeInto(child<QLineEdit>(editor, "mProfileName"), "Changed");
      click(child<QPushButton>(editor, "mCancelButton"));
    });
    // Row 1 is Travel, and the click lands in column 2, the name. The editor's look-out is queued
    // above because the double click returns only after the editor has closed.
    doubleClickRow(List(w), 1, 2);
  });
  EXPECT_EQ(File_Bytes(Prefs()), before);

  // The second run opens a new window on the untouched store and takes the other way into the
  // editor: select a row, then press Edit.
  Run_Window(nullptr, [&](QWidget* w) {
    clickRow(List(w), 1);
    EXPECT_EQ(Detail(w, 1), "Profile Name = Travel");
    whenShown("NQLEditProfile", [](QWidget* editor) {
      screenshot(editor, "profile_editor_cdma_general");
      typeInto(child<QLineEdit>(editor, "mProfileName"), "Travel Modem");
      click(child<QPushButton>(editor, "mSaveButton"));
    });
    click(Button(w, "mEditButton"));
    // The click on Edit has returned, so the editor is closed and the list must already show the
    // saved name.
    EXPECT_EQ(List(w)->item(1, 2)->text().toStdString(), "Travel Modem");
  });
  EXPECT_EQ(Names_From_Plistlib(Prefs()), (std::vector<std::string>{"Office", "Travel Modem"}));
}

TEST_F(ProfilesWindow, RemovesOnlyProfilesThatMayBeRemoved) {
  Store({Profile("Office", "CDMA Devices"), Profile("Carrier WiMAX", "WiMAX", "Carrier"),
         Profile("Untyped", "CDMA Devices")});
  // The default CDMA profile of the store (type "User", "Veldra Profile Disable Remove" "Yes").
  NQLProfileManager::Write_Profiles({});
  NQLProfileManager::Reset_Shared_Profile_Manager();
  NQLProfileManager::sharedProfileManager();
  // Starts from the list with the default profile that the manager has just added, so the rows
  // become 0 Mobile Broadband, 1 Office, 2 Carrier WiMAX and 3 Untyped.
  fnd::Value::Array profiles = NQLProfileManager::Read_Profiles();
  profiles.push_back(Profile("Office", "CDMA Devices"));
  profiles.push_back(Profile("Carrier WiMAX", "WiMAX", "Carrier"));
  // Has a name and nothing else; the missing type is what the steps on row 3 rely on.
  profiles.push_back(fnd::Value::dictionaryOf({{"Veldra Profile Name", "Untyped"}}));
  NQLProfileManager::Write_Profiles(profiles);

  Run_Window(nullptr, [&](QWidget* w) {
    struct Case {
      int row;
      bool removable;
      const char* typeShown;
    };
    // Row 0 has the type "User" but may not be removed, and the details show it as "Carrier". The
    // removable row comes last, so Remove has to change from disabled back to enabled.
    for (const Case& c : {Case{0, false, "Profile Type = Carrier"}, Case{2, false, "Profile Type = Carrier"},
                          Case{1, true, "Profile Type = User"}}) {
      SCOPED_TRACE(c.row);
      clickRow(List(w), c.row);
      EXPECT_EQ(Button(w, "mRemoveButton")->isEnabled(), c.removable);
      EXPECT_TRUE(Button(w, "mEditButton")->isEnabled());
      EXPECT_EQ(Detail(w, 2), c.typeShown);
    }
    // A profile without a type leaves Remove as the row before left it: disabled after the carrier.
    clickRow(List(w), 2);
    clickRow(List(w), 3);
    EXPECT_FALSE(Button(w, "mRemoveButton")->isEnabled());
    // The same check from the other side: after the removable Office, the untyped row finds Remove
    // enabled and keeps it so.
    clickRow(List(w), 1);
    clickRow(List(w), 3);
    EXPECT_TRUE(Button(w, "mRemoveButton")->isEnabled());
    screenshot(w, "profiles_window_selection");
    // Removes Untyped, taking the list from four rows to three. Nothing is selected afterwards,
    // which is why Edit is disabled. Office is still row 1 and goes next, leaving the two profiles
    // that may not be removed.
    click(Button(w, "mRemoveButton"));
    EXPECT_EQ(List(w)->rowCount(), 3);
    EXPECT_FALSE(Button(w, "mEditButton")->isEnabled());
    clickRow(List(w), 1);
    click(Button(w, "mRemoveButton"));
  });
  EXPECT_EQ(Names_From_Plistlib(Prefs()), (std::vector<std::string>{"Mobile Broadband", "Carrier WiMAX"}));
}

// Sends a drag of `rows` and its drop at `y` to the profile list, as the window system would.
void Drop(QTableWidget* list, const std::set<int>& rows, int y, std::unique_ptr<QMimeData> data = nullptr) {
  // Without `data` the window's own writeRows packs the rows, so the list gets the format it
  // writes itself. When `data` is given, `rows` is not used.
  if (!data) data = NQLProfilesWindowController::writeRows(rows);
  // `y` is in viewport coordinates, the same as those visualRect returns.
  const QPoint at(list->viewport()->width() / 2, y);
  QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  // The enter event must come before the drop, as in a real drag, so that the view can accept the
  // data first. sendEvent delivers at once and takes no ownership, so the events can live on the
  // stack and `data` is freed on return.
  QApplication::sendEvent(list->viewport(), &enter);
  QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &drop);
}

// The dragged row leaves its old place, so a move downwards ends one below its insertion point. A
// dropped above row 2 is inserted at 2 and, with its own row 0 gone, ends at 1: B, A, C. Dropped
// onto row 2 it goes in after that row, at 3, and ends at 2: B, C, A. Moving C above row 0 shifts
// nothing before it, so it ends at 0.
TEST_F(ProfilesWindow, ReordersByDraggingAndTheStoreTakesTheNewOrder) {
  enum Where { Above, Onto, Below_Last };
  struct Case {
    const char* name;
    std::set<int> dragged;
    int row;
    Where where;
    std::vector<std::string> order;
    // The row the moved profile ends on; the selection follows it.
    int selected;
  };
  const std::vector<Case> cases = {
      {"first between second and third", {0}, 2, Above, {"B", "A", "C"}, 1},
      {"first onto the last row", {0}, 2, Onto, {"B", "C", "A"}, 2},
      {"first onto the second row", {0}, 1, Onto, {"B", "A", "C"}, 1},
      {"last above the first", {2}, 0, Above, {"C", "A", "B"}, 0},
      {"second below the last", {1}, 2, Below_Last, {"A", "C", "B"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store({Profile("A", "CDMA Devices"), Profile("B", "CDMA Devices"), Profile("C", "CDMA Devices")});
    Run_Window(nullptr, [&](QWidget* w) {
      QTableWidget* list = List(w);
      const QRect rect = list->visualRect(list->model()->index(c.row, 0));
      // One pixel inside the row's top edge counts as between rows, the centre as onto the row,
      // and five pixels under the last row as the empty space below the list.
      const int y = c.where == Above ? rect.top() + 1 : c.where == Onto ? rect.center().y() : rect.bottom() + 5;
      Drop(list, c.dragged, y);
      // Stops here when nothing is selected, since first() may not be called on an empty list.
      ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
      EXPECT_EQ(list->selectionModel()->selectedRows().first().row(), c.selected);
    });
    EXPECT_EQ(Names_From_Plistlib(Prefs()), c.order);
  }
}

TEST_F(ProfilesWindow, ADropThatCannotBeDecodedChangesNothing) {
  Store({Profile("A", "CDMA Devices"), Profile("B", "CDMA Devices")});
  const std::string before = File_Bytes(Prefs());
  Run_Window(nullptr, [&](QWidget* w) {
    auto garbage = std::make_unique<QMimeData>();
    // The type is the one the list accepts and only the content is wrong, so the drop gets as far
    // as decoding.
    garbage->setData(NQLProfilesWindowController::kProfileTableEntryDataType, "not an archive");
    Drop(List(w), {}, 2, std::move(garbage));
    // A well-formed archive that names row 7 in a list of two, so reading it succeeds and the row
    // number itself has to be rejected. Both drops land at y 2, inside the first row, where a good
    // drop would be taken.
    auto outOfRange = NQLProfilesWindowController::writeRows({7});
    Drop(List(w), {}, 2, std::move(outOfRange));
  });
  EXPECT_EQ(File_Bytes(Prefs()), before);
}

// Fake_Device starts as a ready CDMA device, and each case changes what it needs. Connect needs a
// started SDK, a signal, no connection, no lock and a hardware category equal to the profile's
// technology. For WiMAX the profile must also be the only one of its kind: with Home and Away
// stored, Connect stays disabled.
TEST_F(ProfilesWindow, ConnectIsEnabledOnlyForAReadyDeviceOfTheProfilesTechnology) {
  struct Case {
    const char* name;
    std::function<void(Fake_Device&)> device;
    int row;  // 0 CDMA, 1 WiMAX, 2 second WiMAX
    bool secondWiMAX;
    bool enabled;
  };
  auto cdma = [](Fake_Device& d) { d.hardware = "CDMA Devices"; };
  auto wimaxDevice = [](Fake_Device& d) { d.hardware = "WiMAX"; };
  const std::vector<Case> cases = {
      {"ready CDMA device, CDMA profile", cdma, 0, false, true},
      {"ready CDMA device, WiMAX profile", cdma, 1, false, false},
      {"ready WiMAX device, the only WiMAX profile", wimaxDevice, 1, false, true},
      {"ready WiMAX device, two WiMAX profiles", wimaxDevice, 1, true, false},
      {"SDK not started", [](Fake_Device& d) { d.sdk = false; }, 0, false, false},
      {"no signal", [](Fake_Device& d) { d.signal = false; }, 0, false, false},
      {"connected", [](Fake_Device& d) { d.connected = true; }, 0, false, false},
      {"locked", [](Fake_Device& d) { d.locked = true; }, 0, false, false},
      {"no hardware category", [](Fake_Device& d) { d.hardware.reset(); }, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fnd::Value::Array profiles{Profile("Office", "CDMA Devices"), Profile("Home", "WiMAX")};
    if (c.secondWiMAX) profiles.push_back(Profile("Away", "WiMAX"));
    Store(profiles);
    auto device = std::make_shared<Fake_Device>();
    // The device is set up before the window opens, so the first selection already sees its final
    // state.
    c.device(*device);
    Run_Window(device, [&](QWidget* w) {
      clickRow(List(w), c.row);
      EXPECT_EQ(Button(w, "mConnectButton")->isEnabled(), c.enabled);
    });
  }
  // Without a device Connect stays disabled even for a profile that a CDMA device could use. The
  // store is the one the last case left, with Office in row 0.
  Run_Window(nullptr, [&](QWidget* w) {
    clickRow(List(w), 0);
    EXPECT_FALSE(Button(w, "mConnectButton")->isEnabled());
  });
}

// The window's device is the device manager's current one at each question: a modem plugged in
// while the window is open can connect with a profile of its kind.
TEST_F(ProfilesWindow, ConnectFollowsADeviceThatArrivesWhileTheWindowIsOpen) {
  Store({Profile("Office", "CDMA Devices"), Profile("Home", "WiMAX")});
  auto device = std::make_shared<Fake_Device>();
  device->hardware.reset();
  device->sdk = device->signal = false;
  Run_Window(device, [&](QWidget* w) {
    clickRow(List(w), 0);
    EXPECT_FALSE(Button(w, "mConnectButton")->isEnabled());
    device->hardware = "CDMA Devices";
    device->sdk = device->signal = true;
    // Moving to another row and back makes the window look at the device again; a click on the row
    // already selected would not change the selection.
    clickRow(List(w), 1);
    clickRow(List(w), 0);
    EXPECT_TRUE(Button(w, "mConnectButton")->isEnabled());
  });
}

TEST_F(ProfilesWindow, ConnectClosesTheWindowOnlyWhenTheConnectionStarted) {
  Store({Profile("Office", "CDMA Devices")});
  for (bool starts : {false, true}) {
    SCOPED_TRACE(starts);
    services->connect_Starts = starts;
    // Both passes share one services object, so the first pass's call must not be counted in the
    // second.
    services->connects.clear();
    bool stillOpen = false;
    Run_Window(std::make_shared<Fake_Device>(), [&](QWidget* w) {
      clickRow(List(w), 0);
      click(Button(w, "mConnectButton"));
      // Read inside the steps, right after the click, because Run_Window closes a window that is
      // still open and the difference would be lost.
      stillOpen = w->isVisible();
    });
    // The request is made once in both passes, marked as started by the user; only its result
    // decides whether the window closes.
    EXPECT_EQ(services->connects, (std::vector<std::string>{"Office / CDMA Devices / user"}));
    EXPECT_EQ(stillOpen, !starts);
  }
  // Without a back panel nothing is asked.
  services->backpanel = false;
  services->connects.clear();
  Run_Window(std::make_shared<Fake_Device>(), [&](QWidget* w) {
    clickRow(List(w), 0);
    click(Button(w, "mConnectButton"));
    EXPECT_TRUE(w->isVisible());
  });
  EXPECT_TRUE(services->connects.empty());
}

TEST_F(ProfilesWindow, ExportsAndImportsTheWholeStoreAndShowsWhatWasImported) {
  // The fake answers the save panel and the open panel with the same path, so Import reads the
  // file Export has just written.
  auto ui = std::make_shared<Fake_UI>();
  Profiles_And_Gps_UI::Install(ui);
  ui->save_Path = root.Path() + "/all.IEF";
  ui->open_Paths = std::vector<std::string>{root.Path() + "/all.IEF"};
  Store({Profile("A", "CDMA Devices"), Profile("B", "CDMA Devices")});
  Run_Window(nullptr, [&](QWidget* w) {
    click(Button(w, "mExportButton"));
    clickRow(List(w), 1);
    // B is now gone from the store but still in the exported file. After the import there must be
    // two rows: B is back and A is not there twice.
    click(Button(w, "mRemoveButton"));
    ASSERT_EQ(List(w)->rowCount(), 1);
    click(Button(w, "mImportButton"));
    // The window shows the store as the import left it, and saves it back as it is.
    ASSERT_EQ(List(w)->rowCount(), 2);
    EXPECT_EQ(List(w)->item(1, 2)->text().toStdString(), "B");
    clickRow(List(w), 0);
    // Dragging A onto B makes the window save its own list. The result B, A shows that this list
    // was renewed by the import; a list kept from before it would have written the store without
    // B.
    Drop(List(w), {0}, List(w)->visualRect(List(w)->model()->index(1, 0)).center().y());
  });
  EXPECT_EQ(Names_From_Plistlib(Prefs()), (std::vector<std::string>{"B", "A"}));
}

TEST_F(ProfilesWindow, KestrelCanadaAsksBeforeRemoving) {
  controller.kestrel_Canada = true;
  struct Case {
    const char* button;
    std::vector<std::string> left;
  };
  // The object names give a button's position, not its meaning: the first is Cancel and keeps both
  // profiles, the second is Delete and removes B.
  for (const Case& c : {Case{"NQLAlert_First_Button", {"A", "B"}}, Case{"NQLAlert_Second_Button", {"A"}}}) {
    SCOPED_TRACE(c.button);
    Store({Profile("A", "CDMA Devices"), Profile("B", "CDMA Devices")});
    Run_Window(nullptr, [&](QWidget* w) {
      clickRow(List(w), 1);
      // Queued before the click on Remove, which does not return until the alert has been
      // answered.
      whenShown("NQLAlert", [&](QWidget* alert) {
        EXPECT_EQ(child<QLabel>(alert, "NQLAlert_Message")->text().toStdString(),
                  "Are you sure you want to permanently delete the selected item?");
        EXPECT_EQ(child<QPushButton>(alert, "NQLAlert_First_Button")->text().toStdString(), "Button_Cancel");
        EXPECT_EQ(child<QPushButton>(alert, "NQLAlert_Second_Button")->text().toStdString(), "Button_Delete");
        click(child<QPushButton>(alert, c.button));
      });
      click(Button(w, "mRemoveButton"));
    });
    EXPECT_EQ(Names_From_Plistlib(Prefs()), c.left);
  }
}

TEST_F(ProfilesWindow, AWindowOpenedBeforeTheStoreStartedKeepsTheDefaultProfile) {
  // The store's manager is not made yet; its start-up adds the default CDMA profile.
  NQLProfileManager::Write_Profiles({Profile("Home", "WiMAX")});
  // Unlike Store, the test does not ask for the shared manager afterwards, so it is the window
  // that first brings it to life.
  NQLProfileManager::Reset_Shared_Profile_Manager();
  Run_Window(nullptr, [&](QWidget* w) {
    ASSERT_EQ(List(w)->rowCount(), 2);
    // Home is row 0 and the added default is row 1. Removing Home makes the window write its list
    // back; had it read the store before the default was added, that write would lose Mobile
    // Broadband.
    clickRow(List(w), 0);
    click(Button(w, "mRemoveButton"));
  });
  EXPECT_EQ(Names_From_Plistlib(Prefs()), (std::vector<std::string>{"Mobile Broadband"}));
}

TEST_F(ProfilesWindow, AddIsEnabledOnlyWhileShiftAndControlAreHeld) {
  Store({});
  Run_Window(nullptr, [&](QWidget* w) {
    QPushButton* add = Button(w, "mAddButton");
    struct Step {
      const char* name;
      bool press;
      Qt::Key key;
      // The modifiers held just before the event. For a release they still include the key being
      // let go, so releasing Shift is sent with both Shift and Control.
      Qt::KeyboardModifiers before;
      bool enabled;
    };
    const std::vector<Step> steps = {
        {"shift", true, Qt::Key_Shift, Qt::NoModifier, false},
        {"then control", true, Qt::Key_Control, Qt::ShiftModifier, true},
        {"release shift", false, Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier, false},
        {"shift again", true, Qt::Key_Shift, Qt::ControlModifier, true},
        {"release control", false, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier, false},
    };
    // The steps build on each other in one open window. Add is enabled after steps two and four,
    // when both keys are down, and disabled as soon as either is released, whichever was pressed
    // first.
    for (const Step& s : steps) {
      SCOPED_TRACE(s.name);
      if (s.press) QTest::keyPress(w, s.key, s.before);
      else QTest::keyRelease(w, s.key, s.before);
      EXPECT_EQ(add->isEnabled(), s.enabled);
    }
  });
}

}  // namespace
}  // namespace pgs

namespace pgs {
namespace {

TEST(ModePopUpColumn, TopLevelRowsGetTheModePopUpDeeperRowsTheOrdinaryCell) {
  wimax::test::windowApp();
  pgs_test::Test_Controller controller;
  QStandardItemModel model;
  // appendRow hands ownership on: the child belongs to `top`, and `top` to the model, so neither
  // is deleted here.
  auto* top = new QStandardItem("Firmware");
  top->appendRow(new QStandardItem("Modem 1.2"));
  model.appendRow(top);
  QWidget parent;
  QComboBox* popup = NQLTableColumn::dataCellForRow(model.index(0, 0), &parent);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->objectName().toStdString(), "Test");
  ASSERT_EQ(popup->count(), 3);
  EXPECT_EQ(popup->itemText(0).toStdString(), "Automatic");  // no translation: the key itself
  EXPECT_EQ(popup->itemText(1).toStdString(), "Manual");
  EXPECT_EQ(popup->itemText(2).toStdString(), "Disabled");
  EXPECT_DOUBLE_EQ(popup->font().pointSizeF(), 10.5);
  // The inner index is Firmware and the outer one its child Modem 1.2. A null result means that
  // the row has no pop-up of its own.
  EXPECT_EQ(NQLTableColumn::dataCellForRow(model.index(0, 0, model.index(0, 0)), &parent), nullptr);
  NQLTableColumn column;
  QWidget* deeper = column.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0, model.index(0, 0)));
  // The cast gives null both for another kind of widget and for no editor at all, so this only
  // rules out a combo box.
  EXPECT_EQ(qobject_cast<QComboBox*>(deeper), nullptr);
}

}  // namespace
}  // namespace pgs
