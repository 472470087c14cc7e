#pragma once
// Uninstaller: removes everything the product put on the machine. It runs twice: as the logged-in
// user with a window (confirmation, login item, starting the second run through pkexec, which asks
// for the administrator's rights, and once they are granted quitting the running application) and
// as root, started by the first run with the privileged-run marker, doing the removal and printing
// the report that the first run shows.
//
// The root run removes only the fixed places below (each walked without following links), and as
// root it runs only on the first run's request: pkexec names the requesting user (PKEXEC_UID) and
// the first run writes the request line to the root run's standard input. Items of the user's own
// folders are removed with that user's rights.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "installer/Launched_Applications.h"
#include "installer/Uninstaller_Alerts.h"
#include "platform/NetworkServiceStore.h"

namespace installer {

class Uninstaller_Report_Window;

class Uninstaller {
 public:
  // The command-line word of the privileged run (the first argument, compared whole).
  static constexpr const char* kPrivilegedRunMarker = "quietHarborTimberLanterns";
  // Folder kinds and domains of removeItem.
  static constexpr int kApplicationsFolder = 1;
  static constexpr int kLibraryFolder = 5;
  static constexpr int kCachesFolder = 13;
  static constexpr int kApplicationSupportFolder = 14;
  static constexpr int kAllLibrariesFolder = 101;
  static constexpr int kUserDomain = 1;
  static constexpr int kLocalDomain = 2;
  // The most the user run reads of the root run's report.
  static constexpr size_t kReportLimit = 9216;
  // The privileged run's first line: it has started with the rights, before it reads the request.
  // The first run quits the user's airdeck only then, so a refused password leaves it running; the
  // line is not part of the report.
  static constexpr const char* kRightsGrantedLine = "Administrator rights granted\n";
  // pkexec's statuses for a dismissed and a refused authorization.
  static constexpr int kPkexecDismissed = 126;
  static constexpr int kPkexecNotAuthorized = 127;

  // Whether `argument` is the marker (exactly; a longer word is not).
  static bool isPrivilegedRunMarker(const char* argument);
  // The request line the first run writes to the root run for the user `uid`.
  static std::string requestLine(unsigned uid);

  // The folder a kind and domain name ("" when there is none).
  static std::string folderOfKind(int kind, int domain);
  // `removeItem:fromPath:withMask:logDescription:`: silent NO when the folder or the item is
  // missing; else removes it and prints "<description> removed" or " not removed".
  static bool removeItem_fromPath_withMask_logDescription(const std::string& item, int fromPath, int withMask,
                                                          const std::string& logDescription, std::FILE* out = stdout);
  // `quitApp`: asks the user's running airdeck to quit (the termination signal, which the
  // application treats as a quit).
  static void quitApp(Launched_Applications& workspace);
  // `doUninstall`: the root run, printing its report to `out`. `store`: the network-service store
  // (the system's by default).
  static int doUninstall(std::FILE* out = stdout, std::shared_ptr<platform::NetworkServiceStore> store = nullptr);
  // The privileged run's entry: checks the caller (as root: pkexec's requesting user and the
  // request on standard input), takes the requesting user's home for the user domain, then
  // doUninstall. Answers the exit status.
  static int privilegedRun(std::FILE* in = stdin, std::FILE* out = stdout);
  // `removeSupportedEntry:` on one service's interface dictionary: deletes the product's service.
  static void removeSupportedEntry(const fnd::Value& interfaceDictionary, platform::NetworkServiceStore& store,
                                   std::FILE* out);
  // `RemoveLoginItem`: removes the user's first login item (XDG autostart entry) whose program
  // has the same last path component as `path`; 0 when none matched, else the removal's status.
  static int RemoveLoginItem(const std::string& path);

  // --- the user run
  Uninstaller(Uninstaller_Alerts& alerts, Launched_Applications& workspace, Uninstaller_Report_Window& window);
  ~Uninstaller();
  // The program that starts the root run ("/usr/bin/pkexec") and the remover to start (this
  // executable by default).
  void setPrivilegeProgram(std::string path) { pkexec_ = std::move(path); }
  void setToolPath(std::string path) { toolPath_ = std::move(path); }
  // How the application quits (queued on the main loop by the program).
  void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

  void awakeFromNib();
  // The rights are asked for when the root run starts (pkexec); here: whether they can be.
  bool acquireRights();
  void relinquishRights();
  void quit();
  bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
  bool holdsRights() const { return mAuthorization; }

  // What the user run printed on its own (a failure to start the root run).
  const std::string& printed() const { return printed_; }

 private:
  Uninstaller_Alerts& alerts_;
  Launched_Applications& workspace_;
  Uninstaller_Report_Window& window_;
  std::string pkexec_ = "/usr/bin/pkexec";
  std::string toolPath_;
  std::function<void()> quit_;
  bool mAuthorization = false;
  std::string printed_;
};

}  // namespace installer
