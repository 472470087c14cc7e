// Bounded, deterministic mutation runs over the packet parsers: the outer session's framing and
// handshake entry, the inner methods and the EAP-FAST TLVs and PAC store. Fixed seeds and
// iteration counts; the run passes when nothing crashes (AddressSanitizer and UBSan watch it).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "EapTestSupport.h"
#include "authcore/EapFastTlv.h"
#include "authcore/EapSession.h"
#include "authcore/InnerMethods.h"
#include "authcore/Log.h"
#include "authcore/PacStore.h"
#include "authcore/Sha1.h"
#include "authcore/UserData.h"

using eaptest::Bytes;
using eaptest::Packet;
using eaptest::TlsRequest;

namespace {

// Feeds mutated copies of well-formed packets to the outer session, the inner methods, the TLV
// classes and the PAC store. Mutator takes its choices from one seeded engine, so a run repeats
// exactly, but one draw more or less changes the inputs that come after it. Quietly silences the
// log for the length of a test. Sessions receive many packets in a row, so damaged input also
// meets the state left by earlier packets. Beyond not crashing, the checks cover reply lengths,
// consumed counts and the results of begin and end.
void Quiet(const char *) {}

class Mutator {
public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}
  // A bound of 0 gives 0 instead of a division by zero, and takes nothing from the engine.
  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(rng_() % n) : 0; }
  // Works on a copy, so the seeds stay intact, and applies one to four changes, each to the result
  // of the one before.
  Bytes Mutate(Bytes b) {
    int steps = 1 + static_cast<int>(Below(4));
    for (int i = 0; i < steps; ++i) {
      switch (Below(6)) {
        case 0:
          if (!b.empty()) b[Below(static_cast<uint32_t>(b.size()))] ^= static_cast<uint8_t>(1u << Below(8));
          break;
        case 1:
          if (!b.empty()) b[Below(static_cast<uint32_t>(b.size()))] = static_cast<uint8_t>(rng_());
          break;
        case 2:
          // The new length runs from 0 to the present size, so an empty packet is possible. The
          // other cases therefore check the size before they index.
          b.resize(Below(static_cast<uint32_t>(b.size()) + 1));
          break;
        case 3: {
          uint32_t extra = Below(64);
          for (uint32_t k = 0; k < extra; ++k) b.push_back(static_cast<uint8_t>(rng_()));
          break;
        }
        case 4:
          if (b.size() > 6) b[4 + Below(3)] = static_cast<uint8_t>(rng_());  // type, flags
          break;
        default:
          // Overwrites four neighbouring bytes at once, which can hit a whole length field. With 9
          // bytes the start is at most 4, so the write ends inside the packet.
          if (b.size() > 8) {
            uint32_t at = Below(static_cast<uint32_t>(b.size()) - 4);
            uint32_t v = static_cast<uint32_t>(rng_());
            memcpy(b.data() + at, &v, 4);
          }
      }
    }
    return b;
  }
  // An EAP packet whose header length never exceeds the bytes handed over.
  Bytes AsEapPacket(Bytes b) {
    // The four header bytes must exist before the length is written into them.
    if (b.size() < 4) b.resize(4);
    uint32_t length = static_cast<uint32_t>(b.size());
    // Make-message is given no input size, so the header length is its only bound and must not
    // exceed the vector. About one packet in four declares a length from 0 up to the real one; the
    // others declare it exactly.
    if (Below(4) == 0) length = Below(length + 1);
    b[2] = static_cast<uint8_t>(length >> 8);
    b[3] = static_cast<uint8_t>(length);
    return b;
  }

private:
  std::mt19937 rng_;
};

// The destructor sets the log back to null and not to an earlier sink, so these objects must not
// be nested.
struct Quietly {
  Quietly() { gSupplicantLog = &Quiet; }
  ~Quietly() { gSupplicantLog = nullptr; }
};

