// The file downloader against the simulated configuration server: every offer kind fetched and
// stored, a dropped connection taken up again, a stalled server timed out, a certificate the client
// does not trust, payloads whose size or digest disagree with the answer, and a full disk.

#include "update_client/Update_Manager_File_Downloader.h"

#include <sched.h>
#include <sys/mount.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "sim/ccs/Simulated_CCS_Authority.h"
#include "update_content/Supported_File_Enum.h"
#include "update_content/libraries/Built_In_Update_Libraries.h"
#include "update_content/tests/support/Archive_Test_Support.h"
#include "update_client/tests/support/Downloader_Test_Support.h"

namespace {

using namespace update_client;
using update_test::Downloader_Fixture;

// Logged when a transfer fails. The tests that expect good transfers look for its absence, because
// a failed installation raises alerts of its own and would blur a check on alerts alone.
constexpr const char* kTransfer_Failed_Line =
    "*** Error : In Update_Manager:State_Machine_File_Downloader  *** Error : At least one update was not able to be downloaded. It "
    "may download later.";

// Adds to the shared scenario the files these tests ask for by name. The tests pick a file with
// Entry, put it in the queue with Queue, let the download run and then look at the stored files,
// the host's alerts and the server's request log.
class File_Downloader : public Downloader_Fixture {
 protected:
  sim::ccs::CCS_Server_Scenario Scenario() override {
    auto scenario = update_test::Every_Service_Scenario();
    // The loop takes a reference because the new offers have to land in the scenario that is
    // returned; a copy would drop them.
    for (auto& service : scenario.services) {
      sim::ccs::CCS_Offer second;
      second.name = "second.bin";
      second.payload = fnd::bytesOf("second file of " + service.id);
      service.offers.push_back(second);
      if (service.id == "GeneralUpdates") {
        sim::ccs::CCS_Offer large;
        large.name = "Large.bin";
        // A single repeated byte value lets a test rebuild the expected content in place, and
        // 300000 bytes leave room for a connection to break in the middle.
        large.payload = fnd::Bytes(300000, 0x33);
        service.offers.push_back(large);
        // Copied once the payload is set, so the name and the announced size are all that differ.
        // 299999 against 300000 bytes is the smallest possible disagreement.
        sim::ccs::CCS_Offer wrong_Size = large;
        wrong_Size.name = "WrongSize.bin";
        wrong_Size.announced_Size = 299999;
        service.offers.push_back(wrong_Size);
        sim::ccs::CCS_Offer archive;
        archive.name = "Package.zip";
        const std::string made = platform::Paths::root() + "/made.zip";
        // EXPECT is used because an ASSERT macro returns without a value, which does not compile
        // in a function that returns the scenario.
        EXPECT_TRUE(archive_test::Make_Zip(made, {{"inside/one.txt", "installed"}}));
        EXPECT_TRUE(fnd::files::readFile(made, archive.payload).ok);
        service.offers.push_back(archive);
        sim::ccs::CCS_Offer wrong_Digest = large;
        wrong_Digest.name = "WrongDigest.bin";
        // 64 hexadecimal digits have the right form for a SHA-256, so the announced digest is well
        // formed and simply does not match. The size stays correct, which leaves the digest as the
        // one thing that can reject this file.
        wrong_Digest.announced_Sha256 = std::string(64, 'a');
        service.offers.push_back(wrong_Digest);
      }
    }
    return scenario;
  }
};

TEST_F(File_Downloader, EveryOfferKindIsFetchedAndStoredInItsTechnologysFolder) {
  struct Kind {
    const char* service;
    Update_Technology_Type technology;
  };
  // Each row pairs a service of the simulated server with the technology number its update is
  // queued under. Eight rows with two files each give the 16 final reports counted at the end.
  const Kind kinds[] = {{"PrefNets", 1},       {"APNSettings", 5}, {"GeneralUpdates", 7}, {"TWData", 9},
                        {"FeatureManager", 11}, {"Firmware", 13}, {"VoIP", 18},       {"PRL", 19}};
  for (const Kind& kind : kinds) {
    auto first = Entry(kind.service, std::string(kind.service) + ".bin");
    auto second = Entry(kind.service, "second.bin");
    second.contents.path_Local_Finish = "second.bin";
    first.contents.destination_Path_Root = "Base";
    // The root and the path are joined into one flat file name, with "__" for the join, the slash
    // and the colon: "Base" and "Sub/first:one" become "Base__Sub__first__one". No subfolder is
    // expected in the payload folder.
    first.contents.path_Local_Finish = "Sub/first:one";
    ASSERT_TRUE(Queue(kind.service, kind.technology, {first, second})) << kind.service;
  }
  // All eight updates are queued before this one run, so it also shows that the queue moves on
  // from one technology to the next.
  Run();
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.service);
    // A file without a root of its own takes the items' default root.
    const std::vector<std::string> expected = {"Base__Sub__first__one", "CSIDL_COMMON_APPDATA__second.bin"};
    // The whole listing is compared, so a leftover partial file or an extra name fails the test as
    // much as a missing one.
    EXPECT_EQ(Stored(kind.service), expected);
    EXPECT_EQ(Read(Payload_Folder(kind.service) + "/Base__Sub__first__one"), std::string("payload of ") + kind.service);
    EXPECT_EQ(Read(Payload_Folder(kind.service) + "/CSIDL_COMMON_APPDATA__second.bin"), std::string("second file of ") + kind.service);
  }
  // Every transfer succeeded; the stand-in payloads are no installable content, so what the run
  // reports is their failed installation, never a failed transfer.
  EXPECT_FALSE(host.Alerted("CCS_Download_Failed_Bad_Transmit_1"));
  EXPECT_FALSE(controller.Logged(kTransfer_Failed_Line));
  EXPECT_EQ(manager->Get_Update_Manager_Download_Lists()->Items(), nullptr);  // emptied at the end
  // The user saw the transfers: every file's final report, marked good.
  const auto finals = std::count_if(host.progress.begin(), host.progress.end(),
                                    [](const Progress_Bar_List_Item& item) { return item.is_Final_Call && item.is_Final_Call_Receive_Status; });
  // The cast keeps the comparison signed on both sides, since count_if returns a signed count and
  // std::size an unsigned one.
  EXPECT_EQ(finals, 2 * static_cast<long>(std::size(kinds)));
}

