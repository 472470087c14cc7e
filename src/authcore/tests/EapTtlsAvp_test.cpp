// EAP-TTLS attribute-value pairs and the phase-2 message the session builds from credentials.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "TlsTestSupport.h"
#include "authcore/AuthcoreHandler.h"
#include "authcore/TtlsAvp.h"
#include "authcore/UserData.h"

using tlstest::Bytes;

namespace {

// Checks how EAP-TTLS pairs are written, read back and built from RADIUS attributes, and then the
// phase-2 message that the session puts together for PAP, CHAP and MS-CHAP. Export writes a pair
// into a buffer of the largest size it can need and cuts that to the bytes written.
// PhaseTwoMessages depends on its order: the user and connection blobs are filled, TLS is set up
// from them, the master secret is fixed, phase 2 begins, and the message is protected last, after
// its plain form was checked.
Bytes Export(const TtlsAvp &avp) {
  Bytes out(avp.TtlsAvpBufferMaxLength());
  uint32_t written = 0;
  EXPECT_EQ(avp.ExportToTtlsAvpBuffer(out.data(), &written), 1);
  out.resize(written);
  return out;
}

void PutWide(uint8_t *blob, const std::string &text) {
  // The loop runs one step past the text to write a zero terminator, so "bob" takes 16 bytes: four
  // characters of four bytes each, low byte first.
  for (size_t i = 0; i <= text.size(); ++i) {
    uint32_t c = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
    for (int b = 0; b < 4; ++b) blob[4 * i + b] = static_cast<uint8_t>(c >> (8 * b));
  }
}

}  // namespace

TEST(EapTtlsAvp, WireForms) {
  // The length 0x0b is the 8-byte header plus 3 data bytes; the zero that pads 11 up to 12 is not
  // counted in it.
  EXPECT_EQ(tlstest::Hex(Export(TtlsAvp(1, 0, 0, reinterpret_cast<const uint8_t *>("bob"), 3))),
            "00000001" "00" "00000b" "626f62" "00");
  Bytes sixteen(16, 0x5A);
  Bytes vendor = Export(TtlsAvp(11, kTtlsAvpFlagVendor | kTtlsAvpFlagMandatory, 311, sixteen.data(), 16));
  // The vendor id makes the header 12 bytes, and 12 + 16 = 28 is already a multiple of four, so no
  // padding follows.
  ASSERT_EQ(vendor.size(), 28u);
  EXPECT_EQ(tlstest::Hex(vendor.data(), 12), "0000000b" "c0" "00001c" "00000137");
  // Reading back.
  uint32_t available = static_cast<uint32_t>(vendor.size());
  // The count goes in as the bytes available and comes back as the bytes consumed. For the refused
  // inputs below it equals everything that was offered, and Length() is 0.
  TtlsAvp read(vendor.data(), &available);
  EXPECT_EQ(available, 28u);
  EXPECT_EQ(read.Vendor(), 311u);
  // Read from the wire, Length() covers header and data; built from an attribute, as in
  // FromAttributes, it counts the data alone.
  EXPECT_EQ(read.Length(), 28u);
  uint32_t n = 0;
  EXPECT_EQ(read.GetData(nullptr, &n), 1);
  EXPECT_EQ(n, 16u);
  uint8_t small[8];
  uint32_t smallLength = sizeof(small);
  EXPECT_EQ(read.GetData(small, &smallLength), 0);
  uint8_t data[16];
  uint32_t dataLength = sizeof(data);
  EXPECT_EQ(read.GetData(data, &dataLength), 1);
  EXPECT_EQ(Bytes(data, data + 16), sixteen);

  struct Case {
    Bytes wire;
    uint32_t available;
    bool ok;
    uint32_t consumed;
  } cases[] = {
      {Bytes(7, 0), 7, false, 7},
      {{0, 0, 0, 1, 0, 0, 0, 13, 1, 2, 3, 4, 5, 0, 0}, 15, false, 15},  // 13 + 3 padding > 15
      {{0, 0, 0, 1, 0, 0, 0, 13, 1, 2, 3, 4, 5, 0, 0, 0}, 16, true, 16},
      {{0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0}, 12, false, 12},                 // shorter than a header
      {{0, 0, 0, 1, 0x80, 0, 0, 8, 0, 0, 0, 0}, 12, false, 12},              // vendor AVP needs 12
  };
  for (const auto &c : cases) {
    uint32_t available = c.available;
    TtlsAvp avp(c.wire.data(), &available);
    EXPECT_EQ(avp.Length() != 0, c.ok) << tlstest::Hex(c.wire);
    EXPECT_EQ(available, c.consumed);
  }
}

