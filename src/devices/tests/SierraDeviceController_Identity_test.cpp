// The Sierra controller's identity, provisioning and modes against the simulated card.

#include "support/SierraDeviceController_Fixture.h"

namespace {

using devices::SierraDeviceController;
using devices_test::Sierra_Test;
using sim::swimac::Card_State;
using SierraIdentity = Sierra_Test;

// Sets values on the simulated card, starts the controller, and compares what its getters answer
// with what the card holds. Writes are checked the other way round, on the card's state or its
// recorded calls, so a good return value alone does not pass a test. The usual path is make() when
// a certain product matters, card().script(), start(), then the call under test. The card's call
// log, the controller's log and the manager's record build up during a test, so a check that
// something did not happen clears the record first.
TEST_F(SierraIdentity, ModelComesFromTheProductOrTheHardwareVersion) {
  struct Row {
    std::uint32_t product;
    const char* hardware;
    const char* model;
  };
  // A listed product id decides the model alone, so 0x0021 gives AC597E although the hardware text
  // says MC5725. For 0x0555 the model is the hardware text up to its first blank: "MC5727 rev 3"
  // gives "MC5727", and a text without a blank is taken whole.
  const Row rows[] = {
      {0x0021, "MC5725 2.0", "AC597E"}, {0x0019, "x", "AC595"},          {0x0301, "y", "AC250U"},
      {0x0555, "MC5727 rev 3", "MC5727"}, {0x0555, "SINGLEWORD", "SINGLEWORD"},
  };
  for (const Row& row : rows) {
    make(row.product);
    card().script([&](Card_State& s) { s.hardwareVersion = row.hardware; });
    start();
    EXPECT_EQ(device->deviceModel().value_or("(none)"), row.model) << row.product;
  }
}

TEST_F(SierraIdentity, IdentityTextsAndTheirFallbacks) {
  card().script([](Card_State& s) {
    // The serial number is shown in upper-case hex without leading zeros, so 0x0000ABCD becomes
    // "ABCD".
    s.esn = 0x0000ABCD;
    s.mdn = "2125551234";
    s.prlVersion = 51021;
    s.mipError = 89;
    s.mipErrorExtended = 67;
  });
  start();
  EXPECT_EQ(device->ESN(), "ABCD");
  EXPECT_EQ(device->MDNwithDashes(false), "2125551234");
  // The expected text comes from formatPhoneNumber() itself, so this line proves that the two
  // agree and does not pin where the dashes go.
  EXPECT_EQ(device->MDNwithDashes(true), SierraDeviceController::formatPhoneNumber("2125551234"));
  EXPECT_EQ(device->PRLVersion(), std::optional<std::string>("51021"));
  EXPECT_EQ(device->PRIVersion(), "3.7");
  EXPECT_EQ(device->MSID(), device->IMSI());
  EXPECT_EQ(device->lastMIPError(), 67) << "89 defers to the second code";
  EXPECT_EQ(device->getDeviceRealm(), std::optional<std::string>("sim.example.net"));
  EXPECT_EQ(device->getNai(), std::optional<std::string>("sim-user@sim.example.net"));
  // A blank at the end does not spoil the match, but the first words of the name alone are not
  // enough.
  EXPECT_TRUE(device->isProductName("Sierra Wireless USB Modem "));
  EXPECT_FALSE(device->isProductName("Sierra Wireless"));

  // 65535 is answered as 0. The extended code 67 is still set on the card, so it is not used for
  // every value of the first code.
  card().script([](Card_State& s) { s.mipError = 65535; });
  EXPECT_EQ(device->lastMIPError(), 0);
  // Code 7 is the SDK's request time-out. The answer is then an optional that holds an empty text,
  // not an empty optional, so has_value() does not reveal the failure.
  card().failCall("SwiGetPRLVersion", 7);
  EXPECT_EQ(device->PRLVersion(), std::optional<std::string>(""));
  EXPECT_TRUE(controller.logged(
      "NOTE : PRLVersion : Timeout getting modem information. Perhaps SDK threads blocked or needs infinite time. ****"));
  // With the card gone the getters differ in their fallback: an empty text for the ESN, "N/A" for
  // the PRI version and the refurbish date, and nullopt for the realm. Callers have to test for
  // the right one.
  card().setPresent(false);
  EXPECT_EQ(device->ESN(), "");
  EXPECT_EQ(device->PRIVersion(), "N/A");
  EXPECT_EQ(device->getRefurbishDate(), "N/A");
  EXPECT_EQ(device->getDeviceRealm(), std::nullopt);
}

TEST_F(SierraIdentity, ProfileDictionaryAndItsWrites) {
  start();
  fnd::Value profile = device->createProfileForIndex(1);
  ASSERT_TRUE(profile.isDictionary());
  EXPECT_EQ(profile["Profile Number"].toInteger(), 1);
  EXPECT_EQ(profile["Editable Secrets"].toString(), "Yes");
  EXPECT_EQ(profile["User NAI"].toString(), "sim-user@sim.example.net");
  EXPECT_EQ(profile["HA Shared Secret"].toString(), "ha-secret");
  EXPECT_EQ(profile["AAA Security Parameter Index"].toInteger(), 2);
  // The value must come through as the positive number 4294967295. Narrowed to a signed 32-bit
  // integer on the way it would read -1.
  EXPECT_EQ(profile["Secondary IP Address"].toInteger(), 0xFFFFFFFFll);
  EXPECT_EQ(profile["Mobile IP Behavior"].toString(), "MIP Prefered");
  EXPECT_EQ(profile["Service Connection Type"].toString(), "CDMA+HDR");
  EXPECT_EQ(profile["Home SID"].toString(), "4183");
  EXPECT_TRUE(profile["EVDO Rev A Enabled"].toBool());
  EXPECT_FALSE(profile["Custom Config Is Active"].toBool());

  // The dictionary read from the card is changed in three entries and handed back whole, so the
  // remaining entries go back as they were read.
  profile.set("User NAI", fnd::Value("new@carrier.example"));
  profile.set("HA Shared Secret", fnd::Value("h2"));
  profile.set("Enabled", fnd::Value(std::int64_t(0)));
  device->setProfile(1, profile);
  EXPECT_EQ(card().state().profiles[1].nai, "new@carrier.example");
  EXPECT_EQ(card().state().profiles[1].haSecret, "h2");
  EXPECT_EQ(card().state().profiles[1].enabled, 0);

  // The full write above left its own calls in the log, and they would spoil the two checks for
  // absent calls below.
  card().clearCalls();
  // "Only Update Enable" limits the write to the enabled flag. The dictionary carries no NAI and
  // no secrets, and the calls that set those are not made for it.
  device->setProfile(2, fnd::Value::dictionaryOf({{"Enabled", std::int64_t(0)}, {"Only Update Enable", "Yes"}}));
  EXPECT_EQ(card().state().profiles[2].enabled, 0);
  EXPECT_TRUE(card().callsStartingWith("SwiPstSetDsMipGenUser").empty());
  EXPECT_TRUE(card().callsStartingWith("SwiPstSetDsMipSsUserProf").empty());

  // With qcMip at 0 the answer is a null value instead of a dictionary, so callers need to test
  // for null before they read entries.
  card().script([](Card_State& s) { s.qcMip = 0; });
  EXPECT_TRUE(device->createProfileForIndex(1).isNull()) << "simple IP only: no profile";
}

TEST_F(SierraIdentity, CustomEVDOSettingsFillTheirBits) {
  card().script([](Card_State& s) {
    // Do not read these two fields as plain yes or no: evdoCustom at 1 goes with "Custom Config Is
    // Active" false, and evdoRevA at 0 goes with "EVDO Rev A Enabled" true.
    s.evdoCustom = 1;
    s.evdoRevA = 0;
    // 0x85 is 1000 0101 in binary, so bits 0, 2 and 7 are set. Three protocol entries are expected
    // true below, while "Enhanced CCMAC" stays false.
    s.evdoProtocolMask = 0x85;
    s.evdoBroadcastMask = 1;
  });
  start();
  // The getter fills the caller's dictionary in place and returns only the SDK's result code.
  fnd::Value d = fnd::Value(fnd::Value::Dictionary{});
  EXPECT_EQ(device->getEVDOSCPSettings(d), SWI_RCODE_OK);
  EXPECT_TRUE(d["EVDO Rev A Enabled"].toBool());
  EXPECT_FALSE(d["Custom Config Is Active"].toBool());
  EXPECT_TRUE(d["Subtype 2 Physical Layer"].toBool());
  EXPECT_FALSE(d["Enhanced CCMAC"].toBool());
  EXPECT_TRUE(d["Enhanced ACMAC"].toBool());
  EXPECT_TRUE(d["Generic Multimode Capable Disk Port"].toBool());
  EXPECT_TRUE(d["Generic Broadcast Is Enabled"].toBool());
  EXPECT_FALSE(d["SN Multiflow Packet Application"].toBool());
}

TEST_F(SierraIdentity, NaiAndPasswordGoToProfileOneAndAreCutAtTheFieldSize) {
  start();
  device->setNai("me@carrier.example", "s3cret");
  EXPECT_EQ(card().state().profiles[1].nai, "me@carrier.example");
  EXPECT_EQ(card().state().profiles[1].aaaSecret, "s3cret");
  EXPECT_EQ(card().state().profiles[1].haSecret, "ha-secret") << "the HA secret is kept";
  // Texts that are too long are shortened here, 300 characters to 255, while writePRL() refuses
  // data that is too long.
  device->setNai(std::string(300, 'n'), std::string(300, 'p'));
  EXPECT_EQ(card().state().profiles[1].nai.size(), 255u);
  EXPECT_EQ(card().state().profiles[1].aaaSecret.size(), 255u);
  // The search runs over the whole controller log, so it covers the start as well as both setNai()
  // calls.
  for (const auto& line : controller.log) EXPECT_EQ(line.find("s3cret"), std::string::npos);
}

TEST_F(SierraIdentity, LockAndUnlock) {
  start();
  EXPECT_EQ(device->lockModem("0000"), 5) << "a refused code";
  EXPECT_FALSE(device->isModemLocked());
  EXPECT_EQ(device->lockModem("1234"), 0);
  EXPECT_TRUE(device->isModemLocked());
  // With an empty log the next lock shows that the answer 0 comes from reading the lock status,
  // without a second SwiLockModem.
  card().clearCalls();
  EXPECT_EQ(device->lockModem("1234"), 0) << "already locked";
  EXPECT_TRUE(card().callsStartingWith("SwiLockModem").empty());

  EXPECT_EQ(device->unlockModem("UNLOCK9999"), 5);
  EXPECT_TRUE(device->isModemLocked());
  EXPECT_EQ(device->unlockModem("UNLOCK1234"), 0) << "the code after UNLOCK";
  EXPECT_FALSE(device->isModemLocked());
  // The modem has to be locked again first. Otherwise the unlock below would answer 0 just because
  // there is nothing to unlock.
  device->lockModem("1234");
  EXPECT_EQ(device->unlockModem("1234"), 0) << "a text without UNLOCK is the code";
  EXPECT_FALSE(device->isModemLocked());
  EXPECT_EQ(device->unlockModem("1234"), 0) << "not locked: nothing to do";
  // The lock status is read before anything is locked, and a failed read is answered with its own
  // code.
  card().failCall("SwiGetLockStatus", 7);
  EXPECT_EQ(device->lockModem("1234"), 7);
}

TEST_F(SierraIdentity, MSLUnlocksTheStoreForActivationAndFactoryReset) {
  card().script([](Card_State& s) { s.spc = 246810; });
  start();
  card().clearCalls();
  device->resetToFactorySettings();
  EXPECT_TRUE(card().calls().empty()) << "nothing without a saved MSL";

  // A code that the card rejects is not saved. Only an accepted one may be kept, since
  // resetToFactorySettings() relies on the saved MSL and does nothing without it.
  EXPECT_EQ(device->changeMSLLock("111111", false), static_cast<int>(SWI_RCODE_REQUEST_REJECTED));
  EXPECT_FALSE(device->getSavedMSL().has_value());
  EXPECT_EQ(device->changeMSLLock("246810", false), 0);
  EXPECT_EQ(device->getSavedMSL(), std::optional<std::string>("246810"));
  EXPECT_EQ(device->manualActivationForMSL("246810", "3035550000", "303555000012345", "ignored"), 0);
  EXPECT_EQ(card().state().mdn, "3035550000");
  EXPECT_EQ(card().state().imsi, "303555000012345");
  EXPECT_TRUE(card().called("SwiPstLock(1,0,1000)"));
  EXPECT_TRUE(card().called("SwiResetModem(1000)"));
  for (const auto& line : controller.log) EXPECT_EQ(line.find("246810"), std::string::npos) << "the MSL is never logged";

  // Cleared so that the reset notice checked below can only come from the factory reset.
  manager.calls.clear();
  device->resetToFactorySettings();
  EXPECT_TRUE(card().called("SwiRtnReset(2,1000)"));
  EXPECT_EQ(card().state().mdn, "0000000000");
  EXPECT_TRUE(manager.saw("setDeviceResettingBeforeOMA"));
  // The reset is shown to the manager as one removal and one arrival of the device. In the arrival
  // record entry 0 is the vendor id and entry 2 the product name; the size checks stop the test
  // before an empty record is indexed.
  ASSERT_EQ(manager.disappeared.size(), 1u);
  ASSERT_EQ(manager.appeared.size(), 1u);
  EXPECT_EQ(manager.appeared[0][0].toInteger(), 0x1199);
  EXPECT_EQ(manager.appeared[0][2].toString(), "Sierra Wireless USB Modem");
}

TEST_F(SierraIdentity, PRLWritesReportTheirResultAndReset) {
  start();
  // Bytes 2 and 3 hold the list's version, high byte first: 0xC7 * 256 + 0x4E = 50944 + 78 =
  // 51022, the version read back below.
  const std::vector<std::uint8_t> prl = {0x00, 0x10, 0xC7, 0x4E, 1, 2, 3, 4};
  device->writePRL(prl.data(), prl.size());
  // A good write reports both 0 and 2 to the manager, and a write that fails or is refused reports
  // 3.
  EXPECT_TRUE(manager.saw("Inform_GUI_Update_PRL_Result:0"));
  EXPECT_TRUE(manager.saw("Inform_GUI_Update_PRL_Result:2"));
  EXPECT_EQ(device->PRLVersion(), std::optional<std::string>("51022"));
  EXPECT_TRUE(card().called("SwiSetPRLEx(0,8,5000)"));

  manager.calls.clear();
  card().failCall("SwiSetPRLEx", 5, 1);
  device->writePRL(prl.data(), prl.size());
  EXPECT_TRUE(manager.saw("Inform_GUI_Update_PRL_Result:3"));
  EXPECT_TRUE(controller.logged("Error in writePRL : error code : 5"));

  // The failed write above already reported a 3, so without this the check on the oversized list
  // would pass on the old entry.
  manager.calls.clear();
  card().clearCalls();
  // 70000 is more than a 16-bit length can hold (65535). Cut to 16 bits it would become 4464, and
  // part of a list would be written as if it were whole.
  std::vector<std::uint8_t> huge(70000, 1);
  device->writePRL(huge.data(), huge.size());
  EXPECT_TRUE(manager.saw("Inform_GUI_Update_PRL_Result:3")) << "too long for the SDK: refused, not cut";
  EXPECT_TRUE(card().callsStartingWith("SwiSetPRLEx").empty());
}

TEST_F(SierraIdentity, ServiceTypeNamesTheSystemAndTheEVDORevision) {
  struct Row {
    std::uint16_t protocol, hdr;
    const char* text;
    int icon;
  };
  // The text is the system's name, a blank and the data service. hdrState 4 gives Rev A with icon
  // 3, 2 gives Rev 0 with icon 2, and 0 gives 1xRTT with icon 1. Protocol 9 has no name here, so
  // its text starts directly with the service.
  const Row rows[] = {
      {3, 4, "IS-95A (Cellular) EVDO Rev A", 3}, {2, 2, "IS-95 EVDO Rev 0", 2},
      {1, 0, "JSTD-008 (PCS Japan) 1xRTT", 1},  {9, 0, "1xRTT", 1},
  };
  start();
  for (const Row& row : rows) {
    card().script([&](Card_State& s) {
      s.baseStationProtocol = row.protocol;
      s.hdrState = row.hdr;
    });
    // Set to a value that no row expects, so a call that leaves the icon untouched fails the
    // check.
    int icon = -1;
    EXPECT_EQ(device->serviceType(icon), row.text);
    EXPECT_EQ(icon, row.icon);
  }
  card().failCall("SwiGetCurrentBaseStation", 5);
  int icon = -1;
  EXPECT_EQ(device->serviceType(icon), "");
  EXPECT_EQ(icon, 0);
}

TEST_F(SierraIdentity, ConnectionModeAndRoamingPreference) {
  start();
  struct Row {
    std::uint16_t pref;
    int mode;
    const char* text;
  };
  // Mode number and text are worked out separately: 9 still counts as mode 1 though its text is
  // UNKNOWN, and 4 and 6 share mode 0 under different texts.
  const Row rows[] = {{4, 0, "CDMA+HDR"}, {7, 1, "PCS"}, {9, 1, "UNKNOWN"}, {10, 2, "HDR"}, {6, 0, "HOME"}};
  for (const Row& row : rows) {
    card().script([&](Card_State& s) { s.prefMode = row.pref; });
    EXPECT_EQ(device->getConnectionMode(), row.mode) << row.pref;
    EXPECT_EQ(device->serviceConnectMode(), row.text) << row.pref;
  }
  // Writing turns the mode number back into the card's preference, 2 into 10 and 0 into 4, which
  // matches the rows read above.
  device->privateSetConnectionMode(2);
  EXPECT_TRUE(card().called("SwiSetHdrHybrPref(0,5000)"));
  EXPECT_TRUE(card().called("SwiPstSetPrefMode(0,10,5000)"));
  device->privateSetConnectionMode(0);
  EXPECT_TRUE(card().called("SwiPstSetPrefMode(0,4,5000)"));

  // 1 and 2 are sent as they are. The other inputs tried, 0 and 7, are sent as 255, which is the
  // fifth argument of the call checked below.
  for (auto [in, sent] : {std::pair{1, 1}, {2, 2}, {0, 255}, {7, 255}}) {
    device->setRoamPref(in);
    EXPECT_EQ(card().state().tempRoamPref, sent) << in;
  }
  EXPECT_TRUE(card().called("SwiSetTempModePref(15,0,0,65536,255,1000)"));
  // The preference is read from systemPref and not from the temporary value just written, which is
  // 255 after the loop. A card value of 10 is answered as 2.
  card().script([](Card_State& s) { s.systemPref = 10; });
  EXPECT_EQ(device->getRoamPref(), 2);
}

TEST_F(SierraIdentity, WorkModeAndTheSidesOfTheDualModeModel) {
  make(0x0301);
  manager.sibling = sibling.get();
  // Set before start(), because the start picks the 3G or 4G side from the activation state.
  card().script([](Card_State& s) {
    s.deviceMode = 1;
    s.activated = false;
  });
  start();
  EXPECT_FALSE(device->isWiMAXEnabled()) << "a device that is not activated starts on 3G";
  EXPECT_EQ(device->workMode(), 1);
  // workMode() also depends on whether the manager was connected before, and moves from 1 to 2.
  // deviceTrueWorkMode() keeps giving the card's own mode.
  manager.connectedBefore = true;
  EXPECT_EQ(device->workMode(), 2);
  EXPECT_EQ(device->deviceTrueWorkMode(), 1);

  manager.calls.clear();
  // Turning 4G on also makes the sibling the manager's current device, which is why the sibling is
  // set at the top of the test.
  device->switch4gOn();
  EXPECT_EQ(card().state().wimaxOperatingMode, 2u);
  EXPECT_TRUE(manager.saw("setCurrentDevice"));
  EXPECT_EQ(manager.current, sibling.get());
  device->switch3gOff();
  EXPECT_FALSE(device->deviceEnabledField());
  EXPECT_EQ(card().state().powerState, SWI_TYPE_RFPowerOff);
  device->switch3gOn();
  EXPECT_TRUE(device->deviceEnabledField());
  device->switch4gOff();
  EXPECT_EQ(device->lastLEDMode(), 0);

  // Dual-mode support is worked out from the present lock state, so the answer changes in the
  // middle of a session.
  device->lockModem("1234");
  EXPECT_FALSE(device->supportsDualMode()) << "a locked modem is single-mode";
  EXPECT_FALSE(device->hasLED()) << "the dual-mode model has no LED switch";
}

}  // namespace
