/*
 * Pins down what a fnd::Value does when kinds mix: which pairs are equal, what a conversion
 * yields, and how lookups and changes treat a value of the wrong kind. A mismatch is reported
 * through the result, as a default, a null Value or false. The tests share no state, so they can
 * run in any order.
 */
#include "foundation/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using fnd::Bytes;
using fnd::Value;

namespace {

TEST(Value, EqualityIsDeepAndNumbersCompareByValue) {
  struct Case {
    Value a, b;
    bool equal;
  } cases[] = {
      {1, 1.0, true},
      {1, 1.5, false},
      {true, 1, false},
      {true, true, true},
      {Value(), Value(), true},
      {Value(), 0, false},
      {"1", 1, false},
      {INT64_MAX, 9223372036854775807.0, false},  // the real is 2^63, one past the integer
      {Value::arrayOf({1, "a"}), Value::arrayOf({1.0, "a"}), true},
      {Value::arrayOf({1, "a"}), Value::arrayOf({"a", 1}), false},
      {Value::dictionaryOf({{"k", Value::arrayOf({Bytes{1}})}}), Value::dictionaryOf({{"k", Value::arrayOf({Bytes{1}})}}), true},
      {Value::dictionaryOf({{"k", 1}}), Value::dictionaryOf({{"k", 1}, {"j", 1}}), false},
      {Value(fnd::Date::fromReference(5)), Value(fnd::Date::fromReference(5)), true},
      {Value(fnd::Uid{3}), Value(3), false},
  };
  for (const auto& c : cases) {
    // Both orders are checked because integer against real and real against integer may take
    // different paths.
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.description() << " vs " << c.b.description();
    EXPECT_EQ(c.b == c.a, c.equal) << c.b.description() << " vs " << c.a.description();
  }
}

TEST(Value, ConversionsGiveTheDefaultForOtherKinds) {
  Value s("12"), r(2.9), n(-2.9), big(1e300), nan(std::nan("")), b(true), nothing;
  EXPECT_EQ(s.toInteger(7), 7);  // strings are not numbers here (UserDefaults converts them)
  EXPECT_EQ(r.toInteger(), 2);
  EXPECT_EQ(n.toInteger(), -2);
  EXPECT_EQ(big.toInteger(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(Value(-1e300).toInteger(), std::numeric_limits<std::int64_t>::min());
  // NaN is still a real, so it gives 0 and not the default 9, which is for kinds that hold no
  // number, like the string above.
  EXPECT_EQ(nan.toInteger(9), 0);
  EXPECT_EQ(b.toInteger(), 1);
  EXPECT_TRUE(Value(0.5).toBool());
  EXPECT_TRUE(nothing.toBool(true));
  EXPECT_EQ(Value(3).toString("x"), "x");
  EXPECT_FALSE(Value(1).getBool());
  EXPECT_FALSE(Value(true).getInteger());
  EXPECT_EQ(Value(1).getReal(), std::nullopt);
}

TEST(Value, LookupsChainAndMutationKeepsOtherKindsIntact) {
  Value v;
  // A null Value becomes a dictionary on its first set, just as list below becomes an array on its
  // first append.
  EXPECT_TRUE(v.set("a", Value::dictionaryOf({{"b", "deep"}})));
  EXPECT_EQ(v["a"]["b"].toString(), "deep");
  // A missing key yields a null Value that accepts further lookups, so a chain needs no check at
  // each step.
  EXPECT_TRUE(v["a"]["missing"]["more"].isNull());
  EXPECT_TRUE(v["a"][size_t(3)].isNull());
  EXPECT_FALSE(v.append(1));  // a dictionary is not turned into an array
  Value list;
  EXPECT_TRUE(list.append(1));
  EXPECT_TRUE(list.append("two"));
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].toString(), "two");
  EXPECT_FALSE(list.set("k", 1));
  Value str("s");
  EXPECT_FALSE(str.erase("k"));
  EXPECT_TRUE(v.erase("a"));
  EXPECT_FALSE(v.erase("a"));
  EXPECT_EQ(v.size(), 0u);
}

TEST(Value, DescriptionIsReadable) {
  Value v = Value::dictionaryOf({{"name", "two words"}, {"n", 3}, {"d", Bytes{1, 2, 3, 4, 5}}, {"l", Value::arrayOf({"x", true})}});
  // Keys come out sorted, bytes as hex in groups of four, and true as 1; "two words" is quoted
  // while x is not.
  EXPECT_EQ(v.description(), "{d = <01020304 05>; l = (x, 1); n = 3; name = \"two words\";}");
}

}  // namespace
