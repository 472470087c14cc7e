#pragma once
// AnalyticsReporter: records anonymous usage events through the outside analytics library and has
// them uploaded at most once per send interval, 5 s after a data connection comes up.
//
// The library (libanalytics.so in the bundle's Contents/Frameworks, interface in
// sim/analytics/analytics.h) is opened at run time and bound by its 25 function names; without it,
// or with one of the names missing, no reporter is made and analytics stays off: every caller
// reaches the reporter through sharedAnalyticsReporter() (or AnalyticsReporterServices::shared()),
// which then answers nullptr. The user setting kAnalyticsAllowedKey (0) switches analytics off too.
//
// What may be recorded comes from the feature file (AnalyticsFeatures): a keyed value whose key it
// does not enable is dropped (status 0). Parameters are numbered 1 to 91 and recorded under their
// number in decimal. Every recording operation answers the library's status, 104 for a missing key,
// a missing string or a parameter number out of range.
//
// Recording and the upload decision run on the main thread. The library reports the end of an
// upload on a thread of its own; the reporter hands those reports to its run loop, so the upload
// notifications, the user-defaults write and the log lines happen there.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/AnalyticsReporterServices.h"
#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Value.h"
#include "settings_and_logs/AnalyticsFeatures.h"
#include "settings_and_logs/AnalyticsReporter_Host.h"
#include "sim/analytics/analytics.h"

namespace devices {
class DeviceController;
}

namespace sal {

// Notifications, object: the reporter. The failure's user info is { "error": code }.
inline constexpr const char* AnalyticsReporterUploadStartedNotification = "AnalyticsReporterUploadStartedNotification";
inline constexpr const char* AnalyticsReporterUploadCompletedNotification = "AnalyticsReporterUploadCompletedNotification";
inline constexpr const char* AnalyticsReporterUploadFailedNotification = "AnalyticsReporterUploadFailedNotification";

// Properties the library fills in itself.
inline constexpr const char* AnalyticsReporterPropertyKeyOSName = "os_name";
inline constexpr const char* AnalyticsReporterPropertyKeyOSVersion = "os_ver";
inline constexpr const char* AnalyticsReporterPropertyKeyManufacturer = "mfg";
inline constexpr const char* AnalyticsReporterPropertyKeyModel = "model";
inline constexpr const char* AnalyticsReporterPropertyKeyBios = "bios";
inline constexpr const char* AnalyticsReporterPropertyKeyArchitecture = "arch";
inline constexpr const char* AnalyticsReporterPropertyKeyCPUType = "cpu";
inline constexpr const char* AnalyticsReporterPropertyKeyCPUClock = "cpu_clock";
inline constexpr const char* AnalyticsReporterPropertyKeyTotalRam = "ram_total";
inline constexpr const char* AnalyticsReporterPropertyKeyFreeRam = "ram_free";
inline constexpr const char* AnalyticsReporterPropertyKeyTotalHDSpace = "hd_total";
inline constexpr const char* AnalyticsReporterPropertyKeyFreeHDSpace = "hd_free";
inline constexpr const char* AnalyticsReporterPropertyKeyTotalVM = "vm_total";
inline constexpr const char* AnalyticsReporterPropertyKeyFreeVM = "vm_free";
inline constexpr const char* AnalyticsReporterPropertyKeyCPUUsage = "cpu_usage";
inline constexpr const char* AnalyticsReporterPropertyKeyUUID = "uuid";
inline constexpr const char* AnalyticsReporterPropertyKeyTimeZone = "tz";

// Observer event names.
inline constexpr const char* AnalyticsReporterEventKeyComplete = analytics_event_complete;
inline constexpr const char* AnalyticsReporterEventKeyError = analytics_event_error;
inline constexpr const char* AnalyticsReporterEventKeySize = analytics_event_size;
inline constexpr const char* AnalyticsReporterEventKeyProgress = analytics_event_progress;

inline constexpr const char* kARInstallationInfoKey = "InstallationInfo";
inline constexpr const char* kARApplicationInfoKey = "ApplicationInfo";
inline constexpr const char* kARDeviceInsertionKey = "DeviceInsertion";
inline constexpr const char* kARDeviceTypeKey = "DeviceType";

inline constexpr const char* kAnalyticsDateFormatString = "yyyy-MM-dd";
inline constexpr const char* kAnalyticsDateTimeFormatString = "yyyy-MM-dd HH:mm:ss";

// User defaults.
inline constexpr const char* kAnalyticsLastUploadDateKey = "Analytics Last Upload Date";
// The user's switch: 0 turns analytics off (nothing recorded, nothing uploaded); absent means on.
inline constexpr const char* kAnalyticsAllowedKey = "Send Anonymous Usage Data";
// The built-in default analytics server URL, used when neither the caller nor the feature file
// names one.
inline constexpr const char* kAnalyticsServerURLKey = "Analytics Server URL";
inline constexpr const char* kAnalyticsServerURLDefault = "https://127.0.0.1:47053/events";
// The file of authorities the analytics server's certificate is verified against, when set;
// otherwise the bundle's "AnalyticsCertificate.pem".
inline constexpr const char* kAnalyticsServerCAFileKey = "Analytics Server CA File";

inline constexpr std::int32_t kAnalyticsStatusMissingArgument = 104;
inline constexpr int kAnalyticsFirstParameter = 1;
inline constexpr int kAnalyticsLastParameter = 91;
inline constexpr double kAnalyticsUploadDelay = 5.0;
inline constexpr std::int32_t kAnalyticsDefaultSendInterval = 604800;

class AnalyticsReporter final : public devices::AnalyticsReporterServices {
 public:
  // The optional arguments of `initWithServerURL:eventLogDirectory:idDirectory:uniqueID:
  // applicationID:applicationVersion:certificatePath:`.
  struct Arguments {
    std::optional<std::string> serverURL, eventLogDirectory, idDirectory, uniqueID, applicationID, applicationVersion,
        certificatePath;
  };
  // One event-log record: its key:value pairs.
  using Event_Record = std::map<std::string, std::string>;
  // The device summary: values by parameter number.
  using Device_Summary = std::map<int, fnd::Value>;

