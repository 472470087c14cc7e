// The profile editor on Qt's offscreen platform, driven as a user drives it: its tabs by
// technology, the fields and lists writing the working copy, the WiMAX dialogs, and Save with the
// NAP and centre-frequency checks. Saves through the profiles window are read back from the
// preferences file with Python's plistlib.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <algorithm>

#include "app_services/NQLAlert.h"
#include "foundation/Files.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "profiles_and_gps/windows/NQLEditProfileWindowController.h"
#include "profiles_and_gps/windows/NQLProfilesWindowController.h"
#include "support/Profile_Windows_Test_Support.h"
#include "support/Profiles_Test_Support.h"

namespace pgs {
namespace {

using namespace pgs_test;

// The dialogs are modal, so a test hands its steps over as callbacks before it opens the window
// and checks the outcome after the call returns. There are two ways in: through the profiles
// window, with the result read from the preferences file, or directly on a list owned by the test.
// The recording services count the refreshes and timers that a save asks for.
class ProfileEditor : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is created, so this comes ahead of
  // anything that opens a window.
  void SetUp() override {
    wimax::test::windowApp();
    Profiles_Window_Services::Install(services);
  }
  // Takes the recorder out again so that it does not stay installed for the tests that follow.
  void TearDown() override { Profiles_Window_Services::Install(nullptr); }

  // Writes the list and then rebuilds the shared manager, so its start-up steps run on this list.
  // Callers include a "CDMA Devices" profile, which keeps start-up from appending a default one;
  // the row numbers and the size of 2 they check rely on that.
  void Store(const fnd::Value::Array& profiles) {
    NQLProfileManager::Write_Profiles(profiles);
    NQLProfileManager::Reset_Shared_Profile_Manager();
    NQLProfileManager::sharedProfileManager();
  }

  // Opens the profiles window, selects `row`, presses Edit and runs `steps` on the editor (which
  // end with Save, Cancel or the close box); then closes the profiles window.
  void Edit_In_Profiles_Window(int row, std::function<void(QWidget*)> steps) {
    // The callbacks are nested in the order the windows open, and each must be set before the call
    // that opens its window. The click on Edit returns after the editor has closed, and only then
    // does the profiles window close and let the outer call return.
    whenShown("NQLProfiles", [row, steps](QWidget* w) {
      clickRow(child<QTableWidget>(w, "mProfileList"), row);
      whenShown("NQLEditProfile", steps);
      click(child<QPushButton>(w, "mEditButton"));
      w->close();
    });
    NQLProfilesWindowController::doModalWithDevice(nullptr);
  }

  // Runs the editor on element `index` of `list` with `steps`.
  static void Edit_In_List(fnd::Value::Array& list, long index, std::function<void(QWidget*)> steps) {
    // The list is passed by reference and a save writes into the chosen element, so callers
    // compare that element once this returns. Nothing goes through the profiles window here.
    whenShown("NQLEditProfile", std::move(steps));
    NQLEditProfileWindowController::doModalWithProfile(index, list);
  }

  Test_Controller controller;
  Private_Root root;
  std::shared_ptr<Recording_Window_Services> services = std::make_shared<Recording_Window_Services>();
};

// Uses the pages' object names and not the visible captions, the same names that Show_Tab accepts.
std::vector<std::string> Tab_Names(QWidget* editor) {
  std::vector<std::string> names;
  auto* tabs = child<QTabWidget>(editor, "mTabs");
  for (int i = 0; i < tabs->count(); ++i) names.push_back(tabs->widget(i)->objectName().toStdString());
  return names;
}

// A name that matches no page leaves the current tab as it is.
void Show_Tab(QWidget* editor, const char* name) {
  auto* tabs = child<QTabWidget>(editor, "mTabs");
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->objectName() == name) tabs->setCurrentIndex(i);
}

// Each row must hold an item in the column, because item() returns null for a cell that was never
// filled.
std::vector<std::string> Column(QTableWidget* table, int column = 0) {
  std::vector<std::string> cells;
  for (int row = 0; row < table->rowCount(); ++row) cells.push_back(table->item(row, column)->text().toStdString());
  return cells;
}

