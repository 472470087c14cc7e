// The analytics library: what it records, what its recording calls refuse, and an upload to the
// simulated collector over verified HTTPS.
#include "sim/analytics/analytics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "sim/analytics/Simulated_Analytics_Collector.h"

namespace {

// A file that does not exist reads as an empty string, the same as an empty file, because a stream
// that failed to open yields no characters. Checks for an empty log therefore pass in both cases.
std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Blank lines are dropped, so the count is that of lines with text: "a\n\nb\n" gives two entries
// and an empty text gives none.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

void copyField(char* field, size_t size, const std::string& text) {
  // strncpy writes no terminator when the text fills the count, so the last byte is set
  // separately. Text longer than size - 1 is cut without notice: a 260-byte field holds at most
  // 259 bytes.
  std::strncpy(field, text.c_str(), size - 1);
  field[size - 1] = '\0';
}

// Shared by the test's thread and the upload thread that calls the observers. `lock` guards
// `events` and `ended`; each entry of `events` pairs an observer's name with its integer value, in
// order of arrival.
struct Heard {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<std::string, int>> events;
  bool ended = false;
};

// The library does not tell an observer which event it is called for, so each name gets its own
// instance of this function. The name must be an array with static storage, since a string literal
// cannot be a template argument; the constants below serve that need.
template <const char* Name>
void record(void* context, int32_t value, double) {
  auto* heard = static_cast<Heard*>(context);
  std::lock_guard<std::mutex> guard(heard->lock);
  heard->events.emplace_back(Name, value);
  // Going through std::string compares the characters; comparing Name with a literal directly
  // would compare addresses.
  if (std::string(Name) == "complete" || std::string(Name) == "error") heard->ended = true;
  heard->changed.notify_all();
}
constexpr char kComplete[] = "complete";
constexpr char kError[] = "error";
constexpr char kSize[] = "size";
constexpr char kProgress[] = "progress";

class Analytics_Library : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the running test's name, so tests do not share a log or an identity file,
    // and clearing it removes what an earlier run left behind.
    folder = platform::Paths::root() + "/analytics-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    logPath = folder + "/events.log";
  }
  void TearDown() override {
    // Shutdown waits for a running upload, so no observer can touch `heard` after the fixture is
    // destroyed.
    if (handle) analytics_shutdown(handle);
  }

  // Starts a session on this test's own files and stores it in `handle`, replacing the old value
  // without ending it. A test that opens a second session must shut down the first.
  analytics_handle open(const std::string& url, const std::string& certificate) {
    analytics_parms parms{};
    copyField(parms.analytics_url, sizeof parms.analytics_url, url);
    copyField(parms.event_log_path, sizeof parms.event_log_path, logPath);
    copyField(parms.unique_id_file_path, sizeof parms.unique_id_file_path, folder + "/pid.dat");
    copyField(parms.application_id, sizeof parms.application_id, "analytics-api");
    copyField(parms.application_version, sizeof parms.application_version, "1.0.0.0");
    copyField(parms.certificate_file, sizeof parms.certificate_file, certificate);
    handle = analytics_initialize(&parms);
    // All four observers are in place before the caller can send, so an upload's first event is
    // heard too. Each gets `heard` as its context, which record casts back.
    analytics_observer_add(handle, analytics_event_complete, record<kComplete>, &heard);
    analytics_observer_add(handle, analytics_event_progress, record<kProgress>, &heard);
    analytics_observer_add(handle, analytics_event_size, record<kSize>, &heard);
    analytics_observer_add(handle, analytics_event_error, record<kError>, &heard);
    return handle;
  }

  // Waits for the end of an upload the library runs on its own thread.
  bool uploadEnded() {
    std::unique_lock<std::mutex> guard(heard.lock);
    // The predicate covers an upload that ended before the wait began as well as wakeups by "size"
    // or "progress". After 60 seconds without an end the result is false, so a stuck upload fails
    // the test. `ended` stays true, so it must be cleared before waiting for another upload.
    return heard.changed.wait_for(guard, std::chrono::seconds(60), [&] { return heard.ended; });
  }

  // A failed ASSERT leaves only this helper, not the test that called it.
  void recordOneEvent(const std::string& name, const std::string& value) {
    ASSERT_EQ(analytics_event_begin(handle, name.c_str()), 0);
    ASSERT_EQ(analytics_name_string_add(handle, "1", value.c_str()), 0);
    ASSERT_EQ(analytics_event_end(handle), 0);
  }

  std::string folder, logPath;
  analytics_handle handle = nullptr;
  Heard heard;
};

