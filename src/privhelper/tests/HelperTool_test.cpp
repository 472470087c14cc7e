// privhelper as a whole, through its socket, driven by a client written in Python from the wire
// description alone.

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <string>
#include <vector>

#include "HelperProcess.h"
#include "platform/tests/PrivateFolder.h"
#include "platform/Paths.h"
#include "support/Subprocess.h"

namespace {

using platformtest::modemDescription;

// Each test builds a fresh fixture, starts a HelperProcess on socketPath and then goes through
// send(), which writes the request to a file and has the Python client deliver it. Results are
// judged twice: by the reply, and by the store file on disk, which shows what the helper really
// changed.
class HelperToolTest : public ::testing::Test {
 protected:
  // The environment variable must be set: getenv gives null for an unset one, and a std::string
  // cannot be built from null.
  std::string script() const { return std::string(std::getenv("AIRDECK_TEST_AREA_DIR")) + "/tests/helper_client.py"; }

  // Runs the Python client; answers its "answer" value.
  fnd::Value python(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"python3", script()};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::ProcessResult r = testsupport::runProcess(argv);
    // EXPECT and not ASSERT, since the fatal macros need a void function. After a failed run or
    // parse the test goes on with whatever `out` holds, so its later checks may fail too.
    EXPECT_TRUE(r.ok()) << r.err;
    fnd::Value out;
    fnd::Status st = fnd::plist::parse(fnd::Bytes(r.out.begin(), r.out.end()), out);
    EXPECT_TRUE(st.ok) << st.message << r.out;
    return out["answer"];
  }
  fnd::Value send(const fnd::Value& req) {
    // The counter gives each request its own file, request0.plist, request1.plist and so on, so a
    // failed test's earlier requests are not overwritten.
    std::string path = folder.path() + "/request" + std::to_string(requests++) + ".plist";
    platformtest::writeDescription(path, req);
    return python({"request", socketPath, path});
  }
  // The flags are Values and not ints so that a test can send a fraction, a boolean or a string
  // where the tool expects a number.
  static fnd::Value createRequest(const std::string& oldKey, const std::string& path, fnd::Value save = 0,
                                  fnd::Value move = 0) {
    return fnd::Value::dictionaryOf({{"com.apple.dts.BetterAuthorizationSample.command", "CreateService"},
                                     {"OldKeyName", oldKey},
                                     {"PathToStream", path},
                                     {"SaveService", save},
                                     {"MoveServiceToTop", move}});
  }
  std::string storePath() const { return platform::Paths::networkServicePreferences(); }
  // Reads the file anew on each call, so a result kept in a variable shows the store as it was
  // then; call again after a request that should change it.
  fnd::Value store() { return python({"store", storePath()}); }
  std::string describe(const fnd::Value& d, const std::string& name) {
    return platformtest::writeDescription(folder.path() + "/" + name, d);
  }

  // Must stay declared before socketPath: members are initialised in declaration order, and
  // socketPath asks the folder for its path.
  platformtest::PrivateFolder folder;
  std::string socketPath = folder.socketPath();
  int requests = 0;
};

