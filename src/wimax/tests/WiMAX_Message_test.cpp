// The message channel: request buffers, the type-name table, the dispatch of every incoming message
// to its handler by name, and the refusals of messages that cannot be dispatched.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "sim/wimaxapi/SimulatedChip.h"
#include "support/WiMAX_Test_Support.h"
#include "wimax/WiMAX_Message.h"

namespace wimax {
namespace {

using sim::wimax::SimulatedChip;
using test::Recording_Controller;

// Records which handler each message reached and on which thread.
class Recording_Target : public WiMAX_Callback_Target {
 public:
  // The name table is filled first, then each listed type gets a callback under "callback" + name
  // + ":". Each lambda copies its own selector, because the loop's string is gone by the time a
  // message arrives, and it keeps `this`, so the target must outlive the open device.
  Recording_Target() {
    initBeceemCallbackTypeNames();
    for (const char* name : {"TYPE_NETWORK_SEARCH", "TYPE_NETWORK_ENTRY", "TYPE_AUTHENTICATION", "TYPE_SERVICE_FLOW",
                             "TYPE_SS_INFO", "TYPE_DEVICE_CONFIG", "TYPE_STATISTICS", "TYPE_IDLE_MODE", "TYPE_MIB",
                             "TYPE_SET_WIMAX_OPTIONS", "TYPE_SHUTDOWN", "TYPE_OMADM", "TYPE_SECURITY",
                             "TYPE_CID_TRACKING_LOG_CONTROL"}) {
      const std::string selector = std::string("callback") + name + ":";
      addCallback(selector, [this, selector](const fnd::Bytes& m) { record(selector, m); });
    }
  }
  void callbackDefault(const fnd::Bytes& m) override { record("callbackDefault:", m); }
  void callbackUnknown(const fnd::Bytes& m) override { record("callbackUnknown:", m); }

  // Runs on whichever thread delivers the message, so the lock guards `calls` against the test
  // thread, and the notify wakes a waitFor that is still short of its count.
  void record(const std::string& handler, const fnd::Bytes& m) {
    std::lock_guard<std::mutex> lock(mu);
    calls.push_back({handler, m, std::this_thread::get_id()});
    cv.notify_all();
  }
  // The predicate is checked before the first wait, so messages that came earlier count too. False
  // means fewer than n arrived within 10 seconds.
  bool waitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return calls.size() >= n; });
  }

  struct Call {
    std::string handler;
    fnd::Bytes message;
    std::thread::id thread;
  };
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Call> calls;
};

class MessageChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { SimulatedChip::instance().reset(); }
  void TearDown() override {
    // The global goes null before the close, so a message that still arrives is dropped by
    // WM_Callback. The target is a fixture member and is destroyed only after TearDown, when the
    // device is already closed.
    gWiMAXDevice = nullptr;
    CloseWiMAXDevice();
    SimulatedChip::instance().reset();
  }
  Recording_Controller controller;
  Recording_Target target;
};

TEST(FillWiMAXMsgTest, ZeroFillsAndAnswersPayloadPlusHeader) {
  auto buffer = std::make_unique<WiMAX_Message_Buffer>();
  // A non-zero pattern, so the zeros found below must have been written by FillWiMAXMsg.
  std::memset(buffer->bytes, 0xAB, sizeof buffer->bytes);
  EXPECT_EQ(4, FillWiMAXMsg(buffer.get(), 17, 2, 0));
  // 528 payload bytes plus the 4-byte header make 532. The type takes bytes 0 and 1 and the
  // subtype bytes 2 and 3, low byte first, so 0x0201 and 0x0403 show up as 1, 2, 3, 4.
  EXPECT_EQ(532, FillWiMAXMsg(buffer.get(), 0x0201, 0x0403, 528));
  EXPECT_EQ(0x01, buffer->bytes[0]);
  EXPECT_EQ(0x02, buffer->bytes[1]);
  EXPECT_EQ(0x03, buffer->bytes[2]);
  EXPECT_EQ(0x04, buffer->bytes[3]);
  for (size_t i = 4; i < kWiMAXBufferSize; ++i) ASSERT_EQ(0, buffer->bytes[i]) << i;
  EXPECT_EQ(-1, FillWiMAXMsg(nullptr, 1, 1, 0));
}

