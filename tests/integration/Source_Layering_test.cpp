#include "integration/Source_Layering.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(Source_Layering, TheSourceTreeKeepsItsLayers) {
  const char* source = std::getenv("AIRDECK_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const auto found = layering::Find_Violations(fs::path(source) / "src");
  for (const auto& v : found) ADD_FAILURE() << v.file << " includes " << v.included;
}

struct Case {
  const char* file;
  const char* include;
  bool allowed;
};

TEST(Source_Layering, EachLayerIncludesOnlyWhatLiesBelowIt) {
  const Case cases[] = {
      {"settings_and_logs/Log.cpp", "application/Controller.h", false},
      {"settings_and_logs/Log.cpp", "controller_api/Controller_Services.h", true},
      {"devices/tests/Device_test.cpp", "application/Controller.h", false},
      {"devices/Device.cpp", "wimax/WiMAX.h", false},  // a subsystem of a higher layer
      {"wimax/WiMAX.cpp", "devices/Device.h", true},
      {"wimax/WiMAX.cpp", "authcore/Eap.h", true},
      {"wimax/tests/WiMAX_test.cpp", "devices/tests/support/Fake.h", true},
      {"skin/Skin.cpp", "devices/Device.h", false},  // a subsystem of the same layer
      {"devices/tests/Device_test.cpp", "skin/Skin.h", false},
      {"skin/Skin.cpp", "settings_and_logs/Log.h", true},
      {"settings_and_logs/Log.cpp", "skin/Skin.h", false},
      {"devices/Device.cpp", "sim/wimaxapi/WiMaxApi.h", true},
      {"foundation/Value.cpp", "platform/Paths.h", false},
      {"platform/Paths.cpp", "foundation/Value.h", true},
      {"platform/Paths.cpp", "sim/card/Sim_Card.h", false},
      {"sim/card/Card.cpp", "devices/Device.h", false},
      {"controller_api/Roles.h", "foundation/Syslog.h", true},
      {"controller_api/Roles.h", "settings_and_logs/Log.h", false},
      {"authcore/Tls.cpp", "foundation/Value.h", false},
      {"authcore/tests/Tls_test.cpp", "sim/card/Sim_Card.h", true},
      {"modemkit/Diag.cpp", "platform/Paths.h", true},
      {"modemkit/Diag.cpp", "foundation/ByteOrder.h", true},
      {"modemkit/Diag.cpp", "settings_and_logs/Log.h", false},
      {"modemkit/tests/Diag_test.cpp", "sim/card/Sim_Card.h", true},
      {"application/Controller.cpp", "skin/Skin.h", true},
      {"skin/Skin.cpp", "support/Helper.h", true},  // not a folder of src
  };
  for (const auto& c : cases) {
    testsupport::TempFolder tree("layering");
    const fs::path src = fs::path(tree.path()) / "src";
    for (const char* area : {"application", "authcore", "controller_api", "devices", "foundation", "modemkit",
                             "platform", "settings_and_logs", "sim", "skin", "wimax"})
      fs::create_directories(src / area);
    Write(src / c.file, std::string("// a file\n#include <string>\n  #include \"") + c.include + "\"\n");
    const auto found = layering::Find_Violations(src);
    if (c.allowed) {
      EXPECT_TRUE(found.empty()) << c.file << " including " << c.include << " should pass";
    } else {
      ASSERT_EQ(found.size(), 1u) << c.file << " including " << c.include << " should fail";
      EXPECT_EQ(found[0].file, c.file);
      EXPECT_EQ(found[0].included, c.include);
    }
  }
}

TEST(Source_Layering, CommentedIncludesAreNotIncludes) {
  testsupport::TempFolder tree("layering");
  const fs::path src = fs::path(tree.path()) / "src";
  fs::create_directories(src / "application");
  Write(src / "foundation/Value.cpp", "// #include \"application/Controller.h\"\n");
  EXPECT_TRUE(layering::Find_Violations(src).empty());
}

}  // namespace
