/*
 * Checks the MD5 code against known digests and against Python's hashlib, both in one call and in
 * uneven pieces through a context. It also covers a context used after it was ended, absent or
 * empty input, and digests asked for from several threads while the implementation may still be
 * getting ready.
 */
#include "settings_and_logs/Md5.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/Test_Support.h"

using namespace sal;

namespace {
// The data goes through standard input, so zero bytes and any length arrive unchanged. The cut at
// 32 characters removes the line feed after the digest.
std::string Hashlib_Md5(const fnd::Bytes& data) {
  auto r = sal_test::Run_Program(
      {"python3", "-c", "import hashlib,sys;print(hashlib.md5(sys.stdin.buffer.read()).hexdigest())"}, data);
  EXPECT_EQ(r.exit_Status, 0);
  return fnd::stringOf(r.output).substr(0, 32);
}
fnd::Bytes Pattern(size_t n) {
  fnd::Bytes b(n);
  // The cast keeps the low 8 bits: index 36 gives 255 and index 37 gives 262 - 256 = 6. The
  // pattern repeats after 256 bytes, so neighbouring 64-byte blocks differ and a swapped or
  // skipped block changes the digest.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}
}  // namespace

TEST(Md5, SelfTestStringsMatchPublishedDigests) {
  EXPECT_TRUE(Md5_Self_Test());
  EXPECT_EQ(md5_digest("message digest", 14), "f96b697d7cb7938d525a2f31aaf161d0");
}

// Lengths where the final block or the length field changes place, split into uneven updates.
TEST(Md5, BoundaryLengthsAndSplitUpdatesAgainstHashlib) {
  // Padding needs one byte and the length eight, so 55 bytes still fit one 64-byte block and 56
  // need a second; 119 and 120 are the same border one block later.
  for (size_t n : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 4097}) {
    SCOPED_TRACE(n);
    fnd::Bytes data = Pattern(n);
    const std::string expected = Hashlib_Md5(data);
    EXPECT_EQ(md5_digest(data.data(), data.size()), expected);
    Md5_Context c;
    Initialize_Md5(c);
    // The pieces grow as 1, 4, 13, 40, 121, so they start and end inside blocks. For 65 bytes they
    // are 1, 4, 13, 40 and the remaining 7; for 0 bytes no update is made at all.
    size_t at = 0, step = 1;
    while (at < n) {
      size_t k = std::min(step, n - at);
      Update_Md5(c, data.data() + at, k);
      at += k;
      step = step * 3 + 1;
    }
    EXPECT_EQ(c.Byte_Count(), n);
    std::uint8_t out[16];
    Finalize_Md5(out, c);
    EXPECT_EQ(sal_test::Hex(fnd::Bytes(out, out + 16)), expected);
  }
}

TEST(Md5, FinalEndsTheContextAndGenerateHandlesMissingInput) {
  Md5_Context c;
  Initialize_Md5(c);
  Update_Md5(c, "abc", 3);
  std::uint8_t first[16], second[16];
  Finalize_Md5(first, c);
  Update_Md5(c, "abc", 3);  // ignored: the context was ended
  Finalize_Md5(second, c);
  EXPECT_EQ(sal_test::Hex(fnd::Bytes(first, first + 16)), "900150983cd24fb0d6963f7d28e17f72");
  // This is the digest of empty input, so nothing of the first message or of the ignored update is
  // left in the context.
  EXPECT_EQ(sal_test::Hex(fnd::Bytes(second, second + 16)), "d41d8cd98f00b204e9800998ecf8427e");

  std::uint8_t out[16];
  // Filled with 0xFF first, so the zeros must have been written by the call. Null and empty input
  // both succeed with 16 zero bytes, not with the digest of an empty message that md5_digest
  // gives.
  std::fill(out, out + 16, 0xFF);
  EXPECT_TRUE(Generate_128_Bit_MD5(nullptr, out));
  EXPECT_EQ(fnd::Bytes(out, out + 16), fnd::Bytes(16, 0));
  fnd::Bytes empty;
  std::fill(out, out + 16, 0xFF);
  EXPECT_TRUE(Generate_128_Bit_MD5(&empty, out));
  EXPECT_EQ(fnd::Bytes(out, out + 16), fnd::Bytes(16, 0));
  fnd::Bytes abc = fnd::bytesOf("abc");
  EXPECT_FALSE(Generate_128_Bit_MD5(&abc, nullptr));
  EXPECT_TRUE(Generate_128_Bit_MD5(&abc, out));
  EXPECT_EQ(sal_test::Hex(fnd::Bytes(out, out + 16)), "900150983cd24fb0d6963f7d28e17f72");
}

// The launch readies the digest on a thread of its own while it goes on; digests asked for at once
// from several threads, while that may still run, are all right.
TEST(Md5, DigestsWhileTheImplementationIsReadiedAhead) {
  Prepare_Md5_Ahead();
  std::vector<std::string> got(4);
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start and each writes an element of its own,
  // so the results need no lock.
  for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&got, i] { got[i] = md5_digest("abc", 3); });
  for (std::thread& t : threads) t.join();
  for (const std::string& g : got) EXPECT_EQ(g, "900150983cd24fb0d6963f7d28e17f72");
  Prepare_Md5_Ahead();  // a second call does nothing
  EXPECT_EQ(md5_digest("message digest", 14), "f96b697d7cb7938d525a2f31aaf161d0");
}
