// EAP-FAST TLVs and the PAC store.
#include <gtest/gtest.h>

#include <string>

#include "EapTestSupport.h"
#include "authcore/EapFastTlv.h"
#include "authcore/EapSession.h"
#include "authcore/PacStore.h"
#include "authcore/Sha1.h"

using eaptest::Bytes;

namespace {

// Builds EAP-FAST TLVs byte by byte, then checks which ones the library's classes accept, what
// they read from them and what they write back. Tlv adds the outer header, whose top bit is the
// mandatory flag; Attr adds the flagless header used inside a PAC; PacBytes nests both into a
// complete PAC. Reads and ReadPac hand the bytes to BufferToTLV, which takes the number available
// and returns the number used through the same variable. The crypto-binding MAC is checked against
// Python's hmac, and the PAC store is tested for order, replacement, lookup and its trailing SHA-1
// digest.
Bytes Tlv(uint16_t type, const Bytes &value, bool mandatory = true) {
  Bytes b = {static_cast<uint8_t>((mandatory ? 0x80 : 0) | (type >> 8)), static_cast<uint8_t>(type),
             static_cast<uint8_t>(value.size() >> 8), static_cast<uint8_t>(value.size())};
  b.insert(b.end(), value.begin(), value.end());
  return b;
}

// Type and length are 16-bit big-endian, as in Tlv, but no bit of the type is set aside for a
// flag.
Bytes Attr(uint16_t type, const Bytes &value) {
  Bytes b = {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type),
             static_cast<uint8_t>(value.size() >> 8), static_cast<uint8_t>(value.size())};
  b.insert(b.end(), value.begin(), value.end());
  return b;
}

Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The order of the attributes matters: key, opaque, then info holding A-ID, I-ID and lifetime. One
// test compares a written PAC with these bytes exactly.
Bytes PacBytes(const std::string &aId, const std::string &iId, size_t keyLength = 32,
               const std::string &opaque = "opaque") {
  Bytes info = Attr(kPacAttrAId, Text(aId));
  Bytes more = Attr(kPacAttrIId, Text(iId));
  info.insert(info.end(), more.begin(), more.end());
  // Big-endian 0x00000E10 is 3600, the lifetime the attribute test expects.
  more = Attr(kPacAttrLifetime, {0, 0, 0x0E, 0x10});
  info.insert(info.end(), more.begin(), more.end());
  Bytes value = Attr(kPacAttrKey, Bytes(keyLength, 0x5A));
  more = Attr(kPacAttrOpaque, Text(opaque));
  value.insert(value.end(), more.begin(), more.end());
  more = Attr(kPacAttrInfo, info);
  value.insert(value.end(), more.begin(), more.end());
  return Tlv(kTlvPac, value);
}

// The checks here do not stop the test, so after a refused parse the caller still gets a PacTLV,
// in whatever state the parse left it.
PacTLV ReadPac(const Bytes &bytes) {
  PacTLV pac;
  uint32_t available = static_cast<uint32_t>(bytes.size());
  EXPECT_TRUE(pac.BufferToTLV(bytes.data(), &available));
  EXPECT_EQ(available, bytes.size());
  return pac;
}

// The caller's object is reused from call to call, and the count is handed out even when the read
// is refused.
template <typename T>
bool Reads(T &tlv, const Bytes &bytes, uint32_t *consumed = nullptr) {
  uint32_t available = static_cast<uint32_t>(bytes.size());
  bool ok = tlv.BufferToTLV(bytes.data(), &available);
  if (consumed) *consumed = available;
  return ok;
}

