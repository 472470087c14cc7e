/*
 * Exercises the text logs by writing through them and then comparing the bytes left in their
 * files, along with the states and counters they report. Plain_Log opens the base class with bare
 * settings, while the debug and event logs are used as they are. The TextLogs fixture supplies a
 * private root folder and a recording controller that provides header text, file locations and
 * registries, so a test arranges those before it makes a log. Lines are buffered, so a test
 * flushes, fetches or destroys the log before it looks at a file.
 */
#include "settings_and_logs/Flushing_Text_Logs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>
#include <atomic>
#include <thread>

#include "platform/Paths.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Registry_Item_Management.h"
#include "settings_and_logs/User_Preference_Local_Item_Management.h"
#include "support/Recording_Controller.h"
#include "support/Test_Support.h"

using namespace sal;
using sal_test::Read_Text;

namespace {

// A line feed at the very end gives no extra entry, but an empty line before other text does: a
// text of line feed, "a", line feed splits into "" and "a".
std::vector<std::string> Split_Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A plain log without date prefix in the user's Series_A folder, as the base settings give it.
class Plain_Log : public Flushing_Text_Logs {
 public:
  // The prefix is chosen before the files are opened, so it already holds for the first line.
  // Because the constructor opens them, a new Plain_Log can be written to without a further call.
  explicit Plain_Log(bool prefix = false) {
    Set_Prefix_Each_Log_Lines_With_Date(prefix);
    Swap_New_For_Old_Log();
  }
  using Flushing_Text_Logs::Note_Wait;
  // Lets a test hold the log's own mutex and so force a Log call in another thread to wait.
  std::recursive_mutex& Lock() { return shared_Structures_Loc; }
};

// The scheduler state of one thread of this process ('R', 'S', ...).
char Thread_State(pid_t tid) {
  // The second field of stat is the thread's name in parentheses, and that name may itself contain
  // spaces or a closing parenthesis, so the search runs from the end. In "7 (a b) S 1" the state
  // stands two characters after the last parenthesis; a text too short for that gives '?'.
  std::string stat = Read_Text("/proc/self/task/" + std::to_string(tid) + "/stat");
  size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

std::string platform_Shared_Folder() {
  return *platform::Paths::searchPath(platform::SearchPathDirectory::ApplicationSupport, platform::Domain::Local) +
         "/airdeck";
}

// Matches 27 characters: 10 for the date, a space, 12 for the time with its milliseconds, and 4
// for space, dash and two spaces. The tests cut a line at 27 to reach the text behind the prefix.
const std::regex kDatePrefix(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} -  )");

class TextLogs : public ::testing::Test {
 protected:
  // Declared first, so it is set up before the controller and taken down after it. Logs local to a
  // test body are gone before either.
  sal_test::Private_Root root;
  sal_test::Recording_Controller controller;
};

}  // namespace