TEST(CallbackTypeNamesTest, TableNamesAndUnknowns) {
  WiMAX_Callback_Target target;
  target.initBeceemCallbackTypeNames();
  // 3 and 32 are gaps between named types. 0x10000 + 1 has 1 in its low 16 bits, so a lookup that
  // cut the type to 16 bits would answer TYPE_NETWORK_SEARCH instead of "Unknown".
  const std::vector<std::pair<uint32_t, std::string>> cases = {
      {1, "TYPE_NETWORK_SEARCH"}, {2, "TYPE_NETWORK_ENTRY"},      {3, "Unknown"},
      {12, "DEVICE_RESET_UNLOAD_TYPE"}, {22, "TYPE_GPIO"},        {27, "TYPE_MAC_LOGING_INFO"},
      {32, "Unknown"},           {33, "TYPE_OMADM"},              {41, "TYPE_CID_TRACKING_LOG_CONTROL"},
      {99, "Unknown"},           {0x10000 + 1, "Unknown"},
  };
  for (const auto& [type, name] : cases) EXPECT_EQ(name, target.nameForCallbackType(type)) << type;
  // Counting the named types below 100 catches an entry added or lost that the samples above do
  // not cover.
  int named = 0;
  for (uint32_t t = 0; t < 100; ++t) named += target.nameForCallbackType(t) != "Unknown";
  EXPECT_EQ(27, named);
}

TEST_F(MessageChannelTest, EveryMessageReachesItsHandlerOnTheApiThread) {
  const int32_t handle = WM_OpenWiMAXDevice(WM_Callback, &target);
  ASSERT_GT(handle, 0);
  // Must be set before the first inject, because WM_Callback drops messages while the global is
  // null.
  gWiMAXDevice = &target;
  struct Case {
    uint16_t type;
    const char* handler;
  };
  // Three outcomes: a type with a registered callback reaches it; 22 and 12 have a name in the
  // table but no callback in this target, so they go to the default handler; 3 and 99 have no name
  // and go to the unknown handler.
  const std::vector<Case> cases = {
      {1, "callbackTYPE_NETWORK_SEARCH:"},  {2, "callbackTYPE_NETWORK_ENTRY:"},  {4, "callbackTYPE_AUTHENTICATION:"},
      {6, "callbackTYPE_SERVICE_FLOW:"},    {7, "callbackTYPE_SS_INFO:"},        {13, "callbackTYPE_DEVICE_CONFIG:"},
      {17, "callbackTYPE_STATISTICS:"},     {19, "callbackTYPE_IDLE_MODE:"},     {24, "callbackTYPE_MIB:"},
      {29, "callbackTYPE_SET_WIMAX_OPTIONS:"}, {30, "callbackTYPE_SHUTDOWN:"},   {33, "callbackTYPE_OMADM:"},
      {34, "callbackTYPE_SECURITY:"},       {41, "callbackTYPE_CID_TRACKING_LOG_CONTROL:"},
      {22, "callbackDefault:"},             {12, "callbackDefault:"},            {8, "callbackDefault:"},
      {3, "callbackUnknown:"},              {99, "callbackUnknown:"},
  };
  for (const Case& c : cases) SimulatedChip::instance().inject({c.type, 5, {0xDE, 0xAD}});
  // A timeout ends the test here, so the loop below cannot index past the recorded calls.
  ASSERT_TRUE(target.waitFor(cases.size()));
  ASSERT_EQ(cases.size(), target.calls.size());
  // Comparing index by index also checks that messages arrive in the order of injection. A handler
  // gets header and payload together: type 33 comes as 33, 0, 5, 0, 0xDE, 0xAD.
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].handler, target.calls[i].handler) << "type " << cases[i].type;
    EXPECT_EQ(fnd::Bytes({static_cast<uint8_t>(cases[i].type), 0, 5, 0, 0xDE, 0xAD}), target.calls[i].message);
    EXPECT_NE(std::this_thread::get_id(), target.calls[i].thread);
  }
}

