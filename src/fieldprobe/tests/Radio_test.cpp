// Device access, radio events and the statistics decoder, against the simulated chip.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "fieldprobe/cfg.h"
#include "fieldprobe/log.h"
#include "fieldprobe/wmx.h"
#include "sim/wimaxapi/SimulatedChip.h"
#include "support/FieldprobeTestSupport.h"

namespace {

using sim::wimax::AnswerTiming;
using sim::wimax::Message;
using sim::wimax::mibEntry;
using sim::wimax::SimulatedChip;
using sim::wimax::u32Value;

// Fixture that ties the wmx layer to the one simulated chip. A test either runs a whole collection
// through collect(), which goes through queue, dispatch and chip, or hands raw bytes to
// BCMCallback with deliver(), which leaves the chip out. Results are then read from the wmxGet_
// functions, gRadioData or the log file.
class RadioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chip().reset();
    setConfigurationToDefault(&gCfgParams);
    logSetLogPath(logFile().c_str());
    // Argument 0 selects the mode in which the device is closed between collections. Tests that
    // need it kept open destroy this instance and call wmxCreate(1) themselves.
    ASSERT_EQ(0, wmxCreate(0));
  }
  void TearDown() override {
    wmxShutdown();
    wmxDestroy();
    // The chip is a single shared instance, so settings such as a silenced entry or an open
    // failure must not reach the next test.
    chip().reset();
    logCreate("\n", 0);
  }

  static SimulatedChip& chip() { return SimulatedChip::instance(); }
  std::string logFile() const { return dir.file("radio.log"); }
  std::string logText() const { return fptest::readFile(logFile()); }

  // One collection with every answer delivered before its send returns.
  int collect() {
    // Because the answers are in before the send returns, one dispatch is enough: it yields 1 for
    // a completed collection and 0 for one that failed or never finished. This overrides an answer
    // timing set earlier by the test.
    chip().setAnswerTiming(AnswerTiming::BeforeSendReturns);
    wmxQueueEvent(RADIO_EVENT_STATS_REQUEST, 0, 0, 0);
    return wmxDispatchEvents(&gCfgParams);
  }

  // Calls the callback directly on the test's thread. The copy is needed because BCMCallback takes
  // a pointer to writable bytes.
  static void deliver(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> copy = bytes;
    BCMCallback(&gCfgParams, copy.data(), static_cast<uint32_t>(copy.size()));
  }

  // Builds a block answer (subtype 4): a 16-bit entry count, then the entries back to back. In the
  // finished bytes a 4-byte message header comes first, so the count sits at offset 4 and the
  // first entry at offset 6.
  static std::vector<uint8_t> block(const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> payload(2, 0);
    sim::wimax::putU16(payload, 0, static_cast<uint16_t>(entries.size()));
    for (const auto& e : entries) payload.insert(payload.end(), e.begin(), e.end());
    return Message{WMX_TYPE_MIB, 4, payload}.bytes();
  }

  // Suits getters whose text fits 512 bytes; the neighbour list needs a larger buffer of its own.
  // A getter with another signature can be wrapped in a lambda without captures, which converts to
  // this pointer type.
  static std::string text(void (*get)(char*, size_t)) {
    char buf[512];
    get(buf, sizeof buf);
    return buf;
  }

  // gtest builds a new fixture object for each test, so the log file starts out in a folder of its
  // own.
  testsupport::TempFolder dir{"fieldprobe-test"};
};

