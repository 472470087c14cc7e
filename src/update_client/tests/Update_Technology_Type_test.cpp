// Update technology numbers: names, size texts and the one-URL technologies; the number-from-text
// operation.
#include <gtest/gtest.h>

#include "foundation/RunLoop.h"
#include "update_client/NSNumber_Additions.h"
#include "update_client/Update_Manager.h"
#include "update_content/tests/support/Content_Test_Support.h"

using namespace update_client;

namespace {

TEST(Update_Technology_Type, DescriptiveTexts) {
  struct Case {
    Update_Technology_Type number;
    const char* log_Text;
    const char* user_Text;
  };
  // Covers unknown numbers as well as known ones. Number 4 lies within the range but has no text,
  // and 4000000000 is too large for a signed 32-bit integer, so a lookup that used the number as a
  // plain index would fail here.
  const Case cases[] = {
      {0, "undefined", "undefined"},
      {1, "Preferred Networks", "WiFi Profiles Updates"},
      {4, "undefined", "undefined"},
      {5, "APN Settings", "WWAN Profiles Updates"},
      {15, "Applications URLs", "Applications Profiles"},
      {18, "VoIP", "VoIP Templates and Profiles Updates"},
      {19, "PRL", "PRL Updates"},
      {20, "WiMax", "Wimax Profiles Updates"},
      {21, "undefined", "undefined"},
      {22, "undefined", "undefined"},
      {4000000000u, "undefined", "undefined"},
  };
  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  Update_Manager manager;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(Update_Manager::Copy_Update_Descriptive_String(c.number), c.log_Text);
    EXPECT_EQ(manager.Copy_Update_User_Descriptive_String(c.number), c.user_Text);
  }
}

TEST(Update_Technology_Type, PropertiesByNumber) {
  for (Update_Technology_Type number = 0; number <= 22; ++number) {
    SCOPED_TRACE(number);
    // These ten numbers are the ones with a library. The flag and the bundle name are read through
    // separate functions, and the loop makes sure they agree for every number from 0 to 22.
    const bool library = number == 1 || number == 2 || number == 5 || number == 7 || number == 9 || number == 11 ||
                         number == 13 || number == 18 || number == 19 || number == 20;
    EXPECT_EQ(Technology_Has_Update_Library(number), library);
    EXPECT_EQ(Technology_Library_Bundle_Name(number).has_value(), library);
  }
  EXPECT_EQ(Technology_Library_Bundle_Name(19), "Prl_Update_Library.bundle");
  EXPECT_EQ(Technology_Library_Bundle_Name(13), "Modem_Image_Library.bundle");
  // The order of the ids counts in this comparison, since the lists are compared element by
  // element.
  EXPECT_EQ(Get_Update_Technology_Info(19)->service_Ids, (std::vector<std::string>{"PRL", "PRLUpdates"}));
  EXPECT_EQ(Get_Update_Technology_Info(16)->receipt_Aliases, (std::vector<std::string>{"DriverUpdates", "Driver"}));
  EXPECT_FALSE(Technology_Has_Service_Request(4));
  EXPECT_TRUE(Technology_Has_Service_Request(8));
  EXPECT_FALSE(Get_Update_Technology_Info(22));
}

