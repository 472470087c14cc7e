/*
 * Checks the include rules from three sides: the real source tree is scanned for violations, the
 * layer picture of the architecture note is compared with Subsystem_Layer, and single includes are
 * tried in throwaway trees. The first two find their input through AIRDECK_TEST_SOURCE_DIR and
 * fail when it is unset. A throwaway tree holds one source file made by Write and goes through the
 * same Find_Violations as the real tree, so scanning, include matching and layer rules are tested
 * together.
 */
#include "integration/Source_Layering.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // a scan reads it.
  std::ofstream(file) << text;
}

TEST(Source_Layering, TheSourceTreeKeepsItsLayers) {
  const char* source = std::getenv("AIRDECK_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const auto found = layering::Find_Violations(fs::path(source) / "src");
  // One failure for each violation, so a single run lists every include that has to move.
  for (const auto& v : found) ADD_FAILURE() << v.file << " includes " << v.included;
}

// The layer picture of ARCHITECTURE.md ("  wimax  profiles_and_gps  update_client      layer 4") names
// every ranked subsystem with the layer the rules give it.
TEST(Source_Layering, TheArchitectureNoteShowsTheLayersOfTheRules) {
  const char* source = std::getenv("AIRDECK_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream note(fs::path(source) / "ARCHITECTURE.md");
  ASSERT_TRUE(note.good());
  // Takes indented lines of lower-case names that end in a one-digit layer: "  devices  skin
  // layer 3" gives "devices  skin" and "3". Other lines of the note are passed over.
  static const std::regex line(R"(^\s+([a-z_]+(?:\s+[a-z_]+)*)\s+layer (\d)\b)");
  std::set<std::string> shown;
  std::string text;
  std::smatch m;
  while (std::getline(note, text)) {
    if (!std::regex_search(text, m, line)) continue;
    const int layer = std::stoi(m[2].str());
    std::istringstream names(m[1].str());
    for (std::string name; names >> name;) {
      // A name the rules do not rank has layer 0 there, so a misspelt or removed area in the
      // picture fails here.
      EXPECT_EQ(layering::Subsystem_Layer(name), layer) << name;
      shown.insert(name);
    }
  }
  // The loop above checks only names the note has; this one catches a ranked area that the note
  // leaves out.
  for (const char* name : {"settings_and_logs", "privhelper", "fieldprobe", "app_services", "devices", "skin",
                           "update_content", "wimax", "profiles_and_gps", "update_client", "main_window"})
    EXPECT_TRUE(shown.count(name)) << name << " is missing from the layer picture";
}

// One include to try: both paths are relative to src/, and allowed is the verdict expected from
// the scan.
struct Case {
  const char* file;
  const char* include;
  bool allowed;
};

TEST(Source_Layering, EachLayerIncludesOnlyWhatLiesBelowIt) {
  // Ranked areas are settled by number: devices/Device.cpp stands in 3 and wimax/WiMAX.h in 5, so
  // that include fails, while the reverse passes because 3 < 5. A test file takes the highest
  // layer among its area's parts: settings_and_logs/tests/Window_test.cpp stands in 7, not 1, and
  // may include wimax.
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
      // Parts that rank apart from their area.
      {"profiles_and_gps/windows/Editor.cpp", "wimax/WiMAX.h", true},
      {"profiles_and_gps/Store.cpp", "wimax/WiMAX.h", false},  // the area's core stays below wimax
      {"settings_and_logs/NQLSettingsWindowController.cpp", "profiles_and_gps/windows/Editor.h", true},
      {"settings_and_logs/Log.cpp", "settings_and_logs/NQLSettingsWindowController.h", false},
      {"settings_and_logs/NQLSettingsWindowController.cpp", "settings_and_logs/Log.h", true},
      {"wimax/WiMAX.cpp", "settings_and_logs/NQLDeviceSettings.h", true},
      {"settings_and_logs/NQLDeviceSettings.cpp", "wimax/WiMAX.h", false},
      {"settings_and_logs/tests/Window_test.cpp", "wimax/WiMAX.h", true},
      {"devices/Device.cpp", "settings_and_logs/Analytics.h", false},
      {"devices/tests/Device_test.cpp", "skin/tests/support/Skin_Host.h", true},  // test helpers are shared
      {"devices/Device.cpp", "skin/tests/support/Skin_Host.h", false},
      {"devices/tests/Device_test.cpp", "application/tests/support/Parts.h", false},
  };
  for (const auto& c : cases) {
    testsupport::TempFolder tree("layering");
    const fs::path src = fs::path(tree.path()) / "src";
    // The scan ignores an include whose first folder does not exist below src, so the areas must
    // be there or forbidden cases would pass unnoticed. No "support" folder is made, which is what
    // lets support/Helper.h through.
    for (const char* area : {"application", "authcore", "controller_api", "devices", "foundation", "modemkit",
                             "platform", "profiles_and_gps", "settings_and_logs", "sim", "skin", "wimax"})
      fs::create_directories(src / area);
    // The angle-bracket include must be ignored and the indented one still found, hence exactly
    // one violation at most.
    Write(src / c.file, std::string("// a file\n#include <string>\n  #include \"") + c.include + "\"\n");
    const auto found = layering::Find_Violations(src);
    if (c.allowed) {
      EXPECT_TRUE(found.empty()) << c.file << " including " << c.include << " should pass";
    } else {
      // Must be an ASSERT, since found[0] is read next; a failure here also ends the remaining
      // cases.
      ASSERT_EQ(found.size(), 1u) << c.file << " including " << c.include << " should fail";
      EXPECT_EQ(found[0].file, c.file);
      EXPECT_EQ(found[0].included, c.include);
    }
  }
}

TEST(Source_Layering, CommentedIncludesAreNotIncludes) {
  testsupport::TempFolder tree("layering");
  const fs::path src = fs::path(tree.path()) / "src";
  // Without this folder the include would be skipped as naming no area, and the test would pass
  // whether or not comments were recognised.
  fs::create_directories(src / "application");
  Write(src / "foundation/Value.cpp", "// #include \"application/Controller.h\"\n");
  EXPECT_TRUE(layering::Find_Violations(src).empty());
}

}  // namespace