TEST_F(TextLogs, LineShapingTruncationTrimmingAndLatin1) {
  struct Case {
    std::string line;
    std::string written;  // bytes in the file, the line feed included
  };
  // The line-end rows show that two trailing line-end characters come off and one line feed goes
  // on: CR LF becomes LF, and three line feeds become two. The longest line keeps 4094 characters,
  // 4095 bytes with its line feed. The NUL row passes its length of 9, since a plain literal would
  // already end at the NUL.
  const Case cases[] = {
      {std::string(5000, 'x'), std::string(4094, 'x') + "\n"},
      {"abc\r\n", "abc\n"},
      {"abc\n\n\n", "abc\n\n"},
      {"caf\xC3\xA9", "caf\xE9\n"},   // é becomes the Latin-1 byte E9
      {"\xE6\x97\xA5\xE6\x9C\xAC", ""},  // no Latin-1 form: the text is lost, nothing remains
      {"", ""},
      {"tab\tinside", "tab\tinside\n"},
      {std::string("nul\0after", 9), "nul\n"},
  };
  for (const auto& c : cases) {
    // Each case opens a log of its own, so that the main file holds the bytes of this one line and
    // can be compared as a whole.
    Plain_Log log;
    ASSERT_TRUE(log.Is_Logging_Active());
    log.Log(c.line);
    log.Flush_Debug_Log_Buffer();
    EXPECT_EQ(Read_Text(*log.Main_File_Path()), c.written) << "for a line of " << c.line.size() << " bytes";
  }
  // With the date prefix a line that cannot be converted still writes the date.
  Plain_Log dated(true);
  dated.Log("\xE6\x97\xA5");
  dated.Log("plain");
  dated.Flush_Debug_Log_Buffer();
  auto lines = Split_Lines(Read_Text(*dated.Main_File_Path()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_search(lines[0], kDatePrefix));
  EXPECT_EQ(lines[0].size(), 27u);
  EXPECT_TRUE(std::regex_search(lines[1], kDatePrefix));
  EXPECT_EQ(lines[1].substr(27), "plain");
  // The line of which only the date remained counts as a write too.
  EXPECT_EQ(dated.Get_Total_File_Writes(), 2u);
}

TEST_F(TextLogs, DebugLogRollsOverAtOpenAndAtTheCapWithHeader) {
  controller.header = "-Application Started-\nVersion: 1\n";
  std::string main_Path, backup_Path;
  {
    Diagnostics_Logs first;
    main_Path = *first.Main_File_Path();
    backup_Path = *first.Backup_File_Path();
    // No flush follows. The backup is searched for this line further down, so destroying the log
    // has to write out its buffer.
    first.Log("first run");
  }
  EXPECT_EQ(Read_Text(main_Path).substr(0, controller.header.size()), controller.header);
  {
    Diagnostics_Logs second;  // the previous log becomes the backup
    second.Flush_Debug_Log_Buffer();
    EXPECT_NE(Read_Text(backup_Path).find("first run"), std::string::npos);
    EXPECT_EQ(Read_Text(main_Path), controller.header);

    second.Set_Maximum_File_Size_Default(300);
    second.Swap_New_For_Old_Log();  // the cap is taken over at each open
    // The text is 26 characters, 27 bytes with the line feed; with a 27-character date prefix a
    // line takes 54. After the 33-byte header the fifth line reaches 303 bytes, just over the cap,
    // and the last two are too few to pass it again. Without the prefix seven lines would end at
    // 222 bytes and nothing would roll over.
    for (int i = 0; i < 7; ++i) second.Log("line " + std::to_string(i) + std::string(20, '.'));
    second.Flush_Debug_Log_Buffer();
  }
  // The cap of 300 bytes was passed: the new file starts with the header, the backup holds the
  // lines before it.
  std::string now = Read_Text(main_Path);
  std::string before = Read_Text(backup_Path);
  EXPECT_EQ(now.substr(0, controller.header.size()), controller.header);
  EXPECT_NE(before.find("line 0"), std::string::npos);
  EXPECT_EQ(now.find("line 0"), std::string::npos);
  EXPECT_NE(now.find("line 6"), std::string::npos);
  // Leaves 100 bytes above the cap for the line that crosses it, as a line is not split between
  // two files.
  EXPECT_LE(before.size(), 400u);
}

TEST_F(TextLogs, EventLogAppendsAcrossRunsAndReopensAtTheCap) {
  std::string path;
  {
    Event_Text_Logs log;
    ASSERT_TRUE(log.Is_Logging_Active());
    path = *log.Main_File_Path();
    EXPECT_EQ(path, platform_Shared_Folder() + "/permanentevents.txt");
    log.Log("messageType:Start;");
  }
  {
    Event_Text_Logs log;
    // The file already holds 20 bytes: a line feed and the 19 bytes of the Start line. The first
    // End line adds 21 and makes 41, so the cap is passed at once and the remaining lines are
    // written beyond it.
    log.Set_Maximum_File_Size_Default(40);
    log.Swap_New_For_Old_Log();
    for (int i = 0; i < 6; ++i) log.Log("messageType:End;n:" + std::to_string(i) + ";");
    // No flush comes first, so the fetch itself must include lines that are still buffered.
    auto all = log.Fetch_Entire_Active_Log();
    ASSERT_TRUE(all);
    auto lines = Split_Lines(fnd::stringOf(*all));
    // The first byte of a new file is a line feed; nothing is lost at the cap and no backup appears.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "messageType:Start;");
    EXPECT_EQ(lines[7], "messageType:End;n:5;");
  }
  EXPECT_FALSE(sal_test::Exists(platform_Shared_Folder() + "/permanenteventsBackup.txt"));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << "the shared log must not be writable by everybody";
}

TEST_F(TextLogs, ConcurrentWritersLoseAndTearNothing) {
  constexpr int kThreads = 8, kLines = 1500;
  // The 12000 lines take at most 42 bytes each, about half a megabyte, so the first cap of 64 MiB
  // is not reached. The second, 20000 bytes, is passed many times while the threads are writing.
  for (std::uint32_t cap : {std::uint32_t(64) << 20, std::uint32_t(20000)}) {
    SCOPED_TRACE(cap);
    Plain_Log log;
    log.Set_Maximum_File_Size_Default(cap);
    log.Swap_New_For_Old_Log();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&log, t] {
        for (int i = 0; i < kLines; ++i) {
          // The tail repeats a letter that belongs to the thread, 'd' for thread 3, so a line
          // mixed from two writers can be told from a whole one. Its length varies from 20 to 32,
          // which keeps line ends from falling at regular offsets.
          log.Log("T" + std::to_string(t) + " L" + std::to_string(i) + " " + std::string(20 + (i % 13), 'a' + t));
          // Flushes from inside the writers, 15 in each thread, so that emptying the buffer
          // competes with filling it.
          if (i % 100 == 0) log.Flush_Debug_Log_Buffer();
        }
      });
    for (auto& th : threads) th.join();
    log.Flush_Debug_Log_Buffer();
    // A repeated group keeps its last match, so m[3] is the final letter of the line. For T3 it
    // must be 'a' + 3, which is 'd'.
    const std::regex shape(R"(^T(\d) L(\d+) ([a-h])+$)");
    std::set<std::string> seen;
    size_t checked = 0;
    // After several roll-overs these two files hold just the latest lines. With the small cap the
    // loop therefore checks that what is left is whole and unique, not that it is complete.
    for (const auto& path : {*log.Main_File_Path(), *log.Backup_File_Path()}) {
      for (const auto& line : Split_Lines(Read_Text(path))) {
        if (line.empty()) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << "torn line: " << line;
        EXPECT_EQ(m[3].str()[0], 'a' + std::stoi(m[1].str()));
        EXPECT_TRUE(seen.insert(line).second) << "line twice: " << line;
        ++checked;
      }
    }
    if (cap > 1000000) {
      EXPECT_EQ(checked, size_t(kThreads) * kLines);  // without roll-over nothing is lost
    }
    // The counter runs on across roll-overs, so it gives 12000 for both caps.
    EXPECT_EQ(log.Get_Total_File_Writes(), size_t(kThreads) * kLines);
  }
}

