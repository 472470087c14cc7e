/*
 * Drives the loader through its whole life against a simulated card: start-up and identification,
 * request and reply exchange, failures, and shutdown. Requests go out under one write lock, a
 * reader thread reassembles the answers, and these are queued only while a request is in process,
 * where GetResponse picks out the matching one. The identity, the packet list, the time-outs and
 * the callback slots are process-wide, so tests that change them by hand put them back. Shutdown
 * finishes in the background, so the tests wait for its callback before relying on the port being
 * closed.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "support/Card_Fixture.h"

using namespace mktest;
using sim::Sim_Card;
using Bytes = std::vector<uint8_t>;

namespace {

// The first three fields are what the simulated card is given; the rest is what start-up must work
// out from them.
struct Model_Case {
  uint8_t model;
  uint16_t firmware;
  const char* name;
  uint8_t build_base;
  uint8_t subsys;
  uint32_t carrier;
  uint32_t model_index;
  std::vector<uint16_t> log_codes;
};

// The test framework finds this by argument lookup and prints the model name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const Model_Case& c, std::ostream* os) { *os << c.name; }

// The mask has one bit per log code from 0x1000 upwards, lowest bit first. Code 0x1154 is bit 340,
// so byte 42, bit 4. The 113 bytes end at 0x1387; a code outside that range would index past the
// array.
bool mask_bit(const std::array<uint8_t, 113>& m, uint16_t code) {
  size_t bit = code - 0x1000u;
  return (m[bit / 8] >> (bit % 8)) & 1;
}

}  // namespace

class StartupFamilies : public CardTest, public ::testing::WithParamInterface<Model_Case> {};

TEST_P(StartupFamilies, IdentifiesModelFirmwareAndCarrier) {
  const Model_Case& c = GetParam();
  card->script([&](sim::Card_State& s) {
    s.model = c.model;
    s.firmware = c.firmware;
    s.model_name = c.name;
    s.mobile_model = "Corlind Modem Name That Is Long";
  });
  // The identity outlives a single test, so a 1 left by an earlier family would otherwise stay
  // visible in the families that expect 0.
  Card().identity.build_base = 0;
  start();
  EXPECT_EQ(IsLoaderStarted(), 1);
  EXPECT_EQ(Card().identity.model, c.model);
  EXPECT_EQ(Card().identity.firmware, c.firmware);
  EXPECT_EQ(Card().identity.build_base, c.build_base);
  EXPECT_EQ(Card().identity.subsys_id, c.subsys);
  EXPECT_EQ(GetCarrierID(), c.carrier);
  EXPECT_EQ(Card().identity.model_index, c.model_index);
  EXPECT_STREQ(Card().identity.model_name, "Corlind Modem Name Tha");  // the card's text is 22 bytes here
  // Event reports and the model's log codes are on; nothing else.
  std::array<uint8_t, 113> mask{};
  bool events = false;
  card->script([&](sim::Card_State& s) {
    mask = s.log_mask;
    events = s.events_on;
  });
  EXPECT_TRUE(events);
  size_t bits = 0;
  for (uint8_t b : mask) bits += static_cast<size_t>(__builtin_popcount(b));
  // An equal number of set bits, together with each listed code being set, means the mask holds
  // exactly these codes and no others.
  EXPECT_EQ(bits, c.log_codes.size());
  for (uint16_t code : c.log_codes) EXPECT_TRUE(mask_bit(mask, code)) << std::hex << code;
  // Subsystem commands reach the card under the family's subsystem id.
  uint16_t prl = 0;
  EXPECT_EQ(Diag_Read_PRL_Version(&prl), kMKSuccess);
}

// The last two rows get model index 0 and carrier 0, and must still start normally with the one
// common log code. The names double as test name suffixes, so they may hold letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(
    Families, StartupFamilies,
    ::testing::Values(Model_Case{153, 120, "AIRCV595", 0, 50, 1, 1, {0x1154}},
                      Model_Case{172, 140, "FLUXS720", 1, 250, 2, 8, {0x1154}},
                      Model_Case{119, 150, "zenot881", 1, 250, 0, 17, {0x1154, 0x137C, 0x1385}},
                      Model_Case{238, 139, "MERCB999", 1, 250, 0, 0, {0x1154}},
                      Model_Case{100, 101, "NOPE", 0, 50, 0, 0, {0x1154}}),
    [](const ::testing::TestParamInfo<Model_Case>& info) { return std::string(info.param.name); });

TEST(StartupArguments, RejectedBeforeAnythingIsOpened) {
  EXPECT_EQ(Startup(nullptr), 209);
  Modemkit_Startup_Record rec{};
  rec.version = 1;
  // The path is valid here, so the port type alone causes the refusal. The next case reverses
  // this, with port type 12 and an empty path.
  rec.portType = 13;
  std::strcpy(rec.devicePath, "/dev/null");
  EXPECT_EQ(Startup(&rec), 209);
  rec.portType = 12;
  rec.devicePath[0] = '\0';
  EXPECT_EQ(Startup(&rec), 209);
  std::strcpy(rec.devicePath, "/nonexistent/port");
  // The version is checked before the port is opened: the path does not exist, yet the result is
  // 215 and not 100. The call also writes the supported version 1 into the record, so the same
  // record can be passed again.
  rec.version = 0;
  EXPECT_EQ(Startup(&rec), 215);
  EXPECT_EQ(rec.version, 1);
  EXPECT_EQ(IsLoaderStarted(), 0);
  // Version 1 now: the missing file is reported.
  EXPECT_EQ(Startup(&rec), 100);
  EXPECT_EQ(rec.version, 1);
  EXPECT_EQ(IsLoaderStarted(), 0);
}

// Several errors fall together on the way out. Access denied and a general open failure are
// separate statuses but both end as 211, so the exported result can't tell them apart.
TEST(StartupArguments, OpenErrorsMapToStatusesAndResults) {
  struct {
    int err;
    Modemkit_Status status;
    int result;
  } cases[] = {{ENOENT, kMKNoDeviceFile, 100}, {EACCES, kMKAccessDenied, 211}, {EROFS, kMKAccessDenied, 211},
               {EBUSY, kMKBusy, 101},          {EIO, kMKOpenFailed, 211},     {ENXIO, kMKOpenFailed, 211}};
  for (const auto& c : cases) {
    EXPECT_EQ(Open_Errno_Status(c.err), c.status) << c.err;
    EXPECT_EQ(Startup_Result_For_Status(c.status), c.result) << c.err;
  }
}

TEST(Callbacks, RegistrationRules) {
  auto cb = [](Modemkit_Callback_Record*) {};
  // These numbers lie inside the range but can't be registered, and give 212. Numbers past 21 give
  // 209, as does a null function; removing a callback is done through ClearCallbackFunction.
  for (uint32_t t : {0u, 1u, 2u, 4u, 5u, 8u}) {
    EXPECT_EQ(SetCallbackFunction(t, cb), 212) << t;
    EXPECT_EQ(ClearCallbackFunction(t), 212) << t;
  }
  for (uint32_t t : {3u, 6u, 7u, 9u, 10u, 13u, 16u, 21u}) {
    EXPECT_EQ(SetCallbackFunction(t, cb), 0) << t;
    EXPECT_EQ(ClearCallbackFunction(t), 0) << t;
  }
  EXPECT_EQ(SetCallbackFunction(22, cb), 209);
  EXPECT_EQ(SetCallbackFunction(3, nullptr), 209);
  EXPECT_EQ(ClearCallbackFunction(22), 209);
  EXPECT_EQ(Shutdown(), 201);
}

class LoaderTest : public CardTest {};

TEST_F(LoaderTest, SecondStartupIsRefusedAndShutdownEndsTheReader) {
  start();
  Modemkit_Startup_Record rec{};
  // An unsupported version on purpose: getting 202 with the 7 left as it was shows that the
  // running loader is noticed before the record is examined or corrected.
  rec.version = 7;
  rec.portType = 12;
  std::strcpy(rec.devicePath, card->device_path().c_str());
  EXPECT_EQ(Startup(&rec), 202);
  EXPECT_EQ(rec.version, 7);  // untouched

  register_all_callbacks();
  card->clear_requests();
  EXPECT_EQ(Shutdown(), 1);
  EXPECT_EQ(IsLoaderStarted(), 0);
  // Shutdown returns while the reader is still winding down. This callback marks its end, and the
  // start-up at the bottom depends on it.
  EXPECT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackShutdown, 1, 10000));
  // Event reports off, the whole mask cleared, then the serial change.
  auto reqs = card->requests();
  ASSERT_GE(reqs.size(), 3u);
  EXPECT_EQ(reqs[0], (Bytes{0x60, 0x00}));
  EXPECT_EQ(reqs[1][0], 0x73);
  // 16 bytes of header and the 113 mask bytes. Sending the full mask as zeros clears every log
  // code in one request.
  EXPECT_EQ(reqs[1].size(), 129u);
  EXPECT_EQ(reqs.back(), (Bytes{0x44}));
  card->script([](sim::Card_State& s) {
    EXPECT_FALSE(s.events_on);
    for (uint8_t b : s.log_mask) EXPECT_EQ(b, 0);
  });
  // A new start-up works once the old one is gone, and the callback slots survived.
  EXPECT_EQ(start_on(card->device_path()), 0);
}

TEST_F(LoaderTest, SilentCardFailsStartupAsBusyAndClosesThePort) {
  // Command 0x00 is left unanswered, so the port opens but the card can't be identified. Start-up
  // then has to undo the opening, and the shutdown callback shows that the reader has ended.
  card->script([](sim::Card_State& s) { s.silent.insert(Sim_Card::key(0x00)); });
  register_all_callbacks();
  EXPECT_EQ(start_on(card->device_path()), 101);
  EXPECT_EQ(IsLoaderStarted(), 0);
  EXPECT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackShutdown, 1, 10000));
}

TEST_F(LoaderTest, VanishingPortShutsTheLoaderDown) {
  start();
  register_all_callbacks();
  card->hang_up();
  // The reader notices the lost port by itself, so the state is checked only after its callback. A
  // request made afterwards fails on writing and does not sit through a time-out.
  EXPECT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackShutdown, 1, 10000));
  EXPECT_EQ(IsLoaderStarted(), 0);
  uint32_t esn = 0;
  EXPECT_EQ(Diag_Get_ESN(&esn), kMKWriteFailed);
}

TEST_F(LoaderTest, ErrorRepliesMapToStatuses) {
  start();
  struct {
    uint8_t byte;
    Modemkit_Status status;
  } cases[] = {{0x13, kMKErrorReply13}, {0x14, kMKErrorReply14}, {0x15, kMKErrorReply15},
               {0x18, kMKErrorReply18}, {0x42, kMKErrorReply42}, {0x47, kMKErrorReply47}};
  for (const auto& c : cases) {
    card->script([&](sim::Card_State& s) { s.error_reply[Sim_Card::key(0x01)] = c.byte; });
    uint32_t esn = 0;
    EXPECT_EQ(Diag_Get_ESN(&esn), c.status) << int(c.byte);
  }
  // An error reply echoing another command is a reply of the wrong form.
  card->script([](sim::Card_State& s) {
    // The scripted error has to go before the responder is tried. Byte 1 of an error reply names
    // the command it answers, here 0x0C instead of 0x01. Returning nullopt leaves other commands
    // to the card's normal handling.
    s.error_reply.clear();
    s.responder = [](const Bytes& req) -> std::optional<Bytes> {
      if (req[0] == 0x01) return Bytes{0x14, 0x0C};
      return std::nullopt;
    };
  });
  uint32_t esn = 0;
  EXPECT_EQ(Diag_Get_ESN(&esn), kMKBadReply);
}

TEST_F(LoaderTest, LostCorruptedAndStrayRepliesEndInTimeOut) {
  start();
  uint32_t esn = 0;
  card->script([](sim::Card_State& s) { s.drop_replies = 1; });
  EXPECT_EQ(Diag_Get_ESN(&esn), kMKTimeout);
  // A damaged reply fails its checksum and is thrown away, so the caller sees the same time-out as
  // for a lost one.
  card->script([](sim::Card_State& s) { s.corrupt_replies = 1; });
  EXPECT_EQ(Diag_Get_ESN(&esn), kMKTimeout);
  // Replies to other commands do not decide and do not extend the wait.
  std::atomic<bool> done{false};
  card->script([](sim::Card_State& s) { s.silent.insert(Sim_Card::key(0x01)); });
  // Stray replies come ten times per time unit and do not stop until the request has returned. If
  // each one restarted the wait, the request would never end.
  std::thread stray([&] {
    while (!done.load()) {
      card->send_payload({0x0C, 0x00});
      std::this_thread::sleep_for(std::chrono::milliseconds(kUnitMs / 10));
    }
  });
  EXPECT_EQ(Diag_Get_ESN(&esn), kMKTimeout);
  // Must come before the join, since the thread loops until it sees the flag.
  done.store(true);
  stray.join();
  // And the port still works afterwards.
  card->script([](sim::Card_State& s) { s.silent.clear(); s.esn = 0x01020304; });
  EXPECT_EQ(Diag_Get_ESN(&esn), kMKSuccess);
  EXPECT_EQ(esn, 0x01020304u);
}

TEST_F(LoaderTest, LateReplyIsNotTakenForTheNextRequest) {
  start();
  card->script([](sim::Card_State& s) {
    // The reply comes after three time units, but the request gives up after one, so it is certain
    // to arrive late.
    s.delay_ms[Sim_Card::key(0x01)] = 3 * static_cast<int>(kUnitMs);
    s.prl_version = 4242;
  });
  register_all_callbacks();
  uint32_t esn = 0;
  EXPECT_EQ(Diag_Get_ESN(&esn), kMKTimeout);  // waits one second
  // The late reply arrives while nothing is asked, and is dropped.
  ASSERT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackRawRead, 1, 10000));
  EXPECT_EQ(Card().packets.get_size(), 0u);
  uint16_t prl = 0;
  EXPECT_EQ(Diag_Read_PRL_Version(&prl), kMKSuccess);
  EXPECT_EQ(prl, 4242);
}

TEST_F(LoaderTest, RepliesSplitAcrossReadsAreReassembled) {
  start();
  register_all_callbacks();
  // The ESN's bytes are the special ones, so the split falls after escape bytes too.
  for (size_t chunk : {1u, 2u, 3u, 5u}) {
    card->script([&](sim::Card_State& s) {
      // 0x7E ends a frame and 0x7D is the escape byte, so each of the four ESN bytes takes two
      // bytes on the wire. With chunks of one byte, every escape is separated from the byte it
      // protects.
      s.esn = 0x7E7D7E7D;
      s.write_chunks = {chunk};
    });
    uint32_t esn = 0;
    EXPECT_EQ(Diag_Get_ESN(&esn), kMKSuccess) << chunk;
    EXPECT_EQ(esn, 0x7E7D7E7Du);
  }
  // Every read was reported raw (type 16), every request as its frame (type 17).
  auto raw = Callback_Log::instance().of_type(kModemkitCallbackRawRead);
  auto sent = Callback_Log::instance().of_type(kModemkitCallbackRawRequest);
  ASSERT_FALSE(raw.empty());
  // One request per chunk size, so no reply had to be asked for twice. The number of raw reads
  // depends on how the system delivers the pieces and is only checked for not being zero.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].data, Sim_Card::frame({0x01}));
}

TEST_F(LoaderTest, ReplyQueuedBeforeTheWaitIsFoundAtOnce) {
  start();
  std::lock_guard<std::mutex> w(Card().write_mutex);  // no request can run meanwhile
  // Stands in for a sender: replies are queued only while this flag is set. The list is flushed as
  // well, so that nothing older can match.
  Card().send_in_process.store(true);
  Card().packets.flush_list();
  const uint8_t reply[] = {0x01, 1, 2, 3, 4};
  Process_Diag_Response(reply, sizeof reply);
  std::vector<uint8_t> got;
  // The reply is already in the list, so the wait must look there before it sleeps; a wait for new
  // arrivals alone would run out.
  EXPECT_EQ(GetResponse(0x01, got, 0, 1), kMKSuccess);
  EXPECT_EQ(got, Bytes(reply, reply + 5));
  // Log replies must carry the awaited log code.
  const uint8_t log[] = {0x10, 0, 0, 0, 0, 0, 0x60, 0x11};
  Card().packets.flush_list();
  Process_Diag_Response(log, sizeof log);
  EXPECT_EQ(GetResponse(0x10, got, 0x1160, 1), kMKTimeout);
  Card().send_in_process.store(false);
  Card().packets.flush_list();
}

TEST_F(LoaderTest, ZeroTimeOutWaitsTheDefault) {
  start();
  // A time-out of 0 means this default, counted in time units. Only the lower limit is checked, as
  // a busy machine may wake the thread later. Passing 0 at the end undoes the setting.
  Modemkit_Set_Default_Timeout(4);
  std::lock_guard<std::mutex> w(Card().write_mutex);
  Card().send_in_process.store(true);
  Card().packets.flush_list();
  std::vector<uint8_t> got;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(GetResponse(0x01, got, 0, 0), kMKTimeout);
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  EXPECT_GE(waited.count(), 4 * static_cast<long>(kUnitMs));
  Card().send_in_process.store(false);
  Modemkit_Set_Default_Timeout(0);
}

TEST_F(LoaderTest, RepliesOutsideARequestAndBeyondTheListAreDropped) {
  start();
  const uint8_t reply[] = {0x01, 1, 2, 3, 4};
  Card().packets.flush_list();
  Process_Diag_Response(reply, sizeof reply);
  EXPECT_EQ(Card().packets.get_size(), 0u);
  std::lock_guard<std::mutex> w(Card().write_mutex);
  Card().send_in_process.store(true);
  // 200 replies are more than the list takes, and the size must stop at kMaxQueuedPackets. The
  // surplus is dropped without disturbing the caller.
  for (int i = 0; i < 200; ++i) Process_Diag_Response(reply, sizeof reply);
  EXPECT_EQ(Card().packets.get_size(), kMaxQueuedPackets);
  EXPECT_FALSE(Card().packets.add(reply, 0));
  Card().send_in_process.store(false);
  Card().packets.flush_list();
  EXPECT_EQ(Card().packets.get_size(), 0u);
}

TEST_F(LoaderTest, OverlongRequestFrameIsReportedAsError) {
  start();
  register_all_callbacks();
  // Nearly every byte needs an escape, which doubles the length. The call still returns success;
  // the trouble shows up only as an error callback with code 36 and value 208, in place of the raw
  // request report.
  Bytes big(2100, 0x7E);  // 4200 bytes once escaped
  big[0] = 0x4B;
  EXPECT_EQ(diag_prepare_n_send_req(big.data(), static_cast<uint32_t>(big.size())), kMKSuccess);
  auto errors = Callback_Log::instance().of_type(kModemkitCallbackError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, 36);
  EXPECT_EQ(errors[0].value, 208u);
  EXPECT_TRUE(Callback_Log::instance().of_type(kModemkitCallbackRawRequest).empty());
  ASSERT_TRUE(card->wait_for_requests(1, 10000));
}

TEST_F(LoaderTest, CompleteFramesAreSentUnchanged) {
  start();
  register_all_callbacks();
  card->clear_requests();
  // The frame already has its checksum, escapes and end byte. It must go out as it is: framing it
  // a second time would make the card unpack something other than the single byte 0x0C.
  Bytes frame = Sim_Card::frame({0x0C});
  EXPECT_EQ(diag_send_hdlc_dm_req(frame.data(), static_cast<uint32_t>(frame.size())), kMKSuccess);
  ASSERT_TRUE(card->wait_for_requests(1, 10000));
  EXPECT_EQ(card->requests()[0], (Bytes{0x0C}));
  auto sent = Callback_Log::instance().of_type(kModemkitCallbackRawRequest);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data, frame);
  EXPECT_EQ(diag_send_hdlc_dm_req(nullptr, 0), kMKBadArgument);
}

TEST_F(LoaderTest, ConcurrentRequestsEachGetTheirOwnReply) {
  start();
  card->script([](sim::Card_State& s) {
    s.esn = 0xCAFEF00D;
    s.prl_version = 77;
  });
  std::atomic<int> bad{0};
  // Two threads ask for the ESN and one for the PRL version, 75 requests in all. The two answers
  // differ, so a reply handed to the wrong thread shows as a bad status or value. Failures are
  // counted atomically and checked after the joins.
  auto worker = [&](int kind) {
    for (int i = 0; i < 25; ++i) {
      if (kind == 0) {
        uint32_t esn = 0;
        if (Diag_Get_ESN(&esn) != kMKSuccess || esn != 0xCAFEF00D) ++bad;
      } else {
        uint16_t v = 0;
        if (Diag_Read_PRL_Version(&v) != kMKSuccess || v != 77) ++bad;
      }
    }
  };
  std::thread a(worker, 0), b(worker, 1), c(worker, 0);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(ByteOrder, SwapsOnlyOnBigEndianHosts) {
  Card().identity.big_endian = 0;
  EXPECT_EQ(SWP16(0x1234), 0x1234);
  EXPECT_EQ(SWP32(0x12345678u), 0x12345678u);
  // The swap follows this runtime flag and not the real host, so both cases can be tested on one
  // machine. It is shared state and goes back to 0 at the end, or later tests would read every
  // reply with its bytes reversed.
  Card().identity.big_endian = 1;
  EXPECT_EQ(SWP16(0x1234), 0x3412);
  EXPECT_EQ(SWP32(0x12345678u), 0x78563412u);
  EXPECT_EQ(SWP64(0x0102030405060708ull), 0x0807060504030201ull);
  Card().identity.big_endian = 0;
}
