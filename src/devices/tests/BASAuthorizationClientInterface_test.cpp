/*
 * Checks how createServiceWithRights turns the helper tool's answers into results, repairs and
 * alerts. ClientTest plays scripted answers through a fake kit and records the alerts, while
 * LinuxKitTest connects the Linux kit to a helper on a socket in a private folder and reads the
 * stored services back through a Python client. Kit and presenter are set through static functions
 * and so outlast a test, which is why they are cleared again afterwards. Further tests cover the
 * diagnosis of a broken installation, the job description and, as root, the repair.
 */
#include "devices/BASAuthorizationClientInterface.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <unistd.h>

#include <deque>
#include <thread>
#include <string>
#include <vector>

#include "devices/AlertPresenter.h"
#include "foundation/Bundle.h"
#include "platform/HelperChannel.h"
#include "platform/Paths.h"
#include "privhelper/CommandSet.h"
#include "privhelper/tests/HelperProcess.h"
#include "platform/tests/PrivateFolder.h"
#include "support/Subprocess.h"

namespace {

using devices::BASAuthorizationClientInterface;

// Records the message of each alert instead of showing it, and checks that these alerts come
// without extra info and offer neither ignore nor cancel.
class RecordingPresenter : public devices::AlertPresenter {
 public:
  int displayAlert(const std::string& message, const std::string& info, bool allowIgnore, bool allowCancel) override {
    alerts.push_back(message);
    EXPECT_EQ(info, "");
    EXPECT_FALSE(allowIgnore);
    EXPECT_FALSE(allowCancel);
    return 0;
  }
  // Marks the key instead of translating it, so an expected alert shows both which key was used
  // and that it went through the lookup.
  std::string localizedString(const std::string& key) override { return "text of " + key; }
  std::vector<std::string> alerts;
};

// A kit whose answers come from a script, recording what it was asked.
class ScriptedKit : public devices::HelperToolKit {
 public:
  // One planned reply: status is what the kit call returns, reply what it hands back through the
  // out parameter.
  struct Answer {
    std::int32_t status;
    fnd::Value reply;
  };
  std::deque<Answer> executeAnswers;
  // The diagnosis the kit will give; the code under test is expected to pass it on to fixFailure.
  std::uint32_t failCode = devices::kBASFailNotInstalled;
  std::int32_t fixStatus = 0;
  std::vector<std::uint32_t> fixCalls;
  std::vector<fnd::Value> requests;
  int rulesCalls = 0;

