// The full application update end to end: the product's package (a stand-in Debian package built
// here) is signed and offered by the simulated configuration server (zipped with its signature),
// downloaded, unpacked with unzip into the user's own holding folder, the user postpones it to the
// next start, and at that start accepts it; the package goes to the root step through a recording
// stand-in for pkexec. Both questions are saved as screenshots. Also: packages planted in the
// holding folder (unsigned, signed by another key, another product's) refused before anything runs
// as root, packages that are not this product's, unsafe archives, and the web-page offer. Around
// the unpacking: the permissions of what was unpacked, a failed unpack, and the debug log written
// out on the way while the update server was never reached.

#include <sys/stat.h>
#include <zip.h>

#include <deque>
#include <fstream>

#include <gtest/gtest.h>

// The update objects first: the registry has a member Qt's keyword macros would rename.
#include "update_client/tests/support/Downloader_Test_Support.h"
#include "app_services/Commandline_Task_Runner.h"
#include "foundation/StringsTable.h"
#include "foundation/Task.h"
#include "sim/ccs/Simulated_CCS_Update_Signer.h"
#include "update_client/Update_Manager_Downloader_Controller_Host.h"

#include <QTimer>

#include "app_services/tests/support/Alert_Driver.h"
#include "wimax/tests/support/Window_Test_Support.h"

namespace {

using namespace update_client;
using app::Commandline_Task_Runner;

// Runs a program to its end; its exit status.
int Run_Program(const std::string& path, const std::vector<std::string>& arguments) {
  auto task = fnd::Task::create();
  task->setLaunchPath(path);
  task->setArguments(arguments);
  task->setStandardOutput(fnd::Task::Io::null());
  task->setStandardError(fnd::Task::Io::null());
  if (!task->launch()) return -1;
  task->waitUntilExit();
  return task->terminationStatus();
}

void Write(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

// The application's texts, from its English string table.
class Table_Host : public Update_Manager_Downloader_Controller_Host {
 public:
  Table_Host() {
    table = fnd::StringsTable::load(std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) +
                                    "/resources/bundle/English.lproj/InfoPlist.strings");
    EXPECT_TRUE(table);
  }
  std::string Text(const std::string& key) override { return table ? table->value(key, key) : key; }
  std::uint32_t Update_Mode() override { return 0; }
  bool Is_Skin_Choice_Product_Ostrowave() override { return true; }
  bool Is_Product_Allowing_User_Declined_Updates() override { return true; }
  std::string Application_Name() override { return "airdeck"; }
  bool Get_Has_Ever_Contacted_CCS_Before() override { return contacted_Server_Before; }
  bool contacted_Server_Before = true;
  void Terminate_Application() override { ++terminations; }
  bool Open_Web_Page(const std::string& url) override {
    pages.push_back(url);
    return true;
  }
  int terminations = 0;
  std::vector<std::string> pages;
  std::optional<fnd::StringsTable> table;
};

// Acts on NQLAlert panels while they are up: each expected alert is saved as a screenshot (when
// named) and answered with its button.
class Alert_Answerer {
 public:
  struct Answer {
    std::string screenshot;
    const char* button;
  };
  Alert_Answerer(std::initializer_list<Answer> answers) : answers_(answers) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* panel = app::testing::visiblePanel();
      if (!panel) return;
      seen.push_back(app::testing::look(panel));
      if (answers_.empty()) {
        ADD_FAILURE() << "an alert nobody expected: " << seen.back().message;
        app::testing::clickFirst(panel);
        return;
      }
      Answer answer = answers_.front();
      answers_.pop_front();
      if (!answer.screenshot.empty()) wimax::test::saveScreenshot(panel, answer.screenshot);
      app::testing::click(panel, answer.button);
    });
    timer_.start(20);
  }
  bool Done() const { return answers_.empty(); }
  std::vector<app::testing::Seen> seen;

 private:
  std::deque<Answer> answers_;
  QTimer timer_;
};

// The controller of these tests, which also counts how often the debug log was written out.
class Flush_Counting_Controller : public content_test::Recording_Controller,
                                  public app::Controller_Device_Manager_Services_Defaults {
 public:
  void Flush_Debug_Log_Buffer() override { ++flushes; }
  int flushes = 0;
};

