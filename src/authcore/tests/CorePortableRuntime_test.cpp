// The portable run-time layer: bounded copies and their codes, number and hexadecimal
// conversions, time text, the formatted-output engine, tokenizing and file opening.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cwchar>

#include "CoreTestSupport.h"
#include "authcore/PortableRuntime.h"

using namespace coretest;

// Runs the portable string, memory, number, time, format and file functions on small fixed inputs
// and checks the exact return code together with what is left in the destination. Buffers are
// reused from one call to the next, so many steps depend on the text, or the emptied buffer, that
// the step before left behind. Refused string copies into a usable buffer are expected to leave an
// empty string, which is why the content is checked beside the code. The file tests write inside a
// temporary folder and close the stream before the result is read back or removed.
TEST(CorePortableRuntime, BoundedCopyCodes) {
  char d[8];
  struct Case {
    const char *source;
    size_t size;
    int expected;
    const char *result;
  } cases[] = {{"abcd", 4, -1, ""}, {"abcd", 5, 0, "abcd"}, {"", 1, 0, ""}, {"abcdefg", 8, 0, "abcdefg"}};
  for (const auto &c : cases) {
    // The fill leaves d without a terminator, so a matching result can come only from the call
    // itself. With size 4, "abcd" needs 5 places and must leave "".
    std::memset(d, 'z', sizeof d);
    EXPECT_EQ(c.expected, ptsa_strcpy_s(d, c.size, c.source)) << c.source << "/" << c.size;
    EXPECT_STREQ(c.result, d);
  }
  EXPECT_EQ(-2, ptsa_strcpy_s(nullptr, 4, "a"));
  EXPECT_EQ(-3, ptsa_strcpy_s(d, 0, "a"));
  // The largest size_t value gets the same code as zero, so a negative length turned unsigned is
  // refused rather than taken as a huge buffer.
  EXPECT_EQ(-3, ptsa_strcpy_s(d, static_cast<size_t>(-1), "a"));
  std::strcpy(d, "xyz");
  EXPECT_EQ(-4, ptsa_strcpy_s(d, 8, nullptr));
  EXPECT_STREQ("", d);
  EXPECT_EQ(-5, ptsa_strncpy_s(d, 8, "abc", static_cast<size_t>(-1)));

  // Counted copy takes at most the count and terminates.
  EXPECT_EQ(0, ptsa_strncpy_s(d, 8, "abcdefghij", 3));
  EXPECT_STREQ("abc", d);
  // Five characters and the terminator need 6 places, so size 4 refuses the copy and empties d
  // instead of cutting the text.
  EXPECT_EQ(-1, ptsa_strncpy_s(d, 4, "abcdefghij", 5));
  EXPECT_STREQ("", d);
  // Append.
  std::strcpy(d, "ab");
  EXPECT_EQ(0, ptsa_strcat_s(d, 8, "cde"));
  EXPECT_STREQ("abcde", d);
  // The 5 characters present, 3 more and the terminator make 9, one above the size. The text
  // already in d is lost as well, so it is set again below.
  EXPECT_EQ(-1, ptsa_strcat_s(d, 8, "fgh"));
  EXPECT_STREQ("", d);
  std::strcpy(d, "ab");
  EXPECT_EQ(0, ptsa_strncat_s(d, 8, "cdefghijk", 2));
  EXPECT_STREQ("abcd", d);
  std::memset(d, 'q', sizeof d);  // no terminator within the size
  EXPECT_EQ(-1, ptsa_strcat_s(d, 8, "a"));

  wchar_t w[6];
  EXPECT_EQ(0, ptsw_wcscpy_s(w, 6, L"héllo"));
  EXPECT_EQ(0, std::wcscmp(L"héllo", w));
  // w is full with 5 characters and the terminator, so one more cannot fit.
  EXPECT_EQ(-1, ptsw_wcscat_s(w, 6, L"!"));
  EXPECT_EQ(L'\0', w[0]);
  EXPECT_EQ(0, ptsw_wcsncpy_s(w, 6, L"abcdefgh", 5));
  EXPECT_EQ(0, std::wcscmp(L"abcde", w));
  EXPECT_EQ(0, ptsw_wcsncat_s(w, 6, L"", 3));
  EXPECT_EQ(5u, ptsw_wcsnlen_s(w, 10));
  EXPECT_EQ(3u, ptsw_wcsnlen_s(w, 3));
  EXPECT_EQ(0u, ptsa_strnlen_s(nullptr, 3));
}