  std::int32_t setDefaultRules(devices::AuthorizationRef, const privhelper::BASCommandSpec* commands,
                               const std::string& bundleID, const std::string& table) override {
    ++rulesCalls;
    // Only the first command of the table is checked, by the name of its right.
    EXPECT_STREQ(commands[0].rightName, "com.ostrowave.cell.mac.faroline.connectionmanager.CreateService");
    EXPECT_EQ(table, "BASAuthorizationPrompts");
    return 0;
  }
  std::int32_t executeRequestInHelperTool(devices::AuthorizationRef, const privhelper::BASCommandSpec*,
                                          const std::string&, const fnd::Value& request, fnd::Value& reply) override {
    requests.push_back(request);
    // A request beyond the script fails with the status for errno 111, on Linux a refused
    // connection, so the test does not read from an empty queue.
    if (executeAnswers.empty()) return platform::helper::errnoStatus(111);
    Answer a = executeAnswers.front();
    executeAnswers.pop_front();
    reply = a.reply;
    return a.status;
  }
  std::uint32_t diagnoseFailure(devices::AuthorizationRef, const std::string&) override { return failCode; }
  std::int32_t fixFailure(devices::AuthorizationRef, const std::string&, const std::string& installTool,
                          const std::string& helperTool, std::uint32_t code) override {
    EXPECT_EQ(installTool, "FarolineBASInstallTool");
    EXPECT_EQ(helperTool, "privhelper");
    // Keeps the code of each repair, so a test can check both how often a repair ran and for which
    // diagnosis.
    fixCalls.push_back(code);
    return fixStatus;
  }
};

// A complete successful reply: no tool error, result code 0 and a text that by default holds abc
// between two markers.
fnd::Value goodReply(const std::string& data = "CreateService: Service ID: XXZZXXVVabcXXZZXXVV\n") {
  return fnd::Value::dictionaryOf({{"com.apple.dts.BetterAuthorizationSample.error", 0},
                                   {"ResultCode", 0},
                                   {"ResultData", data}});
}

class ClientTest : public ::testing::Test {
 protected:
  // The fixture keeps its own pointers to both objects, so a test can still change the script and
  // read the records after they are installed.
  void SetUp() override {
    BASAuthorizationClientInterface::setKit(kit);
    devices::AlertPresenter::setShared(presenter);
  }
  void TearDown() override {
    BASAuthorizationClientInterface::setKit(nullptr);
    devices::AlertPresenter::setShared(nullptr);
  }
  // Sends a plain request with an empty old key and both flags off, for tests in which only the
  // outcome matters.
  fnd::Value call() {
    devices::HelperAuthorization auth;
    return BASAuthorizationClientInterface::createServiceWithRights(&auth, "/path/service.plist", "", false, false);
  }
  std::shared_ptr<ScriptedKit> kit = std::make_shared<ScriptedKit>();
  std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
};

TEST_F(ClientTest, RequestCarriesTheKeysAndFlagsAsNumbers) {
  kit->executeAnswers.push_back({0, goodReply()});
  devices::HelperAuthorization auth;
  BASAuthorizationClientInterface::createServiceWithRights(&auth, "DELETE", "OLD-ID", true, false);
  ASSERT_EQ(kit->requests.size(), 1u);
  // The flags must arrive as the numbers 1 and 0, not as booleans, and the word DELETE travels in
  // the key for the path.
  EXPECT_EQ(kit->requests[0], fnd::Value::dictionaryOf({{"com.apple.dts.BetterAuthorizationSample.command", "CreateService"},
                                                        {"OldKeyName", "OLD-ID"},
                                                        {"PathToStream", "DELETE"},
                                                        {"SaveService", 1},
                                                        {"MoveServiceToTop", 0}}));
  EXPECT_EQ(kit->rulesCalls, 1);
  // A null string leaves its key out.
  fnd::Value r = BASAuthorizationClientInterface::makeRequest(nullptr, nullptr, false, true);
  EXPECT_FALSE(r.contains("OldKeyName"));
  EXPECT_FALSE(r.contains("PathToStream"));
  EXPECT_EQ(r["MoveServiceToTop"].toInteger(), 1);
}

TEST_F(ClientTest, OutcomesByScenario) {
  // The replies from here on each lack or break one part, to show which gap leads to which alert.
  const fnd::Value noCode = fnd::Value::dictionaryOf({{"com.apple.dts.BetterAuthorizationSample.error", 0},
                                                      {"ResultData", "x"}});
  const fnd::Value noData = fnd::Value::dictionaryOf({{"com.apple.dts.BetterAuthorizationSample.error", 0},
                                                      {"ResultCode", 0}});
  // The kit call itself succeeds with this reply; the failure is found only in the error key
  // inside it.
  const fnd::Value toolError = fnd::Value::dictionaryOf({{"com.apple.dts.BetterAuthorizationSample.error", 100022}});
  const fnd::Value noErrorKey = fnd::Value::dictionaryOf({{"ResultCode", 0}, {"ResultData", "x"}});
  // One scenario: the answers in order, the diagnosis and the repair's status, then what must come
  // out. The status -128 stands for a cancel, which gives no result and no alert whether it comes
  // from the first request, the repair or the second request.
  struct Case {
    const char* what;
    std::vector<ScriptedKit::Answer> answers;
    std::uint32_t failCode;
    std::int32_t fixStatus;
    bool result;
    std::vector<std::uint32_t> fixCalls;
    std::vector<std::string> alerts;
  } cases[] = {
      {"delivered", {{0, goodReply()}}, 3, 0, true, {}, {}},
      {"not installed, repaired, second request delivered", {{100002, {}}, {0, goodReply()}}, 3, 0, true, {3}, {}},
      {"job disabled: the enable repair", {{100111, {}}, {0, goodReply()}}, 1, 0, true, {1}, {}},
      {"cancelled", {{-128, {}}}, 3, 0, false, {}, {}},
      {"repair cancelled", {{100002, {}}}, 3, -128, false, {3}, {}},
      {"second request cancelled", {{100002, {}}, {-128, {}}}, 3, 0, false, {3}, {}},
      {"repair fails with -60032", {{100002, {}}}, 3, -60032, false, {3}, {"text of Status_Message_AuthFailed"}},
      {"repair fails otherwise", {{100002, {}}}, 2, -60031, false, {2}, {"text of Status_Message_381"}},
      {"second request fails", {{100002, {}}, {100111, {}}}, 3, 0, false, {3}, {"text of Status_Message_381"}},
      {"tool answers 100022", {{0, toolError}}, 3, 0, false, {}, {"text of Status_Message_381"}},
      {"reply without error key", {{0, noErrorKey}}, 3, 0, false, {}, {"text of Status_Message_381"}},
      {"no ResultCode", {{0, noCode}}, 3, 0, false, {}, {"text of Error_Message_3813"}},
      {"no ResultData", {{0, noData}}, 3, 0, false, {}, {"text of Error_Message_3813"}},
      {"neither ResultCode nor ResultData",
       {{0, fnd::Value::dictionaryOf({{"com.apple.dts.BetterAuthorizationSample.error", 0}})}},
       3, 0, false, {}, {"text of Error_Message_3813", "text of Error_Message_3813"}},
      {"no markers is still a result", {{0, goodReply("CreateService: nothing\n")}}, 3, 0, true, {}, {}},
  };
  // In the second scenario the first request fails with 100002, the diagnosis gives 3, the repair
  // for 3 returns 0 and the second request is delivered: a result, one repair and no alert.
  for (const Case& c : cases) {
    kit->executeAnswers.assign(c.answers.begin(), c.answers.end());
    kit->failCode = c.failCode;
    kit->fixStatus = c.fixStatus;
    // Kit and presenter serve all scenarios of this test, so their records are emptied before each
    // one.
    kit->fixCalls.clear();
    presenter->alerts.clear();
    fnd::Value result = call();
    EXPECT_EQ(!result.isNull(), c.result) << c.what;
    if (c.result) {
      // The good reply has three keys, the result only two: the tool's error key is not passed on.
      EXPECT_EQ(result.size(), 2u) << c.what;
      // The fallback of -1 makes a missing code fail the check, as 0 is the value expected.
      EXPECT_EQ(result["ResultCode"].toInteger(-1), 0) << c.what;
      EXPECT_TRUE(result["ResultData"].isString()) << c.what;
    }
    EXPECT_EQ(kit->fixCalls, c.fixCalls) << c.what;
    EXPECT_EQ(presenter->alerts, c.alerts) << c.what;
    // A leftover answer would mean that a planned request, such as the one after a repair, was
    // never sent.
    EXPECT_TRUE(kit->executeAnswers.empty()) << c.what;
  }
}

// The real kit against the real tool.
class LinuxKitTest : public ::testing::Test {
 protected:
  // Only the kit is cleared here; tests of this fixture that install a presenter clear it
  // themselves.
  void TearDown() override { BASAuthorizationClientInterface::setKit(nullptr); }
  fnd::Value call(const std::string& path, const std::string& oldKey, bool save = false, bool move = false) {
    devices::HelperAuthorization auth;
    return BASAuthorizationClientInterface::createServiceWithRights(&auth, path.c_str(), oldKey.c_str(), save, move);
  }
  // Asks for the stored services through a separate process, so the check does not rest on what
  // the tool's own reply claims. AIRDECK_TEST_SOURCE_DIR must be set, because a std::string cannot
  // be built from the null that getenv returns otherwise.
  fnd::Value storeSeenByPython() {
    std::string script = std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) + "/src/privhelper/tests/helper_client.py";
    auto r = testsupport::runProcess({"python3", script, "store", platform::Paths::networkServicePreferences()});
    EXPECT_TRUE(r.ok()) << r.err;
    fnd::Value out;
    fnd::plist::parse(fnd::Bytes(r.out.begin(), r.out.end()), out);
    return out["answer"];
  }
  // Writes the description into the test's folder under the given name; the outcome serves as the
  // path of the request.
  std::string describe(const fnd::Value& d, const std::string& name) {
    return platformtest::writeDescription(folder.path() + "/" + name, d);
  }
  platformtest::PrivateFolder folder;
};

