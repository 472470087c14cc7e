// The emulated certificate services: provider handles, the last-error word, the file reader, the
// stubs' messages and results, and the session-key blob layout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CoreTestSupport.h"
#include "authcore/CertServiceEmulation.h"
#include "authcore/RandomSource.h"

using namespace coretest;

namespace {

// Runs the call with standard error redirected and returns the text. GoogleTest allows one stderr
// capture at a time, so the call must not start another.
std::string StderrOf(const std::function<void()> &call) {
  testing::internal::CaptureStderr();
  call();
  return testing::internal::GetCapturedStderr();
}

// A random source that reports success (0) and delivers only zeros, which makes the padding in
// SimpleKeyBlobLayout predictable.
int ZeroSource(unsigned char *buffer, size_t length) {
  std::memset(buffer, 0, length);
  return 0;
}

}  // namespace

TEST(CoreCertServiceEmulation, ProviderAndLastError) {
  CryptProv *provider = cryptprov_create();
  ASSERT_NE(nullptr, provider);
  EXPECT_EQ(0u, get_provider(provider));
  EXPECT_EQ(0u, get_exponent_one_key(provider));
  EXPECT_EQ(0, set_prov_param(provider, 1, nullptr));
  cryptprov_free(provider);
  cryptprov_free(nullptr);
  SetLastError(1359);
  EXPECT_EQ(1359u, GetLastError());
  // The setter, the getter and the lostError variable must all show the same word.
  EXPECT_EQ(1359u, lostError);
  // The last-error word outlives this test, so it is put back to zero.
  SetLastError(0);
  void *memory = LocalAlloc(0x40, 32);
  ASSERT_NE(nullptr, memory);
  // The block from LocalAlloc is released with std::free, so the emulation has to take it from the
  // C heap.
  std::free(memory);
  EXPECT_EQ(1, FreeLibrary(nullptr));
}

TEST(CoreCertServiceEmulation, StubsSayTheirNameAndReturnFixedValues) {
  HCRYPTKEY key = 0;
  DWORD length = 0;
  struct Case {
    const char *name;
    std::function<long()> call;
    // Results that are pointers are reduced to a null check in the lambdas, so 0 stands for a null
    // pointer there.
    long result;
  } cases[] = {
      {"CryptAcquireContextA", [] { return long(CryptAcquireContextA(nullptr, nullptr, nullptr, 1, 0)); }, 1},
      {"CryptGenKey", [&] { return long(CryptGenKey(0, CALG_RC4, 0, &key)); }, 1},
      {"CryptImportKey", [&] { return long(CryptImportKey(0, nullptr, 0, 0, 0, &key)); }, 1},
      {"CryptGetProvParam", [&] { return long(CryptGetProvParam(0, PP_ENUMALGS, nullptr, &length, 0)); }, 1},
      {"CryptEncrypt", [&] { return long(CryptEncrypt(0, 0, 1, 0, nullptr, &length, 0)); }, 1},
      {"CertGetNameStringW", [] { return long(CertGetNameStringW(nullptr, 0, 0, nullptr, nullptr, 0)); }, 1},
      {"CertCreateCertificateContext", [] { return long(CertCreateCertificateContext(1, nullptr, 0) != nullptr); }, 0},
      {"CertOpenStore", [] { return long(CertOpenStore(nullptr, 0, nullptr, 0, nullptr) != nullptr); }, 0},
      {"CertGetNameStringA", [] { return long(CertGetNameStringA(nullptr, 0, 0, nullptr, nullptr, 0)); }, 0},
      {"DialogBoxParam", [] { return long(DialogBoxParam(nullptr, nullptr, nullptr, nullptr, 0)); }, 0},
      {"RasEapFreeMemoryStaticLinking", [] { return long(RasEapFreeMemoryStaticLinking(nullptr)); }, 0},
  };
  for (const auto &c : cases) {
    // No row expects -1, so a result that was never assigned cannot pass.
    long result = -1;
    std::string err = StderrOf([&] { result = c.call(); });
    // The whole output is compared, so a stub that printed anything besides its one line would
    // fail.
    EXPECT_EQ(std::string(c.name) + " stub\n", err);
    EXPECT_EQ(c.result, result) << c.name;
  }
}