TEST(CorePortableRuntime, MemoryCopies) {
  unsigned char buffer[16];
  for (int i = 0; i < 16; ++i) buffer[i] = static_cast<unsigned char>(i + 1);
  EXPECT_EQ(22, ptm_memcpy_s(buffer, 8, buffer + 4, 8));  // overlapping ranges
  // The refusal clears the 8 destination bytes, which also wipes source bytes 4 to 7 because the
  // two ranges share them.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(0, buffer[i]);
  unsigned char source[4] = {9, 8, 7, 6}, d[4] = {1, 1, 1, 1};
  EXPECT_EQ(22, ptm_memcpy_s(d, 3, source, 4));
  EXPECT_EQ(0, d[0]);
  EXPECT_EQ(22, ptm_memcpy_s(d, 4, nullptr, 4));
  EXPECT_EQ(22, ptm_memcpy_s(nullptr, 4, source, 4));
  EXPECT_EQ(0, ptm_memcpy_s(d, 4, source, 4));
  EXPECT_EQ(9, d[0]);
  for (int i = 0; i < 16; ++i) buffer[i] = static_cast<unsigned char>(i);
  // Overlap is allowed here. Byte values equal their indexes, so byte 0 must become 2; a copy
  // running from the end would overwrite that source byte first and leave 8.
  EXPECT_EQ(0, ptm_memmove_s(buffer, 16, buffer + 2, 8));
  EXPECT_EQ(2, buffer[0]);
  EXPECT_EQ(9, buffer[7]);
}

TEST(CorePortableRuntime, CaseAndClasses) {
  // The result is exactly -1, 0 or 1 and not a character difference. A string that is a prefix of
  // the other counts as smaller.
  EXPECT_EQ(-1, ptsa_stricmp("abc", "ABCD"));
  EXPECT_EQ(0, ptsa_stricmp("HeLLo", "hello"));
  EXPECT_EQ(1, ptsa_stricmp("b", "A"));
  EXPECT_EQ(0, ptsa_strnicmp("abcX", "ABCy", 3));
  EXPECT_EQ(0, ptsw_wcsicmp(L"MiXeD", L"mixed"));
  EXPECT_EQ(1, ptsw_wcsnicmp(L"abd", L"ABC", 3));
  char text[] = "mixed Case 1";
  EXPECT_STREQ("MIXED CASE 1", ptsa_strtoupper(text));
  EXPECT_STREQ("mixed case 1", ptsa_strtolower(text));
  wchar_t wide[] = L"ab\x263A";
  ptsw_wcstoupper(wide);
  EXPECT_EQ(0, std::wcscmp(L"AB\x263A", wide));
  EXPECT_EQ(1, ptsa_isalpha('q'));
  EXPECT_EQ(0, ptsa_isalpha('1'));
  EXPECT_EQ(1, ptsw_iswdigit(L'7'));
  EXPECT_EQ(0, ptsw_iswalpha(0x263A));  // above 255: no class
  EXPECT_EQ(0, ptsw_iswprint(0x10000));
  EXPECT_EQ(1, ptsa_isxdigit('F'));
  EXPECT_EQ(1, ptsa_isblank('\t'));
  EXPECT_EQ(0, ptsa_isprint(0x1F));
  // -129 and 300 fit neither a signed nor an unsigned char, and such values must belong to no
  // class.
  EXPECT_EQ(0, ptsa_isalpha(-129));
  EXPECT_EQ(0, ptsa_isspace(300));
}