TEST_F(File_Downloader, ADroppedConnectionIsTakenUpAgainAndTheFileArrivesWhole) {
  // The retry asks only for the rest of the file; a server without ranges sends it all again.
  struct Case {
    const char* name;
    bool server_Ignores_Ranges;
  };
  for (const Case& c : {Case{"server sends the rest", false}, Case{"server ignores the range", true}}) {
    SCOPED_TRACE(c.name);
    // The request log keeps growing over both cases, so each case counts from the length it finds
    // here.
    const std::size_t before = server->Requests().size();
    server->Set_Ignores_Ranges(c.server_Ignores_Ranges);
    server->Set_Failure(sim::ccs::Failure_Mode::Drop, "files");
    ASSERT_TRUE(Queue("GeneralUpdates", 7, {Entry("GeneralUpdates", "Large.bin")}));
    manager->Download_Approved_CCS_XML_List(nullptr, false, false, false);
    // The first answer is cut off part-way; the server then answers whole.
    fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60), [&] {
      // The predicate does work as well as waiting: when the first file request shows up in the
      // log it turns the failure off. Were it left on, the retry would be cut too and the count of
      // two requests below would not hold.
      if (server->Requests().size() == before) return false;
      server->Set_Failure(sim::ccs::Failure_Mode::None);
      return true;
    });
    // A major state of 0 means that the state machine is idle again; the 120 seconds only bound
    // the wait if it never gets there.
    fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(120),
                                         [&] { return manager->Get_State_Update_Lists().major == 0; });
    const auto requests = server->Requests();
    // One cut request and one retry are expected. This has to be an ASSERT because the lines below
    // index the second request.
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before].range, "");
    // The second request names the first byte that did not come.
    const std::string& range = requests[before + 1].range;
    ASSERT_EQ(range.rfind("bytes=", 0), 0u) << range;
    // Cuts the number out of "bytes=N-": six characters go at the front and one at the end, hence
    // size minus 7. For example "bytes=65536-" has 12 characters, so 5 are kept, "65536".
    const std::string first_Missing = range.substr(6, range.size() - 7);
    EXPECT_EQ(range.back(), '-');
    // Strictly between 0 and 300000 means that part of the file had arrived and was kept, and that
    // part was still missing. With 0 the retry would be a fresh start, not a resumption.
    EXPECT_GT(std::stoul(first_Missing), 0u);
    EXPECT_LT(std::stoul(first_Missing), 300000u);
    EXPECT_TRUE(controller.Logged("CCS XML Update_Manager_Downloader : resuming the transfer at byte " + first_Missing));
    const std::string stored = Read(Payload_Folder("GeneralUpdates") + "/CSIDL_COMMON_APPDATA__Large.bin");
    // Guards the case where the server ignores the range: if its full answer were appended to the
    // part already held, the file would be longer than 300000 bytes.
    EXPECT_EQ(stored.size(), 300000u);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 300000
    // characters.
    EXPECT_TRUE(stored == std::string(300000, '\x33'));
    // (The stand-in payload is no installable content: only its installation may be reported failed.)
    EXPECT_FALSE(host.Alerted("CCS_Download_Failed_Bad_Transmit_1"));
    EXPECT_FALSE(controller.Logged(kTransfer_Failed_Line));
    // Without this removal the second case could pass on the file the first one stored.
    fnd::files::removeTree(Payload_Folder("GeneralUpdates") + "/CSIDL_COMMON_APPDATA__Large.bin");
  }
}