TEST_F(LinuxKitTest, CreatesReusesSavesMovesRestoresAndDeletesThroughTheTool) {
  std::string socket = folder.socketPath();
  // Allowing the test's own user ID lets the helper accept its requests.
  privtest::HelperProcess helper(socket, {"--allow-uid", std::to_string(::getuid()), "--admin-group", ""});
  ASSERT_TRUE(helper.ready());
  BASAuthorizationClientInterface::setKit(devices::HelperToolKit::linuxKit(socket));

  fnd::Value r = call(describe(platformtest::modemDescription("A"), "a.plist"), "");
  // The new service's ID is found only inside the result text, so it has to be extracted before
  // later requests can name the service.
  std::string a = privhelper::serviceIDFromResult(r["ResultData"].toString());
  ASSERT_FALSE(a.empty()) << r.description();
  std::string b = privhelper::serviceIDFromResult(call(describe(platformtest::modemDescription("B"), "b.plist"), "")["ResultData"].toString());
  ASSERT_FALSE(b.empty());
  // Reuse A without change of ID.
  EXPECT_EQ(privhelper::serviceIDFromResult(call(describe(platformtest::modemDescription("A2"), "a2.plist"), a)["ResultData"].toString()), a);
  // Save B's entities while overwriting it, and move it to the top.
  r = call(describe(platformtest::modemDescription("B2"), "b2.plist"), b, true, true);
  EXPECT_NE(r["ResultData"].toString().find("Saving\n"), std::string::npos);
  fnd::Value s = storeSeenByPython();
  // B was created after A but now comes first, which shows the move; reusing A kept its ID and did
  // not add a third entry.
  EXPECT_EQ(s["order"], fnd::Value::arrayOf({b, a}));
  EXPECT_EQ(s["services"][a]["UserDefinedName"].toString(), "A2");
  EXPECT_EQ(s["services"][b]["UserDefinedName"].toString(), "B2");
  // Restore and delete.
  call("RESTORE.SERVICE", b);
  // The saved copy was taken when B2 overwrote B, so the restore brings back the first
  // description.
  EXPECT_EQ(storeSeenByPython()["services"][b], platformtest::modemDescription("B"));
  r = call("DELETE", a);
  EXPECT_EQ(r["ResultCode"].toInteger(-1), 0);
  s = storeSeenByPython();
  // The deleted service has to leave both the order and the table of services, while B stays.
  EXPECT_EQ(s["order"], fnd::Value::arrayOf({b}));
  EXPECT_FALSE(s["services"].contains(a));
}