// A zip archive of entries with the given modes (a name ending in "/" is a folder).
void Write_Zip(const std::string& path, const std::vector<std::pair<std::string, mode_t>>& entries, const fnd::Bytes& content) {
  ::unlink(path.c_str());
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, mode] : entries) {
    const bool folder = name.back() == '/';
    const zip_int64_t index = folder ? zip_dir_add(archive, name.substr(0, name.size() - 1).c_str(), 0)
                                     : zip_file_add(archive, name.c_str(), zip_source_buffer(archive, content.data(), content.size(), 0), 0);
    ASSERT_GE(index, 0) << name;
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>((folder ? S_IFDIR : S_IFREG) | mode) << 16);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

class Full_Application_Update : public ::testing::Test {
 protected:
  Full_Application_Update() {
    app::testing::gui();
    controller.version = "4.1.2.77";
    content_test::Private_System::Make_Shared_Folder();
    work = system_Root() + "/work";
    fnd::files::createDirectories(work);
    Make_Package("airdeck", work + "/airdeck.deb");
    Make_Package("someone-else", work + "/other.deb");
    EXPECT_EQ(Run_Program("/usr/bin/zip", {"-q", "-j", work + "/update.zip", work + "/airdeck.deb"}), 0);
    EXPECT_EQ(Run_Program("/usr/bin/zip", {"-q", "-j", work + "/other.zip", work + "/other.deb"}), 0);
    // The stand-in for pkexec writes its arguments, one a line, to a record file.
    record = work + "/pkexec.record";
    Write(work + "/pkexec", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + record + "'; done\n", 0755);
    fnd::UserDefaults::standardUserDefaults().setObject(Update_Manager_File_Downloader::kUpdate_Package_Elevation_Tool_Key,
                                                        fnd::Value(work + "/pkexec"));
    // The bundle's root step (only its path is recorded).
    root_Step = bundle.path + "/Contents/MacOS/" + Update_Manager_File_Downloader::kUpdate_Install_Tool_Name;
    fnd::files::createDirectories(bundle.path + "/Contents/MacOS");
    Write(root_Step, "#!/bin/sh\nexit 1\n", 0755);
  }
  ~Full_Application_Update() override {
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(Update_Manager_File_Downloader::kUpdate_Package_Elevation_Tool_Key);
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(Update_Manager_File_Downloader::kUpdate_Package_Signer_Identity_Key);
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(update_client::Update_Manager_URL_Builder::kCCS_Trusted_CA_File_Key);
  }

  static std::string system_Root() { return content_test::Private_System::Root(); }