TEST_F(RadioTest, CollectionRequestsInOrderAndDecodesWhatTheChipReported) {
  chip().setMib(1434, {0xF6});
  // Reported as -63: -255 / 4 is -63.75, cut towards zero.
  chip().setMibU32(1504, static_cast<uint32_t>(-255));
  chip().setMibU32(1467, 70);
  chip().setMibU32(1468, 72);
  chip().setMibU32(1571, 2);
  // The low byte 0x23 gives the 35 of "35/0"; the 1 in bit 16 does not show up in that text.
  chip().setMibU32(1495, 0x00010023);
  chip().setTemperature(47);

  EXPECT_EQ(1, collect());
  EXPECT_FALSE(chip().isOpen());  // closed between collections

  const auto sent = chip().sentMessages();
  // Two requests come first, device information (7/1) and the one answered with the temperature
  // (13/3), then one request per identifier in the order of wmxMibIds.
  ASSERT_EQ(2u + WMX_MIB_COUNT, sent.size());
  EXPECT_EQ(7, sent[0].type);
  EXPECT_EQ(1, sent[0].subtype);
  EXPECT_TRUE(sent[0].payload.empty());
  EXPECT_EQ(13, sent[1].type);
  EXPECT_EQ(3, sent[1].subtype);
  for (int i = 0; i < WMX_MIB_COUNT; ++i) {
    const Message& m = sent[2 + i];
    ASSERT_EQ(24, m.type);
    ASSERT_EQ(2, m.subtype);
    ASSERT_EQ(27u, m.payload.size());
    EXPECT_EQ(wmxMibIds[i], sim::wimax::getU32(m.payload.data()));
    // Offset 21 holds the value length of an entry, which is 0 in a request.
    EXPECT_EQ(0u, sim::wimax::getU32(m.payload.data() + 21));
  }
  // The position matters: the answer to the last identifier is what marks a collection as
  // complete.
  EXPECT_EQ(1571, wmxMibIds[WMX_MIB_COUNT - 1]);

  EXPECT_EQ(-10, wmxGet_Transmit_Power());
  // Pairs of index and value: 0 is entry 1504 divided by 4, while 1 and 2 are entries 1467 and
  // 1468 with the sign turned, so 70 becomes -70.
  EXPECT_EQ("[0,-63,1,-70,2,-72]", text(wmxGet_RSSI_Reported));
  EXPECT_EQ(8750u, wmxGet_Fixed_Bandwidth());
  EXPECT_EQ("35/0", text(wmxGet_FrameRatio));
  EXPECT_EQ("000002112233", text(wmxGet_BSID));
  EXPECT_EQ(47, wmxGet_Device_Temperature());
  EXPECT_EQ("00:1d:e1:10:20:30", text([](char* b, size_t n) { wmxGet_Mac_Address(b, n); }));
  EXPECT_EQ("[OSTYPE:OSX,SW:1.0.4.1001,LV:01.02.03,FW:4.5.6,BSCV:bece0120,RFCV:300]",
            text(wmxGet_HW_Version_Information));
  EXPECT_EQ("NORM", std::string(wmxGet_Operational_Mode()));
  EXPECT_EQ("[10,11,12,13,,]", text(wmxGet_HARQRetTX));
  EXPECT_EQ("[2710,,,,,,]", text(wmxGet_Traffic_Rate_Downlink));
  EXPECT_EQ(1, wmxIs_DEV_STATUS_CONNECTED());
  EXPECT_NE(0, wmxGet_Sample_Time());
}

TEST_F(RadioTest, BlockRequestIsAnsweredAndDecodedAsOneBlock) {
  // The device has to be opened first, since wmxRequestStats sends nothing while it is closed.
  ASSERT_TRUE(wmxInitInterface(&gCfgParams));
  chip().setAnswerTiming(AnswerTiming::BeforeSendReturns);
  // Must be set before the request, because the chip answers during the send.
  chip().setMibU32(1443, 2496000);
  ASSERT_EQ(0, wmxRequestStats(1));
  const auto sent = chip().sentMessages();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(4, sent[0].subtype);
  EXPECT_EQ(1542u, sent[0].payload.size());
  EXPECT_EQ(57, sim::wimax::getU16(sent[0].payload.data()));
  // The callback only stores the block and queues an event; the values can be read after this
  // dispatch has decoded them.
  EXPECT_EQ(1, wmxDispatchEvents(&gCfgParams));
  EXPECT_EQ(2496000u, wmxGet_Center_Frequency());
  EXPECT_EQ(8750u, wmxGet_Fixed_Bandwidth());
}