TEST_F(LinuxKitTest, RefusedPeerGetsAnAlertAndNoResult) {
  std::string socket = folder.socketPath();
  // The only allowed user ID is 4242 above the test's own, so the helper refuses this peer.
  privtest::HelperProcess helper(socket, {"--allow-uid", std::to_string(::getuid() + 4242), "--admin-group", ""});
  ASSERT_TRUE(helper.ready());
  auto presenter = std::make_shared<RecordingPresenter>();
  devices::AlertPresenter::setShared(presenter);
  BASAuthorizationClientInterface::setKit(devices::HelperToolKit::linuxKit(socket));
  EXPECT_TRUE(call(describe(platformtest::modemDescription(), "m.plist"), "").isNull());
  EXPECT_EQ(presenter->alerts, std::vector<std::string>{"text of Status_Message_381"});
  // The refusal must come before any write, so not even an empty preferences file may appear.
  EXPECT_FALSE(fnd::files::exists(platform::Paths::networkServicePreferences()));
  devices::AlertPresenter::setShared(nullptr);
}

// With polkit asked by the tool, a dismissed authentication dialog comes back as a cancel (no
// result, no alert) and a refusal as a failure with its alert; neither reaches the handler.
TEST_F(LinuxKitTest, DismissedAuthenticationIsACancelAndARefusalAnAlert) {
  std::string fake = folder.path() + "/pkcheck";
  std::string answer = folder.path() + "/answer";
  // Stands in for pkcheck and exits with the number found in the answer file. The file is read on
  // each run, so a scenario can change the answer while the server keeps running.
  std::string script = "#!/usr/bin/env python3\nimport sys\nsys.exit(int(open('" + answer + "').read()))\n";
  fnd::files::writeAtomically(fake, fnd::Bytes(script.begin(), script.end()), 0755);
  platform::helper::Server::Options options;
  options.socketPath = folder.socketPath();
  options.idleTimeoutSeconds = 0;
  // With no allowed users and no admin group, the decision rests on the fake pkcheck alone.
  options.policy.allowedUids.clear();
  options.policy.adminGroup.clear();
  options.policy.usePolkit = true;
  options.policy.pkcheckPath = fake;
  bool reached = false;
  platform::helper::Server server(
      options, {{"CreateService", privhelper::rightForCommand("CreateService"),
                 [&](const platform::helper::PeerCredentials&, const fnd::Value&, fnd::Value&) {
                   // Only notes that it ran; with every authentication below dismissed or refused,
                   // it must not.
                   reached = true;
                   return 0;
                 }}});
  ASSERT_TRUE(server.open().ok);
  // The server needs a thread of its own, as the requests below wait for its answers on this one.
  std::thread thread([&] { server.run(); });
  auto presenter = std::make_shared<RecordingPresenter>();
  devices::AlertPresenter::setShared(presenter);
  BASAuthorizationClientInterface::setKit(devices::HelperToolKit::linuxKit(options.socketPath));
  struct Case {
    const char* pkcheckStatus;
    std::vector<std::string> alerts;
  } cases[] = {{"3", {}}, {"1", {"text of Status_Message_381"}}, {"2", {"text of Status_Message_381"}}};
  // Exit status 3 is the dismissed dialog and stays silent; 1 and 2 are refusals and show the
  // alert.
  for (const Case& c : cases) {
    presenter->alerts.clear();
    // Writes just the single digit, without the terminating zero of the string.
    fnd::files::writeAtomically(answer, fnd::Bytes(c.pkcheckStatus, c.pkcheckStatus + 1));
    EXPECT_TRUE(call(describe(platformtest::modemDescription(), "m.plist"), "").isNull()) << c.pkcheckStatus;
    EXPECT_EQ(presenter->alerts, c.alerts) << c.pkcheckStatus;
  }
  EXPECT_FALSE(reached);
  // The stop has to come first: join waits until run has returned.
  server.stop();
  thread.join();
  devices::AlertPresenter::setShared(nullptr);
}

