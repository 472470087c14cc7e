// The report exchange and the service frame: request document, answer parsing, back-off, the
// one-second loop driven pass by pass, and whole exchanges with a local diagnostics server.
#include <expat.h>
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "fieldprobe/cfg.h"
#include "fieldprobe/log.h"
#include "fieldprobe/svc.h"
#include "fieldprobe/wmx.h"
#include "fieldprobe/xml.h"
#include "sim/wimaxapi/SimulatedChip.h"
#include "support/FieldprobeTestSupport.h"

namespace {

using sim::wimax::mibEntry;
using sim::wimax::SimulatedChip;
using sim::wimax::u32Value;

// The whole text goes in as one final chunk, so an element that is never closed fails here just as
// a syntax error does.
bool wellFormed(const std::string& text) {
  XML_Parser p = XML_ParserCreate(nullptr);
  const bool ok = XML_Parse(p, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok;
}

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

void noSleep(uint32_t) {}
// Virtual time stands still while an exchange runs, so that the passes a test counts do not depend
// on how fast the server answers.
void shortSleep(uint32_t) {
  // One millisecond of real time per round. The body runs before the test, so a pass sleeps once
  // even when no exchange is running.
  struct timespec ts{0, 1000 * 1000};
  do {
    nanosleep(&ts, nullptr);
  } while (xmlExchangeInProgress());
}

// The configuration, the radio data and xmlData are globals that outlive a test. SetUp restores
// the chip, the configuration, the log path and the sleep hook, but not xmlData, so tests that
// build or parse a document themselves call xmlReset() first.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SimulatedChip::instance().reset();
    setConfigurationToDefault(&gCfgParams);
    logSetLogPath(dir.file("fieldprobe.log").c_str());
    svcSleepHook = noSleep;
  }
  void TearDown() override {
    // A test that stops the service itself must clear `started`, or the service would be stopped a
    // second time here.
    if (started) svcServiceStop(&gCfgParams);
    svcSleepHook = noSleep;
    SimulatedChip::instance().reset();
    logCreate("\n", 0);
  }
  void start() {
    // A failed ASSERT leaves only this helper, not the calling test. `started` then stays false
    // and TearDown does not stop a service that never started.
    ASSERT_EQ(0, svcServiceStart(&gCfgParams));
    started = true;
  }
  std::string logText() const { return fptest::readFile(dir.file("fieldprobe.log")); }
  static bool statsRequestQueued() {
    wmxLockRadio();
    // Only the head of the queue is examined, so a statistics request waiting behind another event
    // counts as not queued.
    bool queued = gRadioData.queueHead && gRadioData.queueHead->type == RADIO_EVENT_STATS_REQUEST;
    wmxUnlockRadio();
    return queued;
  }
  // Runs passes until `done` holds; false after `maxPasses`.
  template <class F>
  bool runUntil(F done, int maxPasses = 20000) {
    // `done` is checked after each pass, so at least one pass runs even if the condition holds
    // beforehand.
    for (int i = 0; i < maxPasses; ++i) {
      svcServicePass(&gCfgParams);
      if (done()) return true;
    }
    return false;
  }

  testsupport::TempFolder dir{"fieldprobe-test"};
  bool started = false;
};