// The steps build on each other. The order list goes from [a, b] to [b, a] to [b], and the restore
// near the end needs the copy saved by the reuse step before it.
TEST_F(HelperToolTest, PythonClientCreatesReusesSavesMovesRestoresAndDeletes) {
  // The test's own uid is allowed and the group name is empty, so access rests on the uid alone.
  privtest::HelperProcess helper(socketPath, {"--allow-uid", std::to_string(::getuid()), "--admin-group", ""});
  ASSERT_TRUE(helper.ready());

  // Create.
  fnd::Value reply = send(createRequest("", describe(modemDescription("Modem A"), "a.plist")));
  // The fallback of -1 keeps a missing key from passing as the expected 0.
  EXPECT_EQ(reply["com.apple.dts.BetterAuthorizationSample.error"].toInteger(-1), 0);
  EXPECT_EQ(reply["ResultCode"].toInteger(-1), 0);
  std::string a = reply["ServiceID"].toString();
  // Fatal, because the identifier is the key for the store lookups and the delete request below.
  ASSERT_EQ(a.size(), 36u) << reply.description();
  fnd::Value s = store();
  EXPECT_EQ(s["services"][a], modemDescription("Modem A"));
  EXPECT_EQ(s["creators"][a].toString(), "com.ostrowave.cell.mac.faroline.connectionmanager");

  // A second service, then reuse the first with save (2 counts as yes) and move it to the top.
  std::string b = send(createRequest("", describe(modemDescription("Modem B"), "b.plist")))["ServiceID"].toString();
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(store()["order"], fnd::Value::arrayOf({a, b}));
  // The request names b as the old key: b keeps its identifier, its description becomes "Modem
  // B2", and the move flag puts it ahead of a.
  reply = send(createRequest(b, describe(modemDescription("Modem B2"), "b2.plist"), 2, 1));
  EXPECT_EQ(reply["ServiceID"].toString(), b);
  // One search for both lines together also proves that saving directly follows the choice of the
  // old service.
  EXPECT_NE(reply["ResultData"].toString().find("Use Old\nSaving\n"), std::string::npos);
  s = store();
  EXPECT_EQ(s["order"], fnd::Value::arrayOf({b, a}));
  EXPECT_EQ(s["services"][b]["UserDefinedName"].toString(), "Modem B2");
  // Still two: reusing a key replaces the entry and adds no third service.
  EXPECT_EQ(s["services"].size(), 2u);

  // Restore B's saved entities.
  reply = send(createRequest(b, "RESTORE.SERVICE"));
  // The word stands where a path would. The description saved before the overwrite comes back, so
  // "Modem B2" turns into "Modem B" under the same identifier.
  EXPECT_EQ(reply["ServiceID"].toString(), b);
  EXPECT_EQ(store()["services"][b], modemDescription("Modem B"));

  // Delete A.
  reply = send(createRequest(a, "DELETE"));
  // The whole text is compared, so a delete must report nothing beyond this echo of its arguments.
  EXPECT_EQ(reply["ResultData"].toString(), "\nCreateService: Old Key Name " + a + ", Path DELETE\n");
  s = store();
  EXPECT_EQ(s["order"], fnd::Value::arrayOf({b}));
  EXPECT_FALSE(s["services"].contains(a));
}

// Covers the request checks in two stages: requests refused outright, which carry an error and no
// result keys, and requests that are accepted but whose work fails or whose flags count as no.
TEST_F(HelperToolTest, RequestKeysAndFlags) {
  privtest::HelperProcess helper(socketPath, {"--allow-uid", std::to_string(::getuid()), "--admin-group", ""});
  ASSERT_TRUE(helper.ready());
  std::string path = describe(modemDescription(), "m.plist");
  const char* kError = "com.apple.dts.BetterAuthorizationSample.error";

  struct Case {
    const char* what;
    fnd::Value request;
    std::int64_t error;
  };
  // Each bad request is a valid one with a single key removed or changed, so the refusal can only
  // come from that key.
  fnd::Value noOld = createRequest("", path);
  noOld.erase("OldKeyName");
  fnd::Value pathNumber = createRequest("", path);
  pathNumber.set("PathToStream", 7);
  // The limit is tested at its edge: "/" plus 1023 letters makes 1024 bytes and is refused, while
  // a key of 1023 bytes is accepted further down. A missing key and a wrong type share one error
  // code; excess length has another.
  Case cases[] = {
      {"missing OldKeyName", noOld, 100022},
      {"PathToStream not a string", pathNumber, 100022},
      {"OldKeyName of 1024 bytes", createRequest(std::string(1024, 'k'), path), -4960},
      {"PathToStream of 1024 bytes", createRequest("", "/" + std::string(1023, 'p')), -4960},
  };
  for (const Case& c : cases) {
    fnd::Value reply = send(c.request);
    EXPECT_EQ(reply[kError].toInteger(), c.error) << c.what;
    EXPECT_FALSE(reply.contains("ResultCode")) << c.what;
    EXPECT_FALSE(reply.contains("ResultData")) << c.what;
  }
  // The helper started with no store, so the absent file proves that none of the four requests
  // wrote anything.
  EXPECT_FALSE(fnd::files::exists(storePath()));

  // 1023 bytes still convert; a missing file is reported in the text with ResultCode 0.
  fnd::Value reply = send(createRequest(std::string(1023, 'k'), folder.path() + "/missing.plist"));
  EXPECT_EQ(reply[kError].toInteger(-1), 0);
  EXPECT_EQ(reply["ResultCode"].toInteger(-1), 0);
  EXPECT_NE(reply["ResultData"].toString().find("Could Not Open Stream\n"), std::string::npos);
  EXPECT_EQ(reply["ServiceID"].toString(), "");
  EXPECT_FALSE(fnd::files::exists(storePath()));

  // SaveService 0.5 is no; a boolean is not a number.
  std::string id = send(createRequest("", path))["ServiceID"].toString();
  std::string saved = folder.tmp() + "/QL.Saved.Service.xml";
  for (fnd::Value flag : {fnd::Value(0.5), fnd::Value(true), fnd::Value("1")}) {
    reply = send(createRequest(id, path, flag));
    EXPECT_EQ(reply["ResultData"].toString().find("Saving"), std::string::npos) << flag.description();
    EXPECT_FALSE(fnd::files::exists(saved));
  }
  // 2.0 is a floating-point value just as 0.5 is, so it is the value and not the numeric type that
  // decides.
  reply = send(createRequest(id, path, 2.0));
  EXPECT_NE(reply["ResultData"].toString().find("Saving\n"), std::string::npos);

  // An unknown command.
  fnd::Value other = createRequest("", path);
  // The other keys stay valid, so the error is the command's own and differs from the one for bad
  // keys.
  other.set("com.apple.dts.BetterAuthorizationSample.command", "RemoveEverything");
  EXPECT_EQ(send(other)[kError].toInteger(), 100038);
}