TEST_F(File_Downloader, FailedTransfersStoreNothingAndAreReported) {
  struct Case {
    const char* name;
    sim::ccs::Failure_Mode failure;
    bool foreign_CA;
    const char* file;
    const char* alert;
    const char* alert_Info;
  };
  const Case cases[] = {
      {"stalled server", sim::ccs::Failure_Mode::Stall, false, "Large.bin", "CCS_Download_Failed_Bad_Transmit_1", nullptr},
      {"certificate not trusted", sim::ccs::Failure_Mode::None, true, "Large.bin", "CCS_Download_Failed_Bad_Certs_1",
       "CCS_Download_Failed_Bad_Certs_2\r\rCCS_Download_Failed_Bad_Certs_3"},
      {"size disagrees with the answer", sim::ccs::Failure_Mode::None, false, "WrongSize.bin", "CCS_Download_Failed_Bad_Transmit_1",
       nullptr},
      {"digest disagrees with the answer", sim::ccs::Failure_Mode::None, false, "WrongDigest.bin",
       "CCS_Download_Failed_Bad_Transmit_1", nullptr},
  };
  // A second authority with its own folder. Trusting it in place of the server's own authority
  // makes the server's certificate fail the check while the server itself stays unchanged.
  sim::ccs::Simulated_CCS_Authority foreign;
  std::string error;
  ASSERT_TRUE(sim::ccs::Simulated_CCS_Authority::Ensure(platform::Paths::root() + "/ForeignCA", &foreign, &error)) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.alerts.clear();
    server->Set_Failure(c.failure, "files");
    // Set anew for every row, because the rows after the untrusted certificate need the server's
    // own authority back; otherwise they would fail on the certificate and not on size or digest.
    Trust(c.foreign_CA ? foreign.caPath() : server->Authority().caPath());
    // The stalled server sends nothing to end the wait, so the timeout decides how long that row
    // takes.
    downloader->Set_Payload_Timeout_Seconds(1);
    ASSERT_TRUE(Queue("GeneralUpdates", 7, {Entry("GeneralUpdates", c.file)}));
    Run();
    EXPECT_TRUE(Stored("GeneralUpdates").empty());
    // The certificate row is the one with an info text and another alert than the bad
    // transmission, so it expects two alerts and the other rows one.
    ASSERT_EQ(host.alerts.size(), c.alert_Info && std::string(c.alert) != "CCS_Download_Failed_Bad_Transmit_1" ? 2u : 1u);
    EXPECT_TRUE(host.Alerted(c.alert));
    if (c.alert_Info) {
      // The certificate alert's info ends with the address of the file that could not be fetched,
      // so the expected text is the table's text followed by the full URL. It is looked up in the
      // last of the two alerts.
      const std::string expected = std::string(c.alert_Info) + Base() + "/files/GeneralUpdates/" + c.file;
      EXPECT_EQ(host.alerts.back().info, expected);
    }
    EXPECT_GE(host.failed_Items, 1);
    server->Set_Failure(sim::ccs::Failure_Mode::None);
  }
}