// The answer gives seconds and the result is held in milliseconds: 600 becomes 600000. Values are
// stored while parsing goes on, so the truncated answer returns -1 and still leaves 5000, and text
// after the closing tag replaces 5 with 7. With dbgBackoff on, an odd 301 is lowered to 300 and
// raises the kill flag, while 300 passes unchanged. The cap 2147483000 is the largest whole number
// of seconds that fits a signed 32-bit millisecond count; 4294968 s would wrap to 704 ms.
TEST_F(ReportTest, AnswerParsing) {
  struct Case {
    const char* answer;
    uint8_t dbgBackoff;
    int result;
    uint32_t interval;
    uint32_t kill;
  } cases[] = {
      {"<response><PollingInterval>600</PollingInterval></response>", 0, 0, 600000, 0},
      {"<response><PollingInterval> 600</PollingInterval></response>", 0, 0, 777000, 0},
      {"HTTP junk <html><response><PollingInterval>5</PollingInterval></response>", 0, 0, 5000, 0},
      {"<response><PollingInterval>5</PollingInterval>7<x/></response>", 0, 0, 7000, 0},
      {"<response><other>5</other></response>", 0, 0, 777000, 0},
      {"<response><PollingInterval>0</PollingInterval></response>", 0, 0, 0, 0},
      {"<html>no response</html>", 0, -1, 777000, 0},
      {"<response><PollingInterval>5</Polling", 0, -1, 5000, 0},
      {"<response><PollingInterval>301</PollingInterval></response>", 1, 0, 300000, 1},
      {"<response><PollingInterval>300</PollingInterval></response>", 1, 0, 300000, 0},
      {"<response><PollingInterval>301</PollingInterval></response>", 0, 0, 301000, 0},
      // An interval too long for the loop's signed countdown is capped, not wrapped.
      {"<response><PollingInterval>4294968</PollingInterval></response>", 0, 0, 2147483000, 0},
      {"<response><PollingInterval>99999999999999999999</PollingInterval></response>", 0, 0, 2147483000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    xmlReset();
    snprintf(xmlData.answer, sizeof xmlData.answer, "%s", c.answer);
    xmlData.answerLength = static_cast<uint32_t>(strlen(c.answer));
    // This seed marks an interval the parser did not touch: a case that expects 777000 proves that
    // nothing was stored, even where the result is 0.
    xmlData.serverInterval = 777000;
    xmlData.killTransaction = 0;
    xmlData.dbgBackoff = c.dbgBackoff;
    EXPECT_EQ(c.result, xmlExtractServerData());
    EXPECT_EQ(c.interval, xmlData.serverInterval);
    EXPECT_EQ(c.kill, xmlData.killTransaction);
  }
}

// The entries are fed straight into the response handler, without a running service, so the
// expected text follows from the bytes given here and not from the simulated chip.
TEST_F(ReportTest, RequestDocumentCarriesTheRadioValuesInOrder) {
  ASSERT_EQ(0, wmxCreate(0));
  // The byte 0xFB must be read as signed, which gives -5 in field 08, and 0x80000000 must come out
  // as -2147483648 in field 02. The six bytes of entry 1441 are written as hex digits in field 01.
  for (const auto& e : {mibEntry(1434, {0xFB}), mibEntry(1443, u32Value(0x80000000u)), mibEntry(1583, u32Value(4)),
                        mibEntry(1582, u32Value(9)), mibEntry(1441, {1, 2, 3, 4, 5, 6})}) {
    ASSERT_EQ(0, wmxHandleAllMibResponse(e.data(), static_cast<uint32_t>(e.size())));
  }
  // Zero pins the date text to the start of 1970. It is set after the entries are handled, so the
  // document does not depend on the clock.
  gRadioData.sampleTime = 0;
  snprintf(gRadioData.v.macText, sizeof gRadioData.v.macText, "00:11:22:33:44:55");
  // The state is written as a number at the end of the metric string, where 56->2 is expected
  // below.
  gCfgParams.backoffState = BACKOFF_2;
  xmlReset();
  xmlExtractRadioDataSmall();
  const std::string doc(xmlData.request, xmlData.requestLength);
  EXPECT_EQ(0u, doc.find("<?xml version=\"1.0\" encoding=\"utf-8\" ?><request><date-time>1970-01-01 00:00:00"
                         "</date-time><macAddr>00:11:22:33:44:55</macAddr><metric-string>00->3;18->2;01->010203040506;"
                         "2b->UNKNOWN;39->"))
      << doc;
  EXPECT_NE(std::string::npos, doc.find(";02->-2147483648;03->"));
  EXPECT_NE(std::string::npos, doc.find(";08->-5;09->"));
  EXPECT_EQ(2u, occurrences(doc, ";12->4;13->5;"));
  EXPECT_NE(std::string::npos, doc.find(";21->9;55->[OSTYPE:OSX,SW:1.0.4.1001,"));
  EXPECT_NE(std::string::npos, doc.find(";56->2;</metric-string><devicelog></devicelog></request>"));
  // The closing tag must be the last thing within requestLength; a length that is too large would
  // show up as extra characters in `doc`.
  EXPECT_EQ(doc.size(), doc.find("</request>") + strlen("</request>"));
  // Each field contributes one arrow, so adding or dropping a field in the metric string changes
  // this number.
  EXPECT_EQ(42u, occurrences(doc, "->"));
  EXPECT_TRUE(wellFormed(doc));
  wmxDestroy();

  // The request never grows past 32,767 characters: a piece that would not fit is left out.
  xmlReset();
  const std::string piece(20000, 'a');
  EXPECT_EQ(0, xmlAppendString(piece.c_str()));
  EXPECT_EQ(-1, xmlAppendString(piece.c_str()));
  // 20000 characters are already stored, so this piece fills the buffer to its size minus one, the
  // last byte being left for the terminator. It fits only if the refused piece before it added
  // nothing.
  const std::string rest(XML_BUFFER_SIZE - 20000 - 1, 'b');
  EXPECT_EQ(0, xmlAppendString(rest.c_str()));
  EXPECT_EQ(static_cast<uint32_t>(XML_BUFFER_SIZE - 1), xmlData.requestLength);
  EXPECT_EQ(-1, xmlAppendString("c"));
}

// Outcomes are fed directly to svcStateChange(), without a server. The steps of a case build on
// each other: a failure climbs one level and stays at BACKOFF_3, and a success returns to NORMAL
// from there. After a failure the interval passed in is ignored and the wait of the new level
// counts, for example 1800000 ms instead of 300000. A success that finds the state already NORMAL
// writes no line.
TEST_F(ReportTest, BackoffStateMachine) {
  struct Step {
    int32_t result;
    uint32_t interval;
    uint32_t state;
    uint32_t polling;
    const char* line;  // nullptr: no transaction line
  };
  struct Case {
    uint8_t dbgBackoff;
    std::vector<Step> steps;
  } cases[] = {
      {0,
       {{0, 300000, BACKOFF_NORMAL, 300000, nullptr},
        {-1, 300000, BACKOFF_1, 1800000, "INFO:  Transaction -        ERROR State -       BACKOFF_1 postInterval - 1800000\n"},
        {-1, 300000, BACKOFF_2, 7200000, "INFO:  Transaction -        ERROR State -       BACKOFF_2 postInterval - 7200000\n"},
        {-1, 300000, BACKOFF_3, 21600000, "INFO:  Transaction -        ERROR State -       BACKOFF_3 postInterval - 21600000\n"},
        {-1, 300000, BACKOFF_3, 21600000, "INFO:  Transaction -        ERROR State -       BACKOFF_3 postInterval - 21600000\n"},
        {0, 600000, BACKOFF_NORMAL, 600000, "INFO:  Transaction -      SUCCESS State -          NORMAL postInterval - 600000\n"}}},
      {1,
       {{-1, 300000, BACKOFF_1, 120000, "INFO:  Transaction -        ERROR State -       BACKOFF_1 postInterval - 120000\n"},
        {-1, 300000, BACKOFF_2, 240000, "INFO:  Transaction -        ERROR State -       BACKOFF_2 postInterval - 240000\n"},
        {-1, 300000, BACKOFF_3, 480000, "INFO:  Transaction -        ERROR State -       BACKOFF_3 postInterval - 480000\n"},
        {0, 0, BACKOFF_NORMAL, 0, "INFO:  Transaction -      SUCCESS State -          NORMAL postInterval - 0\n"}}},
  };
  logSetDbgFlag(APP_FLAG_NOTICE);
  for (const Case& c : cases) {
    setConfigurationToDefault(&gCfgParams);
    logSetDbgFlag(APP_FLAG_NOTICE);
    logSetLogPath(dir.file("fieldprobe.log").c_str());
    gCfgParams.dbgBackoff = c.dbgBackoff;
    processSpecialCommands(&gCfgParams);
    for (const Step& s : c.steps) {
      ::unlink(dir.file("fieldprobe.log").c_str());
      svcStateChange(&gCfgParams, s.result, s.interval);
      EXPECT_EQ(s.state, gCfgParams.backoffState.load());
      EXPECT_EQ(s.polling, gCfgParams.pollingInterval);
      EXPECT_EQ(static_cast<int32_t>(s.polling), gCfgParams.countdown);
      // 99 is no back-off state, so the check below fails if the getter does not write its result.
      uint32_t reported = 99;
      svcGet_BackoffState(&reported);
      EXPECT_EQ(s.state, reported);
      // The log file is deleted before each step, so comparing the whole text also rules out extra
      // lines. A missing file reads as empty text, which is what a step without a line expects.
      EXPECT_EQ(s.line ? s.line : "", logText());
    }
  }
  // 4 is the first value after BACKOFF_3.
  EXPECT_STREQ("UNKNOWN", logStateString(4));
}

// The request appears one pass after the countdown has run out: 11000 ms is eleven passes of one
// second, so it is queued in pass 12.
TEST_F(ReportTest, FirstCollectionIsQueuedInThePassTheCountdownSays) {
  SimulatedChip::instance().setPresent(false);
  struct Case {
    int32_t countdown;
    int pass;
  } cases[] = {{61000, 62}, {1000, 2}, {11000, 12}};
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.countdown);
    gCfgParams.countdown = c.countdown;
    int pass = 0;
    // The limit ends the test with a wrong pass number instead of an endless loop if the request
    // never comes.
    while (!statsRequestQueued() && pass < 100) {
      svcServicePass(&gCfgParams);
      ++pass;
    }
    EXPECT_EQ(c.pass, pass);
    // Queueing the request already starts the next wait, at the default interval of 300000 less 1.
    // The odd value keeps this restart distinguishable from the one after a finished exchange,
    // which sets the interval exactly.
    EXPECT_EQ(299999, gCfgParams.countdown);
    // The queue must be empty again before the next case, whose loop would otherwise end at pass
    // 0.
    svcServicePass(&gCfgParams);  // the request is handled (the device is missing)
    EXPECT_FALSE(statsRequestQueued());
  }
}

