/*
 * Exercises the helper's message framing, its Unix socket server and the decision on who may use
 * it. The framing test feeds hand-made frames straight to readMessage, while the server tests run
 * a real Server on a second thread and talk to it through executeRequest or raw sockets. There a
 * request is checked against the access policy, passed to the handler named by its command, and
 * answered with a dictionary that carries the handler's status under kErrorKey. The server must be
 * opened before its thread runs, and stopped before that thread is joined. The polkit tests need
 * no server and call the authorization functions directly.
 */
#include "platform/HelperChannel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/PropertyList.h"
#include "platform/tests/PrivateFolder.h"

namespace {

using namespace platform::helper;

// Puts a 4-byte length, highest byte first, before the body: 300 becomes 00 00 01 2C. The length
// is a separate argument so that a test can state one that does not match the body.
fnd::Bytes framed(const fnd::Bytes& body, std::uint32_t length) {
  fnd::Bytes out = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                    static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(HelperFraming, ReadMessageRefusals) {
  fnd::Bytes xmlDict, xmlArray, binDict;
  fnd::plist::serialize(fnd::Value::dictionaryOf({{"a", 1}}), fnd::plist::Format::Xml, xmlDict);
  fnd::plist::serialize(fnd::Value::arrayOf({1}), fnd::plist::Format::Xml, xmlArray);
  fnd::plist::serialize(fnd::Value::dictionaryOf({{"a", 1}}), fnd::plist::Format::Binary, binDict);
  // The oversized case sends only a header, so it must be refused on the stated length alone;
  // waiting for the body would give the connection error of the short one. The binary and array
  // cases are well-formed property lists, refused for their format and for their root.
  struct Case {
    const char* what;
    fnd::Bytes wire;
    std::int32_t status;
  } cases[] = {
      {"dictionary", framed(xmlDict, static_cast<std::uint32_t>(xmlDict.size())), kStatusOK},
      {"length 0", framed({}, 0), kStatusBadRequest},
      {"over 1 MiB", framed({}, kMaxMessageBytes + 1), kStatusMessageTooLarge},
      {"binary", framed(binDict, static_cast<std::uint32_t>(binDict.size())), kStatusBadRequest},
      {"array root", framed(xmlArray, static_cast<std::uint32_t>(xmlArray.size())), kStatusBadRequest},
      {"garbage", framed({'<', 'x'}, 2), kStatusBadRequest},
      {"short body", framed(xmlDict, static_cast<std::uint32_t>(xmlDict.size() + 10)), errnoStatus(ECONNRESET)},
  };
  for (const Case& c : cases) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // The whole message is written before anyone reads, which works because these few bytes fit in
    // the socket's buffer. The writing end is then closed, so the short body meets the end of the
    // stream instead of waiting for ten bytes that never come.
    ASSERT_EQ(::write(sv[0], c.wire.data(), c.wire.size()), static_cast<ssize_t>(c.wire.size()));
    ::close(sv[0]);
    fnd::Value out;
    std::string why;
    EXPECT_EQ(readMessage(sv[1], out, &why), c.status) << c.what << ": " << why;
    // The output must stay null on every refusal, so a caller cannot mistake a partly read message
    // for a request.
    EXPECT_EQ(out.isNull(), c.status != kStatusOK) << c.what;
    ::close(sv[1]);
  }
}

// Holds one server, the thread that runs it and what its handler saw. A test either calls start or
// fills `server` and `thread` itself; TearDown copes with both, and with neither.
class ServerTest : public ::testing::Test {
 protected:
  // The path, policy and idle timeout in `options` are overwritten here, so a caller's settings
  // for those three have no effect; the other options pass through.
  void start(AccessPolicy policy, Server::Options options = {}) {
    options.socketPath = socketPath;
    options.policy = policy;
    options.idleTimeoutSeconds = 0;
    server = std::make_unique<Server>(options, std::vector<Server::Command>{
        {"Echo", "right.Echo", [this](const PeerCredentials& peer, const fnd::Value& request, fnd::Value& reply) {
           // Written while the server handles a request and read by the test after executeRequest
           // has returned the reply. The returned 7 is an arbitrary nonzero status that the tests
           // look for in the reply.
           seenUid = peer.uid;
           reply.set("Echo", request["Text"]);
           return 7;
         }}});
    // Opening on the test's own thread lets a failure be reported here. The assertion then returns
    // before a thread exists, which is why TearDown asks whether it is joinable.
    fnd::Status st = server->open();
    ASSERT_TRUE(st.ok) << st.message;
    thread = std::thread([this] { server->run(); });
  }
  // Stop has to come first, or the join would wait for a loop that nobody has told to end. Without
  // the join, destroying a running std::thread would terminate the process.
  void TearDown() override {
    if (server) server->stop();
    if (thread.joinable()) thread.join();
  }
  fnd::Value request(const std::string& command) {
    return fnd::Value::dictionaryOf({{kCommandKey, command}, {"Text", "hello"}});
  }