  // Loads the library (at `libraryPath`; empty: the bundle's) and opens the analytics session; nullptr
  // when the library cannot be loaded or the user switched analytics off. Timers and the upload
  // reports go to `loop` (the main loop when null).
  static std::unique_ptr<AnalyticsReporter> initWithServerURL(std::shared_ptr<AnalyticsReporter_Host> host,
                                                              const Arguments& arguments = {},
                                                              const std::string& libraryPath = {},
                                                              fnd::RunLoop* loop = nullptr);
  // `init` of the shared reporter: the first reporter made this way becomes the shared one and lives
  // until the process ends (it also answers AnalyticsReporterServices::shared()); later calls answer
  // it. nullptr, now and later, when it could not be made.
  static AnalyticsReporter* init(std::shared_ptr<AnalyticsReporter_Host> host);
  static AnalyticsReporter* sharedAnalyticsReporter();
  // Ends the shared reporter and forgets init()'s answer, so that the next init() tries afresh
  // (each test starts without the one an earlier test made).
  static void releaseShared();

  // Contents/Frameworks/libanalytics.so of the bundle.
  static std::string libraryPathInBundle(const std::string& bundlePath);
  // Whether the user's switch allows analytics.
  static bool analyticsAllowedByUser();

  ~AnalyticsReporter() override;
  AnalyticsReporter(const AnalyticsReporter&) = delete;
  AnalyticsReporter& operator=(const AnalyticsReporter&) = delete;

  // --- events
  void logDeviceInsertion(devices::DeviceController* device) override;
  void logApplicationStartEvent();

  // --- upload
  // Starts an upload when due; the status of analytics_send, or 0 when nothing was started.
  std::int32_t sendLogToServer();
  void pppConnectionIsUpNotification();
  void uploadCompleted();
  void uploadFailedWithError(int error);
  void uploadDidSendBytes_rate(int bytes, double rate);
  void uploadDidSendTotalBytes(int bytes);
  bool isUploadInProgress() const { return uploadInProgress.load(); }
  void setUploadInProgress(bool on) { uploadInProgress.store(on); }
  std::int32_t sendDataIntervalInSeconds() const { return sendDataIntervalInSecondsValue; }
  void setSendDataIntervalInSeconds(std::int32_t seconds) { sendDataIntervalInSecondsValue = seconds; }

