// The RC4 self-test over the published vectors, with the library's RC4 and with a faulty one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "wimax/Debug_Test_ARC4.h"

namespace wimax {
namespace {

TEST(RC4SelfTest, LibraryRC4PassesEveryPublishedVector) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(0u, Debug_Test_ARC4_NORQUILL_Keylength());
  EXPECT_EQ("\n RC4 Validation Tests:\n\n Test 1  Test 2  Test 3  Test 4  Test 5  Test 6 \n",
            testing::internal::GetCapturedStdout());
}

TEST(RC4SelfTest, FaultyCipherFailsTheCasesItGetsWrong) {
  // A "cipher" that copies its input: only a case whose output equals its input would pass (none).
  std::FILE* out = std::tmpfile();
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(0u, Debug_Test_ARC4_With(
                    [](const uint8_t*, size_t, const uint8_t* in, size_t length, uint8_t* o) {
                      for (size_t i = 0; i < length; ++i) o[i] = in[i];
                    },
                    out));
  std::rewind(out);
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
  std::fclose(out);
  std::string expected = "\n RC4 Validation Tests:\n\n";
  for (int i = 1; i <= 6; ++i) expected += " Test " + std::to_string(i) + " failed!\n";
  expected += "\n";
  EXPECT_EQ(expected, text);
}

}  // namespace
}  // namespace wimax