TEST_F(LinuxKitTest, DiagnosisFollowsTheInstalledLayout) {
  const std::string id = privhelper::kBundleIdentifier;
  std::string socket = folder.socketPath();
  auto kit = devices::HelperToolKit::linuxKit(socket);
  devices::HelperAuthorization auth;
  // The installation is built up piece by piece, and each step must change the diagnosis: nothing,
  // tool only, tool and job, then a helper that answers.
  EXPECT_EQ(kit->diagnoseFailure(&auth, id), devices::kBASFailNotInstalled);
  std::string tool = platform::Paths::privilegedHelperTool(id);
  fnd::files::createDirectories(tool.substr(0, tool.rfind('/')));
  // One byte is enough, since the file only has to exist as an executable for this step.
  fnd::files::writeAtomically(tool, fnd::Bytes{'x'}, 0755);
  EXPECT_EQ(kit->diagnoseFailure(&auth, id), devices::kBASFailPartiallyInstalled);
  std::string job = platform::Paths::launchDaemonPlist(id);
  fnd::files::createDirectories(job.substr(0, job.rfind('/')));
  fnd::plist::writeFile(job, privhelper::helperToolJob(id));
  EXPECT_EQ(kit->diagnoseFailure(&auth, id), devices::kBASFailDisabled);
  privtest::HelperProcess helper(socket, {"--allow-uid", std::to_string(::getuid())});
  ASSERT_TRUE(helper.ready());
  // With tool, job and a running helper in place none of the known causes is left, so the
  // diagnosis is unknown.
  EXPECT_EQ(kit->diagnoseFailure(&auth, id), devices::kBASFailUnknown);
}