// Replaces the entries of a WiMAX list as a user does: Remove All, then for each entry Add and type
// over the placeholder.
void Enter_List(QWidget* editor, const char* table, const char* removeAll, const char* add,
                const std::vector<std::string>& entries) {
  // Starting from an empty list means the template's own entries cannot mix with the ones given
  // here.
  click(child<QPushButton>(editor, removeAll));
  auto* t = child<QTableWidget>(editor, table);
  for (const std::string& entry : entries) {
    click(child<QPushButton>(editor, add));
    const std::vector<std::string> cells = Column(t);
    // A new entry may land at the selected row or at the end, so the placeholder is found by its
    // text "0" after each Add. If an earlier entry was itself "0", the first of the two zeros is
    // overwritten, which leaves the same values in the list.
    const int row = static_cast<int>(std::find(cells.begin(), cells.end(), "0") - cells.begin());
    // When no "0" is found the index equals the row count and this fails. The macro returns from
    // this helper, not from the test that called it.
    ASSERT_LT(row, t->rowCount());
    if (entry != "0") editCell(t, row, 0, entry);
  }
}

fnd::Value WiMAX_User_Profile() {
  // Getting the shared manager can run its start-up steps and add a profile to the store. Where
  // the result is passed to Store, the argument is evaluated first, so Store's own write replaces
  // whatever that left behind.
  fnd::Value p = NQLProfileManager::sharedProfileManager().createProfileForTechnology("WiMAX");
  // The template is marked as virgin, and the manager's lookup skips such profiles. Without the
  // mark and with a name it stands for a profile the user already has.
  p.erase("Virgin Profile");
  p.set("Veldra Profile Name", "Home WiMAX");
  return p;
}