TEST(CorePortableRuntime, NumbersAndHex) {
  wchar_t *end = nullptr;
  const wchar_t *t1 = L"0x1A";
  EXPECT_EQ(26, pt_wcstol(t1, &end, 16));
  EXPECT_EQ(t1 + 4, end);
  const wchar_t *t2 = L" -1A";
  EXPECT_EQ(-26, pt_wcstol(t2, &end, 16));
  const wchar_t *t3 = L"-0x1A";
  // After a minus sign the 0x prefix is not recognized: the zero is read as the whole number and
  // the x stops the scan.
  EXPECT_EQ(0, pt_wcstol(t3, &end, 16));
  EXPECT_EQ(t3 + 2, end);  // after the first zero
  const wchar_t *t4 = L"zz";
  EXPECT_EQ(0, pt_wcstol(t4, &end, 10));
  EXPECT_EQ(t4, end);
  EXPECT_EQ(0, pt_wcstol(L"12", &end, 37));
  EXPECT_EQ(123, pt_wcstol(L"123", &end, 0));
  // Values beyond 32 bits clamp to the 32-bit limits, even where the platform's long is wider.
  EXPECT_EQ(INT32_MAX, pt_wcstol(L"99999999999", &end, 10));
  EXPECT_EQ(INT32_MIN, ptsw_wcstol(L"-99999999999", &end, 10));
  EXPECT_EQ(35, pt_wcstol(L"z", &end, 36));
  EXPECT_EQ(-42, pt_wcstoi(L"  -42abc"));
  EXPECT_EQ(17, ptsw_wtol(L"17.5"));
  EXPECT_EQ(-8, ptsa_atoi(" -8"));
  EXPECT_EQ(255, ptsa_strtol("ff", nullptr, 16));

  char d[40];
  // A negative value is refused in base 16, while base 10 below writes the sign.
  EXPECT_EQ(22, ptsa_ltoa_s(-255, d, sizeof d, 16));
  EXPECT_EQ(0, ptsa_ltoa_s(255, d, sizeof d, 16));
  EXPECT_STREQ("FF", d);
  EXPECT_EQ(0, ptsa_ltoa_s(35, d, sizeof d, 36));
  EXPECT_STREQ("Z", d);
  // The positive counterpart of INT32_MIN does not fit in 32 bits, so a plain negation would not
  // give these digits.
  EXPECT_EQ(0, ptsa_ltoa_s(INT32_MIN, d, sizeof d, 10));
  EXPECT_STREQ("-2147483648", d);
  EXPECT_EQ(34, ptsa_ltoa_s(5, d, sizeof d, 1));
  EXPECT_EQ(34, ptsa_ltoa_s(5, d, sizeof d, 37));
  EXPECT_EQ(22, ptsa_ltoa_s(-12, d, 3, 10));  // sign, two digits and terminator need 4
  EXPECT_EQ(22, ptsa_ltoa_s(5, nullptr, 3, 10));
  wchar_t wd[8];
  EXPECT_EQ(0, ptsw_ltow_s(-7, wd, 8, 10));
  EXPECT_EQ(0, std::wcscmp(L"-7", wd));

  unsigned char bytes[4];
  // A count of -1 means up to the terminator: four digits become two bytes, in either letter case.
  EXPECT_EQ(0, ptu_hexatom(bytes, sizeof bytes, "0aFf", static_cast<size_t>(-1)));
  EXPECT_EQ(0x0A, bytes[0]);
  EXPECT_EQ(0xFF, bytes[1]);
  EXPECT_EQ(22, ptu_hexatom(bytes, sizeof bytes, "abc", static_cast<size_t>(-1)));
  EXPECT_EQ(22, ptu_hexatom(bytes, 1, "abcd", 4));
  EXPECT_EQ(22, ptu_hexatom(bytes, 4, "zz", 2));
  // The count is in digits, so 4 reads "0102" and leaves the rest of the text alone.
  EXPECT_EQ(0, ptu_hexwtom(bytes, sizeof bytes, L"0102ffff", 4));
  EXPECT_EQ(0x02, bytes[1]);
  const unsigned char raw[] = {0x00, 0xAB, 0x7F};
  // Three bytes need 6 digits and a terminator, so 7 is the smallest size accepted and 6 fails
  // below.
  EXPECT_EQ(0, ptu_mtohexa(d, 7, raw, 3));
  EXPECT_STREQ("00AB7F", d);
  EXPECT_EQ(22, ptu_mtohexa(d, 6, raw, 3));
  EXPECT_EQ(0, ptu_mtohexw(wd, 7, raw, 3));
  EXPECT_EQ(0, std::wcscmp(L"00AB7F", wd));

  EXPECT_EQ(1, ptu_pow(7, 0));
  EXPECT_EQ(1024, ptu_pow(2, 10));
  EXPECT_EQ(0, ptu_pow(2, 32));                   // wraps
  EXPECT_EQ(-2147483648, ptu_pow(-2, 31));
  // 3486784401 is above INT32_MAX, so the wrapped result is -808182895.
  EXPECT_EQ(static_cast<int32_t>(3486784401u), ptu_pow(3, 20));
  EXPECT_EQ(5, ptu_abs(-5));
}

