/*
 * Reads the feature file's XML once, in the constructor, into a server URL, a send interval and a
 * set of enabled keys. Each lookup gives up quietly, so absent data, a document that does not
 * parse or a missing element leaves the matching fields at their empty defaults. The settings and
 * the parameter list are read independently of each other.
 */
#include "settings_and_logs/AnalyticsFeatures.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "app_services/XML_Scan.h"

namespace sal {

namespace {

// Text made of blanks alone gives an empty string; " 42\n" becomes "42".
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t start = text.find_first_not_of(blanks);
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

// The text's leading integer (NSString intValue): 0 when there is none, clamped to 32 bits.
std::int32_t intValue(const std::string& text) {
  errno = 0;
  // strtoll stops at the limits of long long on overflow, so the clamps also cover numbers too
  // long for 64 bits: "3000000000" gives 2147483647.
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace

AnalyticsFeatures::AnalyticsFeatures(const std::optional<fnd::Bytes>& featureFile) {
  if (!featureFile) return;
  app::XML_Scan::Ref document = app::XML_Scan::tree_With_Data(*featureFile);
  if (!document) return;
  app::XML_Scan::Ref root = document->descendentNamed("EnhancedReportingParameters");
  if (!root) return;
  if (app::XML_Scan::Ref settings = root->childNamed("settings")) {
    if (auto url = settings->childNamed_withAttribute("value", "id", "AnalyticsServerURL")) {
      std::string text = trimmed(url->description().value_or(std::string()));
      if (!text.empty()) _analyticsServerURL = text;
    }
    if (auto interval = settings->childNamed_withAttribute("value", "id", "SendDataInterval"))
      _sendDataInterval = intValue(trimmed(interval->description().value_or(std::string())));
  }
  if (app::XML_Scan::Ref list = root->childNamed("parameterList")) {
    for (int i = 0; i < list->count(); ++i) {
      app::XML_Scan::Ref child = list->childAtIndex(i);
      if (!child || child->type() != 2) continue;
      std::optional<std::string> enabled = child->attributeNamed("enabled");
      if (!enabled || strcasecmp(enabled->c_str(), "yes") != 0) continue;
      // Trimmed because isAnalyticsFeatureEnabled looks for an exact match.
      std::string key = trimmed(child->description().value_or(std::string()));
      if (!key.empty()) _enabledFeatures.insert(key);
    }
  }
}

}  // namespace sal