// Technology and type together pick the tabs: a user profile for CDMA or WiMAX gets General plus
// its own tab, a carrier profile gets General alone. A profile with no technology gets the IP and
// Wi-Fi tabs, while an unhandled technology such as GSM falls back to General.
TEST_F(ProfileEditor, ShowsTheTabsAndControlsOfTheProfilesTechnology) {
  struct Case {
    const char* name;
    fnd::Value profile;
    std::string title;  // "" : the window's own
    std::vector<std::string> tabs;
    std::vector<const char*> hidden;
    std::vector<const char*> shown;
  };
  fnd::Value noTechnology = fnd::Value::dictionaryOf({{"Veldra Profile Name", "Plain"}});
  const std::vector<Case> cases = {
      {"CDMA user", Profile("Office", "CDMA Devices"), "CDMA Profile", {"General", "CDMA"},
       {"mAccessPointName", "mAccessPointNameLabel", "mDisableProxyButton", "mVisibilityBox", "mURLBox"},
       {"mDialedNumber", "mMIP_ProfileNumber", "mUsername", "mPassword"}},
      {"CDMA carrier", Profile("Carrier", "CDMA Devices", "Carrier"), "CDMA Profile", {"General"}, {"mURLBox"}, {}},
      {"WiMAX carrier", Profile("Carrier WiMAX", "WiMAX", "Carrier"), "WiMAX Profile", {"General"}, {"mURLBox"}, {}},
      {"WiMAX user", WiMAX_User_Profile(), "WiMAX Profile", {"General", "WiMAX"}, {"mURLBox"},
       {"mNapTable", "mfreqTable", "mIdentityButton", "mCertificatesButton", "mPropertiesButton"}},
      {"no technology", noTechnology, "", {"General", "IP Settings", "Wi-Fi"}, {"mURLBox", "mIPBox"}, {"mDNSBox", "mSSID"}},
      {"another technology", Profile("Old", "GSM Devices"), "", {"General"}, {"mURLBox"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fnd::Value::Array list{c.profile};
    Edit_In_List(list, 0, [&](QWidget* editor) {
      if (!c.title.empty()) EXPECT_EQ(editor->windowTitle().toStdString(), c.title);
      EXPECT_EQ(Tab_Names(editor), c.tabs);
      EXPECT_EQ(child<QTabWidget>(editor, "mTabs")->currentWidget()->objectName().toStdString(), "General");
      for (const std::string& tab : c.tabs) {
        Show_Tab(editor, tab.c_str());
        std::string shot = std::string("profile_editor_") + c.name + "_" + tab;
        // The case and tab names contain spaces, which are replaced to give plain file names for
        // the screenshots.
        std::replace(shot.begin(), shot.end(), ' ', '_');
        screenshot(editor, shot);
        // A widget on a page that is not in front does not count as visible in Qt, so a control is
        // checked while its own tab is the current one.
        for (const char* name : c.shown)
          if (QWidget* w = editor->findChild<QWidget*>(name); w && tab != "General" && w->parentWidget() &&
                                                              child<QTabWidget>(editor, "mTabs")->currentWidget()->isAncestorOf(w))
            EXPECT_TRUE(w->isVisible()) << name;
      }
      // isHidden() tells whether the control itself was hidden, whichever tab is in front, so one
      // pass after the loop over the tabs is enough.
      for (const char* name : c.hidden) EXPECT_TRUE(child<QWidget>(editor, name)->isHidden()) << name;
      // Unchanged profiles cannot be saved; with the IP settings tab the working copy gains an
      // empty "DNS Servers" list on loading, which counts as a change.
      EXPECT_EQ(child<QPushButton>(editor, "mSaveButton")->isEnabled(), std::string(c.name) == "no technology");
      click(child<QPushButton>(editor, "mCancelButton"));
    });
    // The editor works on a copy, so Cancel leaves the list as it was. That includes the profile
    // without technology, whose working copy had already gained a DNS list.
    EXPECT_EQ(list[0], c.profile);
  }
}

TEST_F(ProfileEditor, ValidatesTheFrequenciesOnSaveAndStoresNothingWhenTheyFail) {
  struct Case {
    const char* name;
    std::vector<std::string> naps;
    std::vector<std::string> freqs;
    std::vector<std::string> alerts;      // message | text
    std::vector<std::string> storedNaps;  // when saved
    std::vector<std::string> storedFreqs;
  };
  const std::string none = std::string("Center Frequencies | ") + NQLEditProfileWindowController::kNoFrequencyText;
  const std::string range = std::string("Center Frequencies | ") + NQLEditProfileWindowController::kFrequencyRangeText;
  // The lower and upper limits of three bands, 2300000 to 2400000, 2499000 to 2700000 and 3400000
  // to 3600000. They are all accepted in one save, so the limits themselves belong to the bands.
  const std::vector<std::string> limits = {"2300000", "2400000", "2499000", "2700000", "3400000", "3600000"};
  // Zero entries are dropped before the check, so a lone "0" gives the same alert as an empty
  // list. NAP IDs count as zero by value: "000000" goes but "00000A" stays. Typing "25x0y0000"
  // loses the x and the y and leaves the seven digits 2500000.
  std::vector<Case> cases = {
      {"only the placeholder frequency", {"000002"}, {"0"}, {none}, {}, {}},
      {"no frequency", {"000002"}, {}, {none}, {}, {}},
      {"every band limit", {"000002"}, limits, {}, {"000002"}, limits},
      {"zero NAP IDs dropped, 00000A kept", {"000000", "00000A", "0"}, {"2499000"}, {}, {"00000A"}, {"2499000"}},
      {"zero frequencies dropped before the check", {"000002"}, {"0", "2600000", "0000000"}, {}, {"000002"}, {"2600000"}},
      {"letters are not taken", {"000002"}, {"25x0y0000"}, {}, {"000002"}, {"2500000"}},
  };
  // The first six values lie one step outside a band limit, for example 2400001 just above 2400000
  // and 2498999 just below 2499000. The last two are far from any band.
  for (const char* outside : {"2299999", "2400001", "2498999", "2700001", "3399999", "3600001", "1000000", "9999999"})
    cases.push_back({outside, {"000002"}, {outside}, {range}, {}, {}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store({Profile("Office", "CDMA Devices"), WiMAX_User_Profile()});
    // Taken after Store, so what start-up wrote is already included and a difference later can
    // only come from the editor.
    const std::string before = File_Bytes(root.Preferences_File());
    std::vector<std::string> alerts;
    bool openAfterSave = false;
    Edit_In_Profiles_Window(1, [&](QWidget* editor) {
      Show_Tab(editor, "WiMAX");
      Enter_List(editor, "mNapTable", "mRemoveAllNapIdsButton", "mAddNapIdButton", c.naps);
      Enter_List(editor, "mfreqTable", "mRemoveAllFreqsButton", "mAddFreqIdButton", c.freqs);
      // Set before the click on Save because the alert is modal and holds that click until it is
      // dismissed. It is skipped where no alert is due, so no handler is left waiting for a window
      // that does not come.
      if (!c.alerts.empty()) whenShown("NQLAlert", [&](QWidget* alert) {
        screenshot(alert, "profile_editor_alert");
        dismissAlert(alert, alerts);
      });
      click(child<QPushButton>(editor, "mSaveButton"));
      // A save that fails keeps the editor open, and Cancel must then close it or the modal call
      // would not return.
      openAfterSave = editor->isVisible();
      if (openAfterSave) {
        // The zero entries are gone from the lists even though Save failed.
        for (const std::string& cell : Column(child<QTableWidget>(editor, "mfreqTable"))) EXPECT_NE(cell, "0");
        click(child<QPushButton>(editor, "mCancelButton"));
      }
    });
    EXPECT_EQ(alerts, c.alerts);
    EXPECT_EQ(openAfterSave, !c.alerts.empty());
    if (!c.alerts.empty()) {
      // Comparing the bytes is stricter than comparing profiles: a refused save must not even
      // rewrite the file with equal content.
      EXPECT_EQ(File_Bytes(root.Preferences_File()), before);
      continue;
    }
    const auto store = Store_From_Plistlib(root.Preferences_File());
    ASSERT_EQ(store.size(), 2u);
    std::vector<std::string> naps, freqs;
    // List elements arrive under paths that begin with the list's name and a slash, and each value
    // carries a type mark such as "str:". Cutting four characters leaves the plain text.
    for (const auto& [path, value] : store[1]) {
      if (path.rfind("napids/", 0) == 0) naps.push_back(value.substr(4));
      if (path.rfind("centerfrequency/", 0) == 0) freqs.push_back(value.substr(4));
    }
    // Both sides are sorted, so the test fixes which frequencies are stored but not their order.
    std::sort(freqs.begin(), freqs.end());
    std::vector<std::string> expectedFreqs = c.storedFreqs;
    std::sort(expectedFreqs.begin(), expectedFreqs.end());
    EXPECT_EQ(naps, c.storedNaps);
    EXPECT_EQ(freqs, expectedFreqs);
  }
}

// The 4G profile the program ships arrives through the carrier import; once edited it must pass
// the editor's frequency bands like any other.
TEST_F(ProfileEditor, TheShippedCarrierProfileSavesAfterAnEdit) {
  Fake_Update_Registry registry;
  controller.registry = &registry;
  fnd::Bytes shipped;
  // The path is built from an environment variable that must be set, as getenv returns null
  // otherwise and a string cannot be made from that.
  ASSERT_TRUE(fnd::files::readFile(std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) +
                                       "/resources/content/CrossPlatform_COMMON_APPDATA/WiMaxCarrier.xml",
                                   shipped));
  registry.Set_Carrier_File(fnd::stringOf(shipped), fnd::Date::fromReference(1000));
  // The store starts empty and the shared manager is rebuilt on it, so the carrier profile found
  // below can only come from the reload.
  NQLProfileManager::Write_Profiles({});
  NQLProfileManager::Reset_Shared_Profile_Manager();
  NQLProfileManager::sharedProfileManager().reloadCarrierProfiles();
  int row = -1;
  const fnd::Value::Array stored = NQLProfileManager::Read_Profiles();
  // The store index found here is used as the row in the profiles window, which lists the profiles
  // in store order.
  for (size_t i = 0; i < stored.size(); ++i)
    if (stored[i]["Veldra Profile Type"].toString() == "Carrier") row = static_cast<int>(i);
  ASSERT_GE(row, 0);
  // An empty frequency list would make Save fail for another reason, so the test first makes sure
  // there are frequencies to check against the bands.
  ASSERT_NE(stored[row]["centerfrequency"].array(), nullptr);
  ASSERT_FALSE(stored[row]["centerfrequency"].array()->empty());

  std::vector<std::string> alerts;
  bool openAfterSave = true;
  // No alert is expected: the look-out for one ends with this test.
  const auto watching = std::make_shared<const bool>(true);
  Edit_In_Profiles_Window(row, [&](QWidget* editor) {
    ifShown("NQLAlert", [&](QWidget* alert) { dismissAlert(alert, alerts); }, watching);
    // Save is disabled while the profile is unchanged, so one harmless setting is switched. It
    // also gives the test a value to look for in the store.
    child<QCheckBox>(editor, "mAutoLaunchVPN")->click();
    click(child<QPushButton>(editor, "mSaveButton"));
    openAfterSave = editor->isVisible();
    if (openAfterSave) click(child<QPushButton>(editor, "mCancelButton"));
  });
  EXPECT_EQ(alerts, std::vector<std::string>{});
  EXPECT_FALSE(openAfterSave);
  EXPECT_EQ(NQLProfileManager::Read_Profiles()[row]["Veldra Profile Auto Launch VPN"].toString(), "Yes");
  // The registry is local to this test and goes away before the fixture's controller does, so the
  // pointer is cleared.
  controller.registry = nullptr;
}

TEST_F(ProfileEditor, AnAlertSilencedEarlierLeavesSaveFailingWithoutAWord) {
  Store({Profile("Office", "CDMA Devices"), WiMAX_User_Profile()});
  // The silenced state is stored by title and text, so this has to use the same two constants that
  // the editor passes to its alert.
  app::NQLAlert::changeIgnoreState(NQLEditProfileWindowController::kFrequencyAlertTitle,
                                   NQLEditProfileWindowController::kNoFrequencyText, 1);
  const std::string before = File_Bytes(root.Preferences_File());
  Edit_In_Profiles_Window(1, [&](QWidget* editor) {
    Show_Tab(editor, "WiMAX");
    click(child<QPushButton>(editor, "mRemoveAllFreqsButton"));
    click(child<QPushButton>(editor, "mSaveButton"));
    // No handler waits for an alert here: if one appeared, nothing would dismiss it. The editor
    // staying open is the one visible sign that the save was refused.
    EXPECT_TRUE(editor->isVisible());
    click(child<QPushButton>(editor, "mCancelButton"));
  });
  // The silenced state is not part of the fixture, so it is reset here to let later tests see the
  // alert again.
  app::NQLAlert::resetIgnore();
  EXPECT_EQ(Names_From_Plistlib(root.Preferences_File()), (std::vector<std::string>{"Office", "Home WiMAX"}));
}

TEST_F(ProfileEditor, KeepsTheDialStringAndTheMobileIPProfileNumberInStep) {
  fnd::Value::Array list{Profile("Office", "CDMA Devices", "User",
                                 {{"Dialed Number", "*99***1#"}, {"Veldra Profile MIP Index", "1"}})};
  Edit_In_List(list, 0, [&](QWidget* editor) {
    Show_Tab(editor, "CDMA");
    screenshot(editor, "profile_editor_cdma_tab");
    auto* number = child<QLineEdit>(editor, "mMIP_ProfileNumber");
    auto* dial = child<QLineEdit>(editor, "mDialedNumber");
    // The field keeps one digit, and the newest wins: after "12" it holds "2". The same digit
    // replaces the one before the closing "#" in the dial string.
    typeInto(number, "12");
    EXPECT_EQ(number->text().toStdString(), "2");
    EXPECT_EQ(dial->text().toStdString(), "*99***2#");
    // Clearing the number keeps the dial string; the next number takes the profile digit's place.
    typeInto(number, "");
    EXPECT_EQ(number->text().toStdString(), "");
    EXPECT_EQ(dial->text().toStdString(), "*99***2#");
    typeInto(number, "4");
    EXPECT_EQ(dial->text().toStdString(), "*99***4#");
    // The link works in the other direction too: the digit before the last "#" in "#7773#" is 3,
    // and that becomes the profile number.
    typeInto(dial, "#7773#");
    EXPECT_EQ(number->text().toStdString(), "3");
    typeInto(child<QLineEdit>(editor, "mUsername"), "user@carrier");
    typeInto(child<QLineEdit>(editor, "mPassword"), "secret");
    click(child<QPushButton>(editor, "mSaveButton"));
  });
  EXPECT_EQ(list[0]["Dialed Number"].toString(), "#7773#");
  EXPECT_EQ(list[0]["Veldra Profile MIP Index"].toString(), "3");
  EXPECT_EQ(list[0]["identity.username"].toString(), "user@carrier");
  EXPECT_EQ(list[0]["identity.password"].toString(), "secret");
  // A save on a CDMA profile asks for no service refresh, in contrast to the test of the DNS
  // settings, where one is expected.
  EXPECT_EQ(services->service_Refreshes, 0);
}

TEST_F(ProfileEditor, StoresTheStartPageThroughTheHttpFormUnlessItHasAScheme) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  for (const Case& c : {Case{"example.com/start", "http://example.com/start"}, Case{"ftp://files.example", "ftp://files.example"},
                        Case{"https://example.org", "https://example.org"}}) {
    SCOPED_TRACE(c.typed);
    fnd::Value::Array list{Profile("Office", "CDMA Devices")};
    Edit_In_List(list, 0, [&](QWidget* editor) {
      auto* url = child<QLineEdit>(editor, "mStartURL");
      EXPECT_FALSE(url->isEnabled());
      // The address field is disabled until the box is ticked, so the click must come before the
      // typing.
      click(child<QCheckBox>(editor, "mAutoLaunchBrowser"));
      EXPECT_TRUE(url->isEnabled());
      typeInto(url, c.typed);
      click(child<QPushButton>(editor, "mSaveButton"));
    });
    EXPECT_EQ(list[0]["Veldra Profile Auto Launch Browser URL"].toString(), c.stored);
    EXPECT_EQ(list[0]["Veldra Profile Auto Launch Browser"].toString(), "Yes");
  }
}

// Add inserts at the selected row and pushes that row down; with no selection it appends. The list
// is stored here as a single string instead of an array, and the table must show it as one row.
TEST_F(ProfileEditor, AddsANAPIDAtTheSelectedRowOfASingleStringList) {
  struct Case {
    const char* name;
    int selected;  // -1: none
    std::vector<std::string> naps;
  };
  for (const Case& c : {Case{"no selection", -1, {"000002", "0"}}, Case{"first row selected", 0, {"0", "000002"}}}) {
    SCOPED_TRACE(c.name);
    fnd::Value profile = WiMAX_User_Profile();
    profile.set("napids", "000002");
    fnd::Value::Array list{profile};
    Edit_In_List(list, 0, [&](QWidget* editor) {
      Show_Tab(editor, "WiMAX");
      auto* table = child<QTableWidget>(editor, "mNapTable");
      EXPECT_EQ(Column(table), (std::vector<std::string>{"000002"}));
      EXPECT_FALSE(child<QPushButton>(editor, "mRemoveNapIdButton")->isEnabled());
      if (c.selected >= 0) clickRow(table, c.selected);
      // Remove needs a selected row, so the button follows the selection and not the number of
      // entries.
      EXPECT_EQ(child<QPushButton>(editor, "mRemoveNapIdButton")->isEnabled(), c.selected >= 0);
      click(child<QPushButton>(editor, "mAddNapIdButton"));
      EXPECT_EQ(Column(table), c.naps);
      // The band column shows the profile's bandwidths on every row.
      EXPECT_EQ(Column(child<QTableWidget>(editor, "mfreqTable"), 1).front(), "10MHz, 5MHz");
      // The limiter keeps at most six hexadecimal digits.
      const int placeholder = c.selected >= 0 ? 0 : 1;
      // The "g" is dropped before the length is cut: "12g3456789" becomes "123456789" and then
      // "123456". Cutting first would have left "12345".
      editCell(table, placeholder, 0, "12g3456789");
      EXPECT_EQ(table->item(placeholder, 0)->text().toStdString(), "123456");
      click(child<QPushButton>(editor, "mCancelButton"));
    });
    // Cancel leaves the stored value in its single string form; neither the added row nor a
    // conversion to an array reaches the list.
    EXPECT_EQ(list[0]["napids"].toString(), "000002");
  }
}

TEST_F(ProfileEditor, ManualDNSNeedsAServerAndSavingRefreshesTheService) {
  fnd::Value::Array list{fnd::Value::dictionaryOf(
      {{"Veldra Profile Name", "Plain"},
       {"Obtain DNS Manually", "Yes"},
       {"DNS Servers", fnd::Value::arrayOf({fnd::Value::dictionaryOf({{"dns", "10.0.0.1"}})})}})};
  Edit_In_List(list, 0, [&](QWidget* editor) {
    Show_Tab(editor, "IP Settings");
    screenshot(editor, "profile_editor_ip_settings");
    auto* manual = child<QAbstractButton>(editor, "mDNS_Radio_1");
    auto* automatic = child<QAbstractButton>(editor, "mDNS_Radio_0");
    auto* table = child<QTableWidget>(editor, "mDNS_ServersTable");
    EXPECT_TRUE(manual->isChecked());
    clickRow(table, 0);
    // The radio buttons follow the table: removing the last server switches to automatic, and
    // adding one switches back to manual.
    click(child<QPushButton>(editor, "mDNS_RemoveButton"));
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(automatic->isChecked());
    click(child<QPushButton>(editor, "mDNS_AddButton"));
    EXPECT_TRUE(manual->isChecked());
    QLineEdit* field = nullptr;
    // The table opens its in-place editor as a line edit under the viewport. The test picks the
    // visible one and types into it without confirming, so that Save meets an unfinished edit.
    for (QLineEdit* e : table->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) field = e;
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "192.0.2.53");
    // Save takes the text still in the in-place editor.
    click(child<QPushButton>(editor, "mSaveButton"));
  });
  EXPECT_EQ(list[0]["Obtain DNS Manually"].toString(), "Yes");
  EXPECT_EQ(list[0]["DNS Servers"], fnd::Value::arrayOf({fnd::Value::dictionaryOf({{"dns", "192.0.2.53"}})}));
  // The profile had neither a technology nor a type when it was opened, so both values come from
  // the save.
  EXPECT_EQ(list[0]["Veldra Profile Technology"].toString(), "CDMA Devices");
  EXPECT_EQ(list[0]["Veldra Profile Type"].toString(), "User");
  EXPECT_EQ(services->service_Refreshes, 1);
}

