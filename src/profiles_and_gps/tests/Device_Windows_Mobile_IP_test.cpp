// The Mobile IP data window and the engineering window on the Sierra controller over swimac's
// simulated card: the profiles read from the card, a profile edited, applied, saved and read back
// from the card, the active profile, enable and disable, profile 0's guard and the address rule.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "app_services/NQLTextField.h"
#include "foundation/Clock.h"
#include "profiles_and_gps/device_windows/NQLDataEngineeringWindowController.h"
#include "profiles_and_gps/device_windows/NQLDataWindowController.h"
#include "support/Device_Windows_Test_Support.h"
#include "support/Profiles_Test_Support.h"
#include "support/Sierra_Card_Fixture.h"

namespace {

using namespace pgs;
using pgs_test::saveScreenshot;
using sim::swimac::Card_State;

class MobileIP : public ::testing::Test {
 protected:
  void SetUp() override {
    pgs_test::windowApp();
    clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
    ASSERT_TRUE(fnd::RunLoop::main().setClock(clock));
    // Set before the card is started, so the controller meets these values from its first read.
    // Profile 1 is active and carries an address, while profile 2 is disabled so that the tests
    // have something to enable.
    pgs_test::Sierra_Card::card().script([](Card_State& s) {
      s.profiles[1].nai = "first@sim.example.net";
      s.profiles[1].haSpi = 300;
      s.profiles[1].primaryHa = 0x0A000001;
      s.profiles[2].nai = "second@sim.example.net";
      s.profiles[2].enabled = 0;
      s.activeProfile = 1;
    });
    ASSERT_TRUE(card.start());
    device = card.device.get();
  }
  void TearDown() override {
    // Closing leaves work for the run loop, and advancing by zero runs what is already due. This
    // has to happen before the real clock returns, because the work is scheduled on the manual
    // one.
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    clock->advance(0.0);
    fnd::RunLoop::main().setClock(fnd::Clock::real());
  }
  // Finds the column by the key's position in Column_Keys, so the tests survive a reordering of
  // the columns. The key must be in that list: for any other, find returns the end and the column
  // would lie past the last one.
  static std::string Cell(NQLDataWindowController* w, int row, const std::string& key) {
    const auto& keys = NQLDataWindowController::Column_Keys();
    const int column = int(std::find(keys.begin(), keys.end(), key) - keys.begin());
    return w->mProfileTable->item(row, column)->text().toStdString();
  }
  static void Type(app::NQLTextField* field, const char* text) {
    // Selecting everything first makes the insert replace the old text instead of adding to it.
    field->setFocus();
    field->selectAll();
    field->insert(text);  // as typed: a textEdited change
  }

