/*
 * Answers the reporter's questions by asking the running program anew on each call. The
 * controller, device manager and bundle are looked up each time and never kept, so an answer
 * follows the program's present state. Where the part asked for does not exist, the answer is
 * nullopt, false or an empty string. Start_Analytics_Reporter hands one such host to the
 * reporter's init and then records the application start.
 */
#include "settings_and_logs/AnalyticsReporter_Program_Host.h"

#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "devices/Device_Manager_Tree.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/AnalyticsReporter.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "update_client/Update_Manager_URL_Builder.h"
#include "update_content/Supported_File_Enum.h"
#include "update_content/Update_Manager_Registry.h"

namespace sal {

// Made once here and kept for the host's life, because installationDate() uses it without a null
// check.
AnalyticsReporter_Program_Host::AnalyticsReporter_Program_Host()
    : globalSharedRegistryFileObject(std::make_unique<Global_Shared_Registry_File_Create>()) {}

std::optional<fnd::Bytes> AnalyticsReporter_Program_Host::enhancedReportFeatureFile() {
  app::Controller_Services* controller = app::tarvelCMAppDelegate();
  if (!controller) return std::nullopt;
  // The cast gives null both for a missing registry and for one of another type, so the one test
  // below covers both.
  auto* registry = dynamic_cast<update_content::Update_Manager_Registry*>(controller->Get_Update_Manager_Registry());
  if (!registry) return std::nullopt;
  // The load call fills in an encoding and a date as well; both are dropped, since only the file's
  // bytes are passed on.
  std::uint32_t encoding = 0;
  std::optional<fnd::Date> date;
  return registry->Load_Encrypted_File_From_Best_Cache(update_content::k_SUPPORTED_FILE_ENHANCED_REPORT_XML, &encoding,
                                                       &date);
}

bool AnalyticsReporter_Program_Host::currentDevicePerformingDeviceSelfActivation() {
  if (!devices::NQLDeviceManager::sharedExists()) return false;
  devices::DeviceController* device = devices::NQLDeviceManager::sharedDeviceManager().currentDevice();
  return device && device->performingDeviceSelfActivation();
}

bool AnalyticsReporter_Program_Host::anyValidConnection() {
  if (!devices::NQLDeviceManager::sharedExists()) return false;
  devices::Device_Manager_Tree* tree = devices::NQLDeviceManager::sharedDeviceManager().hardwareDataSource();
  return tree && tree->anyValidConnectionCheckingCurrentTechnology(true, true);
}

std::optional<std::string> AnalyticsReporter_Program_Host::installationDate() {
  std::optional<std::string> date;
  // The call's result decides first. Even after a success the answer is still nullopt if the call
  // left `date` unset.
  if (!globalSharedRegistryFileObject->Get_Shared_Registry_Cache_Internal_Creation_Date(&date)) return std::nullopt;
  return date;
}

std::string AnalyticsReporter_Program_Host::productSerial() {
  app::Controller_Services* controller = app::tarvelCMAppDelegate();
  return controller ? controller->Get_Md5_GUI_Product_Serial() : std::string();
}

bool AnalyticsReporter_Program_Host::updateServerTestMode() {
  app::Controller_Services* controller = app::tarvelCMAppDelegate();
  Registry_Eternal_Item_Management* eternal = controller ? controller->Get_Registry_Eternal_Item_Management() : nullptr;
  bool on = false;
  std::optional<fnd::Date> changed;
  // The order matters: `on` is read only after the call has had the chance to fill it. A
  // successful read that leaves it false gives true && false, so the mode counts as off, just as
  // with no registry or a failed read.
  return eternal && eternal->Get_Preference_Test_Mode(&on, &changed) && on;
}

std::string AnalyticsReporter_Program_Host::updateServerHostName() {
  using Builder = update_client::Update_Manager_URL_Builder;
  std::optional<std::string> host = fnd::UserDefaults::standardUserDefaults().stringForKey(Builder::kDefault_CCS_Host_Key);
  // An empty setting counts as unset, so the built-in host name is used for both.
  return host && !host->empty() ? *host : std::string(Builder::kDefault_CCS_Host);
}

std::optional<fnd::Bytes> AnalyticsReporter_Program_Host::entireEventLog() {
  app::Controller_Services* controller = app::tarvelCMAppDelegate();
  Event_Text_Logs* log = controller ? controller->Get_Event_Log() : nullptr;
  if (!log) return std::nullopt;
  return log->Fetch_Entire_Active_Log();
}

std::string AnalyticsReporter_Program_Host::bundlePath() {
  auto bundle = fnd::Bundle::mainBundle();
  return bundle ? bundle->bundlePath() : std::string();
}

std::string AnalyticsReporter_Program_Host::bundleVersion() {
  auto bundle = fnd::Bundle::mainBundle();
  return bundle ? bundle->infoDictionary()["CFBundleVersion"].toString() : std::string();
}

std::string AnalyticsReporter_Program_Host::pathForResource(const std::string& name) {
  auto bundle = fnd::Bundle::mainBundle();
  return bundle ? bundle->pathForResource(name, "") : std::string();
}

void AnalyticsReporter_Program_Host::log(const std::string& line) { app::Controller_Log(line); }

AnalyticsReporter* Start_Analytics_Reporter() {
  static bool started = false;
  if (started) return AnalyticsReporter::sharedAnalyticsReporter();
  // Set before the attempt, so a failed start is not tried again: later calls get the shared
  // reporter or nullptr, and the start event is recorded at most once per process. The flag is a
  // plain bool, which relies on main-thread calls.
  started = true;
  AnalyticsReporter* reporter = AnalyticsReporter::init(std::make_shared<AnalyticsReporter_Program_Host>());
  if (reporter) reporter->logApplicationStartEvent();
  return reporter;
}

}  // namespace sal