// A polling interval of 0 turns collection off. The countdown of 1000 still runs out, but no
// request follows.
TEST_F(ReportTest, WithCollectionOffTheHeartbeatIsWrittenEveryPass) {
  SimulatedChip::instance().setPresent(false);
  gCfgParams.pollingInterval = 0;
  gCfgParams.countdown = 1000;
  start();
  logSetDbgFlag(APP_FLAG_NOTICE);
  for (int i = 0; i < 3; ++i) svcServicePass(&gCfgParams);
  // The notice class alone does not bring the heartbeat; it needs its own flag, which is added
  // next.
  EXPECT_EQ(0u, occurrences(logText(), "Heartbeat"));
  logSetDbgFlag(APP_FLAG_NOTICE | APP_FLAG_HEARTBEAT);
  for (int i = 0; i < 5; ++i) {
    svcServicePass(&gCfgParams);
    EXPECT_FALSE(statsRequestQueued());
  }
  // After eight passes the countdown rests at -1 instead of running further below zero.
  EXPECT_EQ(-1, gCfgParams.countdown);
  EXPECT_EQ(5u, occurrences(logText(), "INFO:  Heartbeat -     0s - 0ms\n"));
}

TEST_F(ReportTest, SingleOpenReopensAClosedDeviceWithinTenPasses) {
  gCfgParams.singleOpen = 1;
  start();
  ASSERT_EQ(1, wmxInitInterface(&gCfgParams));
  SimulatedChip::instance().resetDevice();
  // The pass below must find the consequences of the reset, so the simulated chip has to finish
  // its work first.
  SimulatedChip::instance().waitUntilIdle();
  svcServicePass(&gCfgParams);  // NO_NETWORK closes the device
  int passes = 0;
  // The limit is wider than the ten passes allowed below, so a late reopening is reported with its
  // real number of passes.
  while (!wmxRadioEnabled() && passes < 20) {
    svcServicePass(&gCfgParams);
    ++passes;
  }
  EXPECT_EQ(1, wmxRadioEnabled());
  EXPECT_LE(passes, 10);
  // One open before the reset and one after it: the loop must not open the device more often than
  // needed.
  EXPECT_EQ(2, SimulatedChip::instance().openCount());
}