TEST_F(Analytics_Library, AnEndedEventIsOneJSONLineWithItsValuesObjectsAndArraysInOrder) {
  open("https://127.0.0.1:1/events", "");
  ASSERT_EQ(analytics_event_begin(handle, "DeviceInsertion"), 0);
  EXPECT_EQ(analytics_name_string_add(handle, "DeviceType", "WiMAX \"1\"\n"), 0);
  EXPECT_EQ(analytics_name_int32_add(handle, "5", 1), 0);
  // The value does not fit in 32 bits: cut to its low 32 bits it would appear as 705032704.
  EXPECT_EQ(analytics_name_int64_add(handle, "big", 5000000000LL), 0);
  EXPECT_EQ(analytics_name_bool_add(handle, "b", 1), 0);
  EXPECT_EQ(analytics_name_float64_add(handle, "f", 0.5), 0);
  EXPECT_EQ(analytics_name_array_begin(handle, "list"), 0);
  EXPECT_EQ(analytics_string_add(handle, "x"), 0);
  EXPECT_EQ(analytics_int32_add(handle, -2), 0);
  EXPECT_EQ(analytics_object_begin(handle), 0);
  EXPECT_EQ(analytics_name_int32_add(handle, "in", 3), 0);
  EXPECT_EQ(analytics_object_end(handle), 0);
  EXPECT_EQ(analytics_array_end(handle), 0);
  EXPECT_EQ(analytics_name_object_begin(handle, "obj"), 0);
  EXPECT_EQ(analytics_name_string_add(handle, "k", "v"), 0);
  EXPECT_EQ(analytics_object_end(handle), 0);
  EXPECT_EQ(std::string(readAll(logPath)), "") << "nothing is written before the event ends";
  EXPECT_EQ(analytics_event_end(handle), 0);

  std::vector<std::string> lines = linesOf(readAll(logPath));
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // stops before the time, which differs from run to run.
  EXPECT_EQ(line.rfind("{\"event\":\"DeviceInsertion\",\"time\":\"", 0), 0u) << line;
  // The quotes and the line feed in the value must be escaped, or the event would not stay valid
  // JSON on one line. The three closing braces end "obj", "values" and the event itself.
  const std::string values =
      "\"values\":{\"DeviceType\":\"WiMAX \\\"1\\\"\\n\",\"5\":1,\"big\":5000000000,\"b\":true,\"f\":0.5,"
      "\"list\":[\"x\",-2,{\"in\":3}],\"obj\":{\"k\":\"v\"}}}";
  EXPECT_NE(line.find(values), std::string::npos) << line;
  struct stat st{};
  ASSERT_EQ(::stat(logPath.c_str(), &st), 0);
  // The mask removes the file type bits; what remains must be read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  char buffer[8];
  EXPECT_EQ(analytics_log_get(handle, buffer, 7), 0);
  // Ending the object and the event does not count as recording a value, so the last one is still
  // the "v" stored under "k".
  EXPECT_STREQ(buffer, "v");
}