TEST(EapFastTlv, SimpleTlvsAcceptAndRefuse) {
  ResultTLV result;
  // Of the status values tried, 1 is success and 2 is a well-formed failure, while 3 is refused
  // outright.
  EXPECT_FALSE(Reads(result, Tlv(kTlvResult, {0, 3})));
  EXPECT_FALSE(Reads(result, Tlv(kTlvResult, {0, 1}, false)));  // M clear
  EXPECT_FALSE(Reads(result, Tlv(kTlvResult, {0, 1, 0})));      // length 3
  Bytes reserved = Tlv(kTlvResult, {0, 1});
  // The bit below the mandatory flag is reserved, so a first byte of 0xC0 must be refused.
  reserved[0] |= 0x40;
  EXPECT_FALSE(Reads(result, reserved));
  ASSERT_TRUE(Reads(result, Tlv(kTlvResult, {0, 2})));
  EXPECT_FALSE(result.IsSuccess());
  ASSERT_TRUE(Reads(result, Tlv(kTlvResult, {0, 1})));
  EXPECT_TRUE(result.IsSuccess());

  RequestActionTLV action;
  uint32_t consumed = 0;
  ASSERT_TRUE(Reads(action, Tlv(kTlvRequestAction, {0x00, 0x01}), &consumed));
  EXPECT_EQ(action.GetAction(), 1);
  EXPECT_EQ(consumed, 6u);
  Bytes out(6);
  action.SetAction(2);
  ASSERT_TRUE(action.TLVToBuffer(out.data(), 6));
  EXPECT_EQ(out, Tlv(kTlvRequestAction, {0, 2}));
  // The size given must match the TLV: 6 bytes are written for a 4-byte header and 2-byte value,
  // and 7 is refused.
  EXPECT_FALSE(action.TLVToBuffer(out.data(), 7));

  IntermediateResultTLV intermediate;
  EXPECT_FALSE(Reads(intermediate, Tlv(kTlvIntermediateResult, {0})));
  // Unlike the plain Result, which refuses a third byte, this TLV may carry more bytes after its
  // two-byte status.
  ASSERT_TRUE(Reads(intermediate, Tlv(kTlvIntermediateResult, {0, 1, 9, 9})));
  EXPECT_TRUE(intermediate.IsSuccess());

  NakTLV nak;
  EXPECT_FALSE(Reads(nak, Tlv(kTlvNak, {1, 0, 0, 9, 0, 4})));  // first vendor byte not 0
  EXPECT_FALSE(Reads(nak, Tlv(kTlvNak, {0, 0, 0})));
  // The vendor is a four-byte big-endian number, 0x00000137 = 311, followed by the two-byte type
  // 12.
  ASSERT_TRUE(Reads(nak, Tlv(kTlvNak, {0, 0, 1, 0x37, 0, 12})));
  EXPECT_EQ(nak.vendorId, 311u);
  EXPECT_EQ(nak.nakType, 12);
  // A vendor number has only three usable bytes, so one that needs the fourth cannot be created,
  // just as one is refused on reading.
  EXPECT_FALSE(nak.CreateTLV(5, 0x01000000));
  ASSERT_TRUE(nak.CreateTLV(5));
  Bytes nakOut(nak.TLVBufferSize());
  ASSERT_TRUE(nak.TLVToBuffer(nakOut.data(), static_cast<uint32_t>(nakOut.size())));
  EXPECT_EQ(nakOut, Tlv(kTlvNak, {0, 0, 0, 0, 0, 5}));

  PayloadTLV payload;
  EXPECT_FALSE(Reads(payload, Tlv(kTlvPayload, {2, 1, 0, 9, 1})));  // EAP length 9, value 5
  ASSERT_TRUE(Reads(payload, Tlv(kTlvPayload, {2, 1, 0, 5, 1})));
  Bytes inner(4);
  EXPECT_FALSE(payload.GetPayload(inner.data(), 4));
  inner.resize(5);
  EXPECT_TRUE(payload.GetPayload(inner.data(), 5));
  // A TLV that claims more than the bytes at hand.
  Bytes truncated = Tlv(kTlvPayload, {2, 1, 0, 5, 1});
  // The header still promises five value bytes but only four follow.
  truncated.pop_back();
  EXPECT_FALSE(Reads(payload, truncated));
}