TEST(HelperToolJob, DescribesTheToolAndItsSocket) {
  fnd::Value job = privhelper::helperToolJob("com.example.id");
  EXPECT_EQ(job["Label"].toString(), "com.example.id");
  EXPECT_EQ(job["Disabled"], fnd::Value(true));
  EXPECT_EQ(job["OnDemand"], fnd::Value(true));
  EXPECT_EQ(job["ServiceIPC"], fnd::Value(true));
  EXPECT_EQ(job["ProgramArguments"], fnd::Value::arrayOf({platform::Paths::privilegedHelperTool("com.example.id")}));
  const fnd::Value& socket = job["Sockets"]["MasterSocket"];
  EXPECT_EQ(socket["SockFamily"].toString(), "Unix");
  EXPECT_EQ(socket["SockType"].toString(), "Stream");
  EXPECT_EQ(socket["SockPathName"].toString(), platform::Paths::helperSocket("com.example.id"));
  // 438 is octal 0666 (6*64 + 6*8 + 6), read and write for everyone; the plist holds it as a
  // decimal number.
  EXPECT_EQ(socket["SockPathMode"].toInteger(), 438);
}

}  // namespace

namespace {

// The real repair, as root, installing below the test's root prefix.
TEST_F(LinuxKitTest, RepairInstallsAndEnables) {
  // Skipped for other users, because the install tool needs root to do its work.
  if (::geteuid() != 0) GTEST_SKIP() << "the repair runs the install tool as root";
  fnd::Bundle::setMainBundlePath(std::getenv("AIRDECK_BUNDLE_DIR"));
  const std::string id = privhelper::kBundleIdentifier;
  auto kit = devices::HelperToolKit::linuxKit(folder.socketPath());
  devices::HelperAuthorization auth;
  ASSERT_EQ(kit->diagnoseFailure(&auth, id), devices::kBASFailNotInstalled);
  EXPECT_EQ(kit->fixFailure(&auth, id, "FarolineBASInstallTool", "privhelper", devices::kBASFailNotInstalled), 0);
  // Installing alone does not finish the repair: the diagnosis moves on to disabled, and the
  // second repair with that code enables the job.
  EXPECT_EQ(kit->diagnoseFailure(&auth, id), devices::kBASFailDisabled);
  EXPECT_EQ(kit->fixFailure(&auth, id, "FarolineBASInstallTool", "privhelper", devices::kBASFailDisabled), 0);
  // The temporary job file is gone.
  std::vector<std::string> left;
  fnd::files::enumerate(folder.tmp(), false, left);
  EXPECT_TRUE(left.empty());
  // A missing install tool is a failure.
  EXPECT_EQ(kit->fixFailure(&auth, id, "NoSuchInstallTool", "privhelper", devices::kBASFailNotInstalled),
            platform::helper::kStatusToolExecuteFailure);
  // The bundle path is shared by the whole process, so it is reset for the tests that follow.
  fnd::Bundle::setMainBundlePath("");
}

}  // namespace