TEST_F(Analytics_Library, ValuesOutsideTheirKindOfContainerAreRefusedAndChangeNothing) {
  open("https://127.0.0.1:1/events", "");
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    int32_t status;
  };
  // With no event open.
  const std::vector<Case> closed = {
      {"named value", [&] { return analytics_name_int32_add(handle, "1", 1); }, ANALYTICS_NO_OPEN_CONTAINER},
      {"event end", [&] { return analytics_event_end(handle); }, ANALYTICS_NO_OPEN_CONTAINER},
      {"array end", [&] { return analytics_array_end(handle); }, ANALYTICS_NO_OPEN_CONTAINER},
      {"empty event name", [&] { return analytics_event_begin(handle, ""); }, ANALYTICS_INVALID_ARGUMENT},
      {"null string", [&] { return analytics_name_string_add(handle, "1", nullptr); }, ANALYTICS_INVALID_ARGUMENT},
      {"flags", [&] { return analytics_send(handle, 1); }, ANALYTICS_INVALID_ARGUMENT},
  };
  // These run before any event is open; the calls sit in lambdas so that each is made here, in
  // table order.
  for (const Case& c : closed) EXPECT_EQ(c.call(), c.status) << c.what;
  // Inside an event.
  ASSERT_EQ(analytics_event_begin(handle, "E"), 0);
  // From here on this name hides the fixture's open(), so no new session can be opened below by
  // that plain call.
  const std::vector<Case> open = {
      {"unnamed value in an event", [&] { return analytics_int32_add(handle, 1); }, ANALYTICS_WRONG_CONTAINER},
      {"second event", [&] { return analytics_event_begin(handle, "F"); }, ANALYTICS_WRONG_CONTAINER},
      {"object end in an event", [&] { return analytics_object_end(handle); }, ANALYTICS_NO_OPEN_CONTAINER},
      {"empty key", [&] { return analytics_name_int32_add(handle, "", 1); }, ANALYTICS_INVALID_ARGUMENT},
  };
  for (const Case& c : open) EXPECT_EQ(c.call(), c.status) << c.what;
  ASSERT_EQ(analytics_name_array_begin(handle, "a"), 0);
  EXPECT_EQ(analytics_name_int32_add(handle, "k", 1), ANALYTICS_WRONG_CONTAINER) << "named value in an array";
  // The status depends on what is open: an object end directly inside an event finds no container
  // to close, while here the innermost one is of the wrong kind.
  EXPECT_EQ(analytics_object_end(handle), ANALYTICS_WRONG_CONTAINER) << "object end closing an array";
  EXPECT_EQ(analytics_event_end(handle), ANALYTICS_WRONG_CONTAINER) << "event end with an array open";
  ASSERT_EQ(analytics_array_end(handle), 0);
  ASSERT_EQ(analytics_event_end(handle), 0);
  // The array is empty and the only member, which shows that none of the refused calls left a
  // value or key behind, and that the event could still be ended normally.
  EXPECT_NE(readAll(logPath).find("\"values\":{\"a\":[]}}"), std::string::npos) << readAll(logPath);
}

TEST_F(Analytics_Library, PropertiesAreCutToTheBufferAndAlwaysEndInAZeroByte) {
  open("https://127.0.0.1:1/events", "");
  char buffer[4];
  // Filling the buffer first makes a missing terminator visible: the fourth byte stays 'x' unless
  // the call writes the zero there.
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(analytics_property_get(handle, "os_name", buffer, 3), 0);
  EXPECT_STREQ(buffer, "Lin");
  EXPECT_EQ(analytics_property_get(handle, "no such", buffer, 3), ANALYTICS_UNKNOWN_PROPERTY);
  char uuid[64];
  ASSERT_EQ(analytics_property_get(handle, "uuid", uuid, 63), 0);
  EXPECT_EQ(std::strlen(uuid), 32u);
  EXPECT_EQ(readAll(folder + "/pid.dat"), std::string(uuid) + "\n") << "the identity is kept for later sessions";
}

TEST_F(Analytics_Library, AnUploadHandsTheCollectorExactlyTheRecordedLinesAndEmptiesTheLog) {
  std::string error;
  auto collector = sim::analytics::Simulated_Analytics_Collector::Start(folder + "/authority", 0, &error);
  ASSERT_TRUE(collector) << error;
  open(collector->Events_URL(), collector->Authority().caPath());
  recordOneEvent("InstallationInfo", "a");
  recordOneEvent("ApplicationInfo", "b");
  // Read before sending, because a successful upload removes these lines from the file.
  const std::vector<std::string> recorded = linesOf(readAll(logPath));
  ASSERT_EQ(recorded.size(), 2u);

  ASSERT_EQ(analytics_send(handle, 0), 0);
  ASSERT_TRUE(uploadEnded());
  EXPECT_EQ(collector->Events(), recorded);
  ASSERT_EQ(collector->Uploads().size(), 1u);
  EXPECT_EQ(collector->Uploads()[0].content_Type, "application/x-ndjson");
  EXPECT_EQ(collector->Uploads()[0].application_Id, "analytics-api");
  EXPECT_EQ(readAll(logPath), "");
  std::lock_guard<std::mutex> guard(heard.lock);
  ASSERT_FALSE(heard.events.empty());
  // The two added bytes are the line feeds ending the two lines, so lines of 100 and 120 bytes
  // make 222. Only the first and last events are checked, as the number of progress calls is not
  // fixed.
  EXPECT_EQ(heard.events.front(), std::make_pair(std::string("size"), static_cast<int>(recorded[0].size() + recorded[1].size() + 2)));
  EXPECT_EQ(heard.events.back(), std::make_pair(std::string("complete"), 0));
}