TEST_F(MessageChannelTest, MessagesThatCannotBeDispatchedAreLoggedAndDropped) {
  gWiMAXDevice = nullptr;
  uint8_t message[6] = {7, 0, 1, 0, 0, 0};
  // Called directly, so the callback runs on this thread and the log and `calls` can be read at
  // once, without waitFor.
  WM_Callback(&target, message, sizeof message);
  EXPECT_TRUE(controller.logged("***** WM_Callback called with NULL global device controller *****"));

  gWiMAXDevice = &target;
  WM_Callback(nullptr, message, sizeof message);
  EXPECT_TRUE(controller.logged("***** Appcallback called with null device controller *****"));
  WM_Callback(&target, nullptr, 10);
  EXPECT_TRUE(controller.logged("***** Appcallback called with null buffer *****"));
  EXPECT_TRUE(target.calls.empty());

  // A message shorter than its header still reaches a handler, which gets exactly its bytes.
  uint8_t shortMessage[1] = {7};
  // With a full header, type 7 would reach callbackTYPE_SS_INFO:. A single byte cannot hold the
  // two-byte type, so the message goes to the unknown handler.
  WM_Callback(&target, shortMessage, 1);
  ASSERT_EQ(1u, target.calls.size());
  EXPECT_EQ("callbackUnknown:", target.calls[0].handler);
  EXPECT_EQ(fnd::Bytes({7}), target.calls[0].message);
}

TEST_F(MessageChannelTest, RefusedSendIsLoggedOnceWithTheCallerName) {
  const int32_t handle = WM_OpenWiMAXDevice(WM_Callback, &target);
  // Refuses one send of type 17 with -29: the first request returns that code, the second goes
  // through and logs nothing.
  SimulatedChip::instance().refuseSends(17, -1, -29, 1);
  EXPECT_EQ(-29, WM_SendRequest("stopStatsInfo", handle, 17, 1));
  EXPECT_EQ(1u, controller.countOf("Error calling SendWiMAXMessage from stopStatsInfo: -29"));
  controller.clearLog();
  EXPECT_EQ(0, WM_SendRequest("stopStatsInfo", handle, 17, 1));
  EXPECT_TRUE(controller.log().empty());
  // The length handed to the API is the payload plus the header; the payload lands behind byte 4.
  const uint8_t payload[4] = {0xB8, 0x0B, 0, 0};
  ASSERT_EQ(0, WM_SendRequest("startStatsInfo", handle, 17, 1, payload, 4));
  const auto sent = SimulatedChip::instance().sentMessages();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(std::vector<uint8_t>(payload, payload + 4), sent.back().payload);
  EXPECT_EQ(-1, WM_SendRequest("too long", handle, 17, 1, nullptr, kWiMAXMaxPayload + 1));
}

TEST_F(MessageChannelTest, OpenRetriesOnceAndRegistersNothingWhenBothFail) {
  SimulatedChip::instance().setPresent(false);
  testing::internal::CaptureStdout();
  EXPECT_EQ(-1, WM_OpenWiMAXDevice(WM_Callback, &target));
  // The whole output is compared, so a text printed twice would fail the test.
  EXPECT_EQ("\n Opening device handle...  Failed\n Error opening device handle !!!, exiting...",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ(0, SimulatedChip::instance().openCount());

  SimulatedChip::instance().setPresent(true);
  testing::internal::CaptureStdout();
  const int32_t handle = WM_OpenWiMAXDevice(WM_Callback, &target);
  EXPECT_GT(handle, 0);
  // A successful open prints nothing, so even the opening text belongs to the failing path.
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

}  // namespace
}  // namespace wimax
