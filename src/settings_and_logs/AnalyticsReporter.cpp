/*
 * Records usage events through an analytics library loaded at run time and has that library upload
 * them. initWithServerURL loads the library, fills its parameters and registers observers, so
 * later methods use entries and myHandle without checking them. A connection notification leads to
 * a delayed upload attempt, whose outcome comes back through the observers and is handled on the
 * run loop. An event is a begin call, a series of values and an end call; a value with a key is
 * dropped unless the feature file enables that key. Device events take part of their values from a
 * scan of the host's event log.
 */
#include "settings_and_logs/AnalyticsReporter.h"

#include <dlfcn.h>
#include <fmt/format.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/DateFormat.h"
#include "foundation/Loadable_Code.h"
#include "foundation/UserDefaults.h"
#include "platform/Paths.h"

namespace sal {

// The library's 25 entries, looked up in this order.
struct AnalyticsReporter::Library_Entries {
  // Each pointer takes its type from the library header's declaration, so a changed signature
  // shows up when compiling. decltype does not evaluate its operand, so naming the functions here
  // does not require linking against the library.
  decltype(&::analytics_initialize) analytics_initialize = nullptr;
  decltype(&::analytics_shutdown) analytics_shutdown = nullptr;
  decltype(&::analytics_property_get) analytics_property_get = nullptr;
  decltype(&::analytics_property_add) analytics_property_add = nullptr;
  decltype(&::analytics_observer_add) analytics_observer_add = nullptr;
  decltype(&::analytics_event_begin) analytics_event_begin = nullptr;
  decltype(&::analytics_event_end) analytics_event_end = nullptr;
  decltype(&::analytics_send) analytics_send = nullptr;
  decltype(&::analytics_name_string_add) analytics_name_string_add = nullptr;
  decltype(&::analytics_string_add) analytics_string_add = nullptr;
  decltype(&::analytics_name_int32_add) analytics_name_int32_add = nullptr;
  decltype(&::analytics_int32_add) analytics_int32_add = nullptr;
  decltype(&::analytics_name_int64_add) analytics_name_int64_add = nullptr;
  decltype(&::analytics_int64_add) analytics_int64_add = nullptr;
  decltype(&::analytics_name_bool_add) analytics_name_bool_add = nullptr;
  decltype(&::analytics_bool_add) analytics_bool_add = nullptr;
  decltype(&::analytics_name_float64_add) analytics_name_float64_add = nullptr;
  decltype(&::analytics_float64_add) analytics_float64_add = nullptr;
  decltype(&::analytics_name_object_begin) analytics_name_object_begin = nullptr;
  decltype(&::analytics_object_begin) analytics_object_begin = nullptr;
  decltype(&::analytics_object_end) analytics_object_end = nullptr;
  decltype(&::analytics_name_array_begin) analytics_name_array_begin = nullptr;
  decltype(&::analytics_array_begin) analytics_array_begin = nullptr;
  decltype(&::analytics_array_end) analytics_array_end = nullptr;
  decltype(&::analytics_log_get) analytics_log_get = nullptr;