TEST(EapTtlsAvp, FromAttributes) {
  // Four bytes of vendor id (0x137 = 311), then sub-type 11 and sub-length 6, which includes those
  // two bytes and so leaves four bytes of data.
  Bytes vsa = {0, 0, 1, 0x37, 11, 6, 0xDE, 0xAD, 0xBE, 0xEF};
  RAS_AUTH_ATTRIBUTE vendor{26, static_cast<uint32_t>(vsa.size()), vsa.data()};
  TtlsAvp a(&vendor);
  EXPECT_EQ(a.Code(), 11u);
  EXPECT_EQ(a.Flags(), kTtlsAvpFlagVendor);
  EXPECT_EQ(a.Vendor(), 311u);
  EXPECT_EQ(tlstest::Hex(a.Data(), a.Length()), "deadbeef");
  Bytes value = {'x', 'y'};
  RAS_AUTH_ATTRIBUTE plain{31, 2, value.data()};
  TtlsAvp b(&plain);
  EXPECT_EQ(tlstest::Hex(Export(b)), "0000001f" "00" "00000a" "7879" "0000");
  Bytes broken = {0, 0, 1, 0x37, 11, 9, 0xDE};  // sub-attribute longer than the value
  RAS_AUTH_ATTRIBUTE bad{26, static_cast<uint32_t>(broken.size()), broken.data()};
  TtlsAvp c(&bad);
  EXPECT_EQ(c.Length(), 0u);
}

TEST(EapTtlsAvp, PhaseTwoMessages) {
  struct Case {
    uint32_t selector;
    std::string expectedPrefix;  // User-Name of "bob"
    // Bytes before the caller's attribute. User-Name takes 12. The PAP password is zero-filled to
    // 16, giving 8 + 16 = 24. CHAP adds a 24-byte challenge pair and 8 + 17 = 25 bytes of
    // CHAP-Password, padded to 28.
    size_t length;
    uint32_t result;
  } cases[] = {
      {kTtlsPap, "00000001" "00" "00000b" "626f62" "00" "00000002" "00" "000018" "616263" "00000000000000000000000000", 12 + 24, 0},
      {kTtlsChap, "00000001" "00" "00000b" "626f62" "00" "0000003c" "00" "000018", 12 + 24 + 28, 0},
      {kTtlsMsChap, "00000001" "00" "00000b" "626f62" "00", 12, 0},
      {0, "", 0, kErrorInternal},
      {9, "", 0, kErrorInternal},
  };
  for (const auto &k : cases) {
    AuthcoreHandler h;
    Bytes user(kUserDataDefaultSize, 0);
    FillDefaultUserData(user.data());
    PutWide(user.data() + kUserIdentityOffset, "bob");
    PutWide(user.data() + kUserPasswordOffset, "abc");
    Bytes connection(kConnectionDataDefaultSize, 0);
    FillDefaultConnectionData(connection.data(), 21);
    connection[kConnInnerSelectorOffset] = static_cast<uint8_t>(k.selector);
    ASSERT_TRUE(h.SetUpTls(21, user.data(), static_cast<uint32_t>(user.size()), connection.data(),
                           static_cast<uint32_t>(connection.size())));
    for (int i = 0; i < 48; ++i) h.tls->master_secret[i] = static_cast<uint8_t>(i);
    Bytes extra = {'z'};
    // The entry of type 0 ends the list. The one before it becomes 8 + 1 = 9 bytes, padded to 12.
    RAS_AUTH_ATTRIBUTE attributes[] = {{64, 1, extra.data()}, {0, 0, nullptr}};
    PPP_EAP_INPUT input{};
    input.pUserAttributes = attributes;
    EXPECT_EQ(h.BeginPhase2Negotiation(&input), k.result);
    if (k.result) continue;
    std::string hex = tlstest::Hex(h.outgoing, h.outgoingLength);
    EXPECT_EQ(hex.substr(0, k.expectedPrefix.size()), k.expectedPrefix) << k.selector;
    EXPECT_EQ(h.outgoingLength, k.length + 12) << k.selector;  // the caller's attribute at the end
    EXPECT_EQ(hex.substr(hex.size() - 24), "00000040" "00" "000009" "7a000000");
    if (k.selector == kTtlsChap) {
      // CHAP-Password = identifier, MD5(identifier, password, challenge).
      uint8_t challenge[17];
      ASSERT_EQ(TlsPRF(h.tls, h.tls->master_secret, 48, "ttls challenge", h.tls->client_random, 32,
                       h.tls->server_random, 32, challenge, 17), 1);
      EXPECT_EQ(hex.substr(24 + 16, 32), tlstest::Hex(challenge, 16));
      // Of the 17 derived bytes the first 16 are the challenge and the last is the identifier,
      // which is hashed first.
      Bytes input2 = {challenge[16], 'a', 'b', 'c'};
      input2.insert(input2.end(), challenge, challenge + 16);
      uint8_t md5[16];
      unsigned int md5Length = 0;
      EVP_Digest(input2.data(), input2.size(), md5, &md5Length, EVP_md5(), nullptr);
      // Offsets count hex digits: 24 for User-Name, 48 for the challenge pair, 16 for the header;
      // 34 digits are the 17 data bytes.
      EXPECT_EQ(hex.substr(24 + 48 + 16, 34), tlstest::Hex(&challenge[16], 1) + tlstest::Hex(md5, 16));
    }
    // Phase 2 goes out as protected application data.
    h.tls->bulk_cipher_algorithm = 0;
    EXPECT_EQ(h.ProtectPhase2Message(), 0u);
    EXPECT_EQ(h.outgoing[0], APPLICATION_DATA);
  }
}