TEST_F(ProfileEditor, ReordersTheDNSServersByDragging) {
  struct Case {
    const char* name;
    const char* dragged;  // row numbers as the drag carries them
    int row;              // drop between rows, above this one; 4: after the last
    std::vector<std::string> order;
    std::vector<int> selected;
  };
  // The target row is counted before the dragged rows are taken out. Dropping row 0 above row 2
  // therefore puts "a" at row 1, and dropping rows 1 and 3 above row 1 gives a, b, d, c. Rows
  // dragged together keep their order and stay selected where they land.
  const std::vector<Case> cases = {
      {"first between the second and the third", "0", 2, {"b", "a", "c", "d"}, {1}},
      {"last to the top", "3", 0, {"d", "a", "b", "c"}, {0}},
      {"first and third to the end", "0,2", 4, {"b", "d", "a", "c"}, {2, 3}},
      {"second and fourth above the second", "1,3", 1, {"a", "b", "d", "c"}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fnd::Value::Array servers;
    for (const char* dns : {"a", "b", "c", "d"}) servers.push_back(fnd::Value::dictionaryOf({{"dns", dns}}));
    fnd::Value::Array list{fnd::Value::dictionaryOf(
        {{"Veldra Profile Name", "Plain"}, {"Obtain DNS Manually", "Yes"}, {"DNS Servers", fnd::Value(servers)}})};
    Edit_In_List(list, 0, [&](QWidget* editor) {
      Show_Tab(editor, "IP Settings");
      auto* table = child<QTableWidget>(editor, "mDNS_ServersTable");
      QMimeData data;
      data.setData("DNS_TABLE_REARRANGE_TYPE", c.dragged);
      // One pixel below a row's top edge makes the drop count as above that row. Row 4 does not
      // exist, so that case aims 20 pixels below the last row to drop after it.
      const int y = c.row < table->rowCount() ? table->visualRect(table->model()->index(c.row, 0)).top() + 1
                                              : table->visualRect(table->model()->index(3, 0)).bottom() + 20;
      const QPoint at(table->viewport()->width() / 2, y);
      // The drag is imitated by sending its events straight to the viewport, and entering comes
      // first because the table has to accept the data before a drop makes sense.
      QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(table->viewport(), &enter);
      EXPECT_TRUE(enter.isAccepted());
      QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(table->viewport(), &drop);
      EXPECT_EQ(Column(table), c.order);
      std::vector<int> selected;
      for (const QModelIndex& index : table->selectionModel()->selectedRows()) selected.push_back(index.row());
      // selectedRows() promises no order, so the numbers are sorted before they are compared.
      std::sort(selected.begin(), selected.end());
      EXPECT_EQ(selected, c.selected);
      click(child<QPushButton>(editor, "mSaveButton"));
    });
    std::vector<std::string> saved;
    // The order is read again from the saved profile, which shows that the drag moved the entries
    // of the working copy and not just the rows on screen.
    for (const fnd::Value& entry : *list[0]["DNS Servers"].array()) saved.push_back(entry["dns"].toString());
    EXPECT_EQ(saved, c.order);
  }
}

TEST_F(ProfileEditor, ReArmsAutomaticConnectionOnlyWhenTheModeChangesToAutomatic) {
  struct Case {
    const char* name;
    const char* storedMode;
    Qt::Key key;  // pressed on the mode pop-up; Key_unknown: none
    const char* savedMode;
    std::vector<double> timers;
  };
  const std::vector<Case> cases = {
      {"Manual to Automatic", "Manual", Qt::Key_Up, "Automatic", {5.0}},
      {"Automatic to Manual", "Automatic", Qt::Key_Down, "Manual", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder serves both cases, so the timers of the first must not count towards the
    // second.
    services->auto_Connect_Timers.clear();
    fnd::Value::Array list{Profile("Office", "CDMA Devices", "User", {{"Veldra Profile Mode", c.storedMode}})};
    Edit_In_List(list, 0, [&](QWidget* editor) {
      auto* mode = child<QComboBox>(editor, "mMode");
      EXPECT_EQ(mode->count(), 2);  // no "Prompt"
      EXPECT_EQ(mode->currentText().toStdString(), c.storedMode);
      EXPECT_FALSE(child<QPushButton>(editor, "mSaveButton")->isEnabled());
      mode->setFocus();
      // A real key press changes the mode as a user would. "Automatic" stands above "Manual" in
      // the list, hence Up for the first case and Down for the second.
      QTest::keyClick(mode, c.key);
      EXPECT_TRUE(child<QPushButton>(editor, "mSaveButton")->isEnabled());
      click(child<QPushButton>(editor, "mSaveButton"));
    });
    EXPECT_EQ(list[0]["Veldra Profile Mode"].toString(), c.savedMode);
    // Saving the change to "Automatic" asks for one timer with 5.0, while the change to "Manual"
    // asks for none.
    EXPECT_EQ(services->auto_Connect_Timers, c.timers);
  }
}

TEST_F(ProfileEditor, OpensTheWiMAXDialogsOnTheWorkingCopyAndSavesWhatTheyChanged) {
  Store({Profile("Office", "CDMA Devices"), WiMAX_User_Profile()});
  Edit_In_Profiles_Window(1, [&](QWidget* editor) {
    Show_Tab(editor, "WiMAX");
    screenshot(editor, "profile_editor_wimax_tab");
    auto* identity = child<QLineEdit>(editor, "mIdentity");
    EXPECT_EQ(identity->text().toStdString().rfind("%MACADDR%@", 0), 0u);
    // Each dialog is modal, so its steps are set just before the button that opens it is clicked.
    // The click returns once the dialog has closed, and the editor can be checked straight after.
    whenShown("NQLAuthIdent", [](QWidget* dialog) {
      screenshot(dialog, "profile_editor_identity_dialog");
      typeInto(child<QLineEdit>(dialog, "mUsername"), "alice");
      typeInto(child<QLineEdit>(dialog, "mRealm"), "@home.example");
      click(child<QPushButton>(dialog, "mOKButton"));
    });
    click(child<QPushButton>(editor, "mIdentityButton"));
    // The field shows user name and realm joined, and the realm brings its own "@". Accepting the
    // dialog also ticks the override box.
    EXPECT_EQ(identity->text().toStdString(), "alice@home.example");
    EXPECT_TRUE(child<QCheckBox>(editor, "mOverrideIdentity")->isChecked());
    whenShown("ZVCertificateSelection", [](QWidget* dialog) {
      screenshot(dialog, "profile_editor_certificate_dialog");
      click(child<QPushButton>(dialog, "mCancelButton"));
    });
    click(child<QPushButton>(editor, "mCertificatesButton"));
    whenShown("NQLEapConfiguration", [](QWidget* dialog) {
      screenshot(dialog, "profile_editor_eap_dialog");
      click(child<QPushButton>(dialog, "mCancelButton"));
    });
    click(child<QPushButton>(editor, "mPropertiesButton"));
    // Turning the override off goes back to the original identity.
    click(child<QCheckBox>(editor, "mOverrideIdentity"));
    EXPECT_EQ(identity->text().toStdString().rfind("%MACADDR%@", 0), 0u);
    click(child<QCheckBox>(editor, "mOverrideIdentity"));
    // Switching the override off and on brings alice back without opening the dialog again, so the
    // working copy keeps the original and the changed identity side by side.
    EXPECT_EQ(identity->text().toStdString(), "alice@home.example");
    click(child<QPushButton>(editor, "mSaveButton"));
  });
  const auto store = Store_From_Plistlib(root.Preferences_File());
  ASSERT_EQ(store.size(), 2u);
  // The changed identity is stored under the plain keys and the original user name under the key
  // ending in ".orig", which keeps it available after the save.
  EXPECT_EQ(store[1].at("identity.username"), "str:alice");
  EXPECT_EQ(store[1].at("identity.realm"), "str:@home.example");
  EXPECT_EQ(store[1].at("identity.username.orig"), "str:%MACADDR%");
}

}  // namespace
}  // namespace pgs