TEST(CoreCertServiceEmulation, BufferFromFile) {
  testsupport::TempFolder dir;
  std::string path = WriteBytes(dir.file("data.bin"), ToBytes("0123456789"));
  unsigned char buffer[16] = {0};
  // Asking for 4 of the file's 10 bytes succeeds: the length is the number of bytes wanted, not
  // the exact file size.
  EXPECT_EQ(0, buffer_from_file(path.c_str(), buffer, 4));
  EXPECT_EQ("0123", std::string(reinterpret_cast<char *>(buffer), 4));
  struct Case {
    std::string path;
    uint32_t length;
    // The prefix names the step that has to fail. The second row asks for 11 bytes of a 10-byte
    // file and stops at the size check; the third must get past both earlier steps and fail on the
    // read.
    const char *prefix;
  } cases[] = {{dir.file("missing"), 4, "buffer_from_file (stat)"},
               {path, 11, "buffer_from_file (size check)"},
               {dir.file(""), 1, "buffer_from_file (read)"}};
  for (const auto &c : cases) {
    int result = 0;
    std::string err = StderrOf([&] { result = buffer_from_file(c.path.c_str(), buffer, c.length); });
    EXPECT_EQ(-1, result) << c.prefix;
    // Position 0 means that the message starts with the prefix. The text after it is left open.
    EXPECT_EQ(0u, err.find(c.prefix)) << err;
  }
  EXPECT_EQ(-1, buffer_from_file(nullptr, buffer, 4));
}

TEST(CoreCertServiceEmulation, ExponentOneKeyAndSessionImport) {
  HCRYPTKEY key = 0;
  std::string err = StderrOf([&] { EXPECT_EQ(1, CreatePrivateExponentOneKey(0, &key)); });
  // Exact equality also shows that creating the key makes a single import call and reaches no
  // other stub that prints.
  EXPECT_EQ("CryptImportKey stub\n", err);
  EXPECT_EQ(236u, sizeof kPrivateExponentOneKeyBlob);
  // The magic "RSA2", which marks a private RSA key in CryptoAPI blobs, comes right after the
  // eight-byte blob header.
  EXPECT_EQ(0, std::memcmp(kPrivateExponentOneKeyBlob + 8, "RSA2", 4));

  // The provider never names the algorithm: the import gives up instead of asking forever.
  const unsigned char keyBytes[16] = {1, 2, 3};
  int result = -1;
  std::string importErr = StderrOf([&] { result = ImportPlainSessionBlob(0, 0, CALG_RC4, keyBytes, 16, 0, &key); });
  EXPECT_EQ(0, result);
  EXPECT_NE(std::string::npos, importErr.find("CryptGetProvParam stub"));
}

TEST(CoreCertServiceEmulation, SimpleKeyBlobLayout) {
  // The replacement source stays in force for later callers too, until it is reset with a null
  // pointer below.
  rng_set_source_for_tests(ZeroSource);
  const unsigned char keyBytes[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
  std::vector<unsigned char> blob;
  ASSERT_TRUE(MakeSimpleKeyBlob(CALG_RC4, CALG_RSA_KEYX, 512, keyBytes, 5, blob));
  rng_set_source_for_tests(nullptr);
  // The size is 76 bytes: an 8-byte header, a 4-byte algorithm identifier, and a 64-byte block as
  // long as the 512-bit wrapping key.
  ASSERT_EQ(512u / 8 + 12, blob.size());
  // Blob type 1, version 2 and two reserved bytes come first. CALG_RC4 (0x6801) and CALG_RSA_KEYX
  // (0xa400) follow as little-endian 32-bit values.
  EXPECT_EQ("01020000" "01680000" "00a40000", Hex(blob.data(), 12));
  // The block is a PKCS #1 type 2 block stored least significant byte first, so the key comes
  // first and reversed, and the closing 2 and 0 are what would normally lead the block.
  EXPECT_EQ("5544332211", Hex(blob.data() + 12, 5));
  // This zero separates key and padding: 12 bytes of headers plus 5 key bytes put it at index 17.
  // A zero inside the padding could be taken for it, so the padding must hold none.
  EXPECT_EQ(0, blob[17]);
  for (size_t i = 18; i < blob.size() - 2; ++i) ASSERT_EQ(1, blob[i]) << i;  // zeros became ones
  EXPECT_EQ(2, blob[blob.size() - 2]);
  EXPECT_EQ(0, blob.back());
  // A key that does not fit the wrapping key's block.
  unsigned char longKey[61] = {0};
  // Of the 64 block bytes, three are fixed: the separator, the 2 and the final 0. A 60-byte key
  // leaves one byte for padding, and a 61-byte key leaves none and is refused.
  EXPECT_TRUE(MakeSimpleKeyBlob(CALG_RC4, CALG_RSA_KEYX, 512, longKey, 60, blob));  // one padding byte
  EXPECT_FALSE(MakeSimpleKeyBlob(CALG_RC4, CALG_RSA_KEYX, 512, longKey, 61, blob));
  EXPECT_FALSE(MakeSimpleKeyBlob(CALG_RC4, CALG_RSA_KEYX, 512, nullptr, 5, blob));
}
