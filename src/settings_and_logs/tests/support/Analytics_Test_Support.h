/*
 * Feeds the analytics reporter with chosen answers and turns what was recorded into values a test
 * can check. A test sets public fields on the host and the device, builds a feature file as text
 * and passes it to the host as bytes. The overrides read the fields when called, so a change takes
 * effect from the next call. Events come back from a file of JSON lines through Recorded_Events,
 * while messages sent to the host's log stay in memory.
 */
#pragma once
// Analytics reporter tests: a host whose answers are fields, a device whose facts are fields, the
// feature file text, and reading back the events the library recorded (its JSON lines).

#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "devices/DeviceController.h"
#include "settings_and_logs/AnalyticsReporter_Host.h"

namespace sal_test {

// The defaults describe an installed product with a valid connection, no feature file and no event
// log; a test changes just the fields it is about.
class Analytics_Test_Host : public sal::AnalyticsReporter_Host {
 public:
  // nullopt means there is no file, which differs from a file with no bytes in it.
  std::optional<fnd::Bytes> feature_File;
  bool self_Activation = false;
  bool valid_Connection = true;
  // Written in the registries' date text, with three digits of milliseconds.
  std::optional<std::string> install_Date = std::string("2025-02-03 04:05:06.789");
  std::string serial = "0123ABCD-4567-89AB-CDEF-0123456789AB";
  bool test_Mode = false;
  std::string ccs_Host = "ccs.example:443";
  std::optional<fnd::Bytes> event_Log;
  std::string bundle_Path, version = "7.1.2";
  std::map<std::string, std::string> resources;
  std::vector<std::string> lines;

  std::optional<fnd::Bytes> enhancedReportFeatureFile() override { return feature_File; }
  bool currentDevicePerformingDeviceSelfActivation() override { return self_Activation; }
  bool anyValidConnection() override { return valid_Connection; }
  std::optional<std::string> installationDate() override { return install_Date; }
  std::string productSerial() override { return serial; }
  bool updateServerTestMode() override { return test_Mode; }
  std::string updateServerHostName() override { return ccs_Host; }
  std::optional<fnd::Bytes> entireEventLog() override { return event_Log; }
  std::string bundlePath() override { return bundle_Path; }
  std::string bundleVersion() override { return version; }
  // An unknown name gives an empty path, so a test has to register the resources it wants found.
  std::string pathForResource(const std::string& name) override {
    auto it = resources.find(name);
    return it == resources.end() ? std::string() : it->second;
  }
  void log(const std::string& line) override { lines.push_back(line); }
  // Compares whole lines, so part of a message does not match.
  bool logged(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
};

// A device whose answers are fields.
class Analytics_Test_Device : public devices::DeviceController {
 public:
  using DeviceController::DeviceController;
  std::string category = devices::kCatagoryCDMA;
  bool started = true;
  // The identifiers start as the text "Unknown" rather than empty; a test that needs a real one
  // must set it.
  std::string mac = "Unknown", meid = "Unknown", esn = "Unknown", mdn = "555-0100", msid = "5550100";
  std::optional<std::string> nai = std::string("user@example"), imeiValue = std::nullopt,
                             prl = std::string("51"), model = std::string("Model 9");
  bool roaming = false;
  int sid = 4145;

  // Sets members inherited from DeviceController instead of overriding getters, so the base
  // class's own handling of these values remains in use.
  void setVersions(const std::string& driver, const std::string& library, const std::string& baseband, bool calibrated,
                   const std::string& firmware) {
    mDriverVersion = driver;
    mLibraryVersion = library;
    mBasebandChipVersion = baseband;
    mIsCalibrated = calibrated;
    mFirmwareVersion = firmware;
  }
  bool isSDKStarted() override { return started; }
  std::string getHardwareCatagory() override { return category; }
  std::string MACAddress() override { return mac; }
  std::string MEID() override { return meid; }
  std::string ESN() override { return esn; }
  // The argument is ignored: `mdn` comes back as it was set, with or without dashes.
  std::string MDNwithDashes(bool) override { return mdn; }
  std::string MSID() override { return msid; }
  std::optional<std::string> getNai() override { return nai; }
  std::optional<std::string> imei() override { return imeiValue; }
  std::optional<std::string> PRLVersion() override { return prl; }
  std::optional<std::string> deviceModel() override { return model; }
  std::string manufacturer() override { return "Sierra"; }
  std::string RFChipVersion() override { return "RF-3"; }
  bool isRoaming() override { return roaming; }
  int homeSystemID() override { return sid; }
};

// Copies by length, so zero bytes survive, and an empty text gives empty bytes rather than
// nullopt.
inline fnd::Bytes Bytes_Of(const std::string& text) { return fnd::Bytes(text.begin(), text.end()); }

// A feature file naming `url` and `interval` (nullopt: no such element) and enabling `enabled`.
inline std::string Feature_File(const std::string& url, std::optional<std::string> interval,
                                const std::vector<std::string>& enabled) {
  // The values go into the XML unescaped, so callers must pass text that is already valid there,
  // with "&" written as an entity.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EnhancedReportingParameters><settings>";
  // An empty URL leaves the element out, whereas an interval holding an empty string still
  // produces an empty element.
  if (!url.empty()) text += "<value id=\"AnalyticsServerURL\">" + url + "</value>";
  if (interval) text += "<value id=\"SendDataInterval\">" + *interval + "</value>";
  text += "</settings><parameterList>";
  // Keys not in `enabled` are absent from the list; none is written as disabled.
  for (const std::string& key : enabled) text += "<parameter enabled=\"YES\">" + key + "</parameter>";
  text += "</parameterList></EnhancedReportingParameters>\n";
  return text;
}

// Every parameter number and "DeviceType".
inline std::vector<std::string> Every_Key() {
  // Gives 92 keys: "DeviceType" followed by "1" to "91" as decimal text without padding.
  std::vector<std::string> keys{"DeviceType"};
  for (int i = 1; i <= 91; ++i) keys.push_back(std::to_string(i));
  return keys;
}

// The readers do not convert between types. A number stored as the text "12" gives -999 from
// number(), and a real number gives an empty string from text(). A missing key gives the same
// results, so has() is needed to tell absence apart.
struct Recorded_Event {
  std::string name;
  QJsonObject values;
  bool has(const std::string& key) const { return values.contains(QString::fromStdString(key)); }
  std::string text(const std::string& key) const { return values.value(QString::fromStdString(key)).toString().toStdString(); }
  int number(const std::string& key) const { return values.value(QString::fromStdString(key)).toInt(-999); }
};

// A file that cannot be opened gives an empty list, so "no events yet" and "no file" look alike.
// Blank lines are dropped and would otherwise count as events.
inline std::vector<std::string> Lines_Of_File(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// A line that is not a JSON object raises no error: it becomes an event with an empty name and no
// values, and still adds to the count.
inline Recorded_Event Parse_Event(const std::string& line) {
  QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
  return {object.value("event").toString().toStdString(), object.value("values").toObject()};
}

// Reads the whole file on each call and keeps its order, so a later call also returns the events
// seen before.
inline std::vector<Recorded_Event> Recorded_Events(const std::string& path) {
  std::vector<Recorded_Event> events;
  for (const std::string& line : Lines_Of_File(path)) events.push_back(Parse_Event(line));
  return events;
}

}  // namespace sal_test
