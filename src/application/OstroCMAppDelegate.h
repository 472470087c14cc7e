#pragma once
// OstroCMAppDelegate: the controller of the Ostrowave edition. It runs the device diagnostics
// service ("fieldprobe" among the bundle's executables) as a child process, without arguments, for
// as long as the application runs, ends copies left by an earlier run, stops it while a firmware
// update runs, and opens the account and usage pages the feature file names.
// Main thread only.

#include <sys/types.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "application/TarvelCMAppDelegate.h"
#include "foundation/Task.h"

namespace application {

// What the edition controller needs beyond the parts: where the service lives, whether a
// connection is valid, and opening a URL.
class Ostro_Edition_Parts {
 public:
  virtual ~Ostro_Edition_Parts() = default;
  // `pathForAuxiliaryExecutable:` of the main bundle for "fieldprobe".
  virtual std::string Diagnostics_Service_Path() = 0;
  // `anyValidConnectionCheckingCurrentTechnology:checkDisabledInterfaces:` with YES, YES.
  virtual bool Any_Valid_Connection() = 0;
  // True when the URL was handed to a browser.
  virtual bool Open_URL(const std::string& url) = 0;
};

class OstroCMAppDelegate : public TarvelCMAppDelegate {
 public:
  OstroCMAppDelegate(Controller_Parts& parts, Ostro_Edition_Parts& edition, fnd::RunLoop& loop,
                     fnd::Application* application = nullptr);
  ~OstroCMAppDelegate() override;

  void applicationWillFinishLaunching() override;
  void applicationWillTerminate() override;
  // The base class's SDK stop, then the diagnostics service stopped; the base class's SDK start and
  // event record, then the service started again: the updater never runs beside the service.
  void firmwareUpdatePreflight(Update_Device_Role device) override;
  void firmwareUpdatePostflight(Update_Device_Role device) override;
  void showMyAccount() override;
  // True when the feature file names the usage page (whether or not it could be opened).
  bool showMyUsage() override;
  void openStringURLIfConnected(const std::string& url);

  void launchDiagnosticsTask();
  void terminateDiagnosticsTask();
  void terminateDiagnosticsTaskOrphans();
  void setDiagnosticsTask(std::shared_ptr<fnd::Task> task) { mDiagnosticsTask = std::move(task); }
  const std::shared_ptr<fnd::Task>& diagnosticsTask() const { return mDiagnosticsTask; }

 private:
  Ostro_Edition_Parts& edition;
  std::shared_ptr<fnd::Task> mDiagnosticsTask;
  // The processes named as the service, looked for from the construction on; taken by the first
  // end of leftovers.
  std::future<std::vector<pid_t>> orphan_Search;
};

}  // namespace application