TEST_F(ReportTest, ReportReachesTheServerAndItsPollingIntervalSetsTheNextWait) {
  fptest::DiagServer server(R"([{"status": 200, "body": "<response><PollingInterval>600</PollingInterval></response>"}])");
  snprintf(gCfgParams.diagHost, sizeof gCfgParams.diagHost, "%s", server.host().c_str());
  gCfgParams.countdown = 1000;
  // With this hook a pass that starts an exchange does not return to the loop until the exchange
  // has ended, so real server time costs no virtual seconds.
  svcSleepHook = shortSleep;
  SimulatedChip::instance().setMib(1434, {0xF9});
  SimulatedChip::instance().setTemperature(52);
  start();
  // The configuration starts with 300000, so 600000 can only come from the 600 s in the server's
  // answer.
  ASSERT_TRUE(runUntil([] { return gCfgParams.pollingInterval == 600000; }));
  // runUntil() stops in the very pass that took over the answer, before another pass counts the
  // value down.
  EXPECT_EQ(600000, gCfgParams.countdown);
  EXPECT_EQ(BACKOFF_NORMAL, gCfgParams.backoffState.load());

  ASSERT_EQ(1, server.posts());
  EXPECT_EQ("/quillfen/XMLRequestParserServlet", server.path(0));
  const std::string body = server.body(0);
  EXPECT_TRUE(wellFormed(body)) << body;
  EXPECT_NE(std::string::npos, body.find("<macAddr>00:1d:e1:10:20:30</macAddr>"));
  // The byte 0xF9 set on the chip above is -7 as a signed value.
  EXPECT_NE(std::string::npos, body.find(";08->-7;"));
  EXPECT_NE(std::string::npos, body.find(";2c->52;"));
  EXPECT_NE(std::string::npos, body.find(";03->8750;"));
  EXPECT_NE(std::string::npos, body.find(";04->[0,-63,1,-70,2,-72];"));
  EXPECT_NE(std::string::npos, body.find(";56->0;"));

  // The next collection comes 600 s (passes) later.
  svcSleepHook = noSleep;
  int passes = 0;
  while (!statsRequestQueued() && passes < 1000) {
    svcServicePass(&gCfgParams);
    ++passes;
  }
  // The full 600000 ms takes 600 passes, and the request is queued in the one after.
  EXPECT_EQ(601, passes);
}

