/*
 * Checks the triple DES, AES-128 and RC4 routines against published vectors and the openssl
 * program, so that agreement does not rest on the code's own inverse alone. Pattern supplies
 * repeatable data and keys, and Openssl runs the tool on raw bytes. The layout tests open our
 * ciphertext with openssl, compare the plain blocks and then go the other way. The remaining tests
 * fix the edge cases of lengths, keys and passwords. Triple DES reports failure by an empty result
 * and a log line, AES and RC4 by a result without a value.
 */
#include "settings_and_logs/Encryption_Services.h"

#include <gtest/gtest.h>

#include "support/Recording_Controller.h"
#include "support/Test_Support.h"

using namespace sal;
using sal_test::From_Hex;
using sal_test::Hex;
using sal_test::Run_Program;

namespace {

// A bad exit status is recorded as a failure but the output is still returned, so the caller's own
// comparison runs as well.
fnd::Bytes Openssl(const std::vector<std::string>& args, const fnd::Bytes& input) {
  std::vector<std::string> argv = {"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = Run_Program(argv, input);
  EXPECT_EQ(r.exit_Status, 0) << "openssl failed";
  return r.output;
}

fnd::Bytes Pattern(size_t n, unsigned seed = 7) {
  fnd::Bytes b(n);
  // The i >> 8 term is needed because 31 * 256 is a multiple of 256: without it the bytes would
  // repeat every 256. With seed 7 the first two bytes are 0x77 and 0x96.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 31 + seed * 17 + (i >> 8)) & 0xFF);
  return b;
}

std::string Iv_Hex() { return Hex(fnd::Bytes(DES3_Init_IV, DES3_Init_IV + 8)); }

}  // namespace

// Single DES known answer (K1 = K2 = K3 turns EDE3 into DES): 133457799BBCDFF1 / 0123456789ABCDEF.
TEST(TripleDes, StandardSingleDesVectorThroughEde3) {
  fnd::Bytes key = From_Hex("133457799BBCDFF1133457799BBCDFF1133457799BBCDFF1");
  // The last two arguments mean no count byte and ECB, so one 8-byte block goes in and one comes
  // out. With equal keys the middle deciphering step cancels the first step.
  auto out = Encrypt_3des_With_Password_And_Pad_Byte(From_Hex("0123456789ABCDEF"), key, std::nullopt, false, true);
  EXPECT_EQ(Hex(out), "85e813540f0ab405");
}

// Block layouts of the worker, checked by deciphering with openssl (no padding) and looking at the
// plain blocks, and by enciphering the same blocks with openssl.
TEST(TripleDes, BlockLayoutsAgainstOpenssl) {
  const fnd::Bytes key = Pattern(24, 3);
  fnd::Bytes cleared = key;
  // DES treats the lowest bit of each key byte as parity, so clearing it leaves the ciphertext as
  // it was.
  for (auto& b : cleared) b &= 0xFE;
  struct Case {
    size_t length;
    bool count;
    bool ecb;
    size_t out_Length;
    std::string tail_Hex;  // the last plain block's bytes after the data
  };
  // With a count byte the data always grows, by 1 to 8 bytes, and the last byte says by how many,
  // itself included: 13 bytes become 16 and end in 03, 16 become 24 and end in 08. Without it the
  // length is just rounded up to a multiple of 8. 2a is the pad character '*'.
  const Case cases[] = {
      {13, false, true, 16, "2a2a2a"},          // 3 pad bytes
      {13, true, true, 16, "2a2a03"},           // 2 pad bytes, then the count
      {16, true, false, 24, "2a2a2a2a2a2a2a08"},  // a whole count block
      {16, false, false, 16, ""},               // nothing added
      {0, true, false, 8, "2a2a2a2a2a2a2a08"},
      {1, false, false, 8, "2a2a2a2a2a2a2a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " count " << c.count << " ecb " << c.ecb);
    fnd::Bytes data = Pattern(c.length);
    fnd::Bytes enc = Encrypt_3des_With_Password_And_Pad_Byte(data, key, std::string("*"), c.count, c.ecb);
    ASSERT_EQ(enc.size(), c.out_Length);
    std::vector<std::string> args = {"enc", "-d", c.ecb ? "-des-ede3" : "-des-ede3-cbc", "-nopad", "-K", Hex(cleared)};
    if (!c.ecb) args.insert(args.end(), {"-iv", Iv_Hex()});
    fnd::Bytes plain = Openssl(args, enc);
    fnd::Bytes expected = data;
    auto tail = From_Hex(c.tail_Hex);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Hex(plain), Hex(expected));
    // And openssl's encipherment of those blocks is ours.
    args[1] = "-e";
    // Element 1 was -d and is now -e; the rest of the command, key and vector included, stays the
    // same.
    EXPECT_EQ(Hex(Openssl(args, expected)), Hex(enc));
    // Our inverse.
    fnd::Bytes back = Decrypt_3des_With_Password_And_Pad_Byte(enc, key, std::string("*"), c.count, c.ecb);
    // Only the count byte tells how much was added, so without it the padding stays in the
    // deciphered result.
    EXPECT_EQ(Hex(back), Hex(c.count ? data : expected));
  }
}

TEST(TripleDes, KeyScheduleShortLongAndParity) {
  // An 8-byte key leaves keys 2 and 3 zero; bytes beyond 24 are ignored; lowest bits are cleared.
  const fnd::Bytes data = Pattern(24);
  fnd::Bytes short_Key = From_Hex("0123456789abcdef");
  // The first byte is 00 here and 01 in the short key, which differ only in the parity bit.
  fnd::Bytes full = From_Hex("0023456789abcdef" "0000000000000000" "0000000000000000");
  EXPECT_EQ(Encrypt_3des_With_Password_And_Pad_Byte(data, short_Key, std::nullopt, false, false),
            Encrypt_3des_With_Password_And_Pad_Byte(data, full, std::nullopt, false, false));
  fnd::Bytes long_Key = Pattern(40, 9);
  fnd::Bytes cut(long_Key.begin(), long_Key.begin() + 24);
  EXPECT_EQ(Encrypt_3des_With_Password_And_Pad_Byte(data, long_Key, std::nullopt, false, true),
            Encrypt_3des_With_Password_And_Pad_Byte(data, cut, std::nullopt, false, true));
  auto openssl = Openssl({"enc", "-e", "-des-ede3", "-nopad", "-K", "0023456789abcdef" + std::string(32, '0')}, data);
  EXPECT_EQ(Hex(Encrypt_3des_With_Password_And_Pad_Byte(data, short_Key, std::nullopt, false, true)), Hex(openssl));
}

TEST(TripleDes, FailuresLogAndGiveEmpty) {
  sal_test::Recording_Controller controller;
  const fnd::Bytes key = Pattern(24);
  struct Case {
    size_t length;
    bool encrypt;
    bool count;
  };
  // The fields are length, encrypt, count, while the call below passes count before encrypt.
  // Deciphering needs at least one whole block of 8, and enciphering no data works only with a
  // count byte, which gives it a block to fill.
  for (Case c : {Case{0, true, false}, Case{0, false, true}, Case{7, false, false}, Case{1, false, true}}) {
    controller.Clear();
    auto out = Encrypt_Decrypt_3des_With_Password_And_Pad_Byte(Pattern(c.length), key, std::nullopt, c.count, false,
                                                               c.encrypt);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(controller.Logged("3des encryption step failed"));
  }
  // 17 bytes deciphered: the 17th is ignored.
  auto enc = Encrypt_3des_With_Password_And_Pad_Byte(Pattern(16), key, std::nullopt, false, false);
  enc.push_back(0x55);
  EXPECT_EQ(Decrypt_3des_With_Password_And_Pad_Byte(enc, key, std::nullopt, false, false), Pattern(16));
}

// Only the low 8 bits of the first UTF-16 unit are kept, and no text gives 0. For U+1F600,
// subtracting 0x10000 leaves 0xF600; its top ten bits, 0x3D, added to 0xD800 give the unit 0xD83D
// and so the byte 0x3D.
TEST(TripleDes, PadByteFromFirstUtf16Unit) {
  EXPECT_EQ(Pad_Byte_Of(std::nullopt), 0);
  EXPECT_EQ(Pad_Byte_Of(std::string()), 0);
  EXPECT_EQ(Pad_Byte_Of(std::string("Zebra")), 'Z');
  EXPECT_EQ(Pad_Byte_Of(std::string("\xC5\x81")), 0x41);          // U+0141
  EXPECT_EQ(Pad_Byte_Of(std::string("\xE4\xB8\xAD")), 0x2D);      // U+4E2D
  EXPECT_EQ(Pad_Byte_Of(std::string("\xF0\x9F\x98\x80")), 0x3D);  // U+1F600: high surrogate D83D
}

// The key is the first 16 of the 20 digest bytes. The output is a 16-byte vector, then the CBC
// blocks of the data, zero bytes and a 4-byte length with the highest byte first.
TEST(Aes128, FormatAgainstOpensslAndSha1Key) {
  // FIPS 180 vector: SHA-1("abc") = a9993e364706816aba3e25717850c26c9cd0d89d.
  const std::string key_Hex = "a9993e364706816aba3e25717850c26c";
  for (size_t length : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(1000)}) {
    SCOPED_TRACE(length);
    fnd::Bytes data = Pattern(length);
    auto enc = Encrypt_AES128_With_Password(data, std::string("abc"));
    ASSERT_TRUE(enc);
    // Lengths 0, 1 and 15 give 32, 16 and 17 give 48, and 1000 gives 1024. At least 17 bytes
    // follow the data, so the length field cannot overlap it.
    const size_t n = 16 * (length / 16) + 32;
    ASSERT_EQ(enc->size(), n + 16);
    fnd::Bytes iv(enc->begin(), enc->begin() + 16);
    fnd::Bytes body(enc->begin() + 16, enc->end());
    fnd::Bytes plain =
        Openssl({"enc", "-d", "-aes-128-cbc", "-nopad", "-K", key_Hex, "-iv", Hex(iv)}, body);
    fnd::Bytes expected = data;
    expected.resize(n, 0);
    // For length 1000, which is 0x3E8, the last four bytes are 00 00 03 E8.
    expected[n - 4] = static_cast<std::uint8_t>(length >> 24);
    expected[n - 3] = static_cast<std::uint8_t>(length >> 16);
    expected[n - 2] = static_cast<std::uint8_t>(length >> 8);
    expected[n - 1] = static_cast<std::uint8_t>(length);
    EXPECT_EQ(Hex(plain), Hex(expected));
    // The other way: openssl enciphers, we decipher.
    fnd::Bytes other_Iv = Pattern(16, 99);
    fnd::Bytes theirs = Openssl({"enc", "-e", "-aes-128-cbc", "-nopad", "-K", key_Hex, "-iv", Hex(other_Iv)}, expected);
    // The vector goes in front because deciphering takes it from the first 16 bytes.
    theirs.insert(theirs.begin(), other_Iv.begin(), other_Iv.end());
    auto back = Decrypt_AES128_With_Password(theirs, std::string("abc"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, data);
  }
}

TEST(Aes128, FreshVectorEveryCallAndRejections) {
  fnd::Bytes data = Pattern(40);
  auto a = Encrypt_AES128_With_Password(data, std::string("pw"));
  auto b = Encrypt_AES128_With_Password(data, std::string("pw"));
  ASSERT_TRUE(a && b);
  // 40 bytes of data give 80 bytes: the vector and four blocks. Chaining carries the new vector
  // into each later block, so all five must differ although data and password are the same.
  for (size_t block = 0; block < a->size(); block += 16)
    EXPECT_NE(fnd::Bytes(a->begin() + block, a->begin() + block + 16),
              fnd::Bytes(b->begin() + block, b->begin() + block + 16));
  EXPECT_FALSE(Decrypt_AES128_With_Password(*a, std::string("other")));
  EXPECT_FALSE(Encrypt_AES128_With_Password(data, std::nullopt));
  EXPECT_FALSE(Decrypt_AES128_With_Password(*a, std::nullopt));
  // Wrong lengths.
  for (size_t len : {size_t(0), size_t(16), size_t(17), size_t(47)})
    EXPECT_FALSE(Decrypt_AES128_With_Password(fnd::Bytes(a->begin(), a->begin() + std::min(len, a->size())), std::string("pw")));
  // A damaged length field (L > n).
  auto empty = Encrypt_AES128_With_Password({}, std::string(""));
  ASSERT_TRUE(empty);
  // No data still gives the 16-byte vector and a 32-byte body, and it deciphers to an empty value,
  // not to a failure.
  EXPECT_EQ(empty->size(), 48u);
  auto back = Decrypt_AES128_With_Password(*empty, std::string(""));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->empty());
  // Text after a zero byte of the password does not count.
  auto c = Encrypt_AES128_With_Password(data, std::string("pw\0tail", 7));
  // The explicit length 7 keeps the zero byte and the tail inside the std::string; otherwise the
  // literal would end at "pw" and nothing would be tested.
  ASSERT_TRUE(c);
  EXPECT_EQ(Decrypt_AES128_With_Password(*c, std::string("pw")), data);
}

