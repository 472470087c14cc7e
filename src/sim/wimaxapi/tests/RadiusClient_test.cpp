// The simulated base station's RADIUS client against a scripted RADIUS server on 127.0.0.1 that
// checks each request (Message-Authenticator, EAP-Message split, State) and answers as the case
// says: retransmission after a lost answer, answers with a wrong authenticator or without a
// Message-Authenticator refused, MS-MPPE keys of an Accept decrypted.
#include "sim/wimaxapi/RadiusClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <atomic>
#include <functional>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;
using sim::wimax::RadiusAnswer;
using sim::wimax::RadiusClient;

// Runs RadiusClient over UDP on the loopback interface against Fake_Server, whose worker thread
// receives requests, records them and builds replies from an Answer_Plan. Each test fills in a
// plan, starts the server, points a client at its port and compares the RadiusAnswer with what the
// plan sent. Both ends share kSecret, and the helpers compute the digests directly with OpenSSL.
// The recorded requests belong to the worker until finish() has joined it, so tests read them only
// after that call.
const std::string kSecret = "shared secret";

// Unkeyed: callers add the secret themselves, after the packet for the response authenticator and
// before the chaining block when encrypting keys.
Bytes Md5(const Bytes& data) {
  Bytes out(16);
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_md5(), nullptr);
  return out;
}

// Keyed with kSecret. The packet must be passed with the 16 value bytes of its
// Message-Authenticator set to zero.
Bytes HmacMd5(const Bytes& data) {
  Bytes out(16);
  unsigned int n = 16;
  HMAC(EVP_md5(), kSecret.data(), static_cast<int>(kSecret.size()), data.data(), data.size(), out.data(), &n);
  return out;
}

struct Attr {
  uint8_t type;
  Bytes value;
};

// Skips the 20-byte header, then walks type, length, value. The length byte counts its own two
// header bytes: 79, 6 and four more bytes give a 4-byte value and move on by 6. Lengths are taken
// as they stand, so the packet must be well formed.
std::vector<Attr> Parse(const Bytes& packet) {
  std::vector<Attr> out;
  for (size_t at = 20; at + 2 <= packet.size();) {
    uint8_t len = packet[at + 1];
    out.push_back({packet[at], Bytes(packet.begin() + at + 2, packet.begin() + at + len)});
    at += len;
  }
  return out;
}

// RFC 2548 encryption of one MPPE key for the request authenticator.
Bytes EncryptKey(const Bytes& key, const uint8_t* requestAuth, uint8_t saltHigh) {
  // The key's length goes in front and zeros fill the last block: a 32-byte key makes 33 bytes,
  // padded to 48, so three blocks.
  Bytes plain = {static_cast<uint8_t>(key.size())};
  plain.insert(plain.end(), key.begin(), key.end());
  while (plain.size() % 16) plain.push_back(0);
  // A salt must have its top bit set. Types 16 and 17 give 0x90 and 0x91, which keeps the salts of
  // one reply distinct.
  Bytes salt = {static_cast<uint8_t>(0x80 | saltHigh), 0x42};
  Bytes out = salt;
  // The first block is masked with secret, request authenticator and salt, later ones with secret
  // and previous ciphertext, so blocks must be encrypted in order.
  Bytes previous(requestAuth, requestAuth + 16);
  previous.insert(previous.end(), salt.begin(), salt.end());
  for (size_t i = 0; i < plain.size(); i += 16) {
    Bytes in(kSecret.begin(), kSecret.end());
    in.insert(in.end(), previous.begin(), previous.end());
    Bytes b = Md5(in);
    Bytes c(16);
    for (int k = 0; k < 16; ++k) c[k] = plain[i + k] ^ b[k];
    out.insert(out.end(), c.begin(), c.end());
    previous = c;
  }
  return out;
}

// What the server does with a request: answer bytes built from it, or nothing.
struct Answer_Plan {
  // 11 is Access-Challenge; the test for keys sets 2, Access-Accept.
  uint8_t code = 11;
  std::vector<Attr> attributes;
  bool withMessageAuthenticator = true;
  bool breakAuthenticator = false;
  // Called on the worker thread for each answered request, since the keys are encrypted with that
  // request's authenticator, unknown when the plan is made.
  std::function<void(const Bytes&, std::vector<Attr>&)> addKeys;
};