// A run after a check whose permission step left the selection window open reports only into the
// window's rows (every report says so), otherwise into its own progress window; a file the server
// does not have reaches its row with the server's answer.
TEST_F(File_Downloader, AnUpdateChosenInTheSelectionWindowReportsIntoItsRowsWithTheServersAnswer) {
  struct Case {
    const char* name;
    bool selection_Window_Open;
  } cases[] = {{"selection window open", true}, {"no selection window", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This flag of the engine is how the run learns that the selection window is open; the test
    // changes nothing else between the two cases.
    engine->non_Modal_List = c.selection_Window_Open;
    host.progress.clear();
    host.failed_Records.clear();
    host.failed_Results.clear();
    File_Entry missing = Entry("GeneralUpdates", "Large.bin");
    missing.contents.source_Url = Base() + "/files/GeneralUpdates/Missing.bin";
    // The digest belongs to Large.bin, while the URL now names a file the server does not offer.
    // With the digest gone, the server's 404 is the sole reason for the failure.
    missing.expected_Sha256.reset();
    ASSERT_TRUE(Queue("GeneralUpdates", 7, {missing}));
    Run();
    // The loop below would pass on an empty list, so there must be at least one report.
    ASSERT_FALSE(host.progress.empty());
    for (const update_client::Progress_Bar_List_Item& item : host.progress)
      EXPECT_EQ(item.progress.disable_Separate_Progress_Dialogs, c.selection_Window_Open);
    ASSERT_EQ(host.failed_Results.size(), 1u);
    EXPECT_EQ(host.failed_Records[0].disable_Separate_Progress_Dialogs, c.selection_Window_Open);
    EXPECT_EQ(host.failed_Results[0].initial_HTTP_Result_Set, 1);
    EXPECT_EQ(host.failed_Results[0].final_HTTP_Response, 404u);
  }
}

TEST_F(File_Downloader, TheDigestTheTechnologysLibraryReadFromTheAnswerIsChecked) {
  // The general updates library reads the server's answer; each case queues one of its files.
  const std::string answer = sim::ccs::Service_Answer_Document(server_Scenario, "GeneralUpdates", Base()).value_or("");
  const app::XML_Scan::Ref tree = app::XML_Scan::tree_With_Data(answer);
  auto general = update_content::Built_In_Update_Libraries::Make(k_Update_General_Updates);
  ASSERT_TRUE(general);
  bool success = false;
  const auto parsed =
      general->Preflight_Download_Request_For_GUI_Validity(tree, "GeneralUpdates", k_Update_General_Updates, fnd::bytesOf(answer), &success);
  ASSERT_TRUE(parsed && success);
  struct Case {
    const char* file;
    bool stored;
  };
  for (const Case& c : {Case{"Large.bin", true}, Case{"WrongDigest.bin", false}}) {
    SCOPED_TRACE(c.file);
    // The parsed items are reused as they are, one to a list, so the digest under test is the one
    // the library read and not one the test filled in.
    auto list = std::make_shared<update_content::Download_Url_List>();
    for (const auto& item : parsed->Get_List_Of_Urls())
      if (item->Get_Url_List_Item() == Base() + "/files/GeneralUpdates/" + c.file) list->Set_List_Of_Urls({item});
    ASSERT_EQ(list->Get_List_Of_Urls().size(), 1u);
    // Without an expected digest there would be nothing to compare, and WrongDigest.bin, whose
    // size is right, would give no reason for a refusal.
    ASSERT_TRUE(list->Get_Item_Expected_Sha256(0));
    host.alerts.clear();
    ASSERT_TRUE(Queue("GeneralUpdates", k_Update_General_Updates, list));
    Run();
    EXPECT_EQ(Stored("GeneralUpdates").empty(), !c.stored);
    EXPECT_EQ(host.Alerted("CCS_Download_Failed_Bad_Transmit_1"), !c.stored);
    for (const std::string& name : Stored("GeneralUpdates")) fnd::files::removeTree(Payload_Folder("GeneralUpdates") + "/" + name);
  }
}

TEST_F(File_Downloader, ADownloadedPackageIsInstalledByThePackageInstaller) {
  auto entry = Entry("GeneralUpdates", "Package.zip");
  // The installed path below shows how this is resolved: the CSIDL_ prefix turns into a
  // CrossPlatform_ folder under the system-wide resource root, then come "Pkg" and the archive's
  // own "inside/one.txt".
  entry.contents.destination_Path_Root = "CSIDL_COMMON_APPDATA/Pkg/";
  entry.contents.path_Local_Finish.reset();
  entry.contents.identifier = "inside";
  entry.contents.decompression_Action = 2;
  ASSERT_TRUE(Queue("GeneralUpdates", k_Update_General_Updates, {entry}));
  Run();
  const std::optional<std::string> machine = manager->Get_Update_Manager_Registry()->Get_Best_External_User_Storage_File_Path(
      update_content::k_SUPPORTED_FILE_SYSTEMWIDE_RESOURCE_ROOT, true);
  ASSERT_TRUE(machine);
  EXPECT_EQ(Read(*machine + "/CrossPlatform_COMMON_APPDATA/Pkg/inside/one.txt"), "installed");
  EXPECT_TRUE(controller.Logged("CCS XML : *** SUCCESS installing component 0 of package # 0"));
  EXPECT_TRUE(controller.Logged("CCS XML : *** SUCCESS installing package # 0 and its components (0)"));
  // Unlike the plain payloads of the other tests, this archive can really be installed, so no
  // alert at all is acceptable here.
  EXPECT_TRUE(host.alerts.empty());
}

TEST_F(File_Downloader, AFullDiskIsReportedWithNothingLeftUnderTheFinalName) {
  // A private mount namespace with a small file system where the payloads go.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no private mount namespace here";
  const std::string folder = Payload_Folder("GeneralUpdates");
  ASSERT_TRUE(fnd::files::createDirectories(folder).ok);
  // 64 KiB cannot hold the 300000 bytes of Large.bin, so the save runs out of space part-way. The
  // folder was created first because a mount needs an existing mount point.
  ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k"), 0);
  ASSERT_TRUE(Queue("GeneralUpdates", 7, {Entry("GeneralUpdates", "Large.bin")}));
  Run();
  EXPECT_TRUE(host.Alerted("CCS_Download_Generic_Error_1"));
  ASSERT_FALSE(host.alerts.empty());
  EXPECT_EQ(host.alerts.back().info, "(error code = NO_CCS_FILE_SAVE)");
  // front() on an empty list would be undefined, but the streamed message is evaluated only when
  // the check fails, and then the list has an entry.
  EXPECT_TRUE(Stored("GeneralUpdates").empty()) << Stored("GeneralUpdates").front();
  ::umount(folder.c_str());
}

TEST_F(File_Downloader, ASecondStartDuringARunIsRefusedAndAnEmptyQueueEndsQuietly) {
  manager->Download_Approved_CCS_XML_List(nullptr, false, false, false);
  // Called before the run loop gets a turn, so the first start must have marked the manager busy
  // on its own for this one to be refused.
  manager->Download_Approved_CCS_XML_List(nullptr, false, false, false);
  EXPECT_TRUE(controller.Logged("Busy with pending tasks : Download_Approved_CCS_XML_List_If_Possible"));
  fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60),
                                       [&] { return manager->Get_State_Update_Lists().major == 0; });
  EXPECT_TRUE(host.alerts.empty());
  EXPECT_TRUE(controller.Logged("Note : completed State_Machine_File_Downloader ****"));
}

}  // namespace