TEST(CorePortableRuntime, TimeText) {
  struct tm t = {};
  t.tm_year = 100;
  t.tm_mon = 0;
  t.tm_mday = 1;
  t.tm_wday = 6;
  char d[32];
  EXPECT_EQ(0, ptu_asctime_s(d, sizeof d, &t));
  EXPECT_STREQ("Sat Jan 01 00:00:00 2000\n", d);
  // The text has 25 characters including the newline, so with the terminator it needs 26.
  EXPECT_EQ(22, ptu_asctime_s(d, 25, &t));
  EXPECT_STREQ("", d);
  t.tm_hour = 24;
  EXPECT_EQ(22, ptu_asctime_s(d, sizeof d, &t));
  EXPECT_EQ(22, ptu_asctime_s(d, sizeof d, nullptr));
  time_t zero = 0;
  struct tm broken;
  ASSERT_NE(nullptr, ptu_gmtime_s(&zero, &broken));
  EXPECT_EQ(70, broken.tm_year);
  EXPECT_EQ(nullptr, ptu_gmtime_s(nullptr, &broken));
  EXPECT_EQ(nullptr, ptu_localtime_s(&zero, nullptr));
  EXPECT_EQ(0, std::wcscmp(L"Unknown error", pt_wcserror(5)));
  EXPECT_EQ(0, pt_wcserror_s(nullptr, 0, 5));
}

TEST(CorePortableRuntime, FormattedOutput) {
  char d[64];
  EXPECT_EQ(6, ptsa_snprintf_s(d, sizeof d, "%s", static_cast<const char *>(nullptr)));
  EXPECT_STREQ("(null)", d);
  // A format that breaks off or has an unknown letter returns -1, but the text before it stays in
  // the buffer.
  EXPECT_EQ(-1, ptsa_snprintf_s(d, sizeof d, "abc%"));
  EXPECT_STREQ("abc", d);
  EXPECT_EQ(-1, ptsa_snprintf_s(d, sizeof d, "x%qy", 1));
  EXPECT_STREQ("x", d);
  // The width counts the sign, and zero padding goes after it: -3 in width 5 becomes -0003.
  ptsa_snprintf_s(d, sizeof d, "[%5d|%-5d|%05d|%x|%X|%c|%%]", -42, 7, -3, 255, 255, 'z');
  EXPECT_STREQ("[  -42|7    |-0003|ff|FF|z|%]", d);
  // 70000 cut to a short is 70000 - 65536 = 4464. The first value needs a 64-bit long.
  ptsa_snprintf_s(d, sizeof d, "[%ld|%hd|%lx|%i]", -5000000000L, 70000, 0xABCDEF01UL, 9);
  EXPECT_STREQ("[-5000000000|4464|abcdef01|9]", d);
  ptsa_snprintf_s(d, sizeof d, "[%ls|%lc|%.2s|%6s|%-4s]", L"wide", L'W', "trim", "pad", "l");
  EXPECT_STREQ("[wide|W|tr|   pad|l   ]", d);
  ptsa_snprintf_s(d, sizeof d, "%p", reinterpret_cast<void *>(0xbeef));
  EXPECT_STREQ("beef", d);
  // Cut at the size and always terminated; the result counts what was written.
  char small[5];
  // Standard snprintf would return 8, the length wanted. Callers cannot detect a cut here by
  // comparing the result with the size.
  EXPECT_EQ(4, ptsa_snprintf_s(small, sizeof small, "%s", "abcdefgh"));
  EXPECT_STREQ("abcd", small);
  EXPECT_EQ(-1, ptsa_snprintf_s(nullptr, 5, "x"));
  EXPECT_EQ(-1, ptsa_snprintf_s(small, 0, "x"));

  wchar_t w[32];
  // %s takes a narrow string even in a wide format; %ls takes the wide one.
  EXPECT_EQ(9, ptsw_snwprintf_s(w, 32, L"%s-%ls-%d", "ab", L"cd", 123));
  EXPECT_EQ(0, std::wcscmp(L"ab-cd-123", w));
  EXPECT_EQ(-1, ptsw_snwprintf_s(w, 32, L"%"));

  testsupport::TempFolder dir;
  FILE *f = nullptr;
  ASSERT_EQ(0, ptfa_fopen_s(&f, dir.file("out.txt").c_str(), "w"));
  std::string longText(300, 'L');
  EXPECT_EQ(3 + 300, ptfa_fprintf_s(f, "%d:%s", 12, longText.c_str()));
  // Wide output goes to the same stream after narrow output, and must arrive as single bytes
  // behind it.
  EXPECT_EQ(3, ptfw_fwprintf_s(f, L"%ls", L"abc"));
  ptf_fclose(f);
  Bytes written = ReadBytes(dir.file("out.txt"));
  EXPECT_EQ("12:" + longText + "abc", std::string(written.begin(), written.end()));
  EXPECT_EQ(-1, ptfa_fprintf_s(nullptr, "x"));
}