// The answers are used in order: an HTTP error, a truncated document, an empty body, a well-formed
// document with 40,000 blanks that is too long, and a good one. The first four must count as
// failures although two of them contain an interval, so neither 5000 nor 6000 may appear as a
// polling interval.
TEST_F(ReportTest, ServerErrorsAndMalformedAnswersLeadToBackoff) {
  fptest::DiagServer server(R"([
    {"status": 500, "body": "<html>internal error</html>"},
    {"status": 200, "body": "<response><PollingInterval>5</Polling"},
    {"status": 200, "body": ""},
    {"status": 200, "body": "<response><PollingInterval>6</PollingInterval>)" + std::string(40000, ' ') + R"(</response>"},
    {"status": 200, "body": "<response><PollingInterval>7</PollingInterval></response>"}])");
  snprintf(gCfgParams.diagHost, sizeof gCfgParams.diagHost, "%s", server.host().c_str());
  gCfgParams.countdown = 1000;
  logSetDbgFlag(APP_FLAG_NOTICE);
  svcSleepHook = shortSleep;
  start();
  // Short back-off waits keep the test brief; the defaults are checked above.
  gCfgParams.backoffIntervals[0] = 2000;
  gCfgParams.backoffIntervals[1] = 3000;
  gCfgParams.backoffIntervals[2] = 4000;

  struct Seen {
    uint32_t state;
    uint32_t polling;
  };
  std::vector<Seen> seen;
  // Equality marks a finished exchange because the two values differ at other times: the countdown
  // starts at 1000 against 300000, shrinks with each pass and restarts at the interval less 1 when
  // a collection is queued. Each exchange is therefore recorded once.
  ASSERT_TRUE(runUntil([&] {
    // A finished exchange sets the countdown to the new interval exactly.
    if (gCfgParams.countdown == static_cast<int32_t>(gCfgParams.pollingInterval))
      seen.push_back({gCfgParams.backoffState.load(), gCfgParams.pollingInterval});
    return seen.size() == 5;
  }));
  // The fourth failure finds the highest level already reached and repeats its wait.
  const Seen expected[] = {{BACKOFF_1, 2000}, {BACKOFF_2, 3000}, {BACKOFF_3, 4000}, {BACKOFF_3, 4000}, {BACKOFF_NORMAL, 7000}};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].state, seen[i].state);
    EXPECT_EQ(expected[i].polling, seen[i].polling);
  }
  ASSERT_EQ(5, server.posts());
  // Each report carries the back-off state it was sent in.
  const char* states[] = {"56->0;", "56->1;", "56->2;", "56->3;", "56->3;"};
  for (int i = 0; i < 5; ++i) EXPECT_NE(std::string::npos, server.body(i).find(states[i])) << i;
  const std::string log = logText();
  EXPECT_EQ(4u, occurrences(log, "BACKOFF:  xmlTxRx() returns OSTW_ERROR\n"));
  EXPECT_NE(std::string::npos, log.find("INFO:  Transaction -      SUCCESS State -          NORMAL postInterval - 7000\n"));
}

