// The simulated server's reading of request queries: fields in order, percent escapes, and the
// request order of the client's keys.
#include <gtest/gtest.h>

#include "sim/ccs/CCS_Request_Query.h"

using namespace sim::ccs;

// A null expectation means the whole query is refused: a key without an equals sign, a cut or
// non-hex escape, or nothing between two ampersands leaves no partial list. An empty query is no
// fault and reads as an empty list.
TEST(CCS_Request_Query, FieldsAreReadInOrderWithTheirEscapesDecoded) {
  struct Case {
    const char* query;
    std::optional<std::vector<Query_Field>> fields;
  };
  const Case cases[] = {
      {"product=A&vendor=B", std::vector<Query_Field>{{"product", "A"}, {"vendor", "B"}}},
      {"lastupdate=2000-01-01%2000:00:00.0", std::vector<Query_Field>{{"lastupdate", "2000-01-01 00:00:00.0"}}},
      {"driverversion=a%7Cb|c%2C%23", std::vector<Query_Field>{{"driverversion", "a|b|c,#"}}},
      {"w=", std::vector<Query_Field>{{"w", ""}}},
      {"", std::vector<Query_Field>{}},
      {"product", std::nullopt},
      {"product=%2", std::nullopt},
      {"product=%zz", std::nullopt},
      {"a=1&&b=2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse_Query(c.query), c.fields) << c.query;
}

TEST(CCS_Request_Query, KeysMustComeInRequestOrderOnceEach) {
  // Gives each key the same value, as only the keys and their order are under test.
  auto fields = [](std::vector<std::string> keys) {
    std::vector<Query_Field> out;
    for (std::string& key : keys) out.push_back({key, "x"});
    return out;
  };
  // Keys may be left out, since these four of the 38 pass alone, but a swap, a repeat or an
  // unknown key is refused.
  EXPECT_TRUE(Keys_In_Request_Order(fields({"product", "vendor", "version", "back"})));
  EXPECT_TRUE(Keys_In_Request_Order(fields({})));
  EXPECT_FALSE(Keys_In_Request_Order(fields({"vendor", "product"})));
  EXPECT_FALSE(Keys_In_Request_Order(fields({"product", "product"})));
  EXPECT_FALSE(Keys_In_Request_Order(fields({"product", "secret"})));
  EXPECT_EQ(Request_Keys().size(), 38u);  // the 48 fields less the ten that are always empty
}