class Fake_Server {
 public:
  explicit Fake_Server(int dropFirst, Answer_Plan plan) : drop(dropFirst), plan(std::move(plan)) {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one and getsockname reads it back
    // for the client.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    worker = std::thread([this] { serve(); });
  }
  ~Fake_Server() {
    // Join before closing, because serve() uses the socket until it ends.
    finish();
    close(fd);
  }
  // Stops serving; the requests can be read afterwards.
  void finish() {
    stop = true;
    // After a first join the thread is no longer joinable, so a test may call this and the
    // destructor may call it again.
    if (worker.joinable()) worker.join();
  }

  void serve() {
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      // The 20 ms limit lets an idle worker notice stop; an unlimited wait would hang finish().
      if (poll(&p, 1, 20) <= 0) continue;
      uint8_t buffer[4096];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
      // Drops receive errors (-1) and anything too short to hold the authenticator copied below.
      if (n < 20) continue;
      Bytes request(buffer, buffer + n);
      requests.push_back(request);
      // Counted after recording, so lost requests appear in requests too. With drop at 1 the first
      // is swallowed and the second answered.
      if (drop-- > 0) continue;
      std::vector<Attr> attrs = plan.attributes;
      if (plan.addKeys) plan.addKeys(request, attrs);
      Bytes reply = {plan.code, request[1], 0, 0};
      reply.insert(reply.end(), request.begin() + 4, request.begin() + 20);  // request authenticator for now
      size_t maAt = 0;
      for (const Attr& a : attrs) {
        reply.push_back(a.type);
        reply.push_back(static_cast<uint8_t>(a.value.size() + 2));
        reply.insert(reply.end(), a.value.begin(), a.value.end());
      }
      if (plan.withMessageAuthenticator) {
        reply.push_back(80);
        reply.push_back(18);
        maAt = reply.size();
        reply.insert(reply.end(), 16, 0);
      }
      reply[2] = static_cast<uint8_t>(reply.size() >> 8);
      reply[3] = static_cast<uint8_t>(reply.size());
      // Zero means no Message-Authenticator was added, as a real offset is at least 22. The HMAC
      // needs the final length and the request authenticator in the header, so it runs after the
      // one is filled in and before the other is replaced.
      if (maAt) {
        Bytes mac = HmacMd5(reply);
        std::memcpy(reply.data() + maAt, mac.data(), 16);
      }
      // The response authenticator covers the finished Message-Authenticator, so it comes last.
      Bytes check = reply;
      check.insert(check.end(), kSecret.begin(), kSecret.end());
      Bytes auth = Md5(check);
      // The Message-Authenticator stays correct, so a refusal rests on this flipped bit alone.
      if (plan.breakAuthenticator) auth[0] ^= 1;
      std::memcpy(reply.data() + 4, auth.data(), 16);
      sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  }

  int fd = -1;
  uint16_t port = 0;
  int drop;
  Answer_Plan plan;
  std::vector<Bytes> requests;
  std::atomic<bool> stop{false};
  std::thread worker;
};

TEST(RadiusClient, RequestCarriesSplitEapStateAndAValidMessageAuthenticator) {
  Answer_Plan plan;
  plan.attributes = {{79, {1, 7, 0, 6, 13, 0x20}}, {24, {0xAA, 0xBB}}};
  Fake_Server server(0, plan);
  RadiusClient client("127.0.0.1", server.port, kSecret);
  Bytes eap(600, 0x5A);
  RadiusAnswer a = client.exchange("user@realm", eap, {1, 2, 3}, "00-1D-E1-10-20-30");
  server.finish();
  ASSERT_EQ(a.code, RadiusAnswer::Code::Challenge);
  EXPECT_EQ(a.eap, (Bytes{1, 7, 0, 6, 13, 0x20}));
  EXPECT_EQ(a.state, (Bytes{0xAA, 0xBB}));
  ASSERT_EQ(server.requests.size(), 1u);
  const Bytes& r = server.requests[0];
  std::vector<size_t> eapPieces;
  Bytes joined, state, user, nasIdentifier;
  size_t maOffset = 0, at = 20;
  for (const Attr& attr : Parse(r)) {
    if (attr.type == 79) {
      eapPieces.push_back(attr.value.size());
      joined.insert(joined.end(), attr.value.begin(), attr.value.end());
    }
    if (attr.type == 24) state = attr.value;
    if (attr.type == 1) user = attr.value;
    if (attr.type == 32) nasIdentifier = attr.value;
    // Parse returns no offsets, so at repeats its walk to find these 16 bytes in the raw packet.
    if (attr.type == 80) maOffset = at + 2;
    at += attr.value.size() + 2;
  }
  // An attribute holds at most 253 value bytes: 600 = 253 + 253 + 94.
  EXPECT_EQ(eapPieces, (std::vector<size_t>{253, 253, 94}));
  EXPECT_EQ(joined, eap);
  EXPECT_EQ(state, (Bytes{1, 2, 3}));
  EXPECT_EQ(std::string(user.begin(), user.end()), "user@realm");
  // A request names its NAS (RFC 2865 4.1); servers such as FreeRADIUS drop one that does not.
  EXPECT_EQ(std::string(nasIdentifier.begin(), nasIdentifier.end()), sim::wimax::kNasIdentifierText);
  ASSERT_NE(maOffset, 0u);
  Bytes zeroed = r;
  std::memset(zeroed.data() + maOffset, 0, 16);
  EXPECT_EQ(HmacMd5(zeroed), Bytes(r.begin() + maOffset, r.begin() + maOffset + 16));
}

