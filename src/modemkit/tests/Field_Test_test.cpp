// Field testing, the activation monitor and the OMA-DM operations against the simulated card.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "modemkit/Field_Test.h"
#include "support/Card_Fixture.h"

using namespace mktest;
using sim::Sim_Card;
using Bytes = std::vector<uint8_t>;

namespace {

// Guards the three globals below. table_callback writes them outside the test body's control while
// the test reads them, so every access here takes this lock.
std::mutex g_table_mu;
std::vector<std::string> g_names, g_values;
int g_reports = 0;

// Counts the report before looking at it, so a null or wrong-version record still raises g_reports
// but leaves both vectors empty. The strings are copied out, so the test can read them after the
// callback has returned.
void table_callback(Modemkit_Callback_Record* r) {
  auto* t = static_cast<Modemkit_Field_Test_Data*>(r->lengthOrValue.pointer);
  std::lock_guard<std::mutex> g(g_table_mu);
  ++g_reports;
  g_names.clear();
  g_values.clear();
  if (t == nullptr || t->version != 1) return;
  for (int i = 0; i < t->entryCount; ++i) {
    // Names and values are flat blocks of 512-byte slots: entry 4 starts at byte 2048. The copy
    // runs up to the terminating zero, so each slot has to hold one.
    g_names.emplace_back(t->names + 512 * i);
    g_values.emplace_back(t->values + 512 * i);
  }
}

int reports() {
  std::lock_guard<std::mutex> g(g_table_mu);
  return g_reports;
}

// n is a running total since SetUp, not a number of further reports; callers add to reports() when
// they want new ones. It polls every 5 ms, so 5000 allows 1000 tries, and a limit under 5 returns
// false without looking once.
bool wait_reports(int n, int ms) {
  for (int i = 0; i < ms / 5; ++i) {
    if (reports() >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class FieldTestTest : public CardTest {
 protected:
  void configure(sim::Card_State& s) override { s.model_name = model_name(); }
  virtual std::string model_name() const { return "FLUXV727"; }
  // g_reports is a global that outlives the fixture, so it is zeroed before the loader starts.
  // Clearing the requests afterwards drops the start-up traffic, and the tests can then count
  // their own requests exactly.
  void SetUp() override {
    CardTest::SetUp();
    {
      std::lock_guard<std::mutex> g(g_table_mu);
      g_reports = 0;
    }
    start();
    card->clear_requests();
  }
  // Field testing is switched off first, then the activation monitors get up to 10 seconds (2000
  // rounds of 5 ms) to finish. Both must be over before the base class takes the card down, as
  // they send requests to it.
  void TearDown() override {
    if (Card().field_test.enabled.load()) EnableFieldTesting(false);
    for (int i = 0; i < 2000 && Activation_Monitors_Running() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    CardTest::TearDown();
  }
  std::vector<uint16_t> codes() {
    std::vector<uint16_t> out;
    for (const auto& e : Callback_Log::instance().of_type(kModemkitCallbackActivation)) out.push_back(e.code);
    return out;
  }
};

// The model name alone changes the activation route: with this one the tests expect a subsystem
// 250 request instead of the 0x35 call.
class SprintTest : public FieldTestTest {
  std::string model_name() const override { return "FLUXS727"; }
};
class NoCarrierTest : public FieldTestTest {
  std::string model_name() const override { return "FLUXT727"; }
};

}  // namespace

TEST_F(FieldTestTest, OnOffAndTheTable) {
  EXPECT_EQ(SetFieldTesting(1), 218) << "no type-7 callback";
  ASSERT_EQ(SetCallbackFunction(kModemkitCallbackFieldTest, &table_callback), 0);
  card->script([](sim::Card_State& s) {
    s.fer = {};
    s.fer[1] = 3;
    // Index 1 and index 9 belong together: 3 over 4 gives the 75% expected in entry 35. The other
    // channels keep zero counts and must print 0%, so a zero total has to be handled too.
    s.fer[9] = 4;  // SCH1 75 %
    s.gain[0] = static_cast<uint8_t>(-60);
    s.snapshot[38] = 7;
    s.snapshot[10] = 9;
  });
  card->set_nv(37, Bytes{0, 0, 6});
  ASSERT_EQ(SetFieldTesting(1), 0);
  // Switching on twice is refused with 220 and switching off twice with 221, so a caller can tell
  // a repeated call from a real change.
  EXPECT_EQ(SetFieldTesting(1), 220);
  ASSERT_TRUE(wait_reports(1, 5000));
  {
    std::lock_guard<std::mutex> g(g_table_mu);
    // A fatal check, because the lines after it index up to 88 and would run past the end of a
    // shorter table.
    ASSERT_EQ(g_names.size(), 89u);
    EXPECT_EQ(g_names[0], "Warranty Date");
    EXPECT_EQ(g_names[88], "PER");
    EXPECT_EQ(g_values[4], "1");
    EXPECT_EQ(g_values[7], "6");
    EXPECT_EQ(g_values[35], "FCH:0 - SCH1:75%\tSCH2:0%\tSCH3:0%\tSCH4:0%\tSCH5:0%\tSCH6:0%\t");
    EXPECT_EQ(g_values[36], "83 dBm");
    EXPECT_EQ(g_values[48], "UNKNOWNN");
    EXPECT_EQ(g_values[50], "Pilot: 0 DRC: 0 MAC: 9");
    EXPECT_EQ(g_values[39], "Not Supported");
    EXPECT_EQ(g_values[6], "") << "a reading that fails leaves its entry";
  }
  // The log-fed entries arrive through the dispatcher while the table exists.
  Bytes drc(2, 0);
  drc[1] = 0x05;
  card->send_payload(Sim_Card::log_packet(0x1066, drc));
  int seen = reports();
  // Two more reports are awaited, not one: a report already being put together when the packet
  // arrived may still show the old DRC value.
  ASSERT_TRUE(wait_reports(seen + 2, 5000));
  {
    std::lock_guard<std::mutex> g(g_table_mu);
    // Only DRC changes, from 0 to 5, which comes from the packet's second byte. MAC keeps the 9
    // from the earlier reading, so the packet must not reset the rest of the entry.
    EXPECT_EQ(g_values[50], "Pilot: 0 DRC: 5 MAC: 9");
  }
  auto masks = card->requests_with(0x73);
  EXPECT_GE(masks.size(), 16u) << "eight log codes, each read and written";
  ASSERT_EQ(SetFieldTesting(0), 0);
  EXPECT_EQ(SetFieldTesting(0), 221);
  EXPECT_EQ(Card().field_test.values, nullptr);
  // The count is taken right after the switch-off returned, then compared three time units later.
  // A report still in flight at that point would make the two differ.
  int after = reports();
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * kUnitMs));
  EXPECT_EQ(reports(), after) << "no report once off";
}

// EnableFieldTesting works below SetFieldTesting and does not insist on a callback: it succeeds
// here, where SetFieldTesting gives 218. The price is that nothing is read from the card, which
// the empty request list shows after three time units.
TEST_F(FieldTestTest, NothingIsPolledWithoutTheCallback) {
  ASSERT_EQ(EnableFieldTesting(true), kMKSuccess);
  EXPECT_EQ(EnableFieldTesting(true), kMKFieldTestOn);
  card->clear_requests();
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * kUnitMs));
  EXPECT_TRUE(card->requests().empty());
  EXPECT_EQ(EnableFieldTesting(false), kMKSuccess);
  EXPECT_EQ(EnableFieldTesting(false), kMKFieldTestOff);
}