namespace {

TEST_F(File_Downloader, AnAbortOfEverythingStopsTheTransferAndTheRestOfTheQueue) {
  // A stalled answer keeps the transfer pending, so the abort below meets it in flight and not
  // already finished.
  server->Set_Failure(sim::ccs::Failure_Mode::Stall, "files");
  ASSERT_TRUE(Queue("GeneralUpdates", 7, {Entry("GeneralUpdates", "Large.bin")}));
  ASSERT_TRUE(Queue("PRL", 19, {Entry("PRL", "PRL.bin")}));
  manager->Download_Approved_CCS_XML_List(nullptr, false, false, false);
  // The abort has to wait for the first request to reach the server; earlier there would be no
  // transfer under way to stop.
  fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60), [&] { return !server->Requests().empty(); });
  ASSERT_EQ(server->Requests().size(), 1u);
  EXPECT_TRUE(downloader->Abort_Pending_Download_If_Possible(true, 0));
  fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60),
                                       [&] { return manager->Get_State_Update_Lists().major == 0; });
  server->Set_Failure(sim::ccs::Failure_Mode::None);
  EXPECT_EQ(server->Requests().size(), 1u);  // neither retried nor the next update fetched
  EXPECT_TRUE(Stored("GeneralUpdates").empty());
  EXPECT_TRUE(Stored("PRL").empty());
  // The user asked for the stop, so it is logged but raises no alert, unlike the failed transfers
  // above.
  EXPECT_TRUE(host.alerts.empty());
  EXPECT_TRUE(controller.Logged(
      "*** Error : In State_Machine_File_Downloader User *ABORTED* this item download! Aborting this technology update."));
  EXPECT_TRUE(controller.Logged("All I/O to be aborted"));
}

}  // namespace