  pgs_test::Private_Root root;
  std::shared_ptr<fnd::ManualClock> clock;
  pgs_test::Test_Controller controller;
  pgs_test::Sierra_Card card;
  devices::DeviceController* device = nullptr;
};

TEST_F(MobileIP, ProfileEditedInTheWindowIsReadBackFromTheCard) {
  auto* data = NQLDataWindowController::Prepare(device);
  ASSERT_EQ(data->mProfileTable->rowCount(), 6);
  EXPECT_EQ(Cell(data, 1, "User NAI"), "first@sim.example.net");
  // The card holds 0x0A000001; the table shows it as four decimal parts, 0A 00 00 01 giving
  // 10.0.0.1.
  EXPECT_EQ(Cell(data, 1, "Primary IP Address"), "10.0.0.1");
  EXPECT_EQ(Cell(data, 1, "HA Security Parameter Index"), "300");
  EXPECT_EQ(Cell(data, 2, "Enabled"), "No");
  EXPECT_EQ(Cell(data, 1, "Reverse Tunneling"), "No");
  EXPECT_EQ(data->mActiveProfile->currentText().toStdString(), "1");
  // With nothing changed Save is off and Close is on. A pending change swaps the two, so edits
  // must be saved or restored before the window can be closed by its button.
  EXPECT_FALSE(data->mSaveButton->isEnabled());
  EXPECT_TRUE(data->mCloseButton->isEnabled());
  EXPECT_EQ(data->mDataTabView->indexOf(data->m4GTabItem), -1) << "a single-mode device has no 4G tab";
  saveScreenshot(data->window(), "mobile_ip_data_profiles");

  data->mProfileTable->selectRow(1);
  // The engineering window gets the profile's dictionary and the data window it reports back to.
  // Its edits reach that window on Apply or OK, never the card directly.
  auto* engineering = NQLDataEngineeringWindowController::Prepare(device, data->getProfileDictionary(1), data, false);
  EXPECT_EQ(engineering->mProfileTabView->tabText(0).toStdString(), "Profile (1)");
  EXPECT_EQ(engineering->mUserNAI->text().toStdString(), "first@sim.example.net");
  EXPECT_EQ(engineering->mPrimaryAddress->text().toStdString(), "10.0.0.1");
  // Apply stays off until a field differs, and the edits below switch it on.
  EXPECT_FALSE(engineering->mApplyButton->isEnabled());
  Type(engineering->mUserNAI, "roamer@sim.example.net");
  Type(engineering->mHASPI, "4242");
  Type(engineering->mHomeAddress, "192.168.7.9");
  Type(engineering->mHASecret, "new-ha-secret");
  engineering->mReverseTunnelingCheckBox->setChecked(true);
  EXPECT_TRUE(engineering->mApplyButton->isEnabled());
  saveScreenshot(engineering->window(), "mobile_ip_engineering_edited");
  engineering->mOKButton->click();  // apply and close

  EXPECT_EQ(Cell(data, 1, "User NAI"), "roamer@sim.example.net");
  EXPECT_EQ(Cell(data, 1, "Home IP Address"), "192.168.7.9");
  EXPECT_TRUE(data->mSaveButton->isEnabled());
  EXPECT_FALSE(data->mCloseButton->isEnabled());
  EXPECT_EQ(pgs_test::Sierra_Card::card().state().profiles[1].nai, "first@sim.example.net") << "nothing written before Save";
  saveScreenshot(data->window(), "mobile_ip_data_changed");
  data->mSaveButton->click();

  // Taken after Save, and checked in the simulated card itself, so the values cannot come from
  // something the windows or the controller still remember.
  const Card_State state = pgs_test::Sierra_Card::card().state();
  EXPECT_EQ(state.profiles[1].nai, "roamer@sim.example.net");
  EXPECT_EQ(state.profiles[1].haSpi, 4242u);
  EXPECT_EQ(state.profiles[1].homeAddress, 0xC0A80709u);
  EXPECT_EQ(state.profiles[1].haSecret, "new-ha-secret");
  EXPECT_EQ(state.profiles[1].reverseTunneling, 1);
  const fnd::Value readBack = device->createProfileForIndex(1);
  EXPECT_EQ(readBack["User NAI"].toString(), "roamer@sim.example.net");
  // This address has its top bit set. Passing it through a signed 32-bit integer would make it
  // negative and fail here, so the dictionary has to carry it in a wider type.
  EXPECT_EQ(readBack["Home IP Address"].toInteger(), 0xC0A80709);

  // Opened again, the window shows the card's new values.
  auto* again = NQLDataWindowController::Prepare(device);
  EXPECT_EQ(Cell(again, 1, "User NAI"), "roamer@sim.example.net");
}

TEST_F(MobileIP, AddressNeedsFourParts) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
  };
  for (const Case& c : {Case{"10.1.2.3", 0x0A010203u}, Case{"255.255.255.255", 0xFFFFFFFFu}, Case{"10.1.2", std::nullopt},
                        Case{"10.1.2.3.4", std::nullopt}, Case{"", std::nullopt}})
    EXPECT_EQ(NQLDataEngineeringWindowController::Address_From_Text(c.text), c.value) << c.text;

  auto* data = NQLDataWindowController::Prepare(device);
  auto* engineering = NQLDataEngineeringWindowController::Prepare(device, data->getProfileDictionary(1), data, false);
  // The working copy follows the field on every edit. A half-typed address such as 10.9.9 must
  // leave the earlier number in place, and the value changes only once the fourth part makes it
  // complete, here to 0x0A090909.
  const fnd::Value before = engineering->workingCopy()["Primary IP Address"];
  Type(engineering->mPrimaryAddress, "10.9.9");
  EXPECT_EQ(engineering->workingCopy()["Primary IP Address"], before) << "three parts leave the value";
  Type(engineering->mPrimaryAddress, "10.9.9.9");
  EXPECT_EQ(engineering->workingCopy()["Primary IP Address"].toInteger(), 0x0A090909);
}

TEST_F(MobileIP, ProfileZeroIsEditableOnlyWithTheOptionKey) {
  auto* data = NQLDataWindowController::Prepare(device);
  // The last argument of Prepare stands for the Option key. Without it the same edit to profile 0
  // leaves both Apply and OK disabled, so the change cannot leave the window.
  for (bool option : {false, true}) {
    SCOPED_TRACE(option ? "Option held" : "no Option");
    auto* engineering = NQLDataEngineeringWindowController::Prepare(device, data->getProfileDictionary(0), data, option);
    Type(engineering->mUserNAI, "zero@sim.example.net");
    EXPECT_EQ(engineering->mApplyButton->isEnabled(), option);
    EXPECT_EQ(engineering->mOKButton->isEnabled(), option);
    engineering->doCancel();
    // Lets the cancelled window finish closing before the next round prepares another one with the
    // other key state.
    clock->advance(0.0);
  }
}

