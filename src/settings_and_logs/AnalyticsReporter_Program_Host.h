#pragma once
// The program's answers to the analytics reporter: the update registry's file kind 43, the shared
// device manager and interface tree, the shared and eternal registries, the update-server host
// setting, the controller's event log and debug log, and the main bundle.

#include <memory>

#include "settings_and_logs/AnalyticsReporter_Host.h"
#include "settings_and_logs/Global_Shared_Registry_File_Create.h"

namespace sal {

class AnalyticsReporter_Program_Host : public AnalyticsReporter_Host {
 public:
  AnalyticsReporter_Program_Host();

  std::optional<fnd::Bytes> enhancedReportFeatureFile() override;
  bool currentDevicePerformingDeviceSelfActivation() override;
  bool anyValidConnection() override;
  std::optional<std::string> installationDate() override;
  std::string productSerial() override;
  bool updateServerTestMode() override;
  std::string updateServerHostName() override;
  std::optional<fnd::Bytes> entireEventLog() override;
  std::string bundlePath() override;
  std::string bundleVersion() override;
  std::string pathForResource(const std::string& name) override;
  void log(const std::string& line) override;

 private:
  // `globalSharedRegistryFileObject`: reads the installation date.
  std::unique_ptr<Global_Shared_Registry_File_Create> globalSharedRegistryFileObject;
};

// Makes the shared analytics reporter with the program's answers (once; later calls answer it) and
// records the application start. nullptr when analytics is off.
class AnalyticsReporter;
AnalyticsReporter* Start_Analytics_Reporter();

}  // namespace sal
