// The analytics feature file: server, send interval and the enabled parameter keys.
#include "settings_and_logs/AnalyticsFeatures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

fnd::Bytes Bytes_Of(const std::string& text) { return fnd::Bytes(text.begin(), text.end()); }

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
  ASSERT_TRUE(features.analyticsServerURL());
  EXPECT_EQ(*features.analyticsServerURL(), "https://collector.example/events");
  EXPECT_EQ(features.sendDataInterval(), 3600);
  struct Case {
    const char* key;
    bool enabled;
  };
  for (const Case& c : std::vector<Case>{{"42", true}, {"DeviceType", true}, {"5", true}, {"43", false},
                                         {"44", false}, {"45", false}, {"1", false}, {"devicetype", false}})
    EXPECT_EQ(features.isAnalyticsFeatureEnabled(c.key), c.enabled) << c.key;
}

TEST(AnalyticsFeatures, MissingOrDamagedPartsLeaveTheirFieldsEmpty) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
    std::int32_t interval;
  };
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
    sal::AnalyticsFeatures features(c.file ? std::optional<fnd::Bytes>(Bytes_Of(*c.file)) : std::nullopt);
    EXPECT_FALSE(features.analyticsServerURL()) << c.what;
    EXPECT_EQ(features.sendDataInterval(), c.interval) << c.what;
    EXPECT_FALSE(features.isAnalyticsFeatureEnabled("42")) << c.what;
  }
}

}  // namespace