  // Must stay above socketPath, whose initialiser uses it: members are initialised in the order of
  // their declaration.
  platformtest::PrivateFolder folder;
  std::string socketPath = folder.socketPath();
  std::unique_ptr<Server> server;
  std::thread thread;
  // Starts at a value that is no real user's id, so a test can tell that the handler was not
  // reached.
  uid_t seenUid = static_cast<uid_t>(-1);
};

TEST_F(ServerTest, AnswersWithTheHandlersReplyAndStatus) {
  AccessPolicy policy;
  policy.allowedUids = {::getuid()};
  // With no admin group, the user id list is the only one of the two that can let the peer in.
  policy.adminGroup.clear();
  start(policy);
  fnd::Value reply;
  // The returned status covers the exchange itself; the handler's 7 travels inside the reply. An
  // unknown command likewise returns kStatusOK here and puts its error in the dictionary.
  ASSERT_EQ(executeRequest(socketPath, request("Echo"), reply), kStatusOK);
  EXPECT_EQ(reply, fnd::Value::dictionaryOf({{"Echo", "hello"}, {kErrorKey, 7}}));
  EXPECT_EQ(seenUid, ::getuid());
  ASSERT_EQ(executeRequest(socketPath, request("Other"), reply), kStatusOK);
  EXPECT_EQ(reply, fnd::Value::dictionaryOf({{kErrorKey, kStatusUnknownCommand}}));
}

TEST_F(ServerTest, AReplyThatCannotBeEncodedStillAnswersWithAFailure) {
  // Built by hand rather than with start, which always installs the Echo command.
  Server::Options options;
  options.socketPath = socketPath;
  options.idleTimeoutSeconds = 0;
  options.policy.allowedUids = {::getuid()};
  server = std::make_unique<Server>(options, std::vector<Server::Command>{
      {"Bad", "right.Bad", [](const PeerCredentials&, const fnd::Value&, fnd::Value& reply) {
         // XML 1.0 does not allow this control character, so the reply cannot be written as an XML
         // property list. The handler reports 0, yet the client must see the conversion failure
         // and none of the handler's values.
         reply.set("Text", std::string("control \x01 character"));
         return 0;
       }}});
  ASSERT_TRUE(server->open().ok);
  thread = std::thread([this] { server->run(); });
  fnd::Value reply;
  ASSERT_EQ(executeRequest(socketPath, request("Bad"), reply), kStatusOK);
  EXPECT_EQ(reply, fnd::Value::dictionaryOf({{kErrorKey, kStatusConversionFailed}}));
}

TEST_F(ServerTest, RefusedPeerNeverReachesTheHandler) {
  AccessPolicy policy;
  // The list holds a user id that is not the test's, and the group does not exist, so neither rule
  // can admit the peer.
  policy.allowedUids = {::getuid() + 1};
  policy.adminGroup = "airdeck-no-such-group";
  start(policy);
  fnd::Value reply;
  ASSERT_EQ(executeRequest(socketPath, request("Echo"), reply), kStatusOK);
  EXPECT_EQ(reply, fnd::Value::dictionaryOf({{kErrorKey, kStatusAuthorizationDenied}}));
  EXPECT_EQ(seenUid, static_cast<uid_t>(-1));
}

// A client that keeps each read short but never finishes its request is cut off at the request's
// deadline; one that sends nothing is cut off by the limit on a single read. Either way the server
// answers it with a time-out, and a client that arrives meanwhile is served without waiting for it.
TEST_F(ServerTest, SlowClientsAreCutOffWhileTheNextClientIsServed) {
  using Clock = std::chrono::steady_clock;
  // Each case sets the limit it does not test to 30 s, so only the other one can be what cuts the
  // client off.
  struct Case {
    const char* what;
    double requestSeconds, readSeconds;
    double trickleSeconds;  // one byte this often; 0: silent
  } cases[] = {
      {"trickles a byte every 0.2 s: cut at the 1.5 s request deadline", 1.5, 30, 0.2},
      {"silent: cut by the 0.5 s limit on one read", 30, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's server must be gone before start runs again: its live socket would block
    // the new one, and assigning to a std::thread that is still joinable terminates the process.
    if (server) server->stop();
    if (thread.joinable()) thread.join();
    AccessPolicy policy;
    policy.allowedUids = {::getuid()};
    policy.adminGroup.clear();
    Server::Options options;
    options.requestTimeoutSeconds = c.requestSeconds;
    options.readTimeoutSeconds = c.readSeconds;
    start(policy, options);

    int slow = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address was zeroed and the copy stops one byte short, so the path always ends in a null.
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    const Clock::time_point started = Clock::now();  // no later than the server's accept
    ASSERT_EQ(::connect(slow, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The whole request the slow client would send, were it given the time.
    fnd::Bytes body;
    fnd::plist::serialize(request("Echo"), fnd::plist::Format::Xml, body);
    // A request on the wire is a fixed-size authorization blob, here all zeros, followed by the
    // framed property list. At one byte per 0.2 s only about 7 bytes are sent in 1.5 s, so the
    // trickling client is nowhere near done at its deadline.
    fnd::Bytes wire(kAuthorizationBlobSize, 0);
    fnd::Bytes framedBody = framed(body, static_cast<std::uint32_t>(body.size()));
    wire.insert(wire.end(), framedBody.begin(), framedBody.end());
    // Set on the slow client's thread and read only after the join.
    double slowAnsweredAfter = 0;
    std::thread slowClient([&] {
      size_t sent = 0;
      // Either 200 ms between bytes or, for the silent client, a wait far longer than its 0.5 s
      // limit.
      const int waitMs = c.trickleSeconds > 0 ? static_cast<int>(c.trickleSeconds * 1000) : 60000;
      for (;;) {
        // The poll serves as both pace and detector: a time-out means it is time for the next
        // byte, anything else that the server has reacted. It does not read the answer, which
        // stays in the socket for readMessage after the join.
        pollfd p{slow, POLLIN, 0};
        if (::poll(&p, 1, waitMs) != 0) {  // the server answered (or hung up)
          slowAnsweredAfter = std::chrono::duration<double>(Clock::now() - started).count();
          break;
        }
        if (c.trickleSeconds <= 0 || sent == wire.size()) continue;
        // Without MSG_NOSIGNAL, sending to a connection the server has already closed would raise
        // SIGPIPE and could end the whole test process.
        if (::send(slow, wire.data() + sent, 1, MSG_NOSIGNAL) != 1) break;
        ++sent;
      }
    });
    // A second client, arriving while the slow one is read.
    fnd::Value second;
    std::int32_t secondStatus = executeRequest(socketPath, request("Echo"), second, 60);
    const double secondAfter = std::chrono::duration<double>(Clock::now() - started).count();
    slowClient.join();
    fnd::Value slowReply;
    EXPECT_EQ(readMessage(slow, slowReply), kStatusOK);
    ::close(slow);
    EXPECT_EQ(slowReply, fnd::Value::dictionaryOf({{kErrorKey, errnoStatus(ETIMEDOUT)}}));
    EXPECT_EQ(secondStatus, kStatusOK);
    EXPECT_EQ(second, fnd::Value::dictionaryOf({{"Echo", "hello"}, {kErrorKey, 7}}));
    // The slow client is cut off at its limit, and not before; the second is not kept waiting.
    const double limit = std::min(c.requestSeconds, c.readSeconds);
    // The limit is the smaller of the two, 1.5 s or 0.5 s. A server that took clients one after
    // another would answer the second only after the first was cut off, and so fail the next
    // check.
    EXPECT_GE(slowAnsweredAfter, limit);
    EXPECT_LT(secondAfter, limit);
  }
}

// Authorised clients that connect and send nothing each hold a place until their request's
// limit; a client behind them is kept waiting only when every place is taken, and then only until
// the first of them is cut off. (The application gives up on the helper after 90 s, while one
// silent client may hold a place for 65 s.)
TEST_F(ServerTest, SilentClientsDoNotHoldTheClientsBehindThem) {
  using Clock = std::chrono::steady_clock;
  // The client behind is served at once when silent clients leave a place over: 2 of 8 or 1 of 2.
  // With 2 of 2 taken it has to wait until the first cut-off, at 1.5 s.
  struct Case {
    const char* what;
    unsigned places;
    int silent;
    bool servedAtOnce;
  } cases[] = {
      {"two silent clients, eight places: the third is served at once", 8, 2, true},
      {"two silent clients, two places: the third waits for the first cut-off", 2, 2, false},
      {"one silent client, two places: the second is served at once", 2, 1, true},
  };
  constexpr double kLimit = 1.5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (server) server->stop();
    if (thread.joinable()) thread.join();
    AccessPolicy policy;
    policy.allowedUids = {::getuid()};
    policy.adminGroup.clear();
    Server::Options options;
    options.requestTimeoutSeconds = kLimit;
    // Far above kLimit, so a silent client is ended by the limit on its whole request and not by
    // the one on a single read.
    options.readTimeoutSeconds = 30;
    options.maxConnections = c.places;
    start(policy, options);

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    std::vector<int> silent;
    // Taken before the first connection, so a client that had to wait for a cut-off cannot measure
    // less than kLimit.
    const Clock::time_point started = Clock::now();
    // The silent clients connect before the real request is made, so they are ahead of it in the
    // queue for places.
    for (int i = 0; i < c.silent; ++i) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
      silent.push_back(fd);
    }
    fnd::Value reply;
    EXPECT_EQ(executeRequest(socketPath, request("Echo"), reply, 30), kStatusOK);
    const double after = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_EQ(reply, fnd::Value::dictionaryOf({{"Echo", "hello"}, {kErrorKey, 7}}));
    if (c.servedAtOnce)
      EXPECT_LT(after, kLimit);
    else
      EXPECT_GE(after, kLimit);
    // Where the request was served at once, the silent clients are still within their limit, and
    // this read waits until the server cuts them off. Each must get a time-out reply, not just a
    // closed connection.
    for (int fd : silent) {
      fnd::Value cutOff;
      EXPECT_EQ(readMessage(fd, cutOff), kStatusOK);
      EXPECT_EQ(cutOff, fnd::Value::dictionaryOf({{kErrorKey, errnoStatus(ETIMEDOUT)}}));
      ::close(fd);
    }
  }
}

TEST_F(ServerTest, SocketPathRules) {
  // Nobody listening: the client reports the connection failure.
  fnd::Value reply;
  // The socket file does not exist yet, hence ENOENT.
  EXPECT_EQ(executeRequest(socketPath, request("Echo"), reply), errnoStatus(ENOENT));
  // A regular file at the path is not replaced.
  fnd::files::writeAtomically(socketPath, fnd::Bytes{'x'});
  Server::Options options;
  options.socketPath = socketPath;
  Server blocked(options, {});
  EXPECT_FALSE(blocked.open().ok);
  ::unlink(socketPath.c_str());
  // A live server's socket is not taken over.
  AccessPolicy policy;
  // No request is sent to this server, so the default policy will do; it only has to hold the
  // socket while the second one tries to open it.
  start(policy);
  Server second(options, {});
  EXPECT_EQ(second.open().error, EADDRINUSE);
}

// polkit is asked through pkcheck; a stand-in records its arguments and answers as told.
TEST(PolkitCheck, AsksPkcheckForThePeerProcess) {
  platformtest::PrivateFolder folder;
  std::string fake = folder.path() + "/pkcheck";
  std::string record = folder.path() + "/args";
  // Writes its arguments one per line, then exits with 0 if a file "grant" exists, 3 if "dismiss"
  // exists, and 1 otherwise. "grant" is looked for first, so creating it later outweighs a
  // "dismiss" that is still there.
  std::string script = "#!/usr/bin/env python3\n"
                       "import os, sys\n"
                       "open(" + std::string("'") + record + "', 'w').write('\\n'.join(sys.argv[1:]))\n"
                       "sys.exit(0 if os.path.exists('" + folder.path() + "/grant') else\n"
                       "         3 if os.path.exists('" + folder.path() + "/dismiss') else 1)\n";
  fnd::files::writeAtomically(fake, fnd::Bytes(script.begin(), script.end()), 0755);
  AccessPolicy policy;
  // With both lists empty, a grant can come only from polkit.
  policy.allowedUids.clear();
  policy.adminGroup.clear();
  policy.usePolkit = true;
  policy.pkcheckPath = fake;
  PeerCredentials peer;
  // The process is real but the user id is not its own, so the recorded arguments show that the id
  // comes from the peer's credentials.
  peer.pid = ::getpid();
  peer.uid = ::getuid() + 1;
  std::string why;
  EXPECT_FALSE(authorize(peer, "com.example.Right", policy, &why));
  EXPECT_NE(why, "");
  std::string args = platformtest::readText(record);
  // rfind with position 0 tests for a prefix. The right's name must arrive in lower case, and the
  // process as pid, a middle field that is left unchecked, and uid, separated by commas.
  EXPECT_EQ(args.rfind("--action-id\ncom.example.right\n--process\n" + std::to_string(peer.pid) + ",", 0), 0u) << args;
  EXPECT_NE(args.find("," + std::to_string(peer.uid) + "\n--allow-user-interaction"), std::string::npos) << args;
  EXPECT_EQ(checkAuthorization(peer, "com.example.Right", policy), AuthorizationResult::Denied);
  // A dismissed authentication dialog is told apart from a refusal.
  fnd::files::writeAtomically(folder.path() + "/dismiss", fnd::Bytes{});
  // Exit status 3 becomes Canceled where 1 became Denied; authorize turns both into false.
  EXPECT_EQ(checkAuthorization(peer, "com.example.Right", policy), AuthorizationResult::Canceled);
  EXPECT_FALSE(authorize(peer, "com.example.Right", policy));
  fnd::files::writeAtomically(folder.path() + "/grant", fnd::Bytes{});
  EXPECT_TRUE(authorize(peer, "com.example.Right", policy));
  // Without polkit the same peer is refused.
  policy.usePolkit = false;
  // The "grant" file is still in place, so a refusal here shows that the outcome no longer depends
  // on pkcheck.
  EXPECT_FALSE(authorize(peer, "com.example.Right", policy));
}

TEST(PolkitAction, IsLowerCase) {
  EXPECT_EQ(polkitActionFor("com.ostrowave.cell.mac.faroline.connectionmanager.CreateService"),
            "com.ostrowave.cell.mac.faroline.connectionmanager.createservice");
}

}  // namespace