  // The entry is overwritten even when the name is not found, in which case it becomes null.
  template <class F>
  bool bind(void* library, const char* name, F& entry) {
    entry = reinterpret_cast<F>(::dlsym(library, name));
    return entry != nullptr;
  }
  // Stops at the first name that is not found, which leaves the entries after it null. A table is
  // therefore usable only when this returns true; loadAnalyticsLibrary throws it away otherwise.
  bool bindAll(void* l) {
    return bind(l, "analytics_initialize", analytics_initialize) && bind(l, "analytics_shutdown", analytics_shutdown) &&
           bind(l, "analytics_property_get", analytics_property_get) &&
           bind(l, "analytics_property_add", analytics_property_add) &&
           bind(l, "analytics_observer_add", analytics_observer_add) &&
           bind(l, "analytics_event_begin", analytics_event_begin) &&
           bind(l, "analytics_event_end", analytics_event_end) && bind(l, "analytics_send", analytics_send) &&
           bind(l, "analytics_name_string_add", analytics_name_string_add) &&
           bind(l, "analytics_string_add", analytics_string_add) &&
           bind(l, "analytics_name_int32_add", analytics_name_int32_add) &&
           bind(l, "analytics_int32_add", analytics_int32_add) &&
           bind(l, "analytics_name_int64_add", analytics_name_int64_add) &&
           bind(l, "analytics_int64_add", analytics_int64_add) &&
           bind(l, "analytics_name_bool_add", analytics_name_bool_add) &&
           bind(l, "analytics_bool_add", analytics_bool_add) &&
           bind(l, "analytics_name_float64_add", analytics_name_float64_add) &&
           bind(l, "analytics_float64_add", analytics_float64_add) &&
           bind(l, "analytics_name_object_begin", analytics_name_object_begin) &&
           bind(l, "analytics_object_begin", analytics_object_begin) &&
           bind(l, "analytics_object_end", analytics_object_end) &&
           bind(l, "analytics_name_array_begin", analytics_name_array_begin) &&
           bind(l, "analytics_array_begin", analytics_array_begin) &&
           bind(l, "analytics_array_end", analytics_array_end) && bind(l, "analytics_log_get", analytics_log_get);
  }
};

namespace {

// The form in which installDate expects the host's text, for example "2011-03-05 14:07:09.250".
constexpr const char* kRegistryDatePattern = "yyyy-MM-dd HH:mm:ss.SSS";
// Used as the elapsed seconds when no upload date is stored. It is above the largest interval the
// feature file can give, 2147483647, so with such an interval a first upload is due at once.
constexpr double kNeverUploaded = 4294967295.0;
constexpr const char* kWiMAXDriverPath = "/System/Library/Extensions/BeceemAppleWiMAXAdapter.kext/";

// Holds the process-wide reporter as a bare pointer. init() fills it from a released unique_ptr,
// so the object is deleted by releaseShared() or not at all.
AnalyticsReporter*& sharedSlot() {
  static AnalyticsReporter* shared = nullptr;
  return shared;
}

// Whether init() has made its one attempt.
bool& triedSlot() {
  static bool tried = false;
  return tried;
}

// Copies at most size - 1 bytes, so that a zero byte always ends the field.
void copyField(char* field, size_t size, const std::string& text) {
  // The whole field is zeroed first, so the bytes after the text are zero too. size must be at
  // least 1, because size - 1 would wrap around for 0. A 10 byte text in an 8 byte field keeps its
  // first 7 bytes.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined counts as none.
bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A device may report "Unknown" instead of an identifier; in any letter case that is treated like
// empty text.
bool namesSomething(const std::string& text) { return !text.empty() && strcasecmp(text.c_str(), "Unknown") != 0; }

std::string lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Gives null when the record has no such key. The pointer refers into the record and must not be
// used after the record is gone or moved.
const std::string* field(const AnalyticsReporter::Event_Record& record, const char* key) {
  auto it = record.find(key);
  return it == record.end() ? nullptr : &it->second;
}

}  // namespace

// --- making and ending

AnalyticsReporter::AnalyticsReporter(std::shared_ptr<AnalyticsReporter_Host> host, fnd::RunLoop* loop)
    : host(std::move(host)), loop(loop ? loop : &fnd::RunLoop::main()), alive(std::make_shared<bool>(true)) {}

std::string AnalyticsReporter::libraryPathInBundle(const std::string& bundlePath) {
  return bundlePath + "/Contents/Frameworks/libanalytics.so";
}

// A setting that was never stored means yes; a stored 0 means no. The answer is asked for again
// before uploads and before the start and insertion events, not just when the reporter is made.
bool AnalyticsReporter::analyticsAllowedByUser() {
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  return !defaults.hasKey(kAnalyticsAllowedKey) || defaults.integerForKey(kAnalyticsAllowedKey) != 0;
}

// Afterwards there is either a handle with a complete table of entries or neither of the two. A
// second call with a library already loaded succeeds at once and ignores the path.
bool AnalyticsReporter::loadAnalyticsLibrary(const std::string& path) {
  if (analyticsLibraryHandle) return true;
  if (path.empty() || !fnd::checkLoadable(path)) return false;
  // RTLD_LOCAL keeps the library's symbols from being used to resolve those of libraries loaded
  // later; the entries are reached through dlsym on this handle.
  analyticsLibraryHandle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!analyticsLibraryHandle) return false;
  entries = std::make_unique<Library_Entries>();
  if (entries->bindAll(analyticsLibraryHandle)) return true;
  // One missing entry is enough to refuse the library, since the logging methods call through the
  // table without null checks.
  unloadAnalyticsLibrary();
  return false;
}

void AnalyticsReporter::unloadAnalyticsLibrary() {
  if (analyticsLibraryHandle && ::dlclose(analyticsLibraryHandle) != 0) host->log("Unable to unload the analytics dylib.");
  analyticsLibraryHandle = nullptr;
  // The table goes together with the handle, as its pointers lead into code that may no longer be
  // mapped. This also happens when dlclose reports an error.
  entries.reset();
}

// Returns null as soon as a required step fails. The half-made object is then destroyed, and its
// destructor copes with that by skipping the shutdown while there is no handle and the observer
// removal while there is no observer.
std::unique_ptr<AnalyticsReporter> AnalyticsReporter::initWithServerURL(std::shared_ptr<AnalyticsReporter_Host> host,
                                                                         const Arguments& arguments,
                                                                         const std::string& libraryPath,
                                                                         fnd::RunLoop* loop) {
  if (!host || !analyticsAllowedByUser()) return nullptr;
  std::unique_ptr<AnalyticsReporter> r(new AnalyticsReporter(host, loop));
  // 1.
  if (!r->loadAnalyticsLibrary(libraryPath.empty() ? libraryPathInBundle(host->bundlePath()) : libraryPath))
    return nullptr;
  // 2.
  r->analyticsSettingsObject = std::make_unique<AnalyticsFeatures>(host->enhancedReportFeatureFile());
  // Stays 0 when the feature file gives no interval; sendLogToServer then uses the default one.
  r->sendDataIntervalInSecondsValue = r->analyticsSettingsObject->sendDataInterval();
  // 3.
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  std::string url;
  // The order of preference is the caller's argument, the feature file, the user's setting and the
  // built-in default. An empty argument counts as not given and lets the next source decide.
  if (arguments.serverURL && !arguments.serverURL->empty()) url = *arguments.serverURL;
  else if (r->analyticsSettingsObject->analyticsServerURL()) url = *r->analyticsSettingsObject->analyticsServerURL();
  else url = defaults.stringForKey(kAnalyticsServerURLKey).value_or(kAnalyticsServerURLDefault);
  analytics_parms& p = r->parms;
  copyField(p.analytics_url, sizeof p.analytics_url, url);
  // A folder that is not given or does not exist yields the bare file name. With an existing
  // "/data/a" the event log becomes "/data/a/events.log", otherwise just "events.log".
  auto inFolder = [](const std::optional<std::string>& folder, const char* name) {
    return folder && isDirectory(*folder) ? *folder + "/" + name : std::string(name);
  };
  copyField(p.event_log_path, sizeof p.event_log_path, inFolder(arguments.eventLogDirectory, "events.log"));
  copyField(p.unique_id_file_path, sizeof p.unique_id_file_path, inFolder(arguments.idDirectory, "pid.dat"));
  copyField(p.unique_id, sizeof p.unique_id, arguments.uniqueID.value_or(""));
  copyField(p.application_id, sizeof p.application_id, arguments.applicationID.value_or("analytics-api"));
  copyField(p.application_version, sizeof p.application_version, arguments.applicationVersion.value_or("1.0.0.0"));
  std::string certificate;
  // An argument is taken as it is, even when empty, while an empty setting is passed over in
  // favour of the certificate among the host's resources.
  if (arguments.certificatePath) certificate = *arguments.certificatePath;
  else if (auto setting = defaults.stringForKey(kAnalyticsServerCAFileKey); setting && !setting->empty()) certificate = *setting;
  else certificate = host->pathForResource("AnalyticsCertificate.pem");
  copyField(p.certificate_file, sizeof p.certificate_file, certificate);
  // 4.
  r->myHandle = r->entries->analytics_initialize(&p);
  // Without a handle no observer has been registered yet, so there is nothing to undo in the
  // library.
  if (!r->myHandle) return nullptr;
  // 5.
  r->entries->analytics_observer_add(r->myHandle, AnalyticsReporterEventKeyComplete, AnalyticsEventComplete, r.get());
  // The observers receive the bare object pointer as their context. It stays good when the
  // unique_ptr is handed on, because the object itself does not move, and the destructor shuts the
  // library down before the memory is freed.
  r->entries->analytics_observer_add(r->myHandle, AnalyticsReporterEventKeyProgress, ProgressObserver, r.get());
  r->entries->analytics_observer_add(r->myHandle, AnalyticsReporterEventKeySize, SizeObserver, r.get());
  r->entries->analytics_observer_add(r->myHandle, AnalyticsReporterEventKeyError, ErrorObserver, r.get());
  // 6.
  r->connectionUpObserver = fnd::NotificationCenter::defaultCenter().addObserver(
      r.get(), devices::NQLDeviceManagerConnectionIsUpNotification, nullptr,
      [raw = r.get()](const fnd::Notification&) { raw->pppConnectionIsUpNotification(); });
  // The notification observer above also holds a bare pointer, which is why the destructor has to
  // remove it.
  return r;
}

// Later calls return the outcome of the first one, even if that was null, and ignore their host
// argument. releaseShared() makes a new attempt possible.
AnalyticsReporter* AnalyticsReporter::init(std::shared_ptr<AnalyticsReporter_Host> host) {
  if (triedSlot()) return sharedSlot();
  // Set before any check, so that a failed attempt also counts and is not repeated on each call.
  triedSlot() = true;
  // Without the library (or with analytics off) nothing is made, not even the folder below.
  if (!host || !analyticsAllowedByUser() || !fnd::checkLoadable(libraryPathInBundle(host->bundlePath()))) return nullptr;
  // The library keeps its events and its identity in the user's own data folder.
  Arguments arguments;
  if (auto support = platform::Paths::searchPath(platform::SearchPathDirectory::ApplicationSupport, platform::Domain::User)) {
    std::string folder = *support + "/airdeck/Analytics";
    std::error_code error;
    // The overload with an error code does not throw when the folder cannot be made. In that case
    // the folder check in initWithServerURL falls back to bare file names.
    std::filesystem::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
    arguments.eventLogDirectory = folder;
    arguments.idDirectory = folder;
  }
  // Lives until the process ends.
  sharedSlot() = initWithServerURL(std::move(host), arguments).release();
  // Registers the reporter with the devices code as well; the destructor takes this registration
  // back.
  if (sharedSlot()) devices::AnalyticsReporterServices::setShared(sharedSlot());
  return sharedSlot();
}

AnalyticsReporter* AnalyticsReporter::sharedAnalyticsReporter() { return sharedSlot(); }

// Both shared pointers are cleared before the delete, so code that runs during destruction cannot
// reach the dying object through them. Clearing the tried flag lets init() build a new reporter.
void AnalyticsReporter::releaseShared() {
  if (AnalyticsReporter* shared = sharedSlot()) {
    if (devices::AnalyticsReporterServices::shared() == shared) devices::AnalyticsReporterServices::setShared(nullptr);
    sharedSlot() = nullptr;
    delete shared;
  }
  triedSlot() = false;
}

// The order matters. Clearing the alive flag first turns work already waiting on the loop into
// nothing, then the timers and the notification observer go so that no new upload starts, and the
// library is shut down while the object its callbacks point to still exists.
AnalyticsReporter::~AnalyticsReporter() {
  *alive = false;
  for (auto& timer : uploadTimers) timer->invalidate();
  if (connectionUpObserver) fnd::NotificationCenter::defaultCenter().removeObserver(connectionUpObserver);
  // Waits for a running upload: its reports name this object.
  if (myHandle && entries) entries->analytics_shutdown(myHandle);
  myHandle = nullptr;
  // Matters for a reporter deleted by its owner directly; releaseShared() has already cleared the
  // registration. Another reporter registered there is left alone.
  if (devices::AnalyticsReporterServices::shared() == this) devices::AnalyticsReporterServices::setShared(nullptr);
}

// --- upload

void AnalyticsReporter::pppConnectionIsUpNotification() {
  // No upload is planned while a device is performing its own activation.
  if (host->currentDevicePerformingDeviceSelfActivation()) return;
  // A weak reference is enough: the timer's work runs only if the flag still exists and is still
  // true, so it does not touch a destroyed reporter.
  std::weak_ptr<bool> token = alive;
  // Timers that are no longer valid are dropped here, otherwise the list would grow with each
  // connection.
  uploadTimers.erase(std::remove_if(uploadTimers.begin(), uploadTimers.end(), [](auto& t) { return !t->isValid(); }),
                     uploadTimers.end());
  // Each notification gets a timer of its own, so several can be pending. Once one of them has led
  // to a completed upload, the interval check in sendLogToServer turns the others away.
  uploadTimers.push_back(loop->performAfterDelay(kAnalyticsUploadDelay, [this, token] {
    if (auto live = token.lock(); live && *live) sendLogToServer();
  }));
}

// Returns 0 both when an upload was started and when none was due, allowed or possible, so 0 does
// not prove that anything is being sent. Any other value is the library's status for a failed
// start.
std::int32_t AnalyticsReporter::sendLogToServer() {
  if (!analyticsAllowedByUser()) return 0;
  const double interval = sendDataIntervalInSecondsValue > 0 ? sendDataIntervalInSecondsValue : kAnalyticsDefaultSendInterval;
  std::optional<fnd::Date> last =
      fnd::UserDefaults::standardUserDefaults().objectForKey(kAnalyticsLastUploadDateKey).getDate();
  // The absolute value keeps a wrong clock from blocking uploads. With an interval of 86400 and a
  // stored date 200000 seconds in the future, elapsed is 200000 and the upload is due; a signed
  // difference would be -200000 and hold it back until the clock caught up.
  const double elapsed = last ? std::fabs(loop->now().since(*last)) : kNeverUploaded;
  if (elapsed < interval) return 0;
  if (!host->anyValidConnection()) return 0;
  host->log("Analytics upload starting.");
  // This only starts the upload. Its end is reported later through the observers, to
  // uploadCompleted or uploadFailedWithError.
  std::int32_t status = entries->analytics_send(myHandle, 0);
  if (status != 0) {
    host->log("Analytics upload failed to start.");
    return status;
  }
  // Reached only after a successful start. The library's reports go through the run loop, so for a
  // call made on that loop the flag is set and the start announced before a quick completion is
  // handled.
  setUploadInProgress(true);
  fnd::NotificationCenter::defaultCenter().post(AnalyticsReporterUploadStartedNotification, this);
  return status;
}

// Stores the time at which the upload ended, which is what sendLogToServer measures the next
// interval from. The date is written before the notification goes out, so observers already find
// the new one.
void AnalyticsReporter::uploadCompleted() {
  setUploadInProgress(false);
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  defaults.setObject(kAnalyticsLastUploadDateKey, fnd::Value(loop->now()));
  defaults.synchronize();
  fnd::NotificationCenter::defaultCenter().post(AnalyticsReporterUploadCompletedNotification, this);
  host->log("Analytics upload was successful.");
}

// The last upload date is left as it was, so a failed upload remains due and the next connection
// can try again. Observers find the code as a 64-bit integer under "error".
void AnalyticsReporter::uploadFailedWithError(int error) {
  setUploadInProgress(false);
  fnd::Value::Dictionary info;
  info["error"] = fnd::Value(static_cast<std::int64_t>(error));
  fnd::NotificationCenter::defaultCenter().post(AnalyticsReporterUploadFailedNotification, this, fnd::Value(info));
  host->log(fmt::format("Analytics upload failed with error code {}.", error));
}

void AnalyticsReporter::uploadDidSendBytes_rate(int bytes, double rate) {
  host->log(fmt::format("- uploadDidSendBytes:rate:  {}  {:f}", bytes, rate));
}

// Like the progress report, this leaves the upload flag and the stored date alone.
void AnalyticsReporter::uploadDidSendTotalBytes(int bytes) {
  host->log(fmt::format("- uploadDidSendTotalBytes:  {}", bytes));
}

// Brings a library callback over to the run loop, so that upload state and notifications are
// handled there whatever thread the callback came on. The alive flag is tested when the work runs,
// not when it is posted, because the reporter may be destroyed in between.
void AnalyticsReporter::onLoop(std::function<void(AnalyticsReporter&)> work) {
  std::weak_ptr<bool> token = alive;
  loop->post([this, token, work = std::move(work)] {
    if (auto live = token.lock(); live && *live) work(*this);
  });
}

// The observers are static because the library takes plain function pointers; the context is the
// reporter given at registration. A completion carries nothing that is needed here, so both
// numbers are ignored.
void AnalyticsReporter::AnalyticsEventComplete(void* context, std::int32_t, double) {
  static_cast<AnalyticsReporter*>(context)->onLoop([](AnalyticsReporter& r) { r.uploadCompleted(); });
}

// The integer is the byte count and the floating-point number the rate. Both are captured by
// value, since the work runs after this function has returned.
void AnalyticsReporter::ProgressObserver(void* context, std::int32_t value, double number) {
  static_cast<AnalyticsReporter*>(context)->onLoop(
      [value, number](AnalyticsReporter& r) { r.uploadDidSendBytes_rate(value, number); });
}

// Only the integer is used, as the total number of bytes.
void AnalyticsReporter::SizeObserver(void* context, std::int32_t value, double) {
  static_cast<AnalyticsReporter*>(context)->onLoop([value](AnalyticsReporter& r) { r.uploadDidSendTotalBytes(value); });
}

// Here the integer is the error code that uploadFailedWithError passes on.
void AnalyticsReporter::ErrorObserver(void* context, std::int32_t value, double) {
  static_cast<AnalyticsReporter*>(context)->onLoop([value](AnalyticsReporter& r) { r.uploadFailedWithError(value); });
}

// --- recording

bool AnalyticsReporter::enabled(const std::string& key) const {
  return analyticsSettingsObject && analyticsSettingsObject->isAnalyticsFeatureEnabled(key);
}

// Arguments are checked before the feature set, so a missing value is reported even for a key that
// is not enabled. A key that is not enabled returns 0 without calling the library. An empty string
// is a valid value here, unlike in logString.
std::int32_t AnalyticsReporter::logString_forKey(const std::optional<std::string>& value, const std::string& key) {
  if (key.empty() || !value) return kAnalyticsStatusMissingArgument;
  if (!enabled(key)) return 0;
  return entries->analytics_name_string_add(myHandle, key.c_str(), value->c_str());
}

// Follows the same order as logString_forKey: an empty key is an error, a key that is not enabled
// is quietly skipped with 0.
std::int32_t AnalyticsReporter::logInt32_forKey(std::int32_t value, const std::string& key) {
  if (key.empty()) return kAnalyticsStatusMissingArgument;
  if (!enabled(key)) return 0;
  return entries->analytics_name_int32_add(myHandle, key.c_str(), value);
}

// Keeps the full 64 bits by using the library's own entry for them.
std::int32_t AnalyticsReporter::logInt64_forKey(std::int64_t value, const std::string& key) {
  if (key.empty()) return kAnalyticsStatusMissingArgument;
  if (!enabled(key)) return 0;
  return entries->analytics_name_int64_add(myHandle, key.c_str(), value);
}

// Booleans are recorded as the integers 1 and 0, not through the library's bool entry. The key
// checks happen in logInt32_forKey.
std::int32_t AnalyticsReporter::logBool_forKey(bool value, const std::string& key) {
  return logInt32_forKey(value ? 1 : 0, key);
}

// An empty key is refused before the feature set is asked, as with the integer forms.
std::int32_t AnalyticsReporter::logFloat64_forKey(double value, const std::string& key) {
  if (key.empty()) return kAnalyticsStatusMissingArgument;
  if (!enabled(key)) return 0;
  return entries->analytics_name_float64_add(myHandle, key.c_str(), value);
}

// The feature set is not consulted, so the event is begun even if none of its values turn out to
// be enabled. Each begin needs a matching endEvent.
std::int32_t AnalyticsReporter::beginEventWithKey(const std::string& key) {
  if (key.empty()) return kAnalyticsStatusMissingArgument;
  return entries->analytics_event_begin(myHandle, key.c_str());
}

// Not filtered by the feature set either, which keeps it paired with endLoggingObject, a call that
// has no key to filter by.
std::int32_t AnalyticsReporter::beginLoggingObjectForKey(const std::string& key) {
  if (key.empty()) return kAnalyticsStatusMissingArgument;
  return entries->analytics_name_object_begin(myHandle, key.c_str());
}

// Begins unconditionally for a key that is not empty, to be closed with endLoggingArray.
std::int32_t AnalyticsReporter::beginLoggingArrayForKey(const std::string& key) {
  if (key.empty()) return kAnalyticsStatusMissingArgument;
  return entries->analytics_name_array_begin(myHandle, key.c_str());
}

// Hands over just the key and no value, and does so without asking the feature set.
std::int32_t AnalyticsReporter::autoLogValueForKey(const std::string& key) {
  if (key.empty()) return kAnalyticsStatusMissingArgument;
  return entries->analytics_property_add(myHandle, key.c_str());
}

// Values without a key cannot be filtered by the feature set and go straight to the library. An
// absent or empty string is refused.
std::int32_t AnalyticsReporter::logString(const std::optional<std::string>& value) {
  if (!value || value->empty()) return kAnalyticsStatusMissingArgument;
  return entries->analytics_string_add(myHandle, value->c_str());
}

// The methods from here to endEvent pass the library's status through unchanged. Keeping begin and
// end calls paired is up to the caller.
std::int32_t AnalyticsReporter::logInt32(std::int32_t value) { return entries->analytics_int32_add(myHandle, value); }
std::int32_t AnalyticsReporter::logInt64(std::int64_t value) { return entries->analytics_int64_add(myHandle, value); }
// Uses the same integer form, 1 or 0, as logBool_forKey.
std::int32_t AnalyticsReporter::logBool(bool value) { return entries->analytics_int32_add(myHandle, value ? 1 : 0); }
std::int32_t AnalyticsReporter::logFloat64(double value) { return entries->analytics_float64_add(myHandle, value); }
std::int32_t AnalyticsReporter::beginLoggingObject() { return entries->analytics_object_begin(myHandle); }
std::int32_t AnalyticsReporter::endLoggingObject() { return entries->analytics_object_end(myHandle); }
std::int32_t AnalyticsReporter::beginLoggingArray() { return entries->analytics_array_begin(myHandle); }
std::int32_t AnalyticsReporter::endLoggingArray() { return entries->analytics_array_end(myHandle); }
std::int32_t AnalyticsReporter::endEvent() { return entries->analytics_event_end(myHandle); }

namespace {
// Both ends of the range are included.
bool validParameter(int parameter) {
  return parameter >= kAnalyticsFirstParameter && parameter <= kAnalyticsLastParameter;
}
}  // namespace

// The number becomes its decimal text, so 42 turns into the key "42", the form in which the
// feature file lists it. From there the key method decides whether it is enabled. A number out of
// range gives the same status as a missing argument.
std::int32_t AnalyticsReporter::logString_forParameter(const std::optional<std::string>& value, int parameter) {
  if (!validParameter(parameter)) return kAnalyticsStatusMissingArgument;
  return logString_forKey(value, fmt::format("{}", parameter));
}

// The range check comes first, so a number out of range is an error and not a quiet 0 as for a
// parameter that is not enabled.
std::int32_t AnalyticsReporter::logInt32_forParameter(std::int32_t value, int parameter) {
  if (!validParameter(parameter)) return kAnalyticsStatusMissingArgument;
  return logInt32_forKey(value, fmt::format("{}", parameter));
}

// Same conversion to a decimal key, with the 64-bit value left whole.
std::int32_t AnalyticsReporter::logInt64_forParameter(std::int64_t value, int parameter) {
  if (!validParameter(parameter)) return kAnalyticsStatusMissingArgument;
  return logInt64_forKey(value, fmt::format("{}", parameter));
}

// Passes through logBool_forKey and so ends up as an integer 1 or 0 under the decimal key.
std::int32_t AnalyticsReporter::logBool_forParameter(bool value, int parameter) {
  if (!validParameter(parameter)) return kAnalyticsStatusMissingArgument;
  return logBool_forKey(value, fmt::format("{}", parameter));
}

// Range check first, then the feature check in logFloat64_forKey.
std::int32_t AnalyticsReporter::logFloat64_forParameter(double value, int parameter) {
  if (!validParameter(parameter)) return kAnalyticsStatusMissingArgument;
  return logFloat64_forKey(value, fmt::format("{}", parameter));
}

// After the range check the event is begun whether or not the number is enabled, as in
// beginEventWithKey.
std::int32_t AnalyticsReporter::beginEventWithParameter(int parameter) {
  if (!validParameter(parameter)) return kAnalyticsStatusMissingArgument;
  return beginEventWithKey(fmt::format("{}", parameter));
}

// Like the event form, this checks the range but not the feature set.
std::int32_t AnalyticsReporter::beginLoggingObjectForParameter(int parameter) {
  if (!validParameter(parameter)) return kAnalyticsStatusMissingArgument;
  return beginLoggingObjectForKey(fmt::format("{}", parameter));
}

// Checks the range but not the feature set, so a valid number opens an array that needs
// endLoggingArray.
std::int32_t AnalyticsReporter::beginLoggingArrayForParameter(int parameter) {
  if (!validParameter(parameter)) return kAnalyticsStatusMissingArgument;
  return beginLoggingArrayForKey(fmt::format("{}", parameter));
}

// The range is checked here; the key then goes on without a value and without a feature check.
std::int32_t AnalyticsReporter::autoLogValueForParameter(int parameter) {
  if (!validParameter(parameter)) return kAnalyticsStatusMissingArgument;
  return autoLogValueForKey(fmt::format("{}", parameter));
}

// Without a value the reason is in *error, which the caller may leave out by passing null. On
// success *error receives 0.
std::optional<std::string> AnalyticsReporter::stringForKey_error(const std::string& key, std::int32_t* error) {
  if (key.empty()) {
    if (error) *error = kAnalyticsStatusMissingArgument;
    return std::nullopt;
  }
  char buffer[1024];
  std::memset(buffer, 0, sizeof buffer);
  // The library is told of one byte less than there is, and the last byte is set to zero
  // afterwards, so the text ends inside the buffer even if all the offered bytes are filled. The
  // longest result is 1023 bytes.
  std::int32_t status = entries->analytics_property_get(myHandle, key.c_str(), buffer, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  if (error) *error = status;
  if (status != 0) return std::nullopt;
  return std::string(buffer);
}

// On failure the caller's string keeps its old content. A null pointer may be passed to get the
// status alone.
std::int32_t AnalyticsReporter::getLastLogValue(std::string* value) {
  char buffer[1024];
  std::memset(buffer, 0, sizeof buffer);
  std::int32_t status = entries->analytics_log_get(myHandle, buffer, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  if (value && status == 0) *value = buffer;
  return status;
}

// --- events

std::optional<fnd::Date> AnalyticsReporter::installDate() {
  // No text, empty text and text that does not fit the pattern are treated alike by callers: the
  // installation date is unknown.
  std::optional<std::string> text = host->installationDate();
  if (!text || text->empty()) return std::nullopt;
  return fnd::parseDate(*text, kRegistryDatePattern);
}

// A missing date is logged and gives empty text, so the result can still be passed on as a string
// value.
std::string AnalyticsReporter::formatDate(const std::optional<fnd::Date>& date) {
  if (!date) {
    host->log("Error - nil object passed to -[AnalyticsReporter formatDate:]");
    return {};
  }
  return fnd::formatDate(*date, kAnalyticsDateFormatString);
}

// Differs from formatDate only in using the pattern that includes the time.
std::string AnalyticsReporter::formatDateTime(const std::optional<fnd::Date>& date) {
  if (!date) {
    host->log("Error - nil object passed to -[AnalyticsReporter formatDateTime:]");
    return {};
  }
  return fnd::formatDate(*date, kAnalyticsDateTimeFormatString);
}

// Reads up to three numbers separated by dots and leaves the preset value in each place that is
// not filled. "5.15.0-91-generic" gives "5.15.0", "6.8" gives "6.8.0", "6" gives "6.4.0" and text
// that does not start with a digit gives "10.4.0".
std::string AnalyticsReporter::systemVersionText(const std::string& release) {
  int parts[3] = {10, 4, 0};
  size_t i = 0, at = 0;
  while (i < 3 && at < release.size() && std::isdigit(static_cast<unsigned char>(release[at]))) {
    size_t end = at;
    while (end < release.size() && std::isdigit(static_cast<unsigned char>(release[end]))) ++end;
    // At most nine digits are converted, because 999999999 still fits an int while ten digits
    // might not. The remaining digits are skipped, since end already lies behind them.
    parts[i++] = std::atoi(release.substr(at, std::min<size_t>(end - at, 9)).c_str());
    if (end >= release.size() || release[end] != '.') break;
    at = end + 1;
  }
  return fmt::format("{}.{}.{}", parts[0], parts[1], parts[2]);
}

// Writes two complete events, one after the other. The statuses of the single calls are not
// examined, so a value that is refused does not keep the rest from being written.
void AnalyticsReporter::logApplicationStartEvent() {
  if (!analyticsAllowedByUser()) return;
  const std::optional<fnd::Date> installed = installDate();
  // Formatted directly and not through formatDateTime, which would log an error for an unknown
  // installation date. An unknown date is recorded as empty text under 43 and 69.
  const std::string installation = installed ? fnd::formatDate(*installed, kAnalyticsDateTimeFormatString) : std::string();
  const fnd::DateComponents today = fnd::components(loop->now());

  beginEventWithKey(kARInstallationInfoKey);
  // An empty string is a present value for logString_forKey, so the parameter is recorded with
  // empty text if it is enabled.
  logString_forParameter(std::string(), 2);
  logString_forParameter(host->bundleVersion(), 42);
  logString_forParameter(installation, 43);
  logString_forParameter(std::string("QX_WIFI_CDMA"), 47);
  logString_forParameter(std::string("Tarvel"), 48);
  logString_forParameter(std::string("1"), 49);
  logString_forParameter(host->productSerial(), 51);
  // Month and year come from the run loop's clock at the time of the event, not from the
  // installation date.
  logInt32_forParameter(today.month, 66);
  logInt32_forParameter(today.year, 67);
  logString_forParameter(std::string("2"), 68);
  logString_forParameter(installation, 69);
  logString_forParameter(host->updateServerHostName(), 71);
  logString_forParameter(std::string("English"), 72);
  logString_forParameter(std::string("English"), 73);
  endEvent();

  // Zeroed beforehand, so that a failing uname leaves an empty release, for which
  // systemVersionText gives "10.4.0".
  utsname names{};
  ::uname(&names);
  beginEventWithKey(kARApplicationInfoKey);
  logBool_forParameter(true, 15);
  logBool_forParameter(true, 23);
  logBool_forParameter(false, 28);
  logInt32_forParameter(host->updateServerTestMode() ? 1 : 0, 50);
  logString_forParameter(std::string(), 52);
  logString_forParameter(systemVersionText(names.release), 53);
  logInt32_forParameter(1, 54);
  logString_forParameter(std::string(), 70);
  endEvent();
}

// Nothing is written for a device whose SDK is not started. The hardware category then decides
// between two different sets of parameters inside one event.
void AnalyticsReporter::logDeviceInsertion(devices::DeviceController* device) {
  if (!device || !device->isSDKStarted() || !analyticsAllowedByUser()) return;
  // 1.
  Device_Summary summary = dictionaryForDevice(device);
  // The summary is captured by reference and indexed by parameter number. An entry that holds no
  // string reads as empty text.
  auto text = [&](int parameter) -> std::string {
    const std::string* s = summary[parameter].string();
    return s ? *s : std::string();
  };
  // The summary keeps its counts as 64-bit integers; the cast narrows them to what
  // logInt32_forParameter takes.
  auto number = [&](int parameter) { return static_cast<std::int32_t>(summary[parameter].toInteger()); };
  // 2.
  beginEventWithKey(kARDeviceInsertionKey);
  const std::string category = device->getHardwareCatagory();
  // Recorded under a named key, which has to be enabled in the feature file just like the numbers.
  logString_forKey(category, kARDeviceTypeKey);
  if (category == devices::kCatagoryWiMAX) {
    // 3.
    logString_forParameter(device->basebandVersion(), 4);
    logInt32_forParameter(device->isCalibrated() ? 1 : 0, 5);
    logString_forParameter(device->libraryVersion(), 6);
    logString_forParameter(device->RFChipVersion(), 7);
    // 24 and 25 are the WiMAX starts and errors counted in the event log, 26 and 27 the times of
    // the first and last start.
    logInt32_forParameter(number(24), 24);
    logInt32_forParameter(number(25), 25);
    logString_forParameter(text(26), 26);
    logString_forParameter(text(27), 27);
    logString_forParameter(device->MACAddress(), 40);
    logString_forParameter(device->driverVersion(), 41);
    struct stat st {};
    // Stays empty when the driver's path cannot be examined. Otherwise it is the day of the path's
    // last modification.
    std::string driverDate;
    if (::stat(platform::Paths::mapMacPath(kWiMAXDriverPath).c_str(), &st) == 0)
      driverDate = fnd::formatDate(fnd::Date::from1970(static_cast<double>(st.st_mtime)), kAnalyticsDateFormatString);
    logString_forParameter(driverDate, 46);
  } else {
    // 4.
    logString_forParameter(device->ESN(), 1);
    logString_forParameter(device->MDN(), 3);
    // 8 and, further down, 22 are recorded as a fixed 0 that does not depend on the device.
    logInt32_forParameter(0, 8);
    // 9 and 10 are the date and the method of the last PRL update as dictionaryForDevice worked
    // them out.
    logString_forParameter(text(9), 9);
    logString_forParameter(text(10), 10);
    logInt32_forParameter(device->isRoaming() ? 1 : 0, 11);
    logString_forParameter(device->firmwareVersion(), 12);
    logString_forParameter(device->driverVersion(), 14);
    logString_forParameter(device->MSID(), 29);
    logString_forParameter(device->getNai(), 31);
    // The system ID is turned into text, as this parameter is recorded as a string.
    logString_forParameter(fmt::format("{}", device->homeSystemID()), 32);
    logString_forParameter(device->imei(), 33);
    logString_forParameter(device->PRLVersion(), 35);
    logString_forParameter(device->manufacturer(), 36);
    logString_forParameter(device->deviceModel(), 37);
    // The same firmware version as under 12, so the two can be enabled separately.
    logString_forParameter(device->firmwareVersion(), 38);
    logString_forParameter(text(39), 39);
    logString_forParameter(text(45), 45);
    // 60 and 61 are the CDMA starts and errors from the log; 64 and 65 below are the times of the
    // first and last start.
    logInt32_forParameter(number(60), 60);
    logInt32_forParameter(number(61), 61);
    logInt32_forParameter(0, 22);
    logInt32_forParameter(number(62), 62);
    logString_forParameter(text(64), 64);
    logString_forParameter(text(65), 65);
  }
  // 5.
  endEvent();
}

// --- device facts from the event log

AnalyticsReporter::Event_Record AnalyticsReporter::recordFromLogLine(const std::string& line) {
  // The line is cut at semicolons and each piece at its first colon, so a value may contain colons
  // itself. "messageType:Start;localTimeStamp:2011-03-05 14:07:09" gives two fields, with the time
  // intact.
  Event_Record record;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find(';', at);
    if (end == std::string::npos) end = line.size();
    std::string pair = line.substr(at, end - at);
    size_t colon = pair.find(':');
    // Pieces without a colon or with nothing before it are skipped. An empty value is kept.
    if (colon != std::string::npos && colon > 0) record.emplace(pair.substr(0, colon), pair.substr(colon + 1));
    // Steps over the semicolon. After the last piece this lies beyond the line's end and the loop
    // stops.
    at = end + 1;
  }
  return record;
}

std::optional<std::vector<AnalyticsReporter::Event_Record>> AnalyticsReporter::getEventsFromLogForDevice(
    devices::DeviceController* device) {
  if (!device) return std::nullopt;
  // The first usable identifier in the order MAC address, MEID, ESN is the one looked for. The
  // others are not tried if it finds no records.
  std::string identifier = device->MACAddress();
  if (!namesSomething(identifier)) identifier = device->MEID();
  if (!namesSomething(identifier)) identifier = device->ESN();
  // No usable identifier or no log gives nullopt, whereas a log that was read but holds nothing
  // for this device gives an empty list.
  if (!namesSomething(identifier)) return std::nullopt;
  std::optional<fnd::Bytes> log = host->entireEventLog();
  if (!log) return std::nullopt;
  const std::string text(log->begin(), log->end());
  std::vector<Event_Record> records;
  const std::string newline = "\n";
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(newline, at);
    // The last line needs no newline: its end is then the size of the text, and the step below
    // moves past that and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // A line without a semicolon is not taken for a record and is not parsed.
    if (line.find(';') != std::string::npos) {
      Event_Record record = recordFromLogLine(line);
      const std::string* id = field(record, "deviceID");
      // The comparison is exact, including letter case. Records keep the order of the log, which
      // the first and last start times depend on.
      if (id && *id == identifier) records.push_back(std::move(record));
    }
    at = end + newline.size();
  }
  return records;
}

// Condenses the log into values keyed by parameter number, in one pass over the device's records.
// A null device gives an empty summary; a device without records still gets a full one, made of
// the starting values below.
AnalyticsReporter::Device_Summary AnalyticsReporter::dictionaryForDevice(devices::DeviceController* device) {
  Device_Summary summary;
  if (!device) return summary;
  // 1.
  std::vector<Event_Record> records = getEventsFromLogForDevice(device).value_or(std::vector<Event_Record>());
  // 2.
  const std::optional<fnd::Date> installed = installDate();
  // Until the log shows an update, the PRL and the firmware count as dating from the installation,
  // with "Automatic" as the PRL method.
  const std::string installedText = installed ? fnd::formatDate(*installed, kAnalyticsDateFormatString) : std::string();
  std::string prlDateText = installedText, fwDateText = installedText, prlMethod = "Automatic";
  // With an unknown installation date the comparison starts in the distant past, so that a dated
  // update from the log can replace the empty text.
  fnd::Date prlDate = installed.value_or(fnd::Date::distantPast()), fwDate = prlDate;
  int cdmaStarts = 0, cdmaErrors = 0, wimaxStarts = 0, wimaxErrors = 0;
  std::string cdmaFirst, cdmaLast, wimaxFirst, wimaxLast;
  // 3.
  for (const Event_Record& record : records) {
    const std::string* type = field(record, "messageType");
    const std::string* technology = field(record, "technology");
    const std::string* stamp = field(record, "localTimeStamp");
    // Empty when the stamp is missing or cannot be parsed. Such a record cannot change a date, but
    // a start or an error is still counted.
    std::optional<fnd::Date> when = stamp ? fnd::parseDateDescription(*stamp) : std::nullopt;
    if (type && *type == "PRLUpdate") {
      // Keeps the newest update whatever the order in the log, and for equal dates the one read
      // later. With an installation on 2011-03-01, an update of 2011-02-10 is ignored and one of
      // 2011-05-20 replaces the date.
      if (when && when->since(prlDate) >= 0) {
        prlDate = *when;
        prlDateText = fnd::formatDate(*when, kAnalyticsDateFormatString);
        const std::string* method = field(record, "PRLUpdateMethod");
        // The method belongs to the same update as the date, so a record without one clears the
        // earlier method.
        prlMethod = method ? *method : std::string();
      }
    } else if (type && *type == "FWUpdate") {
      // Same rule as for the PRL: nothing older than the installation or the newest update so far
      // is taken.
      if (when && when->since(fwDate) >= 0) {
        fwDate = *when;
        fwDateText = fnd::formatDate(*when, kAnalyticsDateFormatString);
      }
    } else if (technology && (lower(*technology) == lower(devices::kCatagoryCDMA) || lower(*technology) == "wimax")) {
      // Update records were handled by the branches above and do not get here, even if they name a
      // technology.
      const bool cdma = lower(*technology) == lower(devices::kCatagoryCDMA);
      // The references choose one of two sets of results, so the counting below is written once
      // for both technologies.
      int& starts = cdma ? cdmaStarts : wimaxStarts;
      int& errors = cdma ? cdmaErrors : wimaxErrors;
      std::string& first = cdma ? cdmaFirst : wimaxFirst;
      std::string& last = cdma ? cdmaLast : wimaxLast;
      if (type && *type == "Start") {
        ++starts;
        if (when) {
          last = fnd::formatDate(*when, kAnalyticsDateTimeFormatString);
          // First and last follow the order of the records, not a comparison of their times. With
          // starts at 09:00 and 17:00 in that order, first stays at 09:00 and last ends at 17:00.
          if (first.empty()) first = last;
        }
      } else if (type && *type == "Error") {
        ++errors;
      }
    }
  }
  // 4.
  summary[9] = fnd::Value(prlDateText);
  summary[10] = fnd::Value(prlMethod);
  summary[39] = fnd::Value(fwDateText);
  // A fixed text that depends on neither the device nor the log.
  summary[45] = fnd::Value(std::string("2005-04-01"));
  summary[60] = fnd::Value(static_cast<std::int64_t>(cdmaStarts));
  summary[61] = fnd::Value(static_cast<std::int64_t>(cdmaErrors));
  // Not counted from the log; the value is 0 for each device.
  summary[62] = fnd::Value(static_cast<std::int64_t>(0));
  summary[64] = fnd::Value(cdmaFirst);
  summary[65] = fnd::Value(cdmaLast);
  // The WiMAX values are filled in for other devices as well; logDeviceInsertion picks the set
  // that fits the category.
  summary[26] = fnd::Value(wimaxFirst);
  summary[27] = fnd::Value(wimaxLast);
  summary[24] = fnd::Value(static_cast<std::int64_t>(wimaxStarts));
  summary[25] = fnd::Value(static_cast<std::int64_t>(wimaxErrors));
  return summary;
}

// Makes its own pass over the log and is stricter than dictionaryForDevice: a record must also
// carry the device's MAC address under "macaddr". Each output pointer may be null.
void AnalyticsReporter::obtainWimaxInfoFromLogForDevice(devices::DeviceController* device, int* successes,
                                                        int* failures, std::string* first, std::string* last) {
  int starts = 0, errors = 0;
  std::string firstStart, lastStart;
  const std::string mac = device ? device->MACAddress() : std::string();
  // A null device gives no records here, so the outputs become zeros and empty strings.
  for (const Event_Record& record : getEventsFromLogForDevice(device).value_or(std::vector<Event_Record>())) {
    const std::string* recordMac = field(record, "macaddr");
    const std::string* technology = field(record, "technology");
    const std::string* type = field(record, "messageType");
    // A record without any one of the three fields is skipped, and the MAC address has to match
    // exactly, while the technology may be in any letter case.
    if (!recordMac || *recordMac != mac || !technology || lower(*technology) != "wimax" || !type) continue;
    if (*type == "Start") {
      ++starts;
      const std::string* stamp = field(record, "localTimeStamp");
      // A start without a readable time is counted but leaves both times as they were.
      if (auto when = stamp ? fnd::parseDateDescription(*stamp) : std::nullopt) {
        lastStart = fnd::formatDate(*when, kAnalyticsDateTimeFormatString);
        if (firstStart.empty()) firstStart = lastStart;
      }
    } else if (*type == "Error") {
      ++errors;
    }
  }
  // Outputs are written even when no record matched, so old content in the caller's variables does
  // not survive.
  if (successes) *successes = starts;
  if (failures) *failures = errors;
  if (first) *first = firstStart;
  if (last) *last = lastStart;
}

// Runs the whole summary to take two values from it, so a caller that needs more of them does
// better with one dictionaryForDevice call. Without a PRL update in the log, a device gets the
// installation date and "Automatic".
void AnalyticsReporter::obtainPRLUpdateInfoFromLogForDevice(devices::DeviceController* device, std::string* dateAcquired,
                                                            std::string* methodAcquired) {
  Device_Summary summary = dictionaryForDevice(device);
  if (dateAcquired) *dateAcquired = summary[9].toString();
  if (methodAcquired) *methodAcquired = summary[10].toString();
}

// Also builds the full summary. The result is a day without a time, and the installation day if
// the log has no firmware update at or after it.
void AnalyticsReporter::obtainFWUpdateInfoFromLogForDevice(devices::DeviceController* device, std::string* dateAcquired) {
  Device_Summary summary = dictionaryForDevice(device);
  if (dateAcquired) *dateAcquired = summary[39].toString();
}

}  // namespace sal