TEST(Update_Technology_Type, SizeTexts) {
  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  Update_Manager manager;
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  // Values on both sides of each change of unit. 99999 / 1024 is 97.66, shown as 97.7. 1572864 is
  // exactly 1.5 times 1048576, and one byte less still reads 1536.0 KBytes. 2147483648 is 2 times
  // 1073741824.
  const Case cases[] = {
      {0, "0 Bytes"},
      {99998, "99998 Bytes"},
      {99999, "97.7 KBytes"},
      {1572863, "1536.0 KBytes"},
      {1572864, "1.5 MBytes"},
      {2147483647, "2048.0 MBytes"},
      {2147483648ull, "2.0 Gigabytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(manager.Get_CCS_List_Size_Description(c.bytes), c.text) << c.bytes;
}

TEST(Update_Technology_Type, OneUrlTechnologiesNeedTheController) {
  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  Update_Manager manager;
  // Asked before a controller exists, so even number 2, which is true in the loop below, gives
  // false.
  EXPECT_FALSE(manager.Determine_Technology_Always_One_Url(2));
  // Never handed to the manager: creating it is enough to change the answers.
  content_test::Recording_Controller controller;
  for (Update_Technology_Type number = 0; number <= 21; ++number)
    EXPECT_EQ(manager.Determine_Technology_Always_One_Url(number), number == 2 || number == 13 || number == 19) << number;
}

TEST(Description_Dictionaries, ShortAndSemiShortDescriptions) {
  fnd::Value::Dictionary full, short_Only, type_Only;
  full["short_Description_01"] = fnd::Value("Firmware 2.1");
  full["technology_Type_01"] = fnd::Value("Firmware");
  short_Only["short_Description_01"] = fnd::Value("FW");
  short_Only["technology_Type_01"] = fnd::Value("Firmware");
  // Despite its name this dictionary holds neither a description nor a type, just an unrelated
  // key.
  type_Only["other"] = fnd::Value("x");
  EXPECT_EQ(Update_Manager::Extract_Best_Short_Description(fnd::Value(full)), "Firmware 2.1");
  EXPECT_EQ(Update_Manager::Extract_Best_Semi_Short_Description(fnd::Value(full)), "Firmware 2.1");
  // "FW" gives way to the technology type here, while "Firmware 2.1" above is kept.
  EXPECT_EQ(Update_Manager::Extract_Best_Semi_Short_Description(fnd::Value(short_Only)), "Firmware");
  // A dictionary without either key gives an empty text, whereas an empty dictionary or a null
  // value below gives no result at all.
  EXPECT_EQ(Update_Manager::Extract_Best_Semi_Short_Description(fnd::Value(type_Only)), "");
  EXPECT_FALSE(Update_Manager::Extract_Best_Short_Description(fnd::Value(fnd::Value::Dictionary{})));
  EXPECT_FALSE(Update_Manager::Extract_Best_Semi_Short_Description(fnd::Value()));
}

TEST(Convert_Number_From_String, KindsAndValues) {
  using Kind = Converted_Number::Kind;
  struct Case {
    const char* text;
    Kind kind;
    std::int64_t integer;
    double real;
  };
  // One leading dollar sign is skipped, a second is not. The smallest signed 32-bit number is
  // still Integer, and 2147483648, one above the largest, becomes Integer_64. 1e300 is beyond the
  // range of a float and becomes Double. Text that does not convert as a whole, such as 12abc,
  // gives Integer 0.
  const Case cases[] = {
      {"12", Kind::Integer, 12, 0},
      {"$12", Kind::Integer, 12, 0},
      {"-2147483648", Kind::Integer, -2147483648LL, 0},
      {"1.5", Kind::Float, 0, 1.5},
      {"$-0.25", Kind::Float, 0, -0.25},
      {"2147483648", Kind::Integer_64, 2147483648LL, 0},
      {"9000000000000", Kind::Integer_64, 9000000000000LL, 0},
      {"1e300", Kind::Double, 0, 1e300},
      {"12abc", Kind::Integer, 0, 0},
      {"", Kind::Integer, 0, 0},
      {"$", Kind::Integer, 0, 0},
      {"$$1", Kind::Integer, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Converted_Number number = Convert_Number_From_String(c.text);
    EXPECT_EQ(number.kind, c.kind);
    // Both values are checked for each kind, so the one that does not apply must stay 0.
    EXPECT_EQ(number.integer, c.integer);
    // 1.5 and -0.25 are exact in a float, so passing through the Float kind costs no precision.
    EXPECT_DOUBLE_EQ(number.real, c.real);
  }
}

}  // namespace
