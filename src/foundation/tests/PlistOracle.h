/*
 * Starts the Python script as a child process and builds matching values in C++, so that a test
 * can compare what the two sides read and write. python() puts the interpreter and the script path
 * in front of its arguments and hands them to run(), which folds a failed start, the exit code and
 * both output streams into one Run. Each fixture is a pair of kind name and value: the name is
 * what the script is asked for, so names and values must change on both sides together.
 */
#pragma once
// Test helpers around the Python plistlib oracle (tests/support/plist_oracle.py) and the fixture
// values it shares with the C++ tests.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Value.h"
#include "support/Subprocess.h"

namespace oracle {

struct Run {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs argv (no shell) and collects its output.
inline Run run(const std::vector<std::string>& argv) {
  auto p = testsupport::runProcess(argv);
  // A process that did not start counts as -1, so callers need only compare with 0.
  return Run{p.started ? p.exitCode : -1, p.out + p.err};
}

inline std::string script() {
  // Without the variable the path is relative, so it works only from the directory that holds
  // tests/support.
  const char* dir = std::getenv("AIRDECK_TEST_SUPPORT");
  return std::string(dir ? dir : "tests/support") + "/plist_oracle.py";
}

inline Run python(std::vector<std::string> args) {
  args.insert(args.begin(), {"python3", script()});
  return run(args);
}

// A private scratch folder for one test.
inline std::string scratch(const std::string& name) {
  const char* home = std::getenv("HOME");
  std::filesystem::path p = std::filesystem::path(home ? home : "/tmp") / "scratch" / name;
  // Clears what an earlier run left. A second call with the same name deletes the first one's
  // files, so each test needs its own name.
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

inline fnd::Date utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, and timegm reads the fields as UTC whatever
  // the local time zone: 2001-01-01 becomes year 101, month 0 and gives 978307200.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return fnd::Date::from1970(static_cast<double>(timegm(&tm)));
}

// The fixture of each kind, the same as fixtures() in plist_oracle.py.
inline std::vector<std::pair<std::string, fnd::Value>> fixtures() {
  using fnd::Value;
  fnd::Bytes all;
  // Covers each byte value once. The counter is an int because an 8-bit one would wrap before
  // reaching 256.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  // More than 14 elements, so the binary form can no longer keep the count in the marker byte and
  // must write it separately.
  Value::Array twenty(20, Value("x"));
  // Values sit on format borders: 2147483648 is one past the signed 32-bit range, 2038-01-19
  // 03:14:08 is 2^31 s after 1970, and U+1F600 needs two UTF-16 units.
  return {
      {"bool", Value::dictionaryOf({{"yes", true}, {"no", false}})},
      {"integer", Value::dictionaryOf({{"values", Value::arrayOf({0, 1, -1, 255, 65536, 2147483648LL, -2147483649LL,
                                                                   INT64_MAX, INT64_MIN})}})},
      {"real", Value::dictionaryOf({{"values", Value::arrayOf({0.0, 0.1, -1.5e300, 3.141592653589793, 1e-300, 2.5})}})},
      {"string", Value::dictionaryOf({{"values", Value::arrayOf({"", "plain", "a<&>\"' ]]>",
                                                                  "\u00fcn\u00efc\u00f8de \u2713 \u65e5\u672c",
                                                                  "tab\tnew\nline", "\U0001F600 astral"})}})},
      {"data", Value::dictionaryOf({{"values", Value::arrayOf({fnd::Bytes{}, fnd::Bytes{0, 1, 0xff}, all})}})},
      {"date", Value::dictionaryOf({{"values", Value::arrayOf({utc(2001, 1, 1), utc(1999, 12, 31, 23, 59, 59),
                                                                utc(2038, 1, 19, 3, 14, 8), utc(1970, 1, 1)})}})},
      {"array", Value::arrayOf({Value(Value::Array{}),
                                Value::arrayOf({1, "two", Value::arrayOf({3.5, Value::arrayOf({false})})}),
                                Value(twenty)})},
      {"dictionary",
       Value::dictionaryOf({{"empty", Value(Value::Dictionary{})},
                            {"nested", Value::dictionaryOf({{"a", Value::dictionaryOf({{"b", Value::dictionaryOf({{"c", "deep"}})}})}})},
                            {"k\u00e9y with space", 7},
                            {"list", Value::arrayOf({Value::dictionaryOf({{"x", 1}}),
                                                     Value::dictionaryOf({{"y", fnd::Bytes{2}}})})}})},
  };
}

// Kinds only the binary form holds: UIDs and dates with a fraction of a second. The same as the
// "uid" and "fractional-date" fixtures in plist_oracle.py.
inline std::vector<std::pair<std::string, fnd::Value>> binaryOnlyFixtures() {
  using fnd::Value;
  Value::Array refs;
  // Values around the one, two and four byte widths; the last is the largest uid the library
  // writes.
  for (std::uint64_t n : {0ULL, 1ULL, 255ULL, 256ULL, 65535ULL, 65536ULL, 4294967295ULL})
    refs.push_back(fnd::Uid{n});
  // The fractions are sums of powers of two, which a double holds exactly, so the dates can be
  // compared for equality.
  return {
      {"uid", Value::dictionaryOf({{"refs", Value(std::move(refs))}})},
      {"fractional-date", Value::dictionaryOf({{"values", Value::arrayOf({utc(2020, 5, 17, 12, 30, 15).adding(0.25),
                                                                           utc(1990, 6, 1, 8).adding(0.5),
                                                                           utc(2001, 1, 1).adding(0.125)})}})},
  };
}

}  // namespace oracle