TEST_F(RadioTest, AnswersThatArriveLaterCompleteOnALaterDispatch) {
  chip().setAnswerTiming(AnswerTiming::Held);
  wmxQueueEvent(RADIO_EVENT_STATS_REQUEST, 0, 0, 0);
  // The requests are out but nothing has come back, so the dispatch reports no completed
  // collection and the device has to stay open.
  EXPECT_EQ(0, wmxDispatchEvents(&gCfgParams));
  EXPECT_TRUE(chip().isOpen());  // waiting for the answers
  EXPECT_EQ(1, wmxRadioEnabled());
  chip().releaseHeldAnswers();
  // Without this wait the dispatch below could run before the callbacks have queued their event.
  chip().waitUntilIdle();
  EXPECT_EQ(1, wmxDispatchEvents(&gCfgParams));
  EXPECT_FALSE(chip().isOpen());
}

// All other entries are answered here, which shows that completion hangs on entry 1571 and not on
// the number of answers. The second dispatch makes sure that nothing was left in the queue.
TEST_F(RadioTest, MissingLastEntryMeansNoCompletedCollection) {
  chip().silenceMib(1571);
  EXPECT_EQ(0, collect());
  EXPECT_EQ(0, wmxDispatchEvents(&gCfgParams));
}

TEST_F(RadioTest, SingleOpenKeepsTheDeviceOpen) {
  wmxDestroy();
  ASSERT_EQ(0, wmxCreate(1));
  EXPECT_EQ(1, collect());
  EXPECT_TRUE(chip().isOpen());
  EXPECT_EQ(1, chip().openCount());
  EXPECT_EQ(1, collect());
  EXPECT_EQ(1, chip().openCount());
}