TEST(EapFuzz, OuterSessionFramingAndHandshakeEntry) {
  Quietly quiet;
  Mutator m(20261217);
  // The second to fourth seeds form one message: 600 bytes announced and three fragments of 200.
  // The rest bring TLS records, one of them declaring 42 bytes but carrying 6, and plain Success,
  // Failure and Identity packets.
  std::vector<Bytes> seeds = {
      TlsRequest(1, 21, 0x20),
      TlsRequest(2, 21, 0xC0, Bytes(200, 7), 600),
      TlsRequest(3, 21, 0x40, Bytes(200, 8)),
      TlsRequest(4, 21, 0x00, Bytes(200, 9)),
      TlsRequest(5, 21, 0x80, {0x16, 3, 1, 0, 4, 2, 0, 0, 0}, 9),
      TlsRequest(6, 21, 0x00, {0x16, 3, 1, 0, 42, 2, 0, 0, 38, 3, 1}),
      TlsRequest(7, 21, 0x00, {0x15, 3, 1, 0, 2, 1, 0}),
      TlsRequest(8, 21, 0x00, {0x14, 3, 1, 0, 1, 1, 0x16, 3, 1, 0, 16, 20, 0, 0, 12}),
      Packet(3, 9),
      Packet(4, 9),
      Packet(1, 9, {1, 'x'}),
  };
  // The input structure keeps raw pointers to this string and to the connection data, so both live
  // outside the loop.
  std::wstring identity = L"fuzz";
  std::vector<uint8_t> connection(kConnectionDataDefaultSize);
  FillDefaultConnectionData(connection.data(), 21);
  for (int round = 0; round < 400; ++round) {
    PPP_EAP_INPUT input{};
    input.dwSizeInBytes = kEapInputSize;
    input.pwszIdentity = identity.data();
    input.pConnectionData = connection.data();
    input.dwSizeOfConnectionData = kConnectionDataDefaultSize;
    void *session = nullptr;
    ASSERT_EQ(RasEapCustomBegin(&session, &input, 21), 0u);
    PPP_EAP_OUTPUT output{};
    // The reply buffer is exactly as large as the size announced, so AddressSanitizer catches a
    // write one byte too far.
    uint32_t replySize = 16 + m.Below(2000);
    Bytes reply(replySize);
    // Usually begin with a proper Start so that the handshake entry is reached.
    if (m.Below(3)) {
      Bytes start = TlsRequest(1, 21, 0x20);
      authcore_table::RasEapMakeMessageTls(session, eaptest::AsPacket(start), eaptest::AsPacket(reply),
                                           replySize, &output, &input);
    }
    // The session is kept for 30 packets, whatever each call returns.
    for (int step = 0; step < 30; ++step) {
      Bytes p = m.AsEapPacket(m.Mutate(seeds[m.Below(static_cast<uint32_t>(seeds.size()))]));
      authcore_table::RasEapMakeMessageTls(session, eaptest::AsPacket(p), eaptest::AsPacket(reply),
                                           replySize, &output, &input);
      if (output.Action == kEapActionSend || output.Action == kEapActionSendAndDone) {
        ASSERT_LE(eaptest::PacketLength(reply), replySize);
      }
    }
    // Ending must succeed from any state the mutated packets have led to.
    EXPECT_EQ(authcore_table::RasEapEndTls(session), 0u);
  }
}

TEST(EapFuzz, InnerMethods) {
  Quietly quiet;
  Mutator m(4242);
  // The inner length leaves out the leading type byte. For "E=647 R=0" the body is 5 + 9 = 14
  // bytes and the length field holds 13.
  auto chap = [](uint8_t opcode, const std::string &text) {
    Bytes body = {26, opcode, 1, 0, 0};
    body.insert(body.end(), text.begin(), text.end());
    uint32_t ms = static_cast<uint32_t>(body.size() - 1);
    body[3] = static_cast<uint8_t>(ms >> 8);
    body[4] = static_cast<uint8_t>(ms);
    return Packet(1, 1, body);
  };
  Bytes challenge = {26, 1, 1, 0, 22, 16};
  challenge.insert(challenge.end(), 16, 0x33);
  challenge.insert(challenge.end(), {'s', 'r', 'v'});
  // The seeds for the three methods are mixed, so each method also receives packets of a type that
  // is not its own.
  std::vector<Bytes> seeds = {
      Packet(1, 1, challenge),
      chap(3, "S=407A5589115FD0D6209F510FE9C04566932CDA56 M=hello"),
      chap(4, "E=691 R=1 C=00112233445566778899AABBCCDDEEFF V=3 M=x"),
      chap(4, "E=648 R=0 C=00112233445566778899AABBCCDDEEFF V=3"),
      chap(4, "E=647 R=0"),
      Packet(1, 2, {6, 'C', 'H', 'A', 'L', 'L', 'E', 'N', 'G', 'E', '=', '1'}),
      Packet(1, 2, {6, 'P', 'w', ':'}),
      Packet(1, 3, {4, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 'n'}),
      Packet(3, 4),
      Packet(4, 4),
  };
  InnerUserCredentials credentials{};
  wcscpy(credentials.userName, L"fuzz");
  wcscpy(credentials.password, L"secret");
  std::wstring identity = L"fuzz", password = L"secret";
  for (uint32_t type : {kEapTypeMd5, kEapTypeMsChapV2, kEapTypeGtc}) {
    PPP_EAP_INFO info{};
    ASSERT_EQ(RasEapGetInfoChap(type, &info), 0u);
    for (int round = 0; round < 120; ++round) {
      PPP_EAP_INPUT input{};
      input.dwSizeInBytes = kEapInputSize;
      // About half the sessions claim a verified tunnel, so behaviour that depends on the flag is
      // reached both ways.
      input.fFlags = m.Below(2) ? static_cast<uint32_t>(kEapFlagVerifiedTunnel) : 0u;
      input.pwszIdentity = identity.data();
      input.pwszPassword = password.data();
      input.pUserData = reinterpret_cast<uint8_t *>(&credentials);
      input.dwSizeOfUserData = sizeof(credentials);
      void *session = nullptr;
      ASSERT_EQ(info.RasEapBegin(&session, &input), 0u);
      Bytes reply(700);
      // 8192 is the largest size offered below, so the size claimed for the dialog data never
      // passes the end of this buffer.
      Bytes uiData(8192, 0);
      for (int step = 0; step < 20; ++step) {
        Bytes p = m.AsEapPacket(m.Mutate(seeds[m.Below(static_cast<uint32_t>(seeds.size()))]));
        // A fresh output for each packet keeps an Action from an earlier step out of the check
        // below.
        PPP_EAP_OUTPUT output{};
        input.fDataReceivedFromInteractiveUI = m.Below(3) == 0;
        input.pDataFromInteractiveUI = uiData.data();
        input.dwSizeOfDataFromInteractiveUI = std::vector<uint32_t>{2052, 1024, 8192, 7}[m.Below(4)];
        info.RasEapMakeMessage(session, eaptest::AsPacket(p), eaptest::AsPacket(reply), 700, &output,
                               &input);
        if (output.Action == kEapActionSend) {
          ASSERT_LE(eaptest::PacketLength(reply), 700u);
        }
      }
      EXPECT_EQ(info.RasEapEnd(session), 0u);
    }
  }
}