TEST_F(HelperToolTest, MalformedMessagesAreRefusedAndChangeNothing) {
  privtest::HelperProcess helper(socketPath, {"--allow-uid", std::to_string(::getuid()), "--admin-group", ""});
  ASSERT_TRUE(helper.ready());
  struct Case {
    const char* kind;
    std::int64_t error;
  } cases[] = {
      {"zero-length", 100022}, {"over-limit", 100090}, {"binary", 100022},
      {"array-root", 100022},  {"not-plist", 100022},
  };
  // One helper takes all the cases in turn, so each case after the first also shows that the
  // message before it did not stop the tool.
  for (const Case& c : cases) {
    fnd::Value reply = python({"raw", socketPath, c.kind});
    EXPECT_EQ(reply["com.apple.dts.BetterAuthorizationSample.error"].toInteger(), c.error) << c.kind;
    // The error must be the only key: a refused message yields no result code, text or identifier.
    EXPECT_EQ(reply.size(), 1u) << c.kind;
  }
  EXPECT_FALSE(fnd::files::exists(storePath()));
  // The tool still serves well-formed requests afterwards.
  EXPECT_FALSE(send(createRequest("", describe(modemDescription(), "m.plist")))["ServiceID"].toString().empty());
}

TEST_F(HelperToolTest, UnauthorisedPeerIsRefused) {
  // Both rules are made to fail: the allowed uid is the test's own plus 4242, and the group does
  // not exist. Run as root, this also shows that an explicit uid list leaves root no access of its
  // own.
  privtest::HelperProcess helper(socketPath, {"--allow-uid", std::to_string(::getuid() + 4242), "--admin-group",
                                              "airdeck-no-such-group"});
  ASSERT_TRUE(helper.ready());
  std::string path = describe(modemDescription(), "m.plist");
  fnd::Value reply = send(createRequest("", path));
  EXPECT_EQ(reply["com.apple.dts.BetterAuthorizationSample.error"].toInteger(), -60005);
  EXPECT_FALSE(reply.contains("ResultData"));
  EXPECT_FALSE(fnd::files::exists(storePath()));
}

TEST_F(HelperToolTest, AdminGroupMembershipGrantsAccess) {
  // The test's own primary group stands in for the administrator group.
  struct group* g = ::getgrgid(::getgid());
  // getgrgid gives null when the group id has no entry, and gr_name is read from it just below.
  ASSERT_NE(g, nullptr);
  // The uid rule cannot match, so a success can only come from the group.
  privtest::HelperProcess helper(socketPath, {"--allow-uid", std::to_string(::getuid() + 4242), "--admin-group",
                                              g->gr_name});
  ASSERT_TRUE(helper.ready());
  fnd::Value reply = send(createRequest("", describe(modemDescription(), "m.plist")));
  EXPECT_EQ(reply["com.apple.dts.BetterAuthorizationSample.error"].toInteger(-1), 0);
  EXPECT_FALSE(reply["ServiceID"].toString().empty());
}