TEST_F(FieldTestTest, CallActivationSucceeds) {
  register_all_callbacks();
  // Success is 1 for the activation calls, unlike the 0 used by the field test and OMA calls.
  ASSERT_EQ(StartAutomaticActivation(), 1);
  auto calls = card->requests_with(0x35);
  ASSERT_EQ(calls.size(), 1u);
  // Byte 1 holds the number of digits and the digits start at byte 2, so the text is cut by length
  // and not by a terminator. The service option follows at byte 34, after 32 bytes of digit space.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&calls[0][2]), calls[0][1]), "*98744");
  EXPECT_EQ(calls[0][34], 11) << "service option 11";
  card->send_payload(Sim_Card::activation_byte(14));
  ASSERT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackActivation, 1, 3000));
  // The callback can arrive before the monitor has finished, so its end is polled for separately,
  // up to 20 seconds.
  for (int i = 0; i < 4000 && Activation_Monitors_Running() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Activation_Monitors_Running(), 0) << "the success event ends the monitor";
  EXPECT_EQ(codes(), (std::vector<uint16_t>{11}));
}

TEST_F(FieldTestTest, CallThatStaysUpThenDrops) {
  register_all_callbacks();
  Modemkit_Set_Time_Unit_Ms(25);
  card->script([](sim::Card_State& s) { s.cm_state[0] = 1; });
  ASSERT_EQ(StartAutomaticActivationWithCode("*22899"), 1);
  // Waiting for two reports before the call is dropped makes sure the in-progress code was seen
  // repeatedly. With the final code that gives the minimum of three checked below.
  ASSERT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackActivation, 2, 5000));
  card->script([](sim::Card_State& s) { s.cm_state[0] = 0; });
  for (int i = 0; i < 4000 && Activation_Monitors_Running() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Modemkit_Set_Time_Unit_Ms(kUnitMs);
  auto c = codes();
  ASSERT_GE(c.size(), 3u);
  // The last code is left out, as it is the final one. Writing i + 1 < size also avoids the
  // wrap-around that size - 1 would give on an empty vector.
  for (size_t i = 0; i + 1 < c.size(); ++i) EXPECT_EQ(c[i], 1) << "in progress while the call is up";
  EXPECT_EQ(c.back(), 12) << "the call dropped without success";
  EXPECT_EQ(StartAutomaticActivationWithCode("22899"), 209);
}