TEST(EapFuzz, FastTlvsAndPacStore) {
  Quietly quiet;
  Mutator m(777);
  auto attr = [](uint16_t type, const Bytes &v) {
    Bytes b = {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type),
               static_cast<uint8_t>(v.size() >> 8), static_cast<uint8_t>(v.size())};
    b.insert(b.end(), v.begin(), v.end());
    return b;
  };
  Bytes info = attr(4, {'A'});
  Bytes more = attr(5, {'I'});
  info.insert(info.end(), more.begin(), more.end());
  // A 32-byte key keeps this seed well formed; the attribute test shows a PAC with a 16-byte key
  // being refused.
  Bytes pacValue = attr(1, Bytes(32, 1));
  more = attr(2, {1, 2, 3});
  pacValue.insert(pacValue.end(), more.begin(), more.end());
  more = attr(9, info);
  pacValue.insert(pacValue.end(), more.begin(), more.end());
  auto tlv = [](uint16_t type, const Bytes &v) {
    Bytes b = {static_cast<uint8_t>(0x80 | (type >> 8)), static_cast<uint8_t>(type),
               static_cast<uint8_t>(v.size() >> 8), static_cast<uint8_t>(v.size())};
    b.insert(b.end(), v.begin(), v.end());
    return b;
  };
  Bytes binding = {0, 1, 1, 0};
  // 4 bytes, a 32-byte nonce and a 20-byte MAC make a value of 56 bytes.
  binding.insert(binding.end(), 52, 0);
  std::vector<Bytes> seeds = {tlv(3, {0, 1}),       tlv(4, {0, 0, 0, 9, 0, 1, 0x80, 3, 0, 2, 0, 1}),
                              tlv(9, {2, 1, 0, 5, 1}), tlv(10, {0, 1}),
                              tlv(11, pacValue),    tlv(12, binding),
                              tlv(19, {0, 1})};
  for (int i = 0; i < 6000; ++i) {
    Bytes b = m.Mutate(seeds[m.Below(static_cast<uint32_t>(seeds.size()))]);
    uint32_t available = static_cast<uint32_t>(b.size());
    // New objects are made for each input and all seven get the same bytes, so a TLV is also
    // offered to classes of another type.
    std::unique_ptr<GenericTLV> parsers[] = {
        std::make_unique<ResultTLV>(),  std::make_unique<NakTLV>(),           std::make_unique<PayloadTLV>(),
        std::make_unique<IntermediateResultTLV>(), std::make_unique<PacTLV>(), std::make_unique<CryptoBindingTLV>(),
        std::make_unique<RequestActionTLV>()};
    for (auto &parser : parsers) {
      // BufferToTLV overwrites the count, so each parser starts from its own copy.
      uint32_t n = available;
      if (parser->BufferToTLV(b.empty() ? nullptr : b.data(), &n)) {
        ASSERT_LE(n, available);
        // Whatever is accepted is also written out, into a buffer of exactly the size the object
        // reports.
        Bytes out(parser->TLVBufferSize());
        parser->TLVToBuffer(out.data(), static_cast<uint32_t>(out.size()));
      }
    }
    // The store, with a digest that matches so that its parser runs.
    Bytes store = b;
    Sha1Context sha;
    SHA1_Init(&sha);
    // The digest has to be taken before the resize, so that it covers the data without the 20
    // bytes added for itself.
    SHA1_Update(&sha, store.data(), static_cast<uint32_t>(store.size()));
    store.resize(store.size() + 20);
    SHA1_Final(&sha, store.data() + store.size() - 20);
    PACManager manager;
    if (manager.InitData(store.data(), static_cast<uint32_t>(store.size()))) {
      uint8_t *data = nullptr;
      uint32_t length = 0;
      // A store that loads must also be able to write itself out again.
      ASSERT_TRUE(manager.GetData(&data, &length));
      free(data);
    }
  }
}

}  // namespace