  // A Debian package named `name`, large enough (incompressible data) not to pass for a web page.
  void Make_Package(const std::string& name, const std::string& out) {
    const std::string tree = work + "/tree-" + name;
    fnd::files::createDirectories(tree + "/DEBIAN");
    fnd::files::createDirectories(tree + "/usr/share/" + name);
    Write(tree + "/DEBIAN/control", "Package: " + name + "\nVersion: 9.9\nArchitecture: all\nMaintainer: Test <t@example.com>\n"
                                    "Description: stand-in package\n");
    std::string noise(300000, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : noise) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x & 0xFF);
    }
    Write(tree + "/usr/share/" + name + "/data.bin", noise);
    EXPECT_EQ(Run_Program("/usr/bin/dpkg-deb", {"--root-owner-group", "-Znone", "--build", tree, out}), 0);
  }

  // A manager and downloader as one start of the program makes them, on a loop with a real clock.
  struct Start {
    explicit Start(Table_Host* host) {
      Update_Manager::Worker_Factories factories;
      factories.make_Downloader = [this, host] {
        auto made = std::make_unique<Update_Manager_File_Downloader>(host, &loop);
        downloader = made.get();
        return made;
      };
      factories.built_In_Libraries = [this](Update_Technology_Type) { return library; };
      manager = std::make_unique<Update_Manager>(&loop, factories);
      manager->Initialize_Update_Manager_If_Needed();
    }
    fnd::RunLoop loop;
    std::shared_ptr<update_test::Fake_Listing_Library> library = std::make_shared<update_test::Fake_Listing_Library>();
    std::unique_ptr<Update_Manager> manager;
    Update_Manager_File_Downloader* downloader = nullptr;
  };

  // Serves `payload` as the software update and runs one download of it; with `signed_As`, the
  // server serves it signed, in an archive under that name, and the client trusts the server's signer.
  void Download(Start& start, const std::string& payload_File, std::uint64_t announced_Size = 0,
                std::optional<std::string> signed_As = std::nullopt) {
    fnd::Bytes payload;
    ASSERT_TRUE(fnd::files::readFile(payload_File, payload));
    sim::ccs::CCS_Server_Scenario scenario = update_test::Every_Service_Scenario();
    for (auto& service : scenario.services) {
      if (service.id != "Software") continue;
      service.offers[0].payload = payload;
      service.offers[0].signed_Package_Name = signed_As;
    }
    server = update_test::Start_Test_Server(scenario);
    ASSERT_TRUE(server);
    fnd::UserDefaults::standardUserDefaults().setObject(update_client::Update_Manager_URL_Builder::kCCS_Trusted_CA_File_Key,
                                                        fnd::Value(server->Authority().caPath()));
    if (signed_As)
      fnd::UserDefaults::standardUserDefaults().setObject(Update_Manager_File_Downloader::kUpdate_Package_Signer_Identity_Key,
                                                          fnd::Value(server->Update_Signer().keyringPath()));
    auto list = std::make_shared<Download_Url_List>();
    update_content::Standard_Item_Contents entry;
    entry.source_Url = "https://127.0.0.1:" + std::to_string(server->Port()) + "/files/Software/Software.bin";
    entry.expected_File_Size = announced_Size;
    list->Add_Item_To_Mini_List(entry);
    const fnd::Bytes raw = fnd::bytesOf("<files id=\"Software\"><file/></files>");
    ASSERT_TRUE(start.manager->Get_Update_Manager_Download_Lists()->Add_Updates_To_Update_List(
        "Software", k_Update_Software_Update, &raw, app::XML_Scan::tree_With_Data(raw), list, 1, 1));
    start.manager->Download_Approved_CCS_XML_List(nullptr, false, false, false);
    start.loop.runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(120),
                            [&] { return start.manager->Get_State_Update_Lists().major == 0; });
    EXPECT_EQ(start.manager->Get_State_Update_Lists().major, 0);
  }

  std::string Holding_Folder(Start& start) {
    return start.downloader->Get_Final_Directory_Path(Update_Manager_File_Downloader::kHolding_Folder_Name).value_or("<none>");
  }

  std::vector<std::string> Recorded() const {
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  void Wait_For_Installer(Start& start) {
    Commandline_Task_Record& task = const_cast<Commandline_Task_Record&>(start.downloader->Get_Installer_Task());
    const auto give_Up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (Commandline_Task_Runner::Is_Task_Still_Launched(&task) && task.is_Executable_Running &&
           std::chrono::steady_clock::now() < give_Up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  Flush_Counting_Controller controller;
  std::string work, record, root_Step;
  std::unique_ptr<sim::ccs::Simulated_CCS_Server> server;
};

TEST_F(Full_Application_Update, PostponedAtTheQuestionAndAcceptedAtTheNextStart) {
  Table_Host host;
  std::string holding;
  {
    Start first(&host);
    // At the start nothing waits yet; the update that comes during this start is not offered before the next.
    bool quits = true;
    first.downloader->Ask_User_To_Accept_Pending_Software_Update(&quits);
    EXPECT_FALSE(quits);
    Alert_Answerer answerer({{"full_update_install_question", "NQLAlert_Second_Button"}});  // "Install Upon Restart"
    Download(first, work + "/airdeck.deb", 0, "airdeck.deb");
    EXPECT_TRUE(answerer.Done());
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].first, "Install Now");
    EXPECT_EQ(answerer.seen[0].second, "Install Upon Restart");
    EXPECT_FALSE(answerer.seen[0].checkBox);
    EXPECT_NE(answerer.seen[0].info.find("A new version of airdeck has been downloaded."), std::string::npos);
    holding = Holding_Folder(first);
    // Unpacked and waiting, with its signature, in a folder of the user's own that only the user
    // can write; nothing handed to the package manager yet.
    EXPECT_TRUE(fnd::files::exists(holding + "airdeck.deb"));
    EXPECT_TRUE(fnd::files::exists(holding + "airdeck.deb.sig"));
    EXPECT_EQ(holding.rfind(platform::Paths::home() + "/", 0), 0u) << holding;
    struct stat info {};
    ASSERT_EQ(::lstat(holding.substr(0, holding.size() - 1).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_TRUE(Recorded().empty());
    first.downloader->Ask_User_To_Accept_Pending_Software_Update(&quits);
    EXPECT_FALSE(quits);
  }
  {
    Start next(&host);
    Alert_Answerer answerer({{"full_update_pending_question", "NQLAlert_First_Button"}});
    bool quits = false;
    next.downloader->Ask_User_To_Accept_Pending_Software_Update(&quits);
    EXPECT_TRUE(answerer.Done());
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].message, "An update is waiting to be installed.");
    EXPECT_TRUE(quits);
    EXPECT_EQ(host.terminations, 1);
    EXPECT_FALSE(next.downloader->Get_User_Still_Busy_With_Updater());
    Wait_For_Installer(next);
    const std::vector<std::string> expected = {root_Step, holding + "airdeck.deb", holding + "airdeck.deb.sig"};
    EXPECT_EQ(Recorded(), expected);
    // Asked once a start.
    next.downloader->Ask_User_To_Accept_Pending_Software_Update(&quits);
    EXPECT_FALSE(quits);
    EXPECT_EQ(host.terminations, 1);
  }
}

