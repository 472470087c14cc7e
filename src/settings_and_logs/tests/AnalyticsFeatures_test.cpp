// The analytics feature file: server, send interval and the enabled parameter keys.
#include "settings_and_logs/AnalyticsFeatures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "sim/analytics/Simulated_Analytics_Collector.h"

namespace {

fnd::Bytes Bytes_Of(const std::string& text) { return fnd::Bytes(text.begin(), text.end()); }

// One file holds accepted and refused forms side by side. The URL and the key 5 are padded with
// blanks while the expected values are not, so the surrounding space has to be trimmed.
TEST(AnalyticsFeatures, ReadsTheServerTheIntervalAndOnlyTheParametersEnabledWithYes) {
  const std::string file =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<EnhancedReportingParameters>\n"
      "  <settings>\n"
      "    <value id=\"AnalyticsServerURL\"> https://collector.example/events </value>\n"
      "    <value id=\"SendDataInterval\">3600</value>\n"
      "  </settings>\n"
      "  <parameterList>\n"
      "    <parameter enabled=\"YES\">42</parameter>\n"
      "    <parameter enabled=\"yes\">DeviceType</parameter>\n"
      "    <p enabled=\"Yes\"> 5 </p>\n"
      "    <parameter enabled=\"no\">43</parameter>\n"
      "    <parameter enabled=\"YESS\">44</parameter>\n"
      "    <parameter>45</parameter>\n"
      "  </parameterList>\n"
      "</EnhancedReportingParameters>\n";
  sal::AnalyticsFeatures features(Bytes_Of(file));
  // ASSERT ends the test here when there is no URL; EXPECT would go on and dereference an empty
  // optional on the next line.
  ASSERT_TRUE(features.analyticsServerURL());
  EXPECT_EQ(*features.analyticsServerURL(), "https://collector.example/events");
  EXPECT_EQ(features.sendDataInterval(), 3600);
  struct Case {
    const char* key;
    bool enabled;
  };
  // The first three keys show that YES counts in any letter case and that the element name is not
  // checked, as 5 sits in a "p" element. Then 43 says no, 44 has only a near match, 45 lacks the
  // attribute and 1 is not in the file. The last key shows that lookups respect letter case.
  for (const Case& c : std::vector<Case>{{"42", true}, {"DeviceType", true}, {"5", true}, {"43", false},
                                         {"44", false}, {"45", false}, {"1", false}, {"devicetype", false}})
    EXPECT_EQ(features.isAnalyticsFeatureEnabled(c.key), c.enabled) << c.key;
}

// Each row damages a different part. The URL and the features must be empty in every row, so only
// the interval needs an expected value in the table.
TEST(AnalyticsFeatures, MissingOrDamagedPartsLeaveTheirFieldsEmpty) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
    std::int32_t interval;
  };
  // The text "weekly" gives 0, the same as a missing interval, while -5 comes through without
  // being raised to 0. An empty URL element counts as no URL.
  const std::vector<Case> cases = {
      {"no file", std::nullopt, 0},
      {"not XML", std::string("garbage"), 0},
      {"no settings", std::string("<EnhancedReportingParameters/>"), 0},
      {"empty URL, interval text",
       std::string("<EnhancedReportingParameters><settings><value id=\"AnalyticsServerURL\"></value>"
                   "<value id=\"SendDataInterval\">weekly</value></settings></EnhancedReportingParameters>"),
       0},
      {"negative interval",
       std::string("<EnhancedReportingParameters><settings><value id=\"SendDataInterval\">-5</value></settings>"
                   "</EnhancedReportingParameters>"),
       -5},
  };
  for (const Case& c : cases) {
    // The first row passes nullopt, meaning no file at all, while "garbage" passes real bytes that
    // are not XML. The explicit optional gives both arms of the conditional a common type.
    sal::AnalyticsFeatures features(c.file ? std::optional<fnd::Bytes>(Bytes_Of(*c.file)) : std::nullopt);
    EXPECT_FALSE(features.analyticsServerURL()) << c.what;
    EXPECT_EQ(features.sendDataInterval(), c.interval) << c.what;
    EXPECT_FALSE(features.isAnalyticsFeatureEnabled("42")) << c.what;
  }
}

TEST(AnalyticsFeatures, TheEditionsDefaultFileSendsWeeklyToTheWorldsCollectorAndAllowsEveryRecordedParameter) {
  fnd::Bytes data;
  // AIRDECK_TEST_SOURCE_DIR must be set to the folder that contains "resources", since getenv
  // returns null otherwise and a std::string cannot be built from that.
  ASSERT_TRUE(fnd::files::readFile(std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) +
                                       "/resources/content/CrossPlatform_COMMON_APPDATA/EnhancedReport.xml",
                                   data));
  sal::AnalyticsFeatures features(data);
  // The port is taken from the simulated collector's constant, so a change on one side only makes
  // this test fail. A missing URL becomes an empty text and fails the comparison too.
  EXPECT_EQ(features.analyticsServerURL().value_or(""),
            "https://127.0.0.1:" + std::to_string(sim::analytics::Simulated_Analytics_Collector::kWorld_Port) + "/events");
  // 7 days of 86,400 seconds make 604,800.
  EXPECT_EQ(features.sendDataInterval(), 604800);
  // What the installation, application and device-insertion events record.
  const std::vector<std::string> recorded = {
      "DeviceType", "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "14", "15", "22",
      "23",         "24", "25", "26", "27", "28", "29", "31", "32", "33", "35", "36", "37", "38", "39", "40",
      "41",         "42", "43", "45", "46", "47", "48", "49", "50", "51", "52", "53", "54", "60", "61", "62",
      "64",         "65", "66", "67", "68", "69", "70", "71", "72", "73"};
  // EXPECT lets the loop run on, so one run names every key that the file fails to enable.
  for (const std::string& key : recorded) EXPECT_TRUE(features.isAnalyticsFeatureEnabled(key)) << key;
  // 13 is not in the list above; this shows that the file does not simply enable any key.
  EXPECT_FALSE(features.isAnalyticsFeatureEnabled("13"));
}

}  // namespace