TEST_F(TextLogs, AWriterThatFindsTheLockBusyIsCountedAndTimed) {
  Plain_Log log;
  std::atomic<pid_t> writer_Tid{0};
  // The mutex is recursive, so a Log call from this thread would go straight through; the waiting
  // call has to come from a second thread.
  std::unique_lock<std::recursive_mutex> held(log.Lock());
  std::thread writer([&] {
    writer_Tid = static_cast<pid_t>(::gettid());
    log.Log("waited");
  });
  // Release the lock only once the writer sleeps on it.
  while (writer_Tid == 0) std::this_thread::yield();
  // Polls for up to about ten seconds. Unlocking before the writer sleeps could let it take the
  // lock at the first try, and then no stall would be counted.
  for (int i = 0; i < 10000 && Thread_State(writer_Tid) != 'S'; ++i) ::usleep(1000);
  held.unlock();
  writer.join();
  EXPECT_EQ(log.Get_Thread_Stalls(), 1u);
  EXPECT_GT(log.Get_Longest_Stalled_Thread_Nanoseconds(), 0u);
  log.Flush_Debug_Log_Buffer();
  EXPECT_EQ(Read_Text(*log.Main_File_Path()), "waited\n") << "no note for a wait under one second";
}

TEST_F(TextLogs, StallNoteFollowsTheStalledLine) {
  Plain_Log log;
  log.Note_Wait(5000);  // a short wait: counted, no note
  log.Log("after a short wait");
  // 1.5 seconds, long enough for a note. The note is written after the next logged line, not at
  // once, and it appears a single time: "next" has none behind it.
  log.Note_Wait(1500000000ull);
  log.Log("after a long wait");
  log.Log("next");
  log.Flush_Debug_Log_Buffer();
  auto lines = Split_Lines(Read_Text(*log.Main_File_Path()));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "after a long wait");
  EXPECT_EQ(lines[2],
            "Ignore note : Thread was STALLED WAITING for file I/O in other thread. seconds = 1.50000 , nanoseconds = "
            "1500000000");
  EXPECT_EQ(lines[3], "next");
  EXPECT_EQ(log.Get_Thread_Stalls(), 2u);
  EXPECT_EQ(log.Get_Longest_Stalled_Thread_Nanoseconds(), 1500000000ull);
}

