// The chip API stand-in: the four calls, framing of the built-in answers, the callback thread and
// the scripting interface.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/wimaxapi/SimulatedChip.h"
#include "sim/wimaxapi/WiMaxApi.h"

namespace {

using namespace sim::wimax;

// Drives the process-wide SimulatedChip through the open, register, send and close calls and
// checks what comes back. Answers reach Inbox::callback on the chip's own thread, which parses and
// stores them under a mutex. Tests look at the inbox after waitUntilIdle(), or straight after a
// send when the timing is BeforeSendReturns. Because the chip is a single shared instance, the
// fixture resets it before and after each test.
struct Inbox {
  std::mutex m;
  std::condition_variable cv;
  std::vector<Message> messages;
  std::vector<std::thread::id> threads;

  static void callback(void* context, void* message, uint32_t length) {
    // context is the pointer given to RegisterCallback, so the Inbox has to outlive the
    // registration.
    auto* self = static_cast<Inbox*>(context);
    std::lock_guard<std::mutex> lock(self->m);
    auto parsed = Message::parse(message, length);
    // A message that does not parse leaves only its thread ID, so threads can be longer than
    // messages.
    if (parsed) self->messages.push_back(*parsed);
    self->threads.push_back(std::this_thread::get_id());
    self->cv.notify_all();
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(m);
    return messages.size();
  }
};

class ChipTest : public ::testing::Test {
 protected:
  void SetUp() override { chip().reset(); }
  // Runs while inbox still exists, which matters because the registered callback holds a pointer
  // to it.
  void TearDown() override { chip().reset(); }
  static SimulatedChip& chip() { return SimulatedChip::instance(); }