TEST(RadiusClient, AnswersThatCannotBeTrustedAreRefused) {
  struct Case {
    const char* name;
    int dropped;
    bool withMA, breakAuth;
    RadiusAnswer::Code expected;
    // Requests the server must have received, dropped ones included. A missing
    // Message-Authenticator ends the exchange at once, while a wrong response authenticator leads
    // to a second send.
    size_t sends;
  } cases[] = {
      {"lost answer, retransmitted", 1, true, false, RadiusAnswer::Code::Challenge, 2},
      {"every answer lost", 5, true, false, RadiusAnswer::Code::NoAnswer, 2},
      {"wrong response authenticator", 0, true, true, RadiusAnswer::Code::NoAnswer, 2},
      {"no Message-Authenticator", 0, false, false, RadiusAnswer::Code::Invalid, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer_Plan plan;
    plan.attributes = {{79, {1, 1, 0, 4}}};
    plan.withMessageAuthenticator = c.withMA;
    plan.breakAuthenticator = c.breakAuth;
    Fake_Server server(c.dropped, plan);
    RadiusClient client("127.0.0.1", server.port, kSecret);
    client.attempts = 2;
    client.timeoutMs = 200;
    RadiusAnswer a = client.exchange("u", {2, 1, 0, 5, 1}, {}, "x");
    EXPECT_EQ(a.code, c.expected);
    server.finish();
    ASSERT_EQ(server.requests.size(), c.sends);
    // A retransmission is the same request again.
    if (c.sends == 2) EXPECT_EQ(server.requests[0], server.requests[1]);
  }
}

TEST(RadiusClient, AcceptKeysAreDecrypted) {
  Bytes send(32), recv(32);
  for (int i = 0; i < 32; ++i) {
    send[i] = static_cast<uint8_t>(i);
    recv[i] = static_cast<uint8_t>(0xF0 - i);
  }
  Answer_Plan plan;
  plan.code = 2;
  plan.attributes = {{79, {3, 9, 0, 4}}};
  // Refers to send and recv, which are declared before the server and so outlive its worker.
  plan.addKeys = [&](const Bytes& request, std::vector<Attr>& attrs) {
    for (auto [type, key] : {std::pair<uint8_t, Bytes>{16, send}, {17, recv}}) {
      Bytes enc = EncryptKey(key, request.data() + 4, type);
      // Four bytes of vendor number (311), then the inner type and length. The encrypted key takes
      // 2 + 48 = 50 bytes, so the inner length is 52.
      Bytes v = {0, 0, 0x01, 0x37, type, static_cast<uint8_t>(enc.size() + 2)};
      v.insert(v.end(), enc.begin(), enc.end());
      attrs.push_back({26, v});
    }
  };
  Fake_Server server(0, plan);
  RadiusClient client("127.0.0.1", server.port, kSecret);
  RadiusAnswer a = client.exchange("u", {2, 9, 0, 6, 13, 0}, {}, "x");
  ASSERT_EQ(a.code, RadiusAnswer::Code::Accept);
  EXPECT_EQ(a.sendKey, send);
  EXPECT_EQ(a.recvKey, recv);
  EXPECT_EQ(a.eap, (Bytes{3, 9, 0, 4}));
}

}  // namespace
