#pragma once
// AnalyticsFeatures: what the analytics feature file ("EnhancedReport.xml", update file kind 43)
// allows the analytics reporter. The file's `EnhancedReportingParameters` element holds
//   <settings>  <value id="AnalyticsServerURL">https://...</value>
//               <value id="SendDataInterval">seconds</value>  </settings>
//   <parameterList>  <anyName enabled="YES">42</anyName> ...  </parameterList>
// A parameter key ("42", "DeviceType") is enabled when its element's `enabled` attribute equals
// "yes" in any letter case; any other element is left out. Without the file's data every field
// stays empty (no URL, interval 0, nothing enabled).

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "foundation/Bytes.h"

namespace sal {

class AnalyticsFeatures {
 public:
  // `init`, from the file's plain data (nullopt: no file).
  explicit AnalyticsFeatures(const std::optional<fnd::Bytes>& featureFile);

  // The server URL text when the file names one.
  const std::optional<std::string>& analyticsServerURL() const { return _analyticsServerURL; }
  std::int32_t sendDataInterval() const { return _sendDataInterval; }
  bool isAnalyticsFeatureEnabled(const std::string& key) const { return _enabledFeatures.count(key) != 0; }

 private:
  std::optional<std::string> _analyticsServerURL;
  std::int32_t _sendDataInterval = 0;
  std::set<std::string> _enabledFeatures;
};

}  // namespace sal