TEST_F(Analytics_Library, ACollectorsPortIsItsAloneAndFreeAgainOnceItStops) {
  std::string error;
  auto first = sim::analytics::Simulated_Analytics_Collector::Start(folder + "/authority", 0, &error);
  ASSERT_TRUE(first) << error;
  // The first collector is started with port 0 and asked for the port it got, which the later
  // starts then request explicitly.
  const std::uint16_t port = first->Port();
  // A second world on the same fixed port is told so instead of sharing the uploads.
  auto second = sim::analytics::Simulated_Analytics_Collector::Start(folder + "/authority", port, &error);
  EXPECT_FALSE(second);
  EXPECT_EQ(error, "port " + std::to_string(port) + " on 127.0.0.1 is taken");
  // The uploads reach the one collector.
  open(first->Events_URL(), first->Authority().caPath());
  recordOneEvent("ApplicationInfo", "b");
  ASSERT_EQ(analytics_send(handle, 0), 0);
  ASSERT_TRUE(uploadEnded());
  EXPECT_EQ(first->Events().size(), 1u);
  // Its connection left behind, a collector started after it takes the port again.
  first.reset();
  auto again = sim::analytics::Simulated_Analytics_Collector::Start(folder + "/authority", port, &error);
  EXPECT_TRUE(again) << error;
}

TEST_F(Analytics_Library, AnUploadThatFailsKeepsTheLogAndReportsWhy) {
  std::string error;
  auto collector = sim::analytics::Simulated_Analytics_Collector::Start(folder + "/authority", 0, &error);
  ASSERT_TRUE(collector) << error;
  struct Case {
    const char* what;
    bool refusing;
    bool trustAuthority;
    int code;
  };
  // The second case leaves the collector willing to accept, so only the certificate check can
  // fail. The codes come from different sources: an HTTP status in the first, a curl result in the
  // second.
  const Case cases[] = {
      {"the collector answers 500", true, true, 500},
      {"the collector's authority is not trusted", false, false, 60},  // curl: peer failed verification
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Shutdown comes before `heard` is cleared without its lock: once it returns, no upload thread
    // is left to write there.
    if (handle) analytics_shutdown(handle);
    heard.events.clear();
    heard.ended = false;
    // The failed upload of the previous case keeps its line, so the log is removed to give each
    // case a single event.
    std::filesystem::remove(logPath);
    collector->Set_Refusing(c.refusing);
    open(collector->Events_URL(), c.trustAuthority ? collector->Authority().caPath() : std::string());
    recordOneEvent("ApplicationInfo", "b");
    const std::string before = readAll(logPath);
    ASSERT_EQ(analytics_send(handle, 0), 0);
    ASSERT_TRUE(uploadEnded());
    EXPECT_EQ(readAll(logPath), before);
    // Released at the end of each pass, before the next shutdown waits for an upload thread that
    // may need this lock in an observer.
    std::lock_guard<std::mutex> guard(heard.lock);
    EXPECT_EQ(heard.events.back().first, "error");
    EXPECT_EQ(heard.events.back().second, c.code);
  }
  // Neither the refused upload nor the one with the failed certificate check may count as
  // received.
  EXPECT_TRUE(collector->Events().empty());
}

TEST_F(Analytics_Library, OnlyHTTPSAddressesAreUploadedTo) {
  for (const char* url : {"http://127.0.0.1:1/events", "ftp://127.0.0.1/events", "events"}) {
    if (handle) analytics_shutdown(handle);
    open(url, "");
    // The session itself opens with such a URL; the refusal comes on sending. Nothing has been
    // recorded, so the address must be judged before the empty log, which has a status of its own.
    EXPECT_EQ(analytics_send(handle, 0), ANALYTICS_BAD_URL) << url;
  }
}

}  // namespace
