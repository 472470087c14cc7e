/*
 * Checks formatGroupedDecimal, which rounds a double to at most two decimals unless told
 * otherwise, drops trailing zeros and puts commas between groups of three digits. Fixed tables
 * cover carries, signs, ties and non-finite values. A last test compares several hundred generated
 * values with Python's decimal module, used as an independent model of the same rules.
 */
#include "foundation/NumberFormat.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>

using namespace fnd;

TEST(GroupedDecimal, Cases) {
  // Rounding comes before grouping and trimming: 999.999 becomes 1000.00, then gains a comma and
  // loses its zeros. A value that rounds to zero, such as -0.001, also loses its minus sign.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {5, "5"},
      {999, "999"},
      {1000, "1,000"},
      {1234567, "1,234,567"},
      {1234567.891, "1,234,567.89"},
      {20480, "20,480"},
      {19.5, "19.5"},
      {1.10, "1.1"},
      {1.999, "2"},
      {999.999, "1,000"},
      {999999.995, "1,000,000"},  // 5 after an odd digit rounds up and carries
      {-1234.5, "-1,234.5"},
      {-0.001, "0"},
      {0.01, "0.01"},
      {1e21, "1,000,000,000,000,000,000,000"},
      {1073741824.0 / 1073741824.0 * 1.5, "1.5"},
      {22020096.0 / 1048576.0, "21"},
      {20481.0 / 1024.0, "20"},  // 20.0009765625
  };
  for (const auto& c : cases) EXPECT_EQ(formatGroupedDecimal(c.value), c.text) << c.value;
}

// The double for 2.675 lies slightly below the tie, but its shortest form is 2.675 exactly, so the
// even digit 8 wins. 1.005 goes to 1.00 by the same rule and prints as "1".
TEST(GroupedDecimal, HalfEven) {
  // Ties are decided on the shortest decimal form of the double: the nearer even digit wins.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.125, "0.12"},  {0.375, "0.38"}, {0.625, "0.62"}, {2.675, "2.68"}, {1.005, "1"},
      {1.015, "1.02"},  {1.025, "1.02"}, {0.005, "0"},    {0.015, "0.02"}, {-0.125, "-0.12"},
      {0.1251, "0.13"}, {0.1249, "0.12"}, {12.345, "12.34"}, {12.355, "12.36"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatGroupedDecimal(c.value), c.text) << c.value;
  // The second argument is the number of decimals; with 0, the tie is decided on the last whole
  // digit.
  EXPECT_EQ(formatGroupedDecimal(2.5, 0), "2");
  EXPECT_EQ(formatGroupedDecimal(3.5, 0), "4");
  EXPECT_EQ(formatGroupedDecimal(1234.5, 0), "1,234");
}

TEST(GroupedDecimal, NonFinite) {
  EXPECT_EQ(formatGroupedDecimal(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(formatGroupedDecimal(HUGE_VAL), "\xE2\x88\x9E");
  EXPECT_EQ(formatGroupedDecimal(-HUGE_VAL), "-\xE2\x88\x9E");
}

#include <random>
#include <sstream>

#include "PythonOracle.h"

TEST(GroupedDecimal, AgreesWithPythonDecimalHalfEven) {
  // Values with few decimals (many exact ties) and wide magnitudes, from a fixed seed.
  std::mt19937_64 rng(20260317);
  std::vector<double> values;
  for (int i = 0; i < 400; ++i) {
    // Dividing by up to 10^5 gives ties often: 12345 / 10^3 is 12.345.
    double v = static_cast<double>(rng() % 100000000) / std::pow(10.0, static_cast<int>(rng() % 6));
    if (rng() % 4 == 0) v = -v;
    if (rng() % 10 == 0) v *= 1e9;
    values.push_back(v);
  }
  std::string input;
  // fmt writes the shortest text that reads back as the same double, so Python starts from the
  // identical value.
  for (double v : values) input += fmt::format("{}\n", v);
  const std::string script =
      "import sys\n"
      "from decimal import Decimal, ROUND_HALF_EVEN\n"
      "for line in sys.stdin:\n"
      "    d = Decimal(repr(float(line))).quantize(Decimal('0.01'), rounding=ROUND_HALF_EVEN)\n"
      "    s = format(abs(d), ',f')\n"
      "    if '.' in s: s = s.rstrip('0').rstrip('.')\n"
      "    print(('-' if d < 0 and s != '0' else '') + s)\n";
  auto out = oracle::runPython(script, input);
  ASSERT_TRUE(out) << "python3 failed";
  std::istringstream lines(*out);
  std::string expected;
  for (double v : values) {
    // Stops at missing output; otherwise the previous line would be compared again.
    ASSERT_TRUE(std::getline(lines, expected));
    EXPECT_EQ(formatGroupedDecimal(v), expected) << fmt::format("{}", v);
  }
}
