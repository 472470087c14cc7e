// Connection-data and user-data blobs: defaults, TLV search limits, TLV replacement and sizing,
// and the inner EAP type table.
#include <gtest/gtest.h>

#include <cstring>

#include "CoreTestSupport.h"
#include "authcore/UserData.h"

using namespace coretest;

namespace {

// Fills connection-data and user-data blobs through the library calls and reads them back at
// literal offsets, so a field that moves fails here. Word and PutWord handle the little-endian
// 32-bit fields, and PutWord also forges list headers. In user data the byte length of the TLV
// list sits at 1364 and the first entry at 2392; in connection data the entries start at 640. An
// entry is a 4-byte type, a 4-byte length and then the value. Within a test the steps build on the
// blob left by the steps before them, so their order matters.
uint32_t Word(const unsigned char *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
void PutWord(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

// The type decides two flags: 13 and 17 start with a client certificate and no anonymous identity,
// while 21, 25 and 43 start the other way round.
TEST(CoreUserData, ConnectionDataDefaults) {
  struct Case {
    uint32_t type, clientCertificate, anonymous;
  } cases[] = {{13, 1, 0}, {17, 1, 0}, {21, 0, 1}, {25, 0, 1}, {43, 0, 1}};
  for (const auto &c : cases) {
    // The 0xCC fill shows that the zeros expected below are written by the call and not left over
    // from the vector.
    Bytes blob(kConnectionDataDefaultSize, 0xCC);
    FillDefaultConnectionData(blob.data(), c.type);
    EXPECT_EQ(c.clientCertificate, Word(&blob[0])) << c.type;
    EXPECT_EQ(c.anonymous, Word(&blob[4]));
    const char *anonymous = "Anonymous";
    // Each character takes a 32-bit unit, so the nine letters fill offsets 8 to 43 and the
    // terminator is the word at 44.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(uint32_t(anonymous[i]), Word(&blob[8 + 4 * i]));
    EXPECT_EQ(0u, Word(&blob[8 + 36]));
    EXPECT_EQ(1u, Word(&blob[264]));
    EXPECT_EQ(0, blob[268]);
    EXPECT_EQ(1u, Word(&blob[300]));
    EXPECT_EQ(1u, Word(&blob[304]));
    EXPECT_EQ(1u, Word(&blob[308]));
    EXPECT_EQ(0u, Word(&blob[312]));
    EXPECT_EQ(0u, Word(&blob[636]));
    EXPECT_EQ(0, blob[640]);
  }
  // A null blob only has to be survived; there is no result to check.
  FillDefaultConnectionData(nullptr, 21);
}

TEST(CoreUserData, UserDataDefaultsKeepTheUserName) {
  // The non-zero fill separates bytes the call clears from bytes it leaves alone; both kinds are
  // checked below.
  Bytes blob(kUserDataDefaultSize, 0xAB);
  FillDefaultUserData(blob.data());
  for (uint32_t offset : {0u, 512u, 1024u, 1028u, 1360u, 1364u}) EXPECT_EQ(0u, Word(&blob[offset])) << offset;
  for (uint32_t i = 1032; i < 1113; ++i) ASSERT_EQ(0, blob[i]) << i;
  for (uint32_t i = 1113; i < 1349; ++i) ASSERT_EQ(0, blob[i]) << i;
  for (uint32_t i = 1352; i < 1360; ++i) ASSERT_EQ(0, blob[i]) << i;
  EXPECT_EQ(0, blob[2392]);
  EXPECT_EQ(0xAB, blob[4]);      // only the first character of the identity
  EXPECT_EQ(0xAB, blob[1368]);   // the user name stays
  EXPECT_EQ(0xAB, blob[1349]);   // the three reserved bytes stay
}

TEST(CoreUserData, FindStopsAtShortListsAndOverlongEntries) {
  // The 200 spare bytes give room for the forged header at 2392 and its 50-byte value.
  Bytes blob(kUserDataDefaultSize + 200, 0);
  FillDefaultUserData(blob.data());
  // Both results start with non-empty values, so the checks after the failed search prove that
  // they are reset.
  uint32_t length = 99;
  unsigned char *value = blob.data();
  // A list of length 7 holds no entry.
  PutWord(&blob[1364], 7);
  // A matching type-3 header is in place, but the list length of 7 is one byte short of the 8-byte
  // header, so it must not be looked at.
  PutWord(&blob[2392], 3);
  PutWord(&blob[2396], 0);
  EXPECT_EQ(-1, FindTlvInUserData(blob.data(), 3, &length, &value));
  EXPECT_EQ(0u, length);
  EXPECT_EQ(nullptr, value);
  // An entry that claims 100 bytes with only 50 left ends the search.
  PutWord(&blob[1364], 8 + 50);
  PutWord(&blob[2392], 3);
  PutWord(&blob[2396], 100);
  EXPECT_EQ(-1, FindTlvInUserData(blob.data(), 3, &length, &value));
  // A proper entry is found with a pointer into the blob.
  PutWord(&blob[2396], 50);
  // The entry now takes 8 + 50 = 58 bytes, exactly the list length, which is the largest that
  // still fits.
  ASSERT_EQ(0, FindTlvInUserData(blob.data(), 3, &length, &value));
  EXPECT_EQ(50u, length);
  EXPECT_EQ(blob.data() + 2400, value);
  EXPECT_EQ(-1, FindTlvInUserData(nullptr, 3, &length, &value));
}

TEST(CoreUserData, AddReplacesAndSizes) {
  uint32_t capacity = 0;
  // With no blob the call fails but reports the size to allocate: 2392 + 8 + 10 = 2410. For
  // connection data the same sum is 640 + 8 + 10 = 658.
  EXPECT_EQ(-1, AddTlvToUserData(nullptr, &capacity, 3, 10, nullptr));
  EXPECT_EQ(2410u, capacity);
  capacity = 0;
  EXPECT_EQ(-1, AddTlvToConnectionData(nullptr, &capacity, 2, 10, nullptr));
  EXPECT_EQ(658u, capacity);

  Bytes blob(3000, 0);
  FillDefaultUserData(blob.data());
  const Bytes first = ToBytes("first-certificate"), key = ToBytes("-----BEGIN KEY-----"), second = ToBytes("second");
  capacity = 3000;
  ASSERT_EQ(0, AddTlvToUserData(blob.data(), &capacity, 3, static_cast<uint32_t>(first.size()), first.data()));
  ASSERT_EQ(0, AddTlvToUserData(blob.data(), &capacity, 4, static_cast<uint32_t>(key.size()), key.data()));
  ASSERT_EQ(0, AddTlvToUserData(blob.data(), &capacity, 3, static_cast<uint32_t>(second.size()), second.data()));
  // One type-3 entry, the second value, placed last; the key entry moved up intact.
  EXPECT_EQ(8 + key.size() + 8 + second.size(), Word(&blob[1364]));
  // Type 4 was added second and is now first, because replacing type 3 removes the old entry,
  // closes the gap and appends the new one. The list length is 8 + 19 + 8 + 6 = 41.
  EXPECT_EQ(4u, Word(&blob[2392]));
  uint32_t length = 0;
  unsigned char *value = nullptr;
  ASSERT_EQ(0, FindTlvInUserData(blob.data(), 4, &length, &value));
  EXPECT_EQ(std::string(key.begin(), key.end()), std::string(reinterpret_cast<char *>(value), length));
  ASSERT_EQ(0, FindTlvInUserData(blob.data(), 3, &length, &value));
  EXPECT_EQ("second", std::string(reinterpret_cast<char *>(value), length));
  EXPECT_EQ(blob.data() + 2392 + 8 + key.size() + 8, value);

  // Too small a capacity reports the size needed and changes nothing.
  const uint32_t listBefore = Word(&blob[1364]);
  Bytes big(700, 0x55);
  capacity = 2500;
  EXPECT_EQ(-1, AddTlvToUserData(blob.data(), &capacity, 1, 700, big.data()));
  // The size needed is the list start, the old list and the new entry: 2392 + 41 + 8 + 700 = 3141,
  // more than the 2500 offered.
  EXPECT_EQ(700 + 2400 + listBefore, capacity);
  EXPECT_EQ(listBefore, Word(&blob[1364]));
  // Replacing an entry counts only the difference.
  capacity = 0;
  EXPECT_EQ(-1, AddTlvToUserData(blob.data(), &capacity, 4, 5, key.data()));
  // The old type-4 entry of 27 bytes would go, so 2400 + 5 + 41 - 27 = 2419 is enough.
  EXPECT_EQ(5 + 2400 + listBefore - (8 + key.size()), capacity);
  // A length that cannot be represented.
  capacity = 0xFFFFFFFFu;
  // Adding header and list start to this length passes 32 bits. The capacity must stay as it was,
  // or the caller would be told a small, wrapped size.
  EXPECT_EQ(-1, AddTlvToUserData(blob.data(), &capacity, 9, 0xFFFFFFF0u, big.data()));
  EXPECT_EQ(0xFFFFFFFFu, capacity);
  EXPECT_EQ(listBefore, Word(&blob[1364]));
  EXPECT_EQ(-1, AddTlvToUserData(blob.data(), nullptr, 9, 1, big.data()));
}

TEST(CoreUserData, InnerDataAndTypes) {
  Bytes user(6000, 0);
  FillDefaultUserData(user.data());
  uint32_t capacity = 6000, length = 0;
  unsigned char *value = nullptr;
  EXPECT_EQ(-1, GetInnerUserData(user.data(), &value, &length));
  Bytes one = ToBytes("inner-1"), two(2052, 0x22);
  ASSERT_EQ(0, AddTlvToUserData(user.data(), &capacity, 1, static_cast<uint32_t>(one.size()), one.data()));
  ASSERT_EQ(0, GetInnerUserData(user.data(), &value, &length));
  EXPECT_EQ(one.size(), length);
  ASSERT_EQ(0, AddTlvToUserData(user.data(), &capacity, 2, 2052, two.data()));
  ASSERT_EQ(0, GetInnerUserData(user.data(), &value, &length));
  EXPECT_EQ(2052u, length);  // type 2 is preferred

  Bytes connection(1000, 0);
  FillDefaultConnectionData(connection.data(), 21);
  capacity = 1000;
  // Length comes before value here, the reverse of GetInnerUserData.
  EXPECT_EQ(-1, GetInnerConnectionData(21, connection.data(), &length, &value));
  ASSERT_EQ(0, AddTlvToConnectionData(connection.data(), &capacity, 2, 3, one.data()));
  ASSERT_EQ(0, AddTlvToConnectionData(connection.data(), &capacity, 1, 4, one.data()));
  // Type 1 is returned although type 2 stands first in the list, so the choice goes by type and
  // not by position. Its value lies at 640 + 8 + 3 + 8 = 659.
  ASSERT_EQ(0, GetInnerConnectionData(21, connection.data(), &length, &value));
  EXPECT_EQ(4u, length);
  EXPECT_EQ(connection.data() + 640 + 8 + 3 + 8, value);
  ASSERT_EQ(0, FindTlvInConnectionData(connection.data(), 2, &length, &value));
  EXPECT_EQ(3u, length);

  // The same selector means different inner types under different outer types: 4 gives 6 under 25,
  // 26 under 21 and nothing under 43. Pairs without a mapping give 0.
  struct Case {
    uint32_t outer, selector, inner;
  } cases[] = {{25, 1, 26}, {25, 2, 4}, {25, 3, 13}, {25, 4, 6}, {25, 6, 0}, {25, 7, 0}, {25, 5, 0},
               {43, 1, 26}, {43, 2, 6}, {43, 3, 13}, {43, 4, 0}, {21, 1, 0},  {21, 4, 26}, {21, 6, 4},
               {21, 7, 6},  {21, 9, 0}, {13, 1, 0},  {0, 4, 0}};
  for (const auto &c : cases) EXPECT_EQ(c.inner, GetInnerEapTypeId(c.outer, c.selector)) << c.outer << "/" << c.selector;
}
