// The controller's own alerts at start and at quit read their texts from the bundle's strings
// table: none of them may fall back to the "#####" of a missing key.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/StringsTable.h"

namespace {

TEST(AppControllerAlertTexts, StartAndQuitAlertsHaveTheirTexts) {
  const char* source = std::getenv("AIRDECK_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::string error;
  auto table = fnd::StringsTable::load(std::string(source) + "/resources/bundle/English.lproj/InfoPlist.strings", &error);
  ASSERT_TRUE(table) << error;
  for (const char* key : {"k_Already_Running_1", "k_Already_Running_2", "kWarning", "kQuitAppWhileConnectedAlert"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(table->contains(key));
  }
}

}  // namespace