  int32_t openAndRegister() {
    // Uses EXPECT because gtest's ASSERT macros only work in functions returning void; a failed
    // open is reported but the handle is still returned.
    int32_t h = OpenWiMAXDevice();
    EXPECT_GT(h, 0);
    EXPECT_EQ(0, RegisterCallback(h, Inbox::callback, &inbox));
    return h;
  }
  static int32_t send(int32_t h, const Message& m) {
    auto bytes = m.bytes();
    return SendWiMAXMessage(h, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  static std::vector<uint8_t> mibRequest(uint32_t id) {
    // A request entry is 27 bytes with the ID in the first four and the rest zero.
    std::vector<uint8_t> e(27, 0);
    putU32(e, 0, id);
    return e;
  }

  Inbox inbox;
};

TEST_F(ChipTest, BuiltInAnswersAreFramedAndArriveOnTheApiThread) {
  // With this timing the inbox can be read right after a send, without waitUntilIdle().
  chip().setAnswerTiming(AnswerTiming::BeforeSendReturns);
  chip().setTemperature(-4);
  chip().setMib(1441, {1, 2, 3, 4, 5, 6});
  const int32_t h = openAndRegister();
  ASSERT_EQ(0, send(h, {7, 1, {}}));
  ASSERT_EQ(0, send(h, {13, 3, {}}));
  ASSERT_EQ(0, send(h, {24, 2, mibRequest(1441)}));
  // A block request is a two-byte count followed by the entries, here 2 + 2 * 27 = 56 bytes.
  std::vector<uint8_t> blockRequest(2, 0);
  putU16(blockRequest, 0, 2);
  for (uint32_t id : {1571u, 1609u}) {
    auto e = mibRequest(id);
    blockRequest.insert(blockRequest.end(), e.begin(), e.end());
  }
  ASSERT_EQ(0, send(h, {24, 4, blockRequest}));
  ASSERT_EQ(4u, inbox.size());  // all delivered before the sends returned

  const auto& m = inbox.messages;
  EXPECT_EQ(7, m[0].type);
  EXPECT_EQ(1, m[0].subtype);
  ASSERT_EQ(180u, m[0].payload.size());
  EXPECT_EQ(0x1d, m[0].payload[169]);
  EXPECT_EQ(SSInfo().encode(), m[0].payload);

  EXPECT_EQ(13, m[1].type);
  EXPECT_EQ(3, m[1].subtype);
  // Negative temperatures travel as 32-bit two's complement: -4 is 0xFFFFFFFC.
  EXPECT_EQ(u32Value(static_cast<uint32_t>(-4)), m[1].payload);

  EXPECT_EQ(24, m[2].type);
  EXPECT_EQ(2, m[2].subtype);
  EXPECT_EQ(mibEntry(1441, {1, 2, 3, 4, 5, 6}), m[2].payload);

  EXPECT_EQ(24, m[3].type);
  EXPECT_EQ(4, m[3].subtype);
  // The block answer has the same shape, a count and then the entries in the order asked. Neither
  // ID was set by this test, so the default values are expected.
  std::vector<uint8_t> expected(2, 0);
  putU16(expected, 0, 2);
  for (uint32_t id : {1571u, 1609u}) {
    auto e = mibEntry(id, defaultMibValues().at(id));
    expected.insert(expected.end(), e.begin(), e.end());
  }
  EXPECT_EQ(expected, m[3].payload);

  for (auto id : inbox.threads) EXPECT_NE(std::this_thread::get_id(), id);
  EXPECT_EQ(57u, defaultMibValues().size());  // one value for every statistics entry
}

TEST_F(ChipTest, CallErrorsAndRefusals) {
  EXPECT_EQ(WIMAX_API_ERROR_NOT_OPEN, send(1234, {7, 1, {}}));
  const int32_t h = openAndRegister();
  // A device is open here, but the handle is not its own.
  EXPECT_EQ(WIMAX_API_ERROR_NOT_OPEN, send(h + 1, {7, 1, {}}));
  // One byte short of the four-byte header, two bytes each for type and subtype.
  uint8_t small[3] = {7, 0, 1};
  EXPECT_EQ(WIMAX_API_ERROR_BAD_LENGTH, SendWiMAXMessage(h, small, 3));
  std::vector<uint8_t> huge(WIMAX_API_MAX_MESSAGE + 1, 0);
  EXPECT_EQ(WIMAX_API_ERROR_BAD_LENGTH, SendWiMAXMessage(h, huge.data(), static_cast<uint32_t>(huge.size())));
  EXPECT_EQ(WIMAX_API_ERROR_BAD_LENGTH, SendWiMAXMessage(h, nullptr, 4));

  // The last argument limits this refusal to two sends, so the third passes. The next rule has no
  // limit, and its subtype -1 matches both subtypes tried below.
  chip().refuseSends(24, 2, -28, 2);
  chip().refuseSends(7, -1, -29);
  EXPECT_EQ(-28, send(h, {24, 2, mibRequest(1441)}));
  EXPECT_EQ(-28, send(h, {24, 2, mibRequest(1441)}));
  EXPECT_EQ(0, send(h, {24, 2, mibRequest(1441)}));
  EXPECT_EQ(-29, send(h, {7, 2, {}}));
  EXPECT_EQ(-29, send(h, {7, 1, {}}));
  EXPECT_EQ(1u, chip().sentMessages().size());  // refused messages are not recorded

  chip().setPresent(false);
  // Replaces the -1 that an open otherwise returns while the device is absent.
  chip().setOpenFailureCode(-121);
  EXPECT_EQ(-121, OpenWiMAXDevice());
}

TEST_F(ChipTest, HeldAnswersAndSilencedEntries) {
  chip().setAnswerTiming(AnswerTiming::Held);
  chip().silenceMib(1443);
  const int32_t h = openAndRegister();
  ASSERT_EQ(0, send(h, {24, 2, mibRequest(1443)}));
  ASSERT_EQ(0, send(h, {24, 2, mibRequest(1400)}));
  // Held answers do not keep the chip busy, so this returns, and the empty inbox shows that they
  // are held and not merely late.
  chip().waitUntilIdle();
  EXPECT_EQ(0u, inbox.size());
  chip().releaseHeldAnswers();
  chip().waitUntilIdle();
  // Both sends succeeded, but the silenced entry 1443 produces no answer, even on release.
  ASSERT_EQ(1u, inbox.size());
  EXPECT_EQ(1400u, getU32(inbox.messages[0].payload.data()));
}

TEST_F(ChipTest, ResetAndUnplugSendTheIndicationAndClose) {
  const int32_t h = openAndRegister();
  chip().resetDevice();
  chip().waitUntilIdle();
  // The indication is still delivered although the reset closes the device.
  ASSERT_EQ(1u, inbox.size());
  EXPECT_EQ(12, inbox.messages[0].type);
  EXPECT_FALSE(chip().isOpen());
  EXPECT_EQ(WIMAX_API_ERROR_NOT_OPEN, send(h, {7, 1, {}}));

  const int32_t h2 = openAndRegister();
  EXPECT_NE(h, h2);
  chip().unplug();
  chip().waitUntilIdle();
  EXPECT_EQ(2u, inbox.size());
  EXPECT_FALSE(chip().isOpen());
  EXPECT_EQ(-1, OpenWiMAXDevice());
  chip().setPresent(true);
  EXPECT_GT(OpenWiMAXDevice(), 0);
  // The failed open while unplugged does not count.
  EXPECT_EQ(3, chip().openCount());
}

TEST_F(ChipTest, NoCallbackRunsAfterCloseReturns) {
  std::atomic<bool> inCallback{false};
  std::atomic<bool> closed{false};
  std::atomic<bool> lateCall{false};
  struct Ctx {
    std::atomic<bool>* in;
    std::atomic<bool>* closed;
    std::atomic<bool>* late;
  } ctx{&inCallback, &closed, &lateCall};
  const int32_t h = OpenWiMAXDevice();
  ASSERT_EQ(0, RegisterCallback(
                   h,
                   [](void* c, void*, uint32_t) {
                     auto* x = static_cast<Ctx*>(c);
                     // True only if a callback starts after the close has returned and closed was
                     // set.
                     if (x->closed->load()) x->late->store(true);
                     x->in->store(true);
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                   },
                   &ctx));
  // Twenty messages at 20 ms each take about 400 ms, so many are still waiting when the device is
  // closed during the first ones.
  for (int i = 0; i < 20; ++i) chip().inject({6, 1, {}});
  while (!inCallback.load()) std::this_thread::yield();
  CloseWiMAXDevice();
  closed = true;
  // Gives a leftover delivery the chance to happen before lateCall is read and ctx goes away.
  chip().waitUntilIdle();
  EXPECT_FALSE(lateCall.load());
}

TEST_F(ChipTest, HandlersExtendTheChipAndRawMessagesPassAsTheyAre) {
  chip().setAnswerTiming(AnswerTiming::BeforeSendReturns);
  chip().setHandler(2, [](SimulatedChip&, const Message& m) {
    std::vector<Message> out;
    // Subtype 1 comes back as 11, which tells the handler's answer from an echo.
    out.push_back({2, static_cast<uint16_t>(m.subtype + 10), u32Value(4)});
    return out;
  });
  const int32_t h = openAndRegister();
  ASSERT_EQ(0, send(h, {2, 1, {}}));
  ASSERT_EQ(1u, inbox.size());
  EXPECT_EQ(11, inbox.messages[0].subtype);
  ASSERT_EQ(0, send(h, {30, 1, {}}));  // no handler, no built-in answer
  EXPECT_EQ(1u, inbox.size());

  // Replaces only the payload; the answer is still framed as a message.
  chip().setRawMibAnswer(1443, {0x01, 0x02});
  ASSERT_EQ(0, send(h, {24, 2, mibRequest(1443)}));
  ASSERT_EQ(2u, inbox.size());
  EXPECT_EQ((std::vector<uint8_t>{0x01, 0x02}), inbox.messages[1].payload);
  // Five bytes split into type 0x0909, a two-byte subtype and one byte of payload.
  chip().injectRaw({9, 9, 9, 9, 9});
  chip().waitUntilIdle();
  ASSERT_EQ(3u, inbox.size());
  EXPECT_EQ(0x0909, inbox.messages[2].type);
  EXPECT_EQ(1u, inbox.messages[2].payload.size());
}

}  // namespace