// What lies in the holding folder at a start is offered, but only this product's package with a
// good signature of the update signer goes to the root step; the others are refused before the
// elevation tool is started. A holding folder others can write to is not offered at all.
TEST_F(Full_Application_Update, PlantedPackagesWithoutTheSignersSignatureNeverReachTheRootStep) {
  sim::ccs::Simulated_CCS_Update_Signer signer, stranger;
  std::string error;
  ASSERT_TRUE(sim::ccs::Simulated_CCS_Update_Signer::Ensure(system_Root() + "/signer", &signer, &error)) << error;
  ASSERT_TRUE(sim::ccs::Simulated_CCS_Update_Signer::Ensure(system_Root() + "/stranger", &stranger, &error)) << error;
  fnd::UserDefaults::standardUserDefaults().setObject(Update_Manager_File_Downloader::kUpdate_Package_Signer_Identity_Key,
                                                      fnd::Value(signer.keyringPath()));
  fnd::Bytes package, other;
  ASSERT_TRUE(fnd::files::readFile(work + "/airdeck.deb", package));
  ASSERT_TRUE(fnd::files::readFile(work + "/other.deb", other));
  fnd::Bytes altered = package;
  altered[altered.size() / 2] ^= 0xFF;
  const auto good = signer.Sign(package), foreign = stranger.Sign(package), of_Other = signer.Sign(other);
  ASSERT_TRUE(good && foreign && of_Other);
  struct Case {
    const char* name;
    fnd::Bytes package;
    std::optional<fnd::Bytes> signature;
    mode_t folder_Mode;
    bool offered, handed_Over;
  };
  const Case cases[] = {
      {"signed by the update signer", package, *good, 0700, true, true},
      {"no signature", package, std::nullopt, 0700, true, false},
      {"signed by another key", package, *foreign, 0700, true, false},
      {"changed after signing", altered, *good, 0700, true, false},
      {"another product's package, signed", other, *of_Other, 0700, true, false},
      {"in a folder the group can write to", package, *good, 0770, false, false},
  };
  Table_Host host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(record.c_str());
    Start start(&host);
    const std::string holding = Holding_Folder(start);
    fnd::files::removeTree(holding.substr(0, holding.size() - 1));
    ASSERT_TRUE(fnd::files::createDirectories(holding, 0700).ok);
    ::chmod(holding.c_str(), c.folder_Mode);
    ASSERT_TRUE(fnd::files::writeAtomically(holding + "airdeck.deb", c.package).ok);
    if (c.signature) ASSERT_TRUE(fnd::files::writeAtomically(holding + "airdeck.deb.sig", *c.signature).ok);
    Alert_Answerer answerer(c.offered ? std::initializer_list<Alert_Answerer::Answer>{{"", "NQLAlert_First_Button"}}
                                      : std::initializer_list<Alert_Answerer::Answer>{});
    bool quits = false;
    start.downloader->Ask_User_To_Accept_Pending_Software_Update(&quits);
    EXPECT_EQ(answerer.seen.size(), c.offered ? 1u : 0u);
    EXPECT_EQ(quits, c.handed_Over);
    Wait_For_Installer(start);
    if (c.handed_Over)
      EXPECT_EQ(Recorded(), (std::vector<std::string>{root_Step, holding + "airdeck.deb", holding + "airdeck.deb.sig"}));
    else
      EXPECT_TRUE(Recorded().empty());
  }
}

