// The uninstaller: the marker, the product's network services, the login item, and both runs end
// to end (the root run started through a recording stand-in for pkexec), with a listing of the
// machine before and after and a screenshot of the report.
#include "installer/Uninstaller.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <pwd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/Task.h"
#include "installer/Installed_Paths.h"
#include "installer/Uninstaller_Report_Window.h"
#include "platform/NetworkServiceStore.h"
#include "platform/Paths.h"
#include "support/Installer_Fakes.h"
#include "support/Removal_World.h"
#include "support/Scoped_Environment.h"
#include "support/Subprocess.h"
#include "support/TempFolder.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using test::Removal_World;

// An unset variable reads as an empty string, because building a std::string from a null pointer
// is undefined.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller that
// must tell the two apart has to check for existence itself.
std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// QApplication keeps references to argc and argv, so they are static and live as long as it does.
// The object is made on the first call, and later calls return the same one. It is held by a
// pointer and not deleted, so no Qt teardown runs among the static destructors.
QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "installer_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

TEST(UninstallerMarker, OnlyTheWholeWord) {
  struct Case {
    const char* argument;
    bool marker;
  };
  // The near misses are one letter too long, one letter too short and a different first capital. A
  // null argument must be answered with false and not read.
  const Case cases[] = {
      {"quietHarborTimberLanterns", true},
      {"quietHarborTimberLanternsX", false},
      {"quietHarborTimberLantern", false},
      {"QuietHarborTimberLanterns", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Uninstaller::isPrivilegedRunMarker(c.argument), c.marker) << (c.argument ? c.argument : "null");
}

TEST(UninstallerNetworkServices, OnlyTheProductsServicesAreDeleted) {
  testsupport::TempFolder dir("uninstaller-services");
  platform::NetworkServiceStore store(dir / "preferences.plist");
  struct Case {
    const char* name;
    bool deleted;
  };
  // The pairs pin down how letter case counts: "Sierra Wireless Modem" goes but "sierra" stays,
  // and "4G WiMAX (USB)" goes but "4g wimax" stays. "Ostrowave Connection" and "my ostro modem"
  // both go, so that word matches with either first letter and also in the middle of a name.
  const Case cases[] = {
      {"Sierra Wireless Modem", true}, {"sierra", false},       {"Ostrowave Connection", true},
      {"my ostro modem", true},        {"4G WiMAX (USB)", true}, {"USBw25100", true},
      {"CMOTECH CDMA Modem", true},    {"4g wimax", false},      {"Wired Ethernet", false},
  };
  // The messages go to an unnamed temporary file shared by all the cases. It is read back once
  // after the loop and vanishes when it is closed.
  std::FILE* out = std::tmpfile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fnd::Value d(fnd::Value::Dictionary{});
    d.set("UserDefinedName", fnd::Value(std::string(c.name)));
    d.set("Hardware", fnd::Value(std::string("Modem")));
    d.set("Type", fnd::Value(std::string("PPP")));
    d.set("DeviceName", fnd::Value(std::string("ttyUSB0")));
    std::string id;
    ASSERT_EQ(store.newService(d, id), 0);
    // The interface entry refers to the service through the id that newService() has just filled
    // in. removeSupportedEntry() therefore gets the name and the key from here and the service
    // itself from the store.
    fnd::Value interface(fnd::Value::Dictionary{});
    interface.set("UserDefinedName", fnd::Value(std::string(c.name)));
    interface.set("Interface Key", fnd::Value(id));
    Uninstaller::removeSupportedEntry(interface, store, out);
    fnd::Value entities;
    // The result is read from the store and not from the printed text: kNoKey for the id means
    // that the service is gone. Both directions are checked, so a service deleted by mistake fails
    // as well.
    EXPECT_EQ(store.copyEntitiesDict(id, entities) == platform::NetworkServiceStore::kNoKey, c.deleted);
  }
  // Without a name or a key nothing happens.
  fnd::Value noKey(fnd::Value::Dictionary{});
  noKey.set("UserDefinedName", fnd::Value(std::string("Sierra")));
  Uninstaller::removeSupportedEntry(noKey, store, out);
  // A stream that was written to must be repositioned before it is read, and the reading has to
  // start at the first message.
  std::rewind(out);
  std::string printed;
  char buf[512];
  while (std::fgets(buf, sizeof buf, out)) printed += buf;
  std::fclose(out);
  EXPECT_NE(printed.find("(Sierra Wireless Modem) removed\n"), std::string::npos);
  EXPECT_EQ(printed.find("(sierra)"), std::string::npos);
  // Searching backwards from position 0 can match nowhere but at the start, so this tests for a
  // prefix.
  EXPECT_EQ(printed.rfind("Key ", 0), 0u);
}