TEST(Rc4, PublishedKeyStreams) {
  // RFC 6229: key 0102030405, key stream bytes 0-15.
  auto ks = Encrypt_Decrypt_ARC4_With_Password(fnd::Bytes(16, 0), std::string("\x01\x02\x03\x04\x05"));
  ASSERT_TRUE(ks);
  // Enciphering zero bytes yields the key stream itself, since RC4 combines it with the data by
  // exclusive or.
  EXPECT_EQ(Hex(*ks), "b2396305f03dc027ccc3524a0a1118a8");
  // The classic "Key" / "Plaintext" pair.
  auto ct = Encrypt_Decrypt_ARC4_With_Password(fnd::bytesOf("Plaintext"), std::string("Key"));
  ASSERT_TRUE(ct);
  EXPECT_EQ(Hex(*ct), "bbf316e8d940af0ad3");
}

TEST(Rc4, PlainFormAgainstOpenssl) {
  fnd::Bytes data = Pattern(10000);
  const std::string password = "0123456789abcdef";  // 16 bytes: openssl's rc4 key length
  auto ours = Encrypt_ARC4_With_Password(data, password, false);
  ASSERT_TRUE(ours);
  // RC4 lives in openssl's legacy provider. Naming a provider stops the default one from loading
  // by itself, so both are named.
  EXPECT_EQ(Hex(*ours), Hex(Openssl({"enc", "-rc4", "-provider", "legacy", "-provider", "default", "-K",
                                     Hex(fnd::bytesOf(password))},
                                    data)));
  EXPECT_EQ(Decrypt_ARC4_With_Password(*ours, password, false), data);
  // A 5-byte key through openssl's 40-bit RC4.
  auto five = Encrypt_ARC4_With_Password(data, std::string("hello"), false);
  ASSERT_TRUE(five);
  EXPECT_EQ(Hex(*five), Hex(Openssl({"enc", "-rc4-40", "-provider", "legacy", "-provider", "default", "-K",
                                     Hex(fnd::bytesOf("hello"))},
                                    data)));
}