// Each block writes the settings before it starts its own helper, and passes no arguments, so the
// rules can come only from the file or from the built-in defaults.
TEST_F(HelperToolTest, AccessRulesFromTheSettingsFile) {
  std::string settings = folder.root() + "/etc/airdeck/privhelper.plist";
  fnd::files::createDirectories(folder.root() + "/etc/airdeck");
  const char* kError = "com.apple.dts.BetterAuthorizationSample.error";
  std::string path = describe(modemDescription(), "m.plist");
  // An empty uid list with an empty group lets nobody in, root included. The later blocks rely on
  // this: if root gets through, the file was not used.
  auto refuseAll = fnd::Value::dictionaryOf({{"AllowedUIDs", fnd::Value(fnd::Value::Array{})}, {"AdminGroup", ""}});
  {
    fnd::plist::writeFile(settings, refuseAll, fnd::plist::Format::Xml, 0644);
    privtest::HelperProcess helper(socketPath, {});
    ASSERT_TRUE(helper.ready());
    EXPECT_EQ(send(createRequest("", path))[kError].toInteger(), -60005);
  }
  {
    fnd::plist::writeFile(settings, fnd::Value::dictionaryOf({{"AllowedUIDs", fnd::Value::arrayOf({::getuid()})}}),
                          fnd::plist::Format::Xml, 0644);
    privtest::HelperProcess helper(socketPath, {});
    ASSERT_TRUE(helper.ready());
    EXPECT_EQ(send(createRequest("", path))[kError].toInteger(-1), 0);
  }
  {
    // A file others can change is ignored: the built-in rules (root and the "sudo" group) hold.
    fnd::plist::writeFile(settings, refuseAll, fnd::plist::Format::Xml, 0666);
    ::chmod(settings.c_str(), 0666);
    privtest::HelperProcess helper(socketPath, {});
    ASSERT_TRUE(helper.ready());
    // Checked for root only, since for another user the answer depends on membership of the "sudo"
    // group.
    if (::geteuid() == 0) EXPECT_EQ(send(createRequest("", path))[kError].toInteger(-1), 0);
  }
  {
    // A link in the settings file's place is not followed either.
    std::string target = folder.root() + "/etc/airdeck/elsewhere.plist";
    // The target has the same mode, 0644, that was accepted in the first block, so the link alone
    // can be the reason for ignoring it.
    fnd::plist::writeFile(target, refuseAll, fnd::plist::Format::Xml, 0644);
    ::unlink(settings.c_str());
    // The old settings file has to be unlinked first, as symlink fails when the name already
    // exists.
    ASSERT_EQ(::symlink(target.c_str(), settings.c_str()), 0);
    privtest::HelperProcess helper(socketPath, {});
    ASSERT_TRUE(helper.ready());
    if (::geteuid() == 0) EXPECT_EQ(send(createRequest("", path))[kError].toInteger(-1), 0);
  }
}

// Service mode: the listening socket comes from socket activation, and the built-in rules
// (root and the "sudo" group) decide.
TEST_F(HelperToolTest, SocketActivation) {
  std::string program = std::string(std::getenv("AIRDECK_BUNDLE_DIR")) + "/Contents/MacOS/privhelper";
  std::string path = folder.path() + "/activated.plist";
  platformtest::writeDescription(path, createRequest("", describe(modemDescription(), "m.plist")));
  // No HelperProcess here: the Python client is given the program's path along with the socket and
  // the request.
  fnd::Value reply = python({"activate", socketPath, program, path});
  const char* kError = "com.apple.dts.BetterAuthorizationSample.error";
  // Both outcomes follow from the built-in rules. The refusal holds as long as the account running
  // the tests is not in the "sudo" group.
  if (::geteuid() == 0) {
    EXPECT_EQ(reply[kError].toInteger(-1), 0) << reply.description();
    EXPECT_FALSE(reply["ServiceID"].toString().empty()) << reply["ResultData"].toString();
  } else {
    EXPECT_EQ(reply[kError].toInteger(), -60005);
  }
}