// A user's configuration folder of the test's own while it lives (XDG_CONFIG_HOME; the login items
// lie in it): the tests of one program may run at the same time and share a home.
struct Own_Configuration {
  explicit Own_Configuration(const std::string& folder) : variable("XDG_CONFIG_HOME", folder) {}
  testsupport::Scoped_Environment_Variable variable;
};

TEST(UninstallerLoginItem, RemovesTheFirstItemOfTheApplication) {
  testsupport::TempFolder dir{"uninstaller-login-item"};
  // This has to precede autostartDir(), since the folder returned there is emptied on the next
  // line and would otherwise be the login item folder of the shared home.
  Own_Configuration configuration{dir / "config"};
  const std::string autostart = platform::Paths::autostartDir();
  fs::remove_all(autostart);
  fs::create_directories(autostart);
  // Two entries start the application: b with a quoted path and an argument, c with a bare path.
  // One call must remove b and leave c, which shows that it stops after one match, and a belongs
  // to another program. An empty application path is answered with -1.
  const std::string app = Installed_Paths::applicationBundle();
  std::ofstream(autostart + "/a-editor.desktop") << "[Desktop Entry]\nType=Application\nExec=/usr/bin/editor --x\n";
  std::ofstream(autostart + "/b-airdeck.desktop")
      << "[Desktop Entry]\nType=Application\nExec=\"" << app << "/Contents/MacOS/airdeck\" --hidden\n";
  std::ofstream(autostart + "/c-airdeck.desktop")
      << "[Desktop Entry]\nType=Application\nExec=" << app << "/Contents/MacOS/airdeck\n";
  EXPECT_EQ(Uninstaller::RemoveLoginItem(app), 0);
  EXPECT_TRUE(fs::exists(autostart + "/a-editor.desktop"));
  EXPECT_FALSE(fs::exists(autostart + "/b-airdeck.desktop"));
  EXPECT_TRUE(fs::exists(autostart + "/c-airdeck.desktop"));
  EXPECT_EQ(Uninstaller::RemoveLoginItem(""), -1);
  fs::remove_all(autostart);
}

// Answers the confirmation with the value of remove and notes each alert by name in the order
// shown, so a test can compare the whole course of the dialogs with one vector.
class Fake_Alerts : public Uninstaller_Alerts {
 public:
  bool remove = true;
  std::vector<std::string> shown;
  bool confirmRemoval() override {
    shown.push_back("confirm");
    return remove;
  }
  void showCanceled() override { shown.push_back("canceled"); }
  void showRemoveDevices() override { shown.push_back("remove devices"); }
};

// Both runs, with pkexec replaced by a script that records its arguments and standard input and
// starts the command as pkexec would (the requesting user in PKEXEC_UID, a cleared environment).
class UninstallerRuns : public ::testing::Test {
 protected:
  // Members are initialised in the order of declaration, and standIn, record and configuration are
  // built from this folder, so it must stay first.
  testsupport::TempFolder dir{"uninstaller-runs"};
  std::string standIn = dir / "pkexec";
  std::string record = dir / "pkexec.record";
  test::Fake_Workspace workspace;
  Fake_Alerts alerts;
  bool quitRequested = false;
  Own_Configuration configuration{dir / "config"};