TEST_F(TextLogs, EventRecordsGoToBothLogs) {
  Event_Text_Logs log;
  std::vector<std::pair<std::string, std::string>> record = {{"messageType", "End"}, {"duration", "1.50"}};
  log.logMessageFromDictionary(&record);
  // The cast selects the overload for a list of pairs. A null list adds no line, as the full text
  // compared below shows.
  log.logMessageFromDictionary(static_cast<const std::vector<std::pair<std::string, std::string>>*>(nullptr));
  fnd::Value::Dictionary pairs;
  pairs["b"] = fnd::Value("2");
  // The pairs go in as b, a and come out sorted by key, unlike the vector above, which keeps its
  // order. The colon inside the value is written as it is, so "x:y" gives "a:x:y;".
  pairs["a"] = fnd::Value("x:y");
  log.logMessageFromDictionary(fnd::Value(pairs));
  auto all = log.Fetch_Entire_Active_Log();
  ASSERT_TRUE(all);
  EXPECT_EQ(fnd::stringOf(*all), "\nmessageType:End;duration:1.50;\na:x:y;b:2;\n");
  EXPECT_TRUE(controller.Logged("Event Log Message: messageType:End;duration:1.50;"));
  EXPECT_TRUE(controller.Logged("Event Log Message: a:x:y;b:2;"));
}

TEST_F(TextLogs, InactiveLogsAndTheBlockingSwitch) {
  // No registry of file kinds: nothing opens, lines are dropped, reads give nothing.
  controller.with_Locations = false;
  Plain_Log closed;
  EXPECT_FALSE(closed.Is_Logging_Active());
  closed.Log("dropped");
  EXPECT_FALSE(closed.Fetch_Entire_Active_Log());
  controller.with_Locations = true;

  // The shared registry's switch blocks the debug log: initialised, no file.
  std::string cache;
  ASSERT_TRUE(Global_Shared_Registry_Helper_Code::Create_New_Shared_Registry_File_And_Get_Path(
      &cache, Global_Shared_Registry_Helper_Code::kCaches));
  Registry_Item_Management registry(cache);
  ASSERT_TRUE(registry.Set_Preference_Avoid_Diagnostics_Logs(true));
  controller.registry = &registry;
  {
    Diagnostics_Logs blocked;
    EXPECT_FALSE(blocked.Is_Logging_Active());
    blocked.Log("dropped");
    // The path is known although logging is blocked, so it can be used to show that no file was
    // made.
    EXPECT_FALSE(sal_test::Exists(*blocked.Main_File_Path()));
  }
  // Unblocked, a new log records its creation in the per-user registry.
  ASSERT_TRUE(registry.Set_Preference_Avoid_Diagnostics_Logs(false));
  std::string user_Path = *controller.locations.Get_Best_External_User_Storage_File_Path(26, false);
  ASSERT_TRUE(controller.locations.Create_Best_Location_New_Empty_Library_Directory(26, false));
  // Declared before the log that is opened below, so it is destroyed after it and the controller's
  // pointer stays valid for that log's whole life.
  User_Preference_Local_Item_Management user(user_Path);
  controller.user_Registry = &user;
  std::optional<fnd::Date> created;
  // Nothing is recorded yet, so the date found after the next log opens must come from that
  // opening.
  EXPECT_FALSE(user.Fetch_Event_Diagnostics_Logs_Created(&created));
  Diagnostics_Logs open;
  EXPECT_TRUE(open.Is_Logging_Active());
  EXPECT_TRUE(user.Fetch_Event_Diagnostics_Logs_Created(&created));
  ASSERT_TRUE(created);
  EXPECT_LT(std::abs(created->since(fnd::Date::now())), 60.0);
  // Stopping closes the log without ending the object; the same object can be opened again.
  open.Stop_Logging_And_Deinitialize();
  EXPECT_FALSE(open.Is_Logging_Active());
  open.Resume_Logging_And_Open_Files();
  EXPECT_TRUE(open.Is_Logging_Active());
}

TEST_F(TextLogs, PlantedLinksAndFoldersAreNeverOpened) {
  std::string target = root.Path() + "/victim.txt";
  sal_test::Write_Text(target, "untouched");
  // A mode of its own, so that a change of permissions made through the link would show as well as
  // a change of content.
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  ASSERT_TRUE(controller.locations.Create_Best_Location_New_Empty_Library_Directory(40, true));
  std::string path = *controller.locations.Get_Best_External_User_Storage_File_Path(40, true);
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  {
    Event_Text_Logs log;
    EXPECT_FALSE(log.Is_Logging_Active());
    log.Log("must not arrive");
  }
  // Read after the log is destroyed, when anything it had buffered for the link's target would
  // have been written.
  EXPECT_EQ(Read_Text(target), "untouched");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // mode left as it was
  ::unlink(path.c_str());
  // The link is gone and a folder now takes the same path, so the second log meets the other kind
  // of obstacle.
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  Event_Text_Logs folder_In_The_Way;
  EXPECT_FALSE(folder_In_The_Way.Is_Logging_Active());
}