// A helper killed in the middle of an atomic write of the network preferences left its temporary
// file; the next start removes it before serving.
TEST_F(HelperToolTest, LeftoverTemporaryStoreFileIsGoneAfterStart) {
  const std::string dir = storePath().substr(0, storePath().rfind('/'));
  // The helper has not run yet, so nothing else has made the store's folder.
  ASSERT_TRUE(fnd::files::createDirectories(dir, 0755));
  const std::string leftover = dir + "/.preferences.plist.Q7rT2w";
  // Shares the prefix ".preferences.plist." but ends in five letters, where the leftover ends in
  // six mixed characters. The cleanup must therefore match more than the prefix.
  const std::string unrelated = dir + "/.preferences.plist.notes";
  ASSERT_TRUE(fnd::files::writeAtomically(leftover, fnd::bytesOf("<?xml version=")));
  ASSERT_TRUE(fnd::files::writeAtomically(unrelated, fnd::bytesOf("kept")));
  // Started only after both files exist, because the removal happens at start; once ready() holds
  // it must be done.
  privtest::HelperProcess helper(socketPath, {"--allow-uid", std::to_string(::getuid()), "--admin-group", ""});
  ASSERT_TRUE(helper.ready());
  EXPECT_FALSE(fnd::files::exists(leftover));
  EXPECT_TRUE(fnd::files::exists(unrelated));
  // The store still works.
  fnd::Value reply = send(createRequest("", describe(modemDescription("Modem A"), "a.plist")));
  EXPECT_EQ(reply["ServiceID"].toString().size(), 36u) << reply.description();
}

TEST_F(HelperToolTest, AnotherUserIsRefusedUnderTheDefaultRules) {
  // Only root can change to another uid, which the child below does.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the client as another user";
  // Root only, no administrator group: the client runs as "nobody".
  privtest::HelperProcess helper(socketPath, {"--allow-uid", "0", "--admin-group", ""});
  ASSERT_TRUE(helper.ready());
  ::chmod(socketPath.substr(0, socketPath.rfind('/')).c_str(), 0755);
  fnd::Bytes body;
  fnd::plist::serialize(createRequest("", describe(modemDescription(), "m.plist")), fnd::plist::Format::Xml, body);
  fnd::Bytes wire(32, 0);
  std::uint32_t n = static_cast<std::uint32_t>(body.size());
  // The length goes out as four bytes, highest first: a body of 300 bytes, 0x12C, gives 00 00 01
  // 2C. The cast keeps the low eight bits of each shift.
  for (int shift : {24, 16, 8, 0}) wire.push_back(static_cast<std::uint8_t>(n >> shift));
  wire.insert(wire.end(), body.begin(), body.end());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The extra byte copies the terminating null, so the path and its terminator must fit in
  // sun_path.
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // The message and the address are complete before the fork, so the child need not allocate
  // memory; a lock held by another thread at the fork would never be released in the child.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child only makes system calls.
    ::close(out[0]);
    // The uid goes last: once it is given up, the process may no longer change its groups. Each
    // step has its own exit status, so a failed run shows where it stopped.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(3);
    // MSG_NOSIGNAL turns a connection closed early into an error instead of a fatal SIGPIPE. The
    // result is ignored because the parent judges the reply.
    [[maybe_unused]] ssize_t w = ::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL);
    char buf[4096];
    for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;)
      if (::write(out[1], buf, static_cast<size_t>(r)) != r) ::_exit(4);
    ::_exit(0);
  }
  ::close(out[1]);
  std::string reply;
  char buf[4096];
  // This ends only because the parent closed its own write end first. Reading comes before
  // waitpid, since a child blocked on a full pipe would never exit.
  for (ssize_t r; (r = ::read(out[0], buf, sizeof buf)) > 0;) reply.append(buf, static_cast<size_t>(r));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_GT(reply.size(), 4u);
  fnd::Value answer;
  // Skips the reply's four length bytes; the size check above keeps begin() + 4 within the text.
  ASSERT_TRUE(fnd::plist::parse(fnd::Bytes(reply.begin() + 4, reply.end()), answer).ok);
  EXPECT_EQ(answer, fnd::Value::dictionaryOf({{"com.apple.dts.BetterAuthorizationSample.error", -60005}}));
  EXPECT_FALSE(fnd::files::exists(storePath()));
}

}  // namespace