  void SetUp() override {
    qtApp();
    // A machine of this test's own (tests of one program may run at the same time).
    ::setenv("AIRDECK_ROOT", (dir / "root").c_str(), 1);
    // The marker files "refuse" and "fail" are looked up at each start, so a test can change the
    // outcome without rewriting the script. Exit code 126 is how pkexec reports a dismissed
    // authorisation. Both exits come before the arguments are recorded, so the record exists only
    // if the command was about to start. The final exec hands standard input and the exit code
    // straight through.
    std::ofstream(standIn) << "#!/bin/sh\n"
                           << "if [ -e '" << dir / "refuse" << "' ]; then exit 126; fi\n"
                           << "if [ -e '" << dir / "fail" << "' ]; then exit 1; fi\n"
                           << "printf '%s\\n' \"$@\" > '" << record << "'\n"
                           << "exec env -i PKEXEC_UID=\"$(id -u)\" PATH=/usr/sbin:/usr/bin:/sbin:/bin"
                           << " AIRDECK_ROOT=\"$AIRDECK_ROOT\" ASAN_OPTIONS=\"$ASAN_OPTIONS\""
                           << " LSAN_OPTIONS=\"$LSAN_OPTIONS\" \"$@\"\n";
    fs::permissions(standIn, fs::perms::owner_all);
  }

  void TearDown() override {
    // Swaps the last component of HOME for "root": with HOME at /tmp/t/home, AIRDECK_ROOT becomes
    // /tmp/t/root. Later tests then no longer point into this test's folder.
    const std::string base = env("HOME");
    ::setenv("AIRDECK_ROOT", (base.substr(0, base.rfind('/')) + "/root").c_str(), 1);
  }

  // Performs the whole run of the user's side. The setters must come before awakeFromNib(),
  // because the dialogs and the start of the root run happen inside that call; callers look at the
  // alerts, the record and the machine as soon as this returns. The quit handler just sets a flag,
  // so the test program itself goes on.
  std::unique_ptr<Uninstaller> userRun(Uninstaller_Report_Window& window) {
    auto uninstaller = std::make_unique<Uninstaller>(alerts, workspace, window);
    uninstaller->setPrivilegeProgram(standIn);
    uninstaller->setToolPath(env("AIRDECK_REMOVER"));
    uninstaller->setQuitHandler([this] { quitRequested = true; });
    uninstaller->awakeFromNib();
    EXPECT_FALSE(uninstaller->holdsRights());
    return uninstaller;
  }
};