TEST(CorePortableRuntime, TokensConversionsAndFiles) {
  char text[] = ",alpha,,beta;gamma";
  size_t remaining = sizeof text;
  char *context = nullptr;
  std::vector<std::string> tokens;
  // The text is passed once and context carries the position afterwards. Runs of delimiters count
  // as one, so the leading comma and the double comma give no empty tokens.
  for (char *t = ptsa_strtok_s(text, &remaining, ",;", &context); t; t = ptsa_strtok_s(nullptr, &remaining, ",;", &context))
    tokens.emplace_back(t);
  EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), tokens);
  // The bound ends the walk even without a terminator in sight.
  char bounded[] = "one two three";
  remaining = 5;
  context = nullptr;
  char *first = ptsa_strtok_s(bounded, &remaining, " ", &context);
  ASSERT_NE(nullptr, first);
  EXPECT_STREQ("one", first);
  // The bound covers "one t". After "one" and its space just the t is left, with no delimiter or
  // terminator in reach, so null comes back instead of a cut token.
  char *second = ptsa_strtok_s(nullptr, &remaining, " ", &context);
  EXPECT_EQ(nullptr, second);
  wchar_t wtext[] = L"a b";
  remaining = 4;
  wchar_t *wcontext = nullptr;
  EXPECT_NE(nullptr, ptsw_wcstok_s(wtext, &remaining, L" ", &wcontext));

  wchar_t wide[8];
  size_t converted = 0;
  EXPECT_EQ(0, pts_mbstowcs_s(&converted, wide, 8, "abc", static_cast<size_t>(-1)));
  // The count includes the terminator, so size 3 below is one short for "abc" and sets the count
  // to -1.
  EXPECT_EQ(4u, converted);
  EXPECT_EQ(0, std::wcscmp(L"abc", wide));
  EXPECT_EQ(22, pts_mbstowcs_s(&converted, wide, 3, "abc", static_cast<size_t>(-1)));
  EXPECT_EQ(static_cast<size_t>(-1), converted);
  EXPECT_EQ(22, pts_mbstowcs_s(&converted, wide, 8, nullptr, 3));
  char narrow[8];
  EXPECT_EQ(0, pts_wcstombs_s(&converted, narrow, 8, L"xyz", 2));
  EXPECT_STREQ("xy", narrow);
  EXPECT_EQ(3u, converted);
  EXPECT_EQ(22, pts_wcstombs_s(&converted, narrow, 8, L"\x263A", 1));  // not representable in "C"

  // The non-null marker shows that a refused open resets the pointer, so a caller does not keep a
  // stale stream.
  FILE *f = reinterpret_cast<FILE *>(1);
  EXPECT_EQ(22, ptfa_fopen_s(&f, nullptr, "r"));
  EXPECT_EQ(nullptr, f);
  EXPECT_EQ(22, ptfa_fopen_s(nullptr, "x", "r"));
  EXPECT_EQ(-1, ptfa_fopen_s(&f, "/nonexistent/authcore/file", "r"));
  testsupport::TempFolder dir;
  std::string path = dir.file("wide.txt");
  wchar_t widePath[256];
  ASSERT_EQ(0, pts_mbstowcs_s(&converted, widePath, 256, path.c_str(), static_cast<size_t>(-1)));
  ASSERT_EQ(0, ptfw_fwopen_s(&f, widePath, L"w"));
  EXPECT_EQ(3u, ptf_fwrite("abc", 1, 3, f));
  EXPECT_EQ(3, ptf_ftell(f));
  ptf_rewind(f);
  EXPECT_EQ(0, ptf_ftell(f));
  ptf_fclose(f);
  EXPECT_EQ(-1, ptf_stat(nullptr, nullptr));
  EXPECT_EQ(0, ptfw_remove(widePath));
  // Removing the same file by its narrow path must now fail, which shows that both paths named one
  // file.
  EXPECT_NE(0, ptfa_remove(path.c_str()));
}