TEST_F(FieldTestTest, ThreeFailedReadingsEndTheMonitor) {
  register_all_callbacks();
  Modemkit_Set_Time_Unit_Ms(25);
  // The card stays silent on this one query, so each reading runs into its time-out. The exact
  // lists at the end show that failed readings report nothing by themselves, that the third one
  // gives code 13, and that no fourth query is sent.
  card->script([](sim::Card_State& s) { s.silent.insert(Sim_Card::subsys_key(15, 0)); });
  ASSERT_EQ(StartAutomaticActivation(), 1);
  ASSERT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackActivation, 1, 5000));
  for (int i = 0; i < 4000 && Activation_Monitors_Running() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Modemkit_Set_Time_Unit_Ms(kUnitMs);
  EXPECT_EQ(codes(), (std::vector<uint16_t>{13}));
  EXPECT_EQ(card->requests_with(Sim_Card::subsys_key(15, 0)).size(), 3u);
}

TEST_F(SprintTest, OverTheAirActivationReportsUntilFinal) {
  register_all_callbacks();
  Modemkit_Set_Time_Unit_Ms(25);
  ASSERT_EQ(StartAutomaticActivation(), 1);
  auto iota = card->requests_with(Sim_Card::subsys_key(250, 13));
  ASSERT_EQ(iota.size(), 1u);
  // The first four bytes are the subsystem header, so byte 4 is the first byte of the command's
  // own data.
  EXPECT_EQ(iota[0][4], 2);
  // The in-progress report must come before the final one is sent; otherwise the first code might
  // not be 1.
  ASSERT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackActivation, 1, 5000));
  card->send_payload(Sim_Card::activation_report(11, 1));  // final, failed
  for (int i = 0; i < 4000 && Activation_Monitors_Running() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Modemkit_Set_Time_Unit_Ms(kUnitMs);
  EXPECT_EQ(Activation_Monitors_Running(), 0);
  auto c = codes();
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.front(), 1);
  EXPECT_EQ(c.back(), 12);
}

// Without a carrier both call-based entry points stop before anything is sent, each with its own
// code: kMKNoCarrier from the inner function and 300 from the exported one. No monitor may be left
// running either.
TEST_F(NoCarrierTest, NoCarrierStartsNothing) {
  EXPECT_EQ(ActivateDevice("*98744"), kMKNoCarrier);
  EXPECT_EQ(StartAutomaticActivation(), 300);
  EXPECT_EQ(Activation_Monitors_Running(), 0);
  EXPECT_TRUE(card->requests_with(0x35).empty());
  EXPECT_EQ(ActivateDeviceOMADM(), kMKFailure);
}

TEST_F(FieldTestTest, OmaDm) {
  register_all_callbacks();
  EXPECT_EQ(StartOMAOperation(3), 214);
  EXPECT_EQ(StartOMAOperation(2), 0);
  // Operation 2 goes out as 5 in the first data byte, so the public number is translated rather
  // than passed through. Switching feature 1 off goes out as 10 below.
  EXPECT_EQ(card->requests_with(Sim_Card::subsys_key(250, 38)).back()[4], 5);
  card->script([](sim::Card_State& s) { s.oma[2] = 1; });
  EXPECT_EQ(StartOMAOperation(0), 204) << "a non-zero status byte is a refusal";
  EXPECT_EQ(AbortOMAOperation(), 304);
  // The abort needs a clean status byte and a session state it accepts. With status 1 and state 0
  // it gave 304; with status 0 and state 11 it succeeds, and GetOMAState then returns the same 11.
  card->script([](sim::Card_State& s) {
    s.oma[2] = 0;
    s.oma[1] = 11;
  });
  EXPECT_EQ(AbortOMAOperation(), 0);
  int state = 0;
  EXPECT_EQ(GetOMAState(2, &state), 209);
  EXPECT_EQ(GetOMAState(1, &state), 0);
  EXPECT_EQ(state, 11);
  EXPECT_EQ(EnableOMAFeature(1, 0), 0);
  EXPECT_EQ(card->requests_with(Sim_Card::subsys_key(250, 38)).back()[4], 10);
  EXPECT_EQ(EnableOMAFeature(2, 1), 214);
  Bytes config(32, 0);
  // Byte 7 of the stored item carries the capability bits. Value 0x02 has bit 1 set, which makes
  // the card OMA-DM capable and not IOTA capable. Starting capable at 9 shows that the call really
  // writes it.
  config[7] = 0x02;
  card->set_nv(10000, config);
  char capable = 9;
  EXPECT_EQ(IsOMADMCapable(&capable), 0);
  EXPECT_EQ(capable, 1);
  EXPECT_EQ(IsIOTACapable(&capable), 0);
  EXPECT_EQ(capable, 0);
  card->script([](sim::Card_State& s) { s.nv.erase({10000, 0}); });
  // A missing item is an error, 204, and is not reported as "not capable" with a result of 0.
  EXPECT_EQ(IsOMADMCapable(&capable), 204);
  // Reports arrive through callback type 15.
  card->send_payload(Sim_Card::oma_report(3, 0, 0));
  ASSERT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackOMADM, 1, 3000));
  auto e = Callback_Log::instance().of_type(kModemkitCallbackOMADM);
  EXPECT_EQ(e[0].code, 31);
  EXPECT_EQ(e[0].value, 3u);
}