TEST_F(UninstallerRuns, RemovesEveryProductPathAndNothingElse) {
  Removal_World world(dir / "outside");
  const std::set<std::string> before = Removal_World::listing();
  // Checks the starting point first: a path missing from the world would count as removed later
  // without proving anything. Links are listed with a trailing "@", so usr/bin/airdeck is found as
  // "usr/bin/airdeck@".
  for (const std::string& p : Removal_World::productPaths())
    ASSERT_TRUE(before.count(p) || before.count(p + "@")) << p;

  Uninstaller_Report_Window window;
  auto uninstaller = userRun(window);
  EXPECT_EQ(alerts.shown, (std::vector<std::string>{"confirm", "remove devices"}));
  EXPECT_FALSE(quitRequested);
  EXPECT_EQ(readAll(record), env("AIRDECK_REMOVER") + "\nquietHarborTimberLanterns\n");

  // Every product path is gone; everything else is as it was, the links' targets included.
  const std::set<std::string> after = Removal_World::listing();
  for (const std::string& p : Removal_World::productPaths()) {
    const std::string bare = p.back() == '/' ? p.substr(0, p.size() - 1) : p;
    // symlink_status looks at the link itself. A plain exists() would follow usr/bin/airdeck into
    // the removed bundle and report a leftover, dangling link as gone. The trailing slash is cut
    // off above because it too would make the system follow a link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Removal_World::root() + "/" + bare))) << p;
  }
  std::set<std::string> expected;
  for (const std::string& p : before) {
    bool underProduct = false;
    for (const std::string& q : Removal_World::productPaths()) {
      const std::string bare = q.back() == '/' ? q.substr(0, q.size() - 1) : q;
      // A listed path belongs to the product if it is the path itself, a link of that name, or
      // lies below it. For "var/cache/airdeck/" this takes in "var/cache/airdeck/inside/file.txt".
      // The added slash keeps out neighbours whose names merely begin the same way. Parent folders
      // such as "var/lib/airdeck/Library/Receipts/" do not match, so they are expected to survive
      // even when emptied.
      if (p == q || p == bare || p == bare + "@" || p.rfind(bare + "/", 0) == 0) underProduct = true;
    }
    if (!underProduct) expected.insert(p);
  }
  // Editing the group database may leave backup copies beside the two files, which were not in the
  // first listing, so they are set aside before the comparison.
  std::set<std::string> afterWithoutBackups;
  for (const std::string& p : after)
    if (p != "etc/group-" && p != "etc/gshadow-") afterWithoutBackups.insert(p);
  EXPECT_EQ(afterWithoutBackups, expected);
  for (const std::string& p : Removal_World::otherPaths()) EXPECT_TRUE(after.count(p)) << p;
  // This file lies outside the root and so in neither listing; it would be lost if the removal
  // followed one of the planted "evil" links.
  EXPECT_TRUE(fs::exists(dir / "outside/precious.txt"));
  EXPECT_EQ(readAll(Removal_World::root() + "/etc/group"), "root:x:0:\nuser1:x:1000:\n");

  // The product's network services are gone, the others stay.
  platform::NetworkServiceStore store;
  std::vector<std::string> ids;
  store.copyServiceIDs(ids);
  std::set<std::string> names;
  for (const std::string& id : ids) {
    fnd::Value e;
    store.copyEntitiesDict(id, e);
    // The name is taken from both places where it may stand, so it counts wherever the store keeps
    // it. "sierra" and "Wired Ethernet" should remain of the four services, which makes two
    // distinct names.
    names.insert(e["Interface"]["UserDefinedName"].toString() + e["UserDefinedName"].toString());
  }
  EXPECT_EQ(names.size(), 2u);

  const std::string report = window.report();
  EXPECT_EQ(report.rfind("Beginning Uninstall Process\n", 0), 0u) << report;
  for (const char* line : {"(Sierra Wireless Modem) removed\n", "(Ostrowave 4G) removed\n",
                           "\"com.ostrowave.cell.mac.faroline.connectionmanager.plist\" removed\n",
                           "\"airdeck\" folder in user Application Support removed\n",
                           "\"airdeck\" folder in Caches removed\n", "\"airdeck\" folder in Logs removed\n",
                           "\"airdeck\" folder in user Logs removed\n",
                           "\"permanentevents.txt\" file in system Application Support removed\n",
                           "\"Series_A\" folder in system Application Support removed\n",
                           "\"airdeck.pkg receipt\" removed\n", "\"airdeck Folder\" removed\n",
                           "Ostrowave launch daemon removed\n", "Ostrowave HelperTool removed\n",
                           "\"airdeck\" group removed\n", "Uninstall Process Finished\n"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  EXPECT_EQ(report.find("not removed"), std::string::npos) << report;
  EXPECT_EQ(report.find("(sierra)"), std::string::npos);
  EXPECT_TRUE(window.mToolOutput()->isReadOnly());
  EXPECT_TRUE(window.quitEnabled());

  // Lets Qt handle the events still pending for the window before its picture is taken.
  QApplication::processEvents();
  const std::string shots = env("AIRDECK_TEST_BINARY_DIR") + "/screenshots";
  fs::create_directories(shots);
  EXPECT_TRUE(window.window()->grab().save(QString::fromStdString(shots + "/remover_report.png")));
  window.mQuitButton()->click();
  EXPECT_TRUE(quitRequested);
  window.close();
}

TEST_F(UninstallerRuns, CancelOrRefusedRightsRemoveNothing) {
  struct Case {
    const char* name;
    bool confirm;
    bool refuse;
    std::vector<std::string> alerts;
  };
  const Case cases[] = {
      {"Don't Remove", false, false, {"confirm", "canceled"}},
      {"rights refused", true, true, {"confirm", "remove devices", "canceled"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Removal_World world(dir / "outside");
    const std::set<std::string> before = Removal_World::listing();
    // The cases share the fixture, so the alerts shown so far, the quit flag and the marker file
    // are reset for each one. Assigning into the member keeps the object that userRun() passes on.
    alerts = Fake_Alerts();
    alerts.remove = c.confirm;
    quitRequested = false;
    fs::remove(dir / "refuse");
    if (c.refuse) std::ofstream(dir / "refuse") << "";
    Uninstaller_Report_Window window;
    userRun(window);
    EXPECT_EQ(alerts.shown, c.alerts);
    EXPECT_TRUE(quitRequested);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(Removal_World::listing(), before);
    EXPECT_FALSE(window.quitEnabled());
  }
}

// The user's running airdeck is quit only once the administrator's rights are granted: a refused
// password, or a root run that never starts, leaves it running.
TEST_F(UninstallerRuns, TheUsersAirdeckIsQuitOnlyOnceTheRightsAreGranted) {
  struct Case {
    const char* name;
    const char* pkexecMarker;  // file that makes the stand-in for pkexec refuse or fail; nullptr: granted
    bool quit;
  } const cases[] = {{"rights refused", "refuse", false}, {"root run not started", "fail", false}, {"granted", nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Removal_World world(dir / "outside");
    for (const char* marker : {"refuse", "fail"}) fs::remove(dir / marker);
    if (c.pkexecMarker) std::ofstream(dir / c.pkexecMarker) << "";
    // A real child process plays airdeck, so the signal and its effect can be observed. Its sleep
    // of 600 seconds is far longer than a case needs, so an early end must come from a signal.
    auto airdeck = fnd::Task::create();
    airdeck->setLaunchPath("/bin/sleep");
    airdeck->setArguments({"600"});
    ASSERT_TRUE(airdeck->launch());
    workspace.apps.clear();
    Launched_Application a;
    a.NSApplicationName = "airdeck";
    a.processIdentifier = airdeck->processIdentifier();
    a.owner = ::getuid();
    workspace.apps.push_back(a);
    alerts = Fake_Alerts();
    Uninstaller_Report_Window window;
    userRun(window);
    if (c.quit) {
      // Waits for the signal to take effect before reading the status. Had none been sent, the
      // sleep would run out by itself and the status would not be SIGTERM.
      airdeck->waitUntilExit();
      EXPECT_EQ(airdeck->terminationStatus(), SIGTERM);
      EXPECT_EQ(window.report().rfind("Beginning Uninstall Process\n", 0), 0u) << window.report();
    } else {
      EXPECT_TRUE(airdeck->isRunning());
      airdeck->terminate();
      airdeck->waitUntilExit();
    }
    window.close();
  }
  workspace.apps.clear();
}

TEST_F(UninstallerRuns, RootRunRefusesWithoutTheFirstRunsRequest) {
  ASSERT_EQ(::geteuid(), 0u) << "the tests run as root";
  Removal_World world(dir / "outside");
  const std::set<std::string> before = Removal_World::listing();
  const std::string remover = env("AIRDECK_REMOVER");
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string input;
    std::string out;  // a run that pkexec started says so before it reads the request; no report
  };
  const std::string granted = Uninstaller::kRightsGrantedLine;
  // The output shows how far each run got. A missing PKEXEC_UID, or one like "0x0" that is not a
  // plain number, stops it before anything is printed. With a valid 0 the granted line appears,
  // and then the run fails on an empty request or on one made for user 1000.
  const Case cases[] = {
      {"no requesting user", {}, Uninstaller::requestLine(0), ""},
      {"no request", {"PKEXEC_UID=0"}, "", granted},
      {"request of another user", {"PKEXEC_UID=0"}, Uninstaller::requestLine(1000), granted},
      {"requesting user not a number", {"PKEXEC_UID=0x0"}, Uninstaller::requestLine(0), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = testsupport::runProcess({remover, "quietHarborTimberLanterns"}, c.input, c.env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find("remover: "), std::string::npos);
    EXPECT_EQ(Removal_World::listing(), before);
  }
}


TEST_F(UninstallerRuns, TheLoginItemOfTheInstalledBundle) {
  struct Case {
    const char* name;
    bool older;
    bool current;
    std::set<std::string> left;
  };
  // With both bundles present, the older one decides and its login item alone goes. With just the
  // current bundle, that bundle's item goes. With neither on disk, all the items stay, even those
  // that name a bundle path.
  const Case cases[] = {
      {"older bundle installed", true, true, {"current.desktop", "other.desktop"}},
      {"only the current bundle", false, true, {"older.desktop", "other.desktop"}},
      {"neither installed", false, false, {"current.desktop", "older.desktop", "other.desktop"}},
  };
  const std::string autostart = platform::Paths::autostartDir();
  // The rights are refused in every case, so whatever disappears was removed by the user's own run
  // without the root run.
  std::ofstream(dir / "refuse") << "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No Removal_World is built here, so the bundle folders of the previous case have to be
    // cleared by hand, or they would decide the next one.
    fs::remove_all(Removal_World::root());
    fs::remove_all(autostart);
    fs::create_directories(autostart);
    const std::string older = Installed_Paths::olderApplicationBundle();
    const std::string current = Installed_Paths::applicationBundle();
    if (c.older) fs::create_directories(older + "/Contents/MacOS");
    if (c.current) fs::create_directories(current + "/Contents/MacOS");
    std::ofstream(autostart + "/older.desktop") << "[Desktop Entry]\nExec=\"" << older << "/Contents/MacOS/run\" --x\n";
    std::ofstream(autostart + "/current.desktop") << "[Desktop Entry]\nExec=" << current << "/Contents/MacOS/airdeck\n";
    std::ofstream(autostart + "/other.desktop") << "[Desktop Entry]\nExec=/usr/bin/other\n";
    alerts = Fake_Alerts();
    Uninstaller_Report_Window window;
    userRun(window);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(autostart)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, c.left);
  }
  fs::remove_all(autostart);
}

TEST_F(UninstallerRuns, AFailedRootRunShowsNoReport) {
  Removal_World world(dir / "outside");
  const std::set<std::string> before = Removal_World::listing();
  std::ofstream(dir / "fail") << "";
  Uninstaller_Report_Window window;
  auto uninstaller = userRun(window);
  EXPECT_EQ(uninstaller->printed(), "Tool Error: 1\n");
  EXPECT_EQ(window.report(), "");
  EXPECT_TRUE(window.quitEnabled());
  EXPECT_FALSE(quitRequested);
  EXPECT_EQ(Removal_World::listing(), before);
  window.close();
}

TEST_F(UninstallerRuns, QuitsOnlyTheUsersRunningAirdeck) {
  auto start = [] {
    auto t = fnd::Task::create();
    t->setLaunchPath("/bin/sleep");
    t->setArguments({"600"});
    EXPECT_TRUE(t->launch());
    return t;
  };
  auto airdeck = start(), editor = start(), othersAirdeck = start();
  auto add = [&](const char* name, const std::shared_ptr<fnd::Task>& t, uid_t owner) {
    Launched_Application a;
    a.NSApplicationName = name;
    a.processIdentifier = t->processIdentifier();
    a.owner = owner;
    workspace.apps.push_back(a);
  };
  add("airdeck", airdeck, ::getuid());
  add("Text Editor", editor, ::getuid());
  // The process really belongs to this user and could be signalled; only the owner noted in its
  // entry differs. That it survives shows that the name alone is not enough for quitApp().
  add("airdeck", othersAirdeck, ::getuid() + 1);
  Uninstaller::quitApp(workspace);
  airdeck->waitUntilExit();
  EXPECT_EQ(airdeck->terminationReason(), fnd::Task::TerminationReason::UncaughtSignal);
  EXPECT_EQ(airdeck->terminationStatus(), SIGTERM);
  EXPECT_TRUE(editor->isRunning());
  EXPECT_TRUE(othersAirdeck->isRunning());
  // The survivors would sleep on after the test, so they are ended and waited for here.
  editor->terminate();
  othersAirdeck->terminate();
  editor->waitUntilExit();
  othersAirdeck->waitUntilExit();
}

// The root run removes the requesting user's own items with that user's rights: what the user
// could not remove stays.
TEST_F(UninstallerRuns, TheUsersItemsGoWithTheUsersRights) {
  struct passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // The temporary folder must let other users pass through, or the unprivileged requester could
  // not reach the home below it. Execute permission is enough for that and does not let them list
  // it.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  struct Case {
    const char* name;
    uid_t requester;
    bool supportRemoved;
  };
  // The user id is copied into the table before the loop calls getpwuid(), which may overwrite the
  // static record that nobody points to.
  const Case cases[] = {{"an unprivileged user", nobody->pw_uid, false}, {"root itself", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Removal_World::root());
    struct passwd* pw = ::getpwuid(c.requester);
    ASSERT_NE(pw, nullptr);
    const std::string home = Removal_World::root() + pw->pw_dir;
    const std::string prefs = home + "/.config/airdeck/" + Installed_Paths::kBundleIdentifier + ".plist";
    const std::string support = home + "/.local/share/airdeck";
    fs::create_directories(home + "/.config/airdeck");
    std::ofstream(prefs) << "";
    // Series_A is left out of the ownership change below and stays root's. The requester may
    // delete entries of the support folder itself, but not the file inside Series_A, so that
    // folder cannot be emptied with the user's rights.
    fs::create_directories(support + "/Series_A");
    std::ofstream(support + "/Series_A/Diagnostics.txt") << "";
    // The user owns the folders; a folder inside that root made stays out of the user's reach.
    for (const std::string& p : {Removal_World::root(), home, home + "/.config", home + "/.config/airdeck", prefs,
                                 home + "/.local", home + "/.local/share", support})
      ASSERT_EQ(::chown(p.c_str(), c.requester, pw->pw_gid), 0) << p;
    auto r = testsupport::runProcess({"/usr/bin/env", "PKEXEC_UID=" + std::to_string(c.requester),
                                      "AIRDECK_ROOT=" + Removal_World::root(), env("AIRDECK_REMOVER"),
                                      "quietHarborTimberLanterns"},
                                     Uninstaller::requestLine(c.requester));
    // The run succeeds in both cases: an item that could not be removed shows up as "not removed"
    // in the report and not in the exit code.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(prefs));
    EXPECT_NE(r.out.find("\"com.ostrowave.cell.mac.faroline.connectionmanager.plist\" removed\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(fs::exists(support + "/Series_A/Diagnostics.txt"), !c.supportRemoved);
    EXPECT_NE(r.out.find(c.supportRemoved ? "\"airdeck\" folder in user Application Support removed\n"
                                          : "\"airdeck\" folder in user Application Support not removed\n"),
              std::string::npos)
        << r.out;
  }
  fs::remove_all(Removal_World::root());
}

}  // namespace
}  // namespace installer
