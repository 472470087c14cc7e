#pragma once
// What the analytics reporter asks of the rest of the program: the feature file, the device
// manager's and the interface tree's state, the registries' facts for the recorded events, the
// event log and the bundle. The program's answers are AnalyticsReporter_Program_Host; tests give
// their own.
//
// Main thread only.

#include <optional>
#include <string>

#include "foundation/Bytes.h"

namespace sal {

class AnalyticsReporter_Host {
 public:
  virtual ~AnalyticsReporter_Host() = default;

  // The plain data of update file kind 43 ("EnhancedReport.xml"), from the cached update or the
  // edition's default; nullopt when neither exists.
  virtual std::optional<fnd::Bytes> enhancedReportFeatureFile() = 0;
  // The device manager's current device is running device self-activation.
  virtual bool currentDevicePerformingDeviceSelfActivation() = 0;
  // The interface tree's `anyValidConnectionCheckingCurrentTechnology:checkDisabledInterfaces:`
  // with YES, YES.
  virtual bool anyValidConnection() = 0;

  // The shared registry's installation date text ("yyyy-MM-dd HH:mm:ss.SSS"), nullopt when it has none.
  virtual std::optional<std::string> installationDate() = 0;
  // The controller's installation identifier (`Get_Md5_GUI_Product_Serial`).
  virtual std::string productSerial() = 0;
  // The eternal registry's update-server test mode.
  virtual bool updateServerTestMode() = 0;
  // The host name of the update (CCS) server, a setting.
  virtual std::string updateServerHostName() = 0;
  // The whole event log; nullopt when there is no event log (or no controller).
  virtual std::optional<fnd::Bytes> entireEventLog() = 0;

  // The application bundle's path, its "CFBundleVersion" and the path of one of its resources
  // (empty when the bundle lacks it).
  virtual std::string bundlePath() = 0;
  virtual std::string bundleVersion() = 0;
  virtual std::string pathForResource(const std::string& name) = 0;

  // `Log_Error:module:` with an empty module.
  virtual void log(const std::string& line) = 0;
};

}  // namespace sal