TEST_F(MobileIP, EnableDisableAndTheActiveProfile) {
  auto* data = NQLDataWindowController::Prepare(device);
  data->mProfileTable->selectRow(2);
  data->doEnable();
  // Enabling the selected row records a pending change marked as touching only the enable flag.
  // Save relies on the mark to leave the profile's other values on the card alone, as the end of
  // this test checks.
  EXPECT_EQ(data->modifiedProfiles().at(2)["Only Update Enable"].toInteger(), 1);
  EXPECT_EQ(Cell(data, 2, "Enabled"), "Yes");
  data->mProfileTable->selectRow(1);
  data->doDisable();
  EXPECT_EQ(Cell(data, 1, "Enabled"), "No");

  // An Apply from the engineering window drops the mark.
  auto* engineering = NQLDataEngineeringWindowController::Prepare(device, data->getProfileDictionary(1), data, false);
  Type(engineering->mUserNAI, "marked@sim.example.net");
  engineering->doApply();
  // Once other fields have been edited the change is no longer enable-only. If the mark stayed,
  // Save would write just the flag and lose the new name.
  EXPECT_FALSE(data->modifiedProfiles().at(1).contains("Only Update Enable"));
  engineering->doCancel();
  clock->advance(0.0);

  // Throws away the pending changes of both profiles, so that what follows starts from a window
  // with nothing to save.
  data->doRestore();
  EXPECT_TRUE(data->modifiedProfiles().empty());
  EXPECT_FALSE(data->mSaveButton->isEnabled());
  // Choosing another active profile alone makes the window dirty.
  data->mActiveProfile->setCurrentIndex(3);
  // The window takes up the new choice on the run loop, so the buttons are checked only after it
  // has run.
  clock->advance(0.0);
  EXPECT_TRUE(data->mSaveButton->isEnabled());
  EXPECT_TRUE(data->mRestoreButton->isEnabled());
  EXPECT_FALSE(data->mCloseButton->isEnabled());

  // Enabled a second time because the restore dropped the first change. Save now has two separate
  // things to write: the active profile and one enable flag.
  data->mProfileTable->selectRow(2);
  data->doEnable();
  data->mSaveButton->click();
  const Card_State state = pgs_test::Sierra_Card::card().state();
  // The list starts at profile 0, so index 3 is profile 3.
  EXPECT_EQ(state.activeProfile, 3);
  EXPECT_EQ(state.profiles[2].enabled, 1);
  EXPECT_EQ(state.profiles[2].nai, "second@sim.example.net") << "an enable-only change writes nothing else";
}

TEST_F(MobileIP, ForcedExitClosesTheDataWindow) {
  auto* data = NQLDataWindowController::Prepare(device);
  data->setForceExit();
  // The forced exit is delayed: the window is still open after 0.4 seconds and gone once 0.5 have
  // passed.
  clock->advance(0.4);
  EXPECT_TRUE(data->window()->isVisible());
  clock->advance(0.1);
  EXPECT_EQ(pgs_test::visibleWindow("NQLData"), nullptr);
  // The window disappears first and the controller object is released afterwards on the run loop,
  // so existing() is asked only after another pass.
  clock->advance(0.0);
  EXPECT_EQ(NQLDataWindowController::existing(), nullptr);
}

// The Sierra controller reporting itself dual-mode, with a WiMAX side the test switches.
class Dual_Sierra : public devices::SierraDeviceController {
 public:
  using devices::SierraDeviceController::SierraDeviceController;
  bool supportsDualMode() override { return true; }
  // The comma operator counts the call, sets the flag and returns the flag's new value, so
  // switching on succeeds each time.
  bool enableWiMAX() override { return ++enables, wimax = true; }
  void disableWiMAX() override { ++disables, wimax = false; }
  bool isWiMAXEnabled() override { return wimax; }
  int enables = 0, disables = 0;
  bool wimax = false;
};

TEST_F(MobileIP, FourGTabOfADualModeDeviceSwitchesItsWiMAXSide) {
  auto dual = std::make_shared<Dual_Sierra>(&fnd::RunLoop::main());
  dual->setDelegate(&card.manager);
  auto* data = NQLDataWindowController::Prepare(dual.get());
  // indexOf gives -1 for a tab that is not there, as the single-mode test expects, so zero or more
  // means the 4G tab was kept.
  ASSERT_GE(data->mDataTabView->indexOf(data->m4GTabItem), 0);
  EXPECT_EQ(data->cell4GText("User NAI"), "");
  EXPECT_EQ(data->cell4GText("Password/Certificate"), "not set");
  // An unknown column key is answered with this fixed text instead of a failure.
  EXPECT_EQ(data->cell4GText("Other"), "column header wrong");
  EXPECT_FALSE(data->m4GEditButton->isEnabled());
  data->mDataTabView->setCurrentWidget(data->m4GTabItem);
  // Selecting the tab starts a repeating check. The first tick within these 4 seconds switches
  // WiMAX on, and the next one finds it on but without a WiMAX device, so it logs that it is still
  // looking.
  clock->advance(4.0);
  EXPECT_EQ(dual->enables, 1) << "the WiMAX side is started on the first tick";
  EXPECT_TRUE(controller.Logged("Starting WiMAX device"));
  clock->advance(4.0);
  EXPECT_TRUE(controller.Logged("Looking for WiMAX device")) << "no sibling yet: tried again";
  saveScreenshot(data->window(), "mobile_ip_data_4g_tab");
  // Counted just before the switch, because only the one call caused by leaving the 4G tab matters
  // here, not earlier ones.
  const int disablesBefore = dual->disables;
  data->mDataTabView->setCurrentWidget(data->m3GTabItem);
  EXPECT_EQ(dual->disables, disablesBefore + 1) << "back to the 3G side";
  data->doClose();
}

}  // namespace