TEST_F(ReportTest, SingleExchangesAndTheirResults) {
  fptest::DiagServer odd(R"([{"status": 200, "body": "<response><PollingInterval>301</PollingInterval></response>"},
                             {"status": 200, "body": "<response></response>"}])");
  start();
  // Each request to the chip is answered before the send call returns, so a single dispatch below
  // collects the complete sample without waiting.
  SimulatedChip::instance().setAnswerTiming(sim::wimax::AnswerTiming::BeforeSendReturns);
  wmxQueueEvent(RADIO_EVENT_STATS_REQUEST, 0, 0, 0);
  ASSERT_EQ(1, wmxDispatchEvents(&gCfgParams));
  int32_t result = 0;
  uint32_t interval = 0;
  // Writes the host and the flag straight into xmlData and runs the exchange on the test's own
  // thread, so the return value can be checked together with what xmlTransactionComplete()
  // reports.
  auto exchange = [&](const std::string& host, uint8_t dbgBackoff) {
    snprintf(xmlData.diagHost, sizeof xmlData.diagHost, "%s", host.c_str());
    xmlData.dbgBackoff = dbgBackoff;
    return xmlTxRx();
  };

  // dbgBackoff and an odd interval: the exchange counts as failed, with the even interval.
  EXPECT_EQ(-1, exchange(odd.host(), 1));
  ASSERT_EQ(1, xmlTransactionComplete(&result, &interval));
  EXPECT_EQ(-1, result);
  EXPECT_EQ(300000u, interval);
  EXPECT_EQ(0, xmlTransactionComplete(&result, &interval));  // consumed once

  // An answer without PollingInterval keeps the last one; the kill flag stays (dbgBackoff).
  EXPECT_EQ(-1, exchange(odd.host(), 1));
  // The flag set by the 301 answer survives later answers, so it is cleared by hand before an
  // exchange that is meant to succeed.
  xmlData.killTransaction = 0;
  // The next answer has no interval, so this 0 is what the transaction must report.
  xmlData.serverInterval = 0;
  EXPECT_EQ(0, exchange(odd.host(), 0));
  ASSERT_EQ(1, xmlTransactionComplete(&result, &interval));
  EXPECT_EQ(0, result);
  EXPECT_EQ(0u, interval);  // collection off in the frame

  // Refused connection: a reported failure.
  const uint32_t txBefore = xmlData.net.txSuccess;
  EXPECT_EQ(-1, exchange("127.0.0.1:" + std::to_string(fptest::closedPort()), 0));
  EXPECT_EQ(1, xmlTransactionComplete(&result, &interval));
  EXPECT_EQ(-1, result);
  EXPECT_EQ(txBefore, xmlData.net.txSuccess);

  // Only HTTP is spoken, whatever the configured host says.
  EXPECT_EQ(-1, exchange("file:///etc/passwd#", 0));
  EXPECT_EQ(1, xmlTransactionComplete(&result, &interval));

  // No data connection on the modem: nothing is sent and nothing is reported.
  SimulatedChip::instance().setMibU32(1609, 4);
  wmxQueueEvent(RADIO_EVENT_STATS_REQUEST, 0, 0, 0);
  ASSERT_EQ(1, wmxDispatchEvents(&gCfgParams));
  const int posts = odd.posts();
  // -100 differs from the -1 of a failed transfer: no transaction took place, so there is no
  // outcome to pick up and the server's count stays the same.
  EXPECT_EQ(-100, exchange(odd.host(), 0));
  EXPECT_EQ(0, xmlTransactionComplete(&result, &interval));
  EXPECT_EQ(posts, odd.posts());
}