TEST_F(Full_Application_Update, OnlyThisProductsWellFormedPackageIsHandedOver) {
  struct Case {
    const char* name;
    std::string file;
    bool accepted;
  };
  const Case cases[] = {
      {"this product", work + "/airdeck.deb", true},
      {"another package", work + "/other.deb", false},
      {"not a package", work + "/update.zip", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(Update_Manager_File_Downloader::Is_Package_Of_Product(c.file, "airdeck", &why), c.accepted) << why;
  }
  // A holding folder with another product's package: found, refused, nothing run.
  Table_Host host;
  Start start(&host);
  const std::string holding = Holding_Folder(start);
  ASSERT_TRUE(Update_Manager::Create_Directory_Path_And_Permissions_If_Needed(holding));
  fnd::Bytes other;
  ASSERT_TRUE(fnd::files::readFile(work + "/other.deb", other));
  ASSERT_TRUE(fnd::files::writeAtomically(holding + "other.deb", other));
  bool ready = false;
  auto found = start.downloader->Determine_Full_Software_Update_Filepath(holding, &ready);
  EXPECT_TRUE(ready);
  EXPECT_FALSE(start.downloader->Launch_Full_Software_Update(found.value_or("")));
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(Full_Application_Update, ArchivesWithEntriesThatLeaveTheFolderOrAreLinksAreRefused) {
  struct Case {
    const char* name;
    const char* entry;
    bool link;
    bool safe;
  };
  const Case cases[] = {
      {"plain entries", "sub/plain.txt", false, true},
      {"an entry climbing out", "sub/../../evil.txt", false, false},
      {"an absolute entry", "/etc/evil.txt", false, false},
      {"a link", "sub/link", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = work + "/case.zip";
    ::unlink(path.c_str());
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    static const char text[] = "text";
    zip_source_t* source = zip_source_buffer(archive, text, 4, 0);
    const zip_int64_t index = zip_file_add(archive, "top.txt", zip_source_buffer(archive, text, 4, 0), 0);
    ASSERT_GE(index, 0);
    const zip_int64_t added = zip_file_add(archive, c.entry, source, 0);
    ASSERT_GE(added, 0);
    if (c.link) zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(added), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    ASSERT_EQ(zip_close(archive), 0);
    std::string why;
    EXPECT_EQ(Update_Manager_File_Downloader::Zip_Archive_Entries_Are_Safe(path, &why), c.safe) << why;
  }
}

// Whatever modes the archive gave its entries, the unpacked update is writable by its owner alone
// (the files wait to be installed as root) and stays readable.
TEST_F(Full_Application_Update, TheUnpackedUpdateIsWritableByItsOwnerAlone) {
  fnd::Bytes package;
  ASSERT_TRUE(fnd::files::readFile(work + "/airdeck.deb", package));
  Write_Zip(work + "/modes.zip", {{"airdeck.deb", 0666}, {"extras/", 0777}, {"extras/tool", 04777}, {"notes.txt", 0640}}, package);
  Table_Host host;
  Start start(&host);
  Alert_Answerer answerer({{"", "NQLAlert_Second_Button"}});  // "Install Upon Restart"
  Download(start, work + "/modes.zip");
  EXPECT_TRUE(answerer.Done());
  const std::string holding = Holding_Folder(start);
  const struct {
    const char* name;
    mode_t mode;
  } expected[] = {{"airdeck.deb", 0644}, {"extras", 0755}, {"extras/tool", 0755}, {"notes.txt", 0640}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    struct stat info {};
    ASSERT_EQ(::lstat((holding + e.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, e.mode);
  }
}

// A payload that cannot be unpacked: unzip's own failure is explained with the text of its exit
// status, or the archive is refused before unzip runs; either way the holding folder is put right
// and removed, and nothing waits for the next start.
TEST_F(Full_Application_Update, AFailedUnpackIsExplainedAndLeavesNothingToOffer) {
  fnd::Bytes damaged;
  ASSERT_TRUE(fnd::files::readFile(work + "/update.zip", damaged));
  damaged[damaged.size() / 2] ^= 0xFF;  // inside the stored package: its checksum no longer matches
  ASSERT_TRUE(fnd::files::writeAtomically(work + "/damaged.zip", damaged).ok);
  fnd::Bytes package;
  ASSERT_TRUE(fnd::files::readFile(work + "/airdeck.deb", package));
  Write_Zip(work + "/climbing.zip", {{"airdeck.deb", 0644}, {"../airdeck.deb", 0644}}, package);
  struct Case {
    const char* name;
    std::string payload;
    std::optional<std::string> alert_Text;
    bool holding_Folder_Empty_When_Reset;
  };
  const Case cases[] = {
      {"unzip fails", work + "/damaged.zip", update_content::File_List_Installer::Get_Pk_Zip_Error_String(2), false},
      {"refused before unzip", work + "/climbing.zip", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller.lines.clear();
    Table_Host host;
    Start start(&host);
    Alert_Answerer answerer(c.alert_Text ? std::initializer_list<Alert_Answerer::Answer>{{"", "NQLAlert_First_Button"}}
                                         : std::initializer_list<Alert_Answerer::Answer>{});
    Download(start, c.payload);
    ASSERT_EQ(answerer.seen.size(), c.alert_Text ? 1u : 0u);
    if (c.alert_Text) {
      EXPECT_EQ(answerer.seen[0].message, "The downloaded update could not be unpacked.");
      EXPECT_EQ(answerer.seen[0].info, *c.alert_Text);
      EXPECT_TRUE(controller.Logged("Error description of unzip problem = " + *c.alert_Text));
    }
    // An empty folder has nothing to put right: the reset says so before the folder goes.
    EXPECT_EQ(controller.Logged("Error : k_MAJOR_STATE_FILES_RECURSIVE_FILE_PERMISSIONS_RESETTING_4 failed"),
              c.holding_Folder_Empty_When_Reset);
    EXPECT_FALSE(fnd::files::exists(Holding_Folder(start)));
  }
}

// The debug log is written out at the steps of the full update only while this installation has
// never reached the update server.
TEST_F(Full_Application_Update, TheDebugLogIsWrittenOutOnTheWayOnlyBeforeTheServerWasEverReached) {
  for (const bool contacted : {false, true}) {
    SCOPED_TRACE(contacted ? "server reached before" : "server never reached");
    controller.flushes = 0;
    Table_Host host;
    host.contacted_Server_Before = contacted;
    Start start(&host);
    Alert_Answerer answerer({{"", "NQLAlert_Second_Button"}});  // "Install Upon Restart"
    Download(start, work + "/update.zip");
    EXPECT_TRUE(answerer.Done());
    // Unpacked; the question; and the answer.
    EXPECT_EQ(controller.flushes, contacted ? 0 : 4);
  }
}

TEST_F(Full_Application_Update, ASmallPayloadIsAWebPageOfferOpenedInTheBrowserAfterAsking) {
  Write(work + "/page.html", "<html><body>Get the new version here.</body></html>");
  Table_Host host;
  Start start(&host);
  Alert_Answerer answerer({{"", "NQLAlert_First_Button"}});
  Download(start, work + "/page.html");
  EXPECT_TRUE(answerer.Done());
  ASSERT_EQ(host.pages.size(), 1u);
  EXPECT_NE(host.pages[0].find("/files/Software/Software.bin"), std::string::npos);
  EXPECT_FALSE(fnd::files::exists(Holding_Folder(start)));
}

}  // namespace