  // --- keyed values (only keys the feature file enables are recorded)
  std::int32_t logString_forKey(const std::optional<std::string>& value, const std::string& key);
  std::int32_t logInt32_forKey(std::int32_t value, const std::string& key);
  std::int32_t logInt64_forKey(std::int64_t value, const std::string& key);
  std::int32_t logBool_forKey(bool value, const std::string& key);
  std::int32_t logFloat64_forKey(double value, const std::string& key);
  // --- keyed structure (not filtered)
  std::int32_t beginEventWithKey(const std::string& key);
  std::int32_t beginLoggingObjectForKey(const std::string& key);
  std::int32_t beginLoggingArrayForKey(const std::string& key);
  std::int32_t autoLogValueForKey(const std::string& key);
  // --- unkeyed
  std::int32_t logString(const std::optional<std::string>& value);
  std::int32_t logInt32(std::int32_t value);
  std::int32_t logInt64(std::int64_t value);
  std::int32_t logBool(bool value);
  std::int32_t logFloat64(double value);
  std::int32_t beginLoggingObject();
  std::int32_t endLoggingObject();
  std::int32_t beginLoggingArray();
  std::int32_t endLoggingArray();
  std::int32_t endEvent();
  // --- by parameter number (1 to 91)
  std::int32_t logString_forParameter(const std::optional<std::string>& value, int parameter);
  std::int32_t logInt32_forParameter(std::int32_t value, int parameter);
  std::int32_t logInt64_forParameter(std::int64_t value, int parameter);
  std::int32_t logBool_forParameter(bool value, int parameter);
  std::int32_t logFloat64_forParameter(double value, int parameter);
  std::int32_t beginEventWithParameter(int parameter);
  std::int32_t beginLoggingObjectForParameter(int parameter);
  std::int32_t beginLoggingArrayForParameter(int parameter);
  std::int32_t autoLogValueForParameter(int parameter);
  // --- reading back
  std::optional<std::string> stringForKey_error(const std::string& key, std::int32_t* error = nullptr);
  std::int32_t getLastLogValue(std::string* value = nullptr);

  // --- device facts
  Device_Summary dictionaryForDevice(devices::DeviceController* device);
  std::optional<std::vector<Event_Record>> getEventsFromLogForDevice(devices::DeviceController* device);
  std::string formatDate(const std::optional<fnd::Date>& date);
  std::string formatDateTime(const std::optional<fnd::Date>& date);
  void obtainWimaxInfoFromLogForDevice(devices::DeviceController* device, int* successes, int* failures,
                                       std::string* first, std::string* last);
  void obtainPRLUpdateInfoFromLogForDevice(devices::DeviceController* device, std::string* dateAcquired,
                                           std::string* methodAcquired);
  void obtainFWUpdateInfoFromLogForDevice(devices::DeviceController* device, std::string* dateAcquired);

  // One event-log line ("key:value;key:value;") as a record.
  static Event_Record recordFromLogLine(const std::string& line);
  // The system version "%d.%d.%d" from a kernel release text; 10, 4 and 0 for missing parts.
  static std::string systemVersionText(const std::string& release);

  const AnalyticsFeatures& analyticsSettings() const { return *analyticsSettingsObject; }
  const analytics_parms& parameterBlock() const { return parms; }

 private:
  struct Library_Entries;

  AnalyticsReporter(std::shared_ptr<AnalyticsReporter_Host> host, fnd::RunLoop* loop);
  bool loadAnalyticsLibrary(const std::string& path);
  void unloadAnalyticsLibrary();
  bool enabled(const std::string& key) const;
  std::optional<fnd::Date> installDate();
  // Hands a report of the library's thread to the run loop.
  void onLoop(std::function<void(AnalyticsReporter&)> work);

  static void AnalyticsEventComplete(void* context, std::int32_t value, double number);
  static void ProgressObserver(void* context, std::int32_t value, double number);
  static void SizeObserver(void* context, std::int32_t value, double number);
  static void ErrorObserver(void* context, std::int32_t value, double number);

  std::shared_ptr<AnalyticsReporter_Host> host;
  fnd::RunLoop* loop;
  void* analyticsLibraryHandle = nullptr;
  std::unique_ptr<Library_Entries> entries;
  analytics_handle myHandle = nullptr;
  analytics_parms parms{};
  std::atomic<bool> uploadInProgress{false};
  std::int32_t sendDataIntervalInSecondsValue = 0;
  std::unique_ptr<AnalyticsFeatures> analyticsSettingsObject;
  fnd::NotificationCenter::Token connectionUpObserver = 0;
  std::vector<std::shared_ptr<fnd::Timer>> uploadTimers;
  std::shared_ptr<bool> alive;
};

}  // namespace sal