// The back-off starts at BACKOFF_2 so that a wrong step in either direction would show: a success
// would reset it to NORMAL and a failure would raise it to BACKOFF_3.
TEST_F(ReportTest, ExchangesThatEndWithoutAnOutcomeLeaveTheBackoffAndTheCountdownAlone) {
  struct Case {
    const char* name;
    std::string host;
    uint32_t deviceStatus;
    uint32_t noHost;
  } cases[] = {
      // A label longer than 63 characters fails in the local resolver: no query leaves the machine.
      {"host name not resolved", std::string(70, 'a') + ".invalid", 7, 1},
      {"no data connection", "127.0.0.1:" + std::to_string(fptest::closedPort()), 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedChip::instance().reset();
    SimulatedChip::instance().setAnswerTiming(sim::wimax::AnswerTiming::BeforeSendReturns);
    SimulatedChip::instance().setMibU32(1609, c.deviceStatus);
    setConfigurationToDefault(&gCfgParams);
    ::unlink(dir.file("fieldprobe.log").c_str());
    logSetLogPath(dir.file("fieldprobe.log").c_str());
    logSetDbgFlag(APP_FLAG_NOTICE);
    snprintf(gCfgParams.diagHost, sizeof gCfgParams.diagHost, "%s", c.host.c_str());
    gCfgParams.backoffState = BACKOFF_2;
    gCfgParams.countdown = 1000;
    svcSleepHook = shortSleep;
    // The service is started and stopped once per case without the fixture's start(), so `started`
    // stays false and TearDown does not stop it again.
    ASSERT_EQ(0, svcServiceStart(&gCfgParams));

    std::vector<int> queuedAt;
    // A request is handled in the pass after it was queued, so each collection is recorded once.
    // The limit of 400 leaves room for the second one at pass 302.
    for (int pass = 1; pass <= 400 && queuedAt.size() < 2; ++pass) {
      svcServicePass(&gCfgParams);
      if (statsRequestQueued()) queuedAt.push_back(pass);
    }
    const uint32_t noHost = xmlData.net.noHost;
    svcServiceStop(&gCfgParams);

    // The collection after the first ran its exchange; the next follows one polling interval later.
    ASSERT_EQ(2u, queuedAt.size());
    EXPECT_EQ(2, queuedAt[0]);
    // The wait runs from pass 2, where the first request was queued: 2 + 300. Had the exchange in
    // a later pass restarted the countdown, the second request would come at 304 or after.
    EXPECT_EQ(302, queuedAt[1]);
    EXPECT_EQ(BACKOFF_2, gCfgParams.backoffState.load());
    EXPECT_EQ(300000u, gCfgParams.pollingInterval);
    EXPECT_EQ(c.noHost, noHost);
    const std::string log = logText();
    EXPECT_EQ(1u, occurrences(log, "HTTP:  xmlTxRx() returns OSTW_XML_SETUP_ERROR\n")) << log;
    EXPECT_EQ(0u, occurrences(log, "INFO:  Transaction"));
  }
}

// The body is written only while the stored interval is 0 after parsing and at least one log class
// is on. The third case fails the first condition, since its answer stores 5000.
TEST_F(ReportTest, AnswerIsWrittenWhenNoIntervalArrivedYetAndAnyClassIsOn) {
  struct Case {
    const char* body;
    uint32_t mask;
    bool written;
  } cases[] = {
      {"<response></response>", APP_FLAG_ERROR, true},
      {"<response></response>", 0, false},
      {"<response><PollingInterval>5</PollingInterval></response>", APP_FLAG_ERROR, false},
  };
  start();
  SimulatedChip::instance().setAnswerTiming(sim::wimax::AnswerTiming::BeforeSendReturns);
  wmxQueueEvent(RADIO_EVENT_STATS_REQUEST, 0, 0, 0);
  ASSERT_EQ(1, wmxDispatchEvents(&gCfgParams));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    fptest::DiagServer server(std::string(R"([{"status": 200, "body": ")") + c.body + R"("}])");
    snprintf(xmlData.diagHost, sizeof xmlData.diagHost, "%s", server.host().c_str());
    // Zero means that no interval has arrived; the 5000 or any value left by an earlier exchange
    // would suppress the text.
    xmlData.serverInterval = 0;
    ::unlink(dir.file("fieldprobe.log").c_str());
    logSetDbgFlag(c.mask);
    EXPECT_EQ(0, xmlTxRx());
    // -5 is not a result of an exchange, so the 0 expected below must have been written by the
    // call.
    int32_t result = -5;
    uint32_t interval = 0;
    EXPECT_EQ(1, xmlTransactionComplete(&result, &interval));
    EXPECT_EQ(0, result);
    // The text is written even with only the error class on, and the mask must be the same
    // afterwards.
    EXPECT_EQ(c.mask, logContext.dbgFlag);
    EXPECT_EQ(c.written ? 1u : 0u, occurrences(logText(), std::string("HTTP: >>>\n") + c.body + "\nHTTP: <<<\n"));
  }
}

// The server holds its answer back for a moment, so that the stop falls into a running exchange.
TEST_F(ReportTest, StopWaitsForTheRunningExchangeAndWritesTheNetworkCounters) {
  fptest::DiagServer server(
      R"([{"status": 200, "delay": 1, "body": "<response><PollingInterval>9</PollingInterval></response>"}])");
  snprintf(gCfgParams.diagHost, sizeof gCfgParams.diagHost, "%s", server.host().c_str());
  logSetDbgFlag(APP_FLAG_PRINT);
  start();
  SimulatedChip::instance().setAnswerTiming(sim::wimax::AnswerTiming::BeforeSendReturns);
  wmxQueueEvent(RADIO_EVENT_STATS_REQUEST, 0, 0, 0);
  ASSERT_EQ(1, wmxDispatchEvents(&gCfgParams));
  // Wakes the exchange directly instead of driving passes, because the test needs the moment
  // between the request and its answer.
  xmlSignalToRun();
  ASSERT_TRUE(fptest::waitFor([&] { return server.posts() == 1; }));  // the answer is held back
  svcServiceStop(&gCfgParams);  // waits for the exchange
  // TearDown would otherwise stop the service again.
  started = false;
  EXPECT_EQ(1, server.posts());
  const std::string log = logText();
  EXPECT_NE(std::string::npos, log.find("\nNET:  Accumulated Statistics tx/tx to - " + server.host() +
                                        "/quillfen/XMLRequestParserServlet\n"));
  // The answer was still outstanding when the stop began, so a count of 1 shows that the stop
  // waited for it before writing the counters.
  EXPECT_NE(std::string::npos, log.find("NET:  txSuccess    - 1\n"));
  EXPECT_NE(std::string::npos, log.find("NET:  noSocket     - 0\n"));
}

}  // namespace