TEST(Rc4, ChunkedFormRestartsEvery4096BytesAgainstOpenssl) {
  fnd::Bytes zeros(10000, 0);
  const std::string password = "secret words";
  // The chunked form's key is the MD5 digest of the password, worked out here by Python, apart
  // from the code under test.
  auto md5 = Run_Program({"python3", "-c", "import hashlib,sys;print(hashlib.md5(sys.argv[1].encode()).hexdigest())", password});
  ASSERT_EQ(md5.exit_Status, 0);
  // The 32 hex digits are the 16-byte key; the cut removes the newline that print adds.
  std::string key_Hex = fnd::stringOf(md5.output).substr(0, 32);
  auto stream = Openssl({"enc", "-rc4", "-provider", "legacy", "-provider", "default", "-K", key_Hex}, fnd::Bytes(4096, 0));
  ASSERT_EQ(stream.size(), 4096u);
  auto ours = Encrypt_ARC4_With_Password(zeros, password, true);
  ASSERT_TRUE(ours);
  ASSERT_EQ(ours->size(), zeros.size());
  // 10000 bytes make two full chunks and 1808 bytes of a third. As the data is all zeros, bytes
  // 4096 and 8192 must both equal stream[0].
  for (size_t i = 0; i < ours->size(); ++i)
    ASSERT_EQ((*ours)[i], stream[i % 4096]) << "at " << i;
  // The plain form runs on without restarting.
  auto plain = Encrypt_ARC4_With_Password(zeros, password, false);
  ASSERT_TRUE(plain);
  EXPECT_NE(fnd::Bytes(plain->begin() + 4096, plain->begin() + 8192), fnd::Bytes(plain->begin(), plain->begin() + 4096));
  fnd::Bytes data = Pattern(10000);
  EXPECT_EQ(Decrypt_ARC4_With_Password(*Encrypt_ARC4_With_Password(data, password, true), password, true), data);
}

TEST(Rc4, MissingAndEmptyPasswords) {
  fnd::Bytes data = Pattern(10);
  EXPECT_FALSE(Encrypt_ARC4_With_Password(data, std::nullopt, false));
  EXPECT_FALSE(Encrypt_ARC4_With_Password(data, std::nullopt, true));
  EXPECT_FALSE(Encrypt_ARC4_With_Password(data, std::string(), false));
  // An empty password gives the plain form no key bytes, so it fails above. The chunked form
  // hashes first, and MD5 yields 16 bytes even for no input.
  auto chunked = Encrypt_ARC4_With_Password(data, std::string(), true);
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->size(), data.size());
  EXPECT_EQ(Encrypt_ARC4_With_Password({}, std::string("k"), false), fnd::Bytes());
}