TEST(EapFastTlv, CryptoBindingMacAgainstPythonHmac) {
  Bytes key(20);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
  Bytes nonce(32);
  // The last nonce byte is 0x40 + 62 = 0x7E. It has to be even, because a request whose nonce ends
  // in a set bit is refused.
  for (size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<uint8_t>(0x40 + i * 2);
  // Offsets in the finished TLV are 0 to 3 for the header, 5 for the version, 7 for the sub-type,
  // 8 to 39 for the nonce and 40 to 59 for the MAC, 60 bytes in all.
  Bytes value = {0, 1, 1, 0};
  value.insert(value.end(), nonce.begin(), nonce.end());
  // The MAC is computed over the whole TLV with its own field set to zero.
  value.insert(value.end(), 20, 0);
  Bytes zeroed = Tlv(kTlvCryptoBinding, value);
  // Python prints two MACs: one for the request, and one for the response with sub-type 1 and the
  // last nonce byte raised by one.
  const std::string script =
      "import hmac,hashlib,sys\n"
      "k=bytes.fromhex(sys.argv[1]); t=bytearray(bytes.fromhex(sys.argv[2]))\n"
      "print(hmac.new(k,bytes(t),hashlib.sha1).hexdigest())\n"
      "t[7]=1; t[39]=(t[39]+1)&255\n"
      "print(hmac.new(k,bytes(t),hashlib.sha1).hexdigest())\n";
  auto r = testsupport::runProcess({"python3", "-c", script, tlstest::Hex(key), tlstest::Hex(zeroed)});
  ASSERT_TRUE(r.ok()) << r.err;
  // The first digest is 40 hex digits and the newline is character 40, so the second starts at 41.
  std::string requestMac = r.out.substr(0, 40), responseMac = r.out.substr(41, 40);
  Bytes request = zeroed;
  Bytes mac = eaptest::FromHex(requestMac);
  std::copy(mac.begin(), mac.end(), request.begin() + 40);

  CryptoBindingTLV binding;
  uint32_t consumed = 0;
  ASSERT_TRUE(Reads(binding, request, &consumed));
  EXPECT_EQ(consumed, 60u);
  EXPECT_TRUE(binding.VerifyMAC(key.data()));
  Bytes wrongKey = key;
  wrongKey[0] ^= 1;
  EXPECT_FALSE(binding.VerifyMAC(wrongKey.data()));
  // The response is made in place from the request just read. Afterwards the sub-type is 1 and a
  // second call is refused.
  ASSERT_TRUE(binding.CreateResponseTLV(key.data()));
  EXPECT_EQ(binding.SubType(), 1);
  EXPECT_FALSE(binding.CreateResponseTLV(key.data()));
  Bytes out(60);
  ASSERT_TRUE(binding.TLVToBuffer(out.data(), 60));
  EXPECT_EQ(out[7], 1);
  EXPECT_EQ(out[39], static_cast<uint8_t>(nonce[31] + 1));
  EXPECT_EQ(tlstest::Hex(out.data() + 40, 20), responseMac);

  tlstest::LogCapture log;
  Bytes oddNonce = request;
  // 0x7E becomes 0x7F. The log capture is created before the read so that the message is caught.
  oddNonce[39] |= 1;
  EXPECT_FALSE(Reads(binding, oddNonce));
  EXPECT_TRUE(log.Contains("Crypto-Binding TLV: Nonce with last bit nonzero!"));
  Bytes badVersion = request;
  badVersion[5] = 2;
  EXPECT_FALSE(Reads(binding, badVersion));
}

TEST(EapFastTlv, PacTlvAttributes) {
  PacTLV pac = ReadPac(PacBytes("AUTH", "alice"));
  EXPECT_EQ(pac.pacKey.size(), 32u);
  EXPECT_EQ(std::string(pac.aId.begin(), pac.aId.end()), "AUTH");
  EXPECT_EQ(std::string(pac.iId.begin(), pac.iId.end()), "alice");
  EXPECT_EQ(pac.lifetime, 3600u);
  Bytes written(pac.TLVBufferSize());
  ASSERT_TRUE(pac.TLVToBuffer(written.data(), static_cast<uint32_t>(written.size())));
  // Reading and writing back must give identical bytes, attribute order included.
  EXPECT_EQ(written, PacBytes("AUTH", "alice"));

  PacTLV refused;
  Bytes shortKey = PacBytes("AUTH", "alice", 16);
  uint32_t available = static_cast<uint32_t>(shortKey.size());
  EXPECT_FALSE(refused.BufferToTLV(shortKey.data(), &available));
  Bytes unknown = Tlv(kTlvPac, Attr(42, {1}));
  available = static_cast<uint32_t>(unknown.size());
  EXPECT_FALSE(refused.BufferToTLV(unknown.data(), &available));
  // The attribute claims nine bytes while the TLV holds just one of its value.
  Bytes overrun = Tlv(kTlvPac, {0, 2, 0, 9, 1});
  available = static_cast<uint32_t>(overrun.size());
  EXPECT_FALSE(refused.BufferToTLV(overrun.data(), &available));

  PacTLV reply;
  EXPECT_TRUE(reply.CreateTLV({{kPacAttrAcknowledgement, {0, 1}}, {kPacAttrType, {0, 1}}}));
  // The outer header and two attributes of 4 + 2 bytes make 4 + 6 + 6 = 16.
  EXPECT_EQ(reply.TLVBufferSize(), 16u);
  EXPECT_FALSE(reply.CreateTLV({{kPacAttrAcknowledgement, {0, 3}}}));
  EXPECT_FALSE(reply.CreateTLV({{kPacAttrKey, {0, 1}}}));
  // A refused creation also drops the two attributes left by the earlier successful one.
  EXPECT_TRUE(reply.attributes.empty());
}

TEST(EapFastTlv, PacStoreOrderReplacementAndSerialisation) {
  PACManager store;
  // Stored data ends in a 20-byte digest, so 19 bytes can never be valid.
  EXPECT_FALSE(store.InitData(Bytes(19).data(), 19));
  uint8_t emptyDigest[20];
  Sha1Context sha;
  SHA1_Init(&sha);
  // The SHA-1 of no bytes, standing alone, is a valid store with no authorities.
  SHA1_Final(&sha, emptyDigest);
  EXPECT_TRUE(store.InitData(emptyDigest, 20));
  EXPECT_TRUE(store.list.authorities.empty());

  for (const char *aId : {"AB", "A", "B"}) store.StorePAC(ReadPac(PacBytes(aId, "user")));
  ASSERT_EQ(store.list.authorities.size(), 3u);
  std::string order;
  for (const auto &a : store.list.authorities) order += std::string(a.aId.begin(), a.aId.end()) + ",";
  // Authorities are kept sorted whatever the order of insertion, and a shorter name comes before a
  // longer one that starts with it.
  EXPECT_EQ(order, "A,AB,B,");

  // The same A-ID and I-ID replace the stored PAC, which the new opaque text proves; a new I-ID
  // under the same A-ID is added beside it.
  store.StorePAC(ReadPac(PacBytes("A", "user", 32, "second")));
  ASSERT_EQ(store.list.authorities[0].pacs.size(), 1u);
  EXPECT_EQ(std::string(store.list.authorities[0].pacs[0].pacOpaque.begin(),
                        store.list.authorities[0].pacs[0].pacOpaque.end()),
            "second");
  store.StorePAC(ReadPac(PacBytes("A", "bob")));
  EXPECT_EQ(store.list.authorities[0].pacs.size(), 2u);

  // The call works on a PacTLV the caller has allocated, and the test deletes whatever the pointer
  // refers to at the end.
  PacTLV *current = new PacTLV;
  EXPECT_TRUE(store.AcquirePAC(reinterpret_cast<const uint8_t *>("A"), 1,
                               reinterpret_cast<const uint8_t *>("bob"), 3, &current));
  EXPECT_EQ(std::string(current->iId.begin(), current->iId.end()), "bob");
  EXPECT_FALSE(store.AcquirePAC(reinterpret_cast<const uint8_t *>("AB"), 2,
                                reinterpret_cast<const uint8_t *>("bo"), 2, &current));
  delete current;

  uint8_t *data = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(store.GetData(&data, &length));
  EXPECT_EQ(length, store.list.GetNeededBufferLength() + 20);
  PACManager reloaded;
  EXPECT_TRUE(reloaded.InitData(data, length));
  EXPECT_EQ(reloaded.list.authorities.size(), 3u);
  // One flipped digest bit must make the load fail and also empty the three authorities loaded
  // just before.
  data[length - 1] ^= 1;
  EXPECT_FALSE(reloaded.InitData(data, length));
  EXPECT_TRUE(reloaded.list.authorities.empty());
  // The buffer from GetData belongs to the caller and is released with free, not delete.
  free(data);
}

TEST(EapFastTlv, TlvNames) {
  EXPECT_STREQ(EapSession::GetTlvName(12), "CRYPTO-BINDING");
  EXPECT_STREQ(EapSession::GetTlvName(19), "REQUEST ACTION");
  // An unknown type gives a fixed text and not null, so the result can be printed without a check.
  EXPECT_STREQ(EapSession::GetTlvName(6), "Unknown TLV");
}

}  // namespace