// Only -1, -121 and -37 count as failures to open. In each case the handle must end as 0 and no
// message may have been sent.
TEST_F(RadioTest, OpenFailureValuesAndRegistrationFailure) {
  logSetDbgFlag(APP_FLAG_WARNING);
  struct Case {
    int32_t code;
    const char* expected;
  } cases[] = {
      {-1, "WARNING:  OpenWiMAXDevice() - FAILURE - -1 - "},
      {-121, "WARNING:  OpenWiMAXDevice() - FAILURE - -121 - "},
      {-37, "WARNING:  OpenWiMAXDevice() - FAILURE - -37 - "},
      // Any other value is a handle; the chip does not know it, so registration fails.
      {-2, "WARNING:  RegisterCallback() returns - -5.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ::unlink(logFile().c_str());
    chip().reset();
    chip().setPresent(false);
    chip().setOpenFailureCode(c.code);
    EXPECT_EQ(0, collect());
    EXPECT_EQ(0, wmxRadioEnabled());
    EXPECT_EQ(0, gRadioData.apiHandle);
    EXPECT_TRUE(chip().sentMessages().empty());
    // Position 0 means the log begins with this warning. For -2 that also proves that no open
    // failure was logged before the registration failed. The file is deleted before each case to
    // make this hold.
    EXPECT_EQ(0u, logText().find(c.expected)) << logText();
  }
  chip().reset();
  chip().setRegisterResult(-3);
  EXPECT_EQ(0, collect());
  EXPECT_EQ(0, wmxRadioEnabled());
  // Here the open succeeded and only the registration failed, so the device must be closed again,
  // exactly once.
  EXPECT_EQ(1, chip().closeCount());
}

TEST_F(RadioTest, RefusedSendClosesTheDeviceAndTheNextRequestStartsAgain) {
  logSetDbgFlag(APP_FLAG_ERROR);
  // Refuses the first MIB request with -28, one time only, so the second collect() can succeed
  // without a chip reset.
  chip().refuseSends(WMX_TYPE_MIB, 2, -28, 1);
  EXPECT_EQ(0, collect());
  EXPECT_FALSE(chip().isOpen());
  EXPECT_EQ(0, wmxRadioEnabled());
  EXPECT_NE(std::string::npos, logText().find("ERROR:  SendWiMAXMessage() returns - -28\n"));
  EXPECT_EQ(1, collect());
}

// Uses the mode that keeps the device open, so the close seen at the end comes from the reset and
// not from the end of a collection.
TEST_F(RadioTest, DeviceResetQueuesNoNetworkWhichClosesTheDevice) {
  wmxDestroy();
  ASSERT_EQ(0, wmxCreate(1));
  ASSERT_EQ(1, wmxInitInterface(&gCfgParams));
  chip().resetDevice();
  chip().waitUntilIdle();
  EXPECT_EQ(0, wmxDispatchEvents(&gCfgParams));
  EXPECT_EQ(0, wmxRadioEnabled());
  EXPECT_EQ(0, gRadioData.apiHandle);
}

TEST_F(RadioTest, EventQueueMergesRepeatsAndDropsWhenThePoolIsUsedUp) {
  wmxQueueEvent(RADIO_EVENT_STATS_REQUEST, 0, 0, 0);
  wmxQueueEvent(RADIO_EVENT_STATS_REQUEST, 0, 0, 0);
  radioEvent* n = wmxNextEvent();
  ASSERT_NE(nullptr, n);
  // Same type and same arguments share one node, so the queue is empty after a single
  // wmxNextEvent.
  EXPECT_EQ(2u, n->repeat);
  EXPECT_EQ(nullptr, wmxNextEvent());
  // A node taken from the queue belongs to the caller until it is returned. Keeping it would leave
  // the pool one short and break the counts below.
  wmxReturnEvent(n);

  logSetDbgFlag(APP_FLAG_CALLBACK);
  // The running argument i makes the events differ, so they cannot merge and each needs a node;
  // the last five find none.
  for (uint32_t i = 0; i < WMX_EVENT_POOL + 5; ++i) wmxQueueEvent(RADIO_EVENT_RADIO_CALLBACK, 6, i, 0);
  wmxQueueEvent(99, 0, 0, 0);  // dropped as well
  EXPECT_EQ(0, wmxDispatchEvents(&gCfgParams));
  const std::string log = logText();
  size_t lines = 0;
  for (size_t p = log.find("EVNT:  CBK"); p != std::string::npos; p = log.find("EVNT:  CBK", p + 1)) ++lines;
  EXPECT_EQ(static_cast<size_t>(WMX_EVENT_POOL), lines);
  EXPECT_EQ(std::string::npos, log.find("Unhandled event"));
  // Every node is back in the free list.
  for (uint32_t i = 0; i < WMX_EVENT_POOL; ++i) wmxQueueEvent(RADIO_EVENT_RADIO_CALLBACK, 7, i, 0);
  int count = 0;
  while (radioEvent* e = wmxNextEvent()) {
    ++count;
    wmxReturnEvent(e);
  }
  EXPECT_EQ(WMX_EVENT_POOL, count);
}

TEST_F(RadioTest, NestedCallbackIsDroppedAndLoggedWithBothTypes) {
  logSetDbgFlag(APP_FLAG_WARNING);
  const uint32_t before = gRadioData.ssInfoCount;
  // Imitates a callback that is still running, with message type 24 in progress and 13 before it.
  wmxCallback = 1;
  wmxCurrentType = 24;
  wmxLastType = 13;
  deliver(Message{WMX_TYPE_SS_INFO, 1, chip().ssInfo().encode()}.bytes());
  EXPECT_EQ(before, gRadioData.ssInfoCount);
  // The dropped call must leave the mark alone, as it belongs to the outer callback.
  EXPECT_EQ(1, wmxCallback.load());
  EXPECT_NE(std::string::npos,
            logText().find(">>> BCMCallback() - wmxCallback - ct 1 - last 13 - current 24 - new 7\n"));
  EXPECT_NE(std::string::npos, logText().find("<<< BCMCallback() - wmxCallback - 1\n"));
  wmxCallback = 0;
}

TEST_F(RadioTest, LengthsFromTheChipAreCheckedBeforeTheyAreRead) {
  // These counters rise only for accepted messages, so unchanged values show that the short ones
  // below were dropped.
  const uint32_t ss = gRadioData.ssInfoCount, temp = gRadioData.tempCount, stats = gRadioData.statsCount;
  deliver({});
  deliver({7, 0});
  deliver(Message{WMX_TYPE_SS_INFO, 1, std::vector<uint8_t>(179, 1)}.bytes());
  deliver(Message{WMX_TYPE_DEVICE_CONFIG, 3, {1, 2}}.bytes());
  deliver(Message{WMX_TYPE_MIB, 2, {0x41, 0x05}}.bytes());  // not even an identifier
  EXPECT_EQ(ss, gRadioData.ssInfoCount);
  EXPECT_EQ(temp, gRadioData.tempCount);
  EXPECT_EQ(stats, gRadioData.statsCount);

  // An entry that claims more value than the message holds is not kept; the last entry still
  // completes the collection.
  std::vector<uint8_t> liar = mibEntry(1443, u32Value(5));
  // Claims 4000 value bytes where 4 follow.
  sim::wimax::putU32(liar, 21, 4000);
  deliver(Message{WMX_TYPE_MIB, 2, liar}.bytes());
  EXPECT_EQ(0, sim::wimax::getU16(gRadioData.mibTable));
  std::vector<uint8_t> last = mibEntry(1571, u32Value(1));
  // The largest 32-bit length: adding the 26 bytes in front of the value would wrap to 25, which
  // would look as if it fits.
  sim::wimax::putU32(last, 21, 0xffffffffu);
  deliver(Message{WMX_TYPE_MIB, 2, last}.bytes());
  // The entry itself is dropped, yet its identifier 1571 still ends the collection.
  EXPECT_EQ(stats + 1, gRadioData.statsCount);
  EXPECT_EQ(0, sim::wimax::getU16(gRadioData.mibTable));

  // A block whose count and lengths promise more than it holds: only whole entries are kept.
  std::vector<uint8_t> b = block({mibEntry(1443, u32Value(9)), mibEntry(1400, u32Value(3))});
  sim::wimax::putU16(b, 4, 5);          // count 5
  // Offset 57: 4 header bytes, 2 count bytes, the first entry of 26 + 4 bytes, then 21 to the
  // length field.
  sim::wimax::putU32(b, 4 + 2 + 30 + 21, 100000);  // second entry's length
  deliver(b);
  EXPECT_EQ(1, sim::wimax::getU16(gRadioData.mibTable));
  EXPECT_EQ(2u + 30u, gRadioData.mibFill);
  EXPECT_EQ(1, wmxDispatchEvents(&gCfgParams));
  EXPECT_EQ(9u, wmxGet_Center_Frequency());
  EXPECT_EQ(0u, wmxGet_MAP_Frames_Received_Decoded());
}

// Three entries fill 2 + 3 * 10026 = 30080 bytes; a fourth would need 40106. Both ways of filling
// the table, block and single answers, must stop at the same point.
TEST_F(RadioTest, EntriesBeyondTheTableAreDropped) {
  const std::vector<uint8_t> big(10000, 0);
  // As a block: three entries of 10,026 bytes fit into 32,768, the fourth does not.
  deliver(block({mibEntry(1452, big), mibEntry(1453, big), mibEntry(1454, big), mibEntry(1455, big)}));
  EXPECT_EQ(3, sim::wimax::getU16(gRadioData.mibTable));
  EXPECT_EQ(2u + 3u * 10026u, gRadioData.mibFill);
  // One by one: the same limit.
  wmxRequestStats(0);  // empties the table (the device is closed, so nothing is sent)
  for (uint32_t id = 1452; id < 1456; ++id) deliver(Message{WMX_TYPE_MIB, 2, mibEntry(id, big)}.bytes());
  EXPECT_EQ(3, sim::wimax::getU16(gRadioData.mibTable));
  EXPECT_EQ(2u + 3u * 10026u, gRadioData.mibFill);
}

// The entry before the unknown one is decoded and the one after it is not reached, so 1400 stays
// 0. The collection still counts as completed.
TEST_F(RadioTest, UnknownIdentifierEndsTheDecodingOfThatCollection) {
  deliver(block({mibEntry(1443, u32Value(5)), mibEntry(9999, u32Value(1)), mibEntry(1400, u32Value(7))}));
  EXPECT_EQ(1, wmxDispatchEvents(&gCfgParams));
  EXPECT_EQ(5u, wmxGet_Center_Frequency());
  EXPECT_EQ(0u, wmxGet_MAP_Frames_Received_Decoded());
}

// Feeds single entries straight to the decoder, without header, table or queue. The cases fix
// width and sign: {200, 1} reads as 200 because only the first byte counts, 0xff in 1520 is -1,
// and 1669 joins two words, low one first, to 0x100000005.
TEST_F(RadioTest, DecoderKeepsEachValueAsItsSlotSays) {
  struct Case {
    uint32_t id;
    std::vector<uint8_t> value;
    std::function<int64_t()> read;
    int64_t expected;
  } cases[] = {
      {1434, {0xF6}, [] { return wmxGet_Transmit_Power(); }, -10},
      {1434, {0x05, 0xff, 0xff, 0xff}, [] { return wmxGet_Transmit_Power(); }, 5},
      {1433, {200, 1}, [] { return wmxGet_Transmit_Headroom(); }, 200},
      {1504, u32Value(static_cast<uint32_t>(-255)), [] { return gRadioData.v.currentRssi; }, -63},
      {1504, u32Value(static_cast<uint32_t>(-3)), [] { return gRadioData.v.currentRssi; }, 0},
      {1467, u32Value(70), [] { return gRadioData.v.rssiPath1; }, -70},
      {1468, u32Value(72), [] { return gRadioData.v.rssiPath2; }, -72},
      {1571, u32Value(0), [] { return wmxGet_Fixed_Bandwidth(); }, 5000},
      {1571, u32Value(2), [] { return wmxGet_Fixed_Bandwidth(); }, 8750},
      {1571, u32Value(3), [] { return wmxGet_Fixed_Bandwidth(); }, 10000},
      {1571, u32Value(9), [] { return wmxGet_Fixed_Bandwidth(); }, 0},
      {1520, {0xff, 0, 0, 0}, [] { return wmxGet_Preamble(); }, -1},
      {1669, {5, 0, 0, 0, 1, 0, 0, 0}, [] { return static_cast<int64_t>(wmxGet_Frames_Received()); }, 0x100000005LL},
      {1609, u32Value(4), [] { return wmxIs_DEV_STATUS_CONNECTED(); }, 0},
      {1609, u32Value(7), [] { return wmxIs_DEV_STATUS_CONNECTED(); }, 1},
      // A value shorter than its slot: the missing bytes read as 0.
      {1443, {0x34, 0x12}, [] { return wmxGet_Center_Frequency(); }, 0x1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::vector<uint8_t> e = mibEntry(c.id, c.value);
    ASSERT_EQ(0, wmxHandleAllMibResponse(e.data(), static_cast<uint32_t>(e.size())));
    EXPECT_EQ(c.expected, c.read());
  }
  // This -1 is what stops the decoding of a block at an unknown identifier.
  const std::vector<uint8_t> unknown = mibEntry(1234, u32Value(1));
  EXPECT_EQ(-1, wmxHandleAllMibResponse(unknown.data(), static_cast<uint32_t>(unknown.size())));
}

TEST_F(RadioTest, DecodedEntriesAreLoggedUnderTheMibClass) {
  // Right-aligns text. The size is compared first because the unsigned subtraction would wrap for
  // text longer than the width.
  auto pad = [](const std::string& text, size_t width) {
    return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
  };
  auto head = [&](const std::string& name) { return "MIB     " + pad(name, 50) + " - "; };
  // The order of the cases matters: the second 1506 case prints HANDOVER because the first one
  // left state 6 behind.
  struct Case {
    uint32_t id;
    std::vector<uint8_t> value;
    int rc;
    std::string expected;
  } cases[] = {
      {1434, {0xF6}, 0, head("BCM_STATS_TXPOWER") + "0x01, 246\n\t\t t1 = 0xfffffff6\n\t\t txPower - -10dbm\n"},
      {1434, {0x05}, 0, head("BCM_STATS_TXPOWER") + "0x01, 5\n\t\t txPower - 5dbm\n"},
      // The state line shows the new state's second name and the report name of the one before.
      {1506, u32Value(6), 0, head("BCM_STATS_MAC_STATE_ID") + "0x00000004, 6\n\t\t MAC_STATE: HHO(INIT)\n"},
      {1506, u32Value(3), 0, head("BCM_STATS_MAC_STATE_ID") + "0x00000004, 3\n\t\t MAC_STATE: NORMAL(HANDOVER)\n"},
      {1609, u32Value(9), 0,
       head("BASEBAND_DEVICE_STATUS") + "0x00000004, 9\n" + pad("BASEBAND_DEVICE_STATUS", 58) + " - UNDEFINED" +
           std::string(21, ' ') + "\n"},
      {1441, {1, 2, 3, 4, 5, 6}, 0, head("BCM_STATS_BSID") + "0x00000006\n\t\tBSID - 01:02:03:04:05:06\n"},
      {1455, u32Value(1), 0, head("BCM_STATS_BURSTSND16QAM34s") + "0x00000004, 1\n"},
      {9999, u32Value(1), -1, head("MIB UNKNOWN") + "0x00000004, 1\n"},
  };
  logSetDbgFlag(APP_FLAG_MIB);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ::unlink(logFile().c_str());
    const std::vector<uint8_t> e = mibEntry(c.id, c.value);
    EXPECT_EQ(c.rc, wmxHandleAllMibResponse(e.data(), static_cast<uint32_t>(e.size())));
    // Compares the whole file, so extra lines fail too: the t1 line appears for 0xF6 (246 - 256 =
    // -10) but not for 5. An unknown entry is logged although the call returns -1.
    EXPECT_EQ(c.expected, logText());
  }
}

TEST_F(RadioTest, QueueLinesNameTheEventItsArgumentsAndTheTime) {
  logSetDbgFlag(APP_FLAG_QUEUE | APP_FLAG_EVENTS | APP_FLAG_MUTEX);
  wmxQueueEvent(RADIO_EVENT_STATS_REQUEST, 1, 2, 3);
  wmxQueueEvent(RADIO_EVENT_RADIO_CALLBACK, 6, 7, 0);
  while (radioEvent* n = wmxNextEvent()) wmxReturnEvent(n);
  const std::string node = "SVC:   0x[0-9a-f]{8} ";
  const std::string date = " [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC\n";
  const std::string stats = "STATS_REQUEST  1 2 3" + date;
  const std::string cbk = "RADIO_CALLBACK SERVICE_FLOW\\(6\\) 7 0" + date;
  // Events leave in the order they were queued. The last wmxNextEvent, which finds the queue
  // empty, adds no lines; regex_match covers the whole log and would fail on them.
  const std::string expected =
      "SVC - Lock for queue event\n" + node + "Queue    " + stats + "SVC - Unlock for queue event\n" +
      "SVC - Lock for queue event\n" + node + "Queue    " + cbk + "SVC - Unlock for queue event\n" +
      "SVC - Lock for next event\n" + node + "Dispatch " + stats + "SVC - Unlock for next event\n" +
      "SVC - Lock for return event\n" + node + "Return   " + stats + "SVC - Unlock for return event\n" +
      "SVC - Lock for next event\n" + node + "Dispatch " + cbk + "SVC - Unlock for next event\n" +
      "SVC - Lock for return event\n" + node + "Return   " + cbk + "SVC - Unlock for return event\n";
  const std::string log = logText();
  EXPECT_TRUE(std::regex_match(log, std::regex(expected))) << log;
}

TEST_F(RadioTest, HandoverFailuresAreAttemptsMinusSuccessesWrapping) {
  gRadioData.v.hoAttempts = 3;
  gRadioData.v.hoSuccess = 5;
  // 3 - 5 in 32 unsigned bits is 4294967296 - 2.
  EXPECT_EQ(4294967294u, wmxGet_Handover_Failures());
}

TEST_F(RadioTest, NeighbourListText) {
  // 900 bytes are a 4-byte count and 32 records of 28 bytes.
  std::vector<uint8_t> list(900, 0);
  // Claims 40 neighbours where only 32 fit; the decoder must store 32 as the count, which is
  // checked below.
  sim::wimax::putU32(list, 0, 40);
  for (uint32_t i = 0; i < 32; ++i) {
    const size_t o = 4 + 28 * i;
    sim::wimax::putU32(list, o, i);
    sim::wimax::putU32(list, o + 4, 10000000);
    sim::wimax::putU32(list, o + 8, 20800);
    for (int k = 0; k < 6; ++k) list[o + 12 + k] = static_cast<uint8_t>(0x10 * k + 1);
    sim::wimax::putU32(list, o + 20, static_cast<uint32_t>(-301));
    sim::wimax::putU32(list, o + 24, 15);
  }
  const std::vector<uint8_t> e = mibEntry(1494, list);
  ASSERT_EQ(0, wmxHandleAllMibResponse(e.data(), static_cast<uint32_t>(e.size())));
  char buf[8192];
  EXPECT_EQ(0, wmxGet_Scanned_Base_Stations(buf, sizeof buf));
  const std::string text = buf;
  // Traces the first record: the six bytes 01 to 51 are printed last to first, 20800 * 125 gives
  // 2600000, 10000000 / 1000 gives 10000, and -301 / 4 is cut to -75.
  EXPECT_EQ(0u, text.find("[514131211101,0,2600000,10000,-75,15,514131211101,1,"));
  size_t items = 0;
  for (size_t p = text.find("514131211101"); p != std::string::npos; p = text.find("514131211101", p + 1)) ++items;
  EXPECT_EQ(32u, items);
  EXPECT_EQ(']', text.back());
  EXPECT_EQ(32u, sim::wimax::getU32(gRadioData.v.neighbours));

  // A buffer too small for the list: cut with "]" and -1.
  char small[200];
  EXPECT_EQ(-1, wmxGet_Scanned_Base_Stations(small, sizeof small));
  EXPECT_EQ(']', std::string(small).back());
  EXPECT_LT(strlen(small), sizeof small);

  // The 32 records stay filled, so "[]" shows that the count alone decides what is printed.
  sim::wimax::putU32(list, 0, 0);
  const std::vector<uint8_t> empty = mibEntry(1494, list);
  ASSERT_EQ(0, wmxHandleAllMibResponse(empty.data(), static_cast<uint32_t>(empty.size())));
  EXPECT_EQ(0, wmxGet_Scanned_Base_Stations(buf, sizeof buf));
  EXPECT_STREQ("[]", buf);
}

TEST_F(RadioTest, DeviceInformationIsLoggedOncePerMacAddress) {
  logSetDbgFlag(APP_FLAG_RADIO_INFO);
  auto blocks = [&] {
    const std::string log = logText();
    size_t n = 0;
    for (size_t p = log.find(" SS INFO RESPONSE "); p != std::string::npos; p = log.find(" SS INFO RESPONSE ", p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(1, collect());
  EXPECT_EQ(1, collect());
  // Both collections asked for the device information, but the unchanged MAC address keeps the
  // second answer out of the log.
  EXPECT_EQ(1u, blocks());
  EXPECT_NE(std::string::npos, logText().find("MAC ADDRESS           : 00:1d:e1:10:20:30\n"));
  EXPECT_NE(std::string::npos, logText().find("Calibration Status    : CALIBRATED\n"));
  EXPECT_NE(std::string::npos, logText().find("WMX:   Baseband Temp : 41\n"));
  auto info = chip().ssInfo();
  // One changed byte makes it a new address, so the block is logged again and shows the new
  // calibration value as well.
  info.mac[5] = 0x31;
  info.calibration = 254;
  chip().setSSInfo(info);
  EXPECT_EQ(1, collect());
  EXPECT_EQ(2u, blocks());
  EXPECT_NE(std::string::npos, logText().find("Calibration Status    : CALIBRATION STATUS NOT KNOWN\n"));
}

}  // namespace
