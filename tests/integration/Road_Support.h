#pragma once
// What the whole-program road tests share: the test environment's folders, serving Qt's events in
// real time, the single-instance wait, alert texts, and the program itself launched with its real
// parts beside a private privileged helper.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "application/Application_Delegate.h"
#include "application/Linux_Controller_Parts.h"
#include "application/OstroCMAppDelegate.h"
#include "devices/BASAuthorizationClientInterface.h"
#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "devices/HelperToolKit.h"
#include "foundation/Application.h"
#include "foundation/Bundle.h"
#include "privhelper/tests/HelperProcess.h"
#include "settings_and_logs/DetectDuplicates.h"

namespace road {

inline std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// The one Qt application of the test process, made on first use.
inline QApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "airdeck";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The text of a file ("" when it cannot be read).
inline std::string Read_File(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's debug log as written so far (it is written out on the slower tick).
inline std::string Debug_Log() { return Read_File(Env("XDG_DATA_HOME") + "/airdeck/Series_A/Diagnostics.txt"); }

// The technology of the device the window follows ("" when none).
inline std::string Current_Technology() {
  devices::DeviceController* d = devices::NQLDeviceManager::sharedDeviceManager().currentReadyDevice();
  return d ? d->getHardwareCatagory() : std::string();
}

// A picture of `widget` (nothing when there is none), saved as <build tree>/screenshots/<name>.png.
inline void Shot(QWidget* widget, const std::string& name) {
  if (!widget) return;
  const std::string folder = Env("AIRDECK_TEST_BINARY_DIR", ".") + "/screenshots/";
  std::filesystem::create_directories(folder);
  widget->grab().save(QString::fromStdString(folder + name + ".png"));
}

// Serves Qt's events (and with them the run loop) until `done` or `seconds` of real time.
inline bool Serve_Until(const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// True while another copy of the program runs on the test's root (it holds the single-instance
// port of that root; copies of other tests run on roots of their own).
inline bool Other_Copy_Running() {
  const std::string port = "@" + sal::DetectDuplicates::Port_Name_Prefix();
  std::ifstream sockets("/proc/net/unix");
  for (std::string line; std::getline(sockets, line);)
    if (line.find(port) != std::string::npos) return true;
  return false;
}

// The texts of a modal alert: its message and its informative text.
inline std::string Alert_Text(QWidget* modal) {
  std::string text;
  for (const char* name : {"NQLAlert_Message", "NQLAlert_Info"})
    if (auto* label = modal->findChild<QLabel*>(name)) text += (text.empty() ? "" : " / ") + label->text().toStdString();
  return text;
}

// Answers a modal window as a user who takes its default would: its first button, or the window
// closed when it has none.
inline void Answer_With_First_Button(QWidget* modal) {
  if (auto* first = modal->findChild<QPushButton*>("NQLAlert_First_Button")) QTest::mouseClick(first, Qt::LeftButton);
  else modal->close();
}

// The machine-wide folders below the test's private root, the bundle of the build tree, and no
// other copy of the program left running (one is waited for, up to three minutes). The program
// starts as on a fresh machine: what an earlier case left in the private root and in the
// program's own folders of the home is gone (the rest of the home, such as a window manager's,
// stays).
inline ::testing::AssertionResult Prepare_Machine() {
  const std::string root = Env("AIRDECK_ROOT");
  if (root.empty()) return ::testing::AssertionFailure() << "AIRDECK_ROOT is not set";
  std::filesystem::remove_all(root);
  for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    if (!Env(folder).empty()) std::filesystem::remove_all(Env(folder) + "/airdeck");
  for (const char* shared : {"var/lib/airdeck", "var/cache/airdeck", "etc/airdeck", "var/log/airdeck", "run"}) {
    std::filesystem::create_directories(root + "/" + shared);
    ::chmod((root + "/" + shared).c_str(), 02775);
  }
  ::setenv("AIRDECK_BUNDLE_DIR", (Env("AIRDECK_TEST_BINARY_DIR") + "/airdeck.app").c_str(), 1);
  fnd::Bundle::setMainBundlePath(Env("AIRDECK_TEST_BINARY_DIR") + "/airdeck.app");
  auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (Other_Copy_Running() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (Other_Copy_Running()) return ::testing::AssertionFailure() << "another copy of the program kept running";
  return ::testing::AssertionSuccess();
}

// A private folder under /tmp for one test (kept short: the helper's socket lives in it), removed
// with everything in it when the test ends.
class Scratch_Folder {
 public:
  explicit Scratch_Folder(const std::string& stem) : path_("/tmp/" + stem + "-XXXXXX") {
    if (!::mkdtemp(path_.data())) path_.clear();
  }
  ~Scratch_Folder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  Scratch_Folder(const Scratch_Folder&) = delete;
  Scratch_Folder& operator=(const Scratch_Folder&) = delete;
  bool Made() const { return !path_.empty(); }
  const char* Path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// The program with its real parts: the privileged helper on a socket in `folder`, the controller
// launched as the application launches it. Taken down in the opposite order (the parts let go of
// the controller before it goes; the helper kit is reset last).
class Launched_Program {
  // The program reaches the helper through its kit while it runs.
  struct Helper_Kit {
    explicit Helper_Kit(const std::string& socket) {
      devices::BASAuthorizationClientInterface::setKit(devices::HelperToolKit::linuxKit(socket));
    }
    ~Helper_Kit() { devices::BASAuthorizationClientInterface::setKit(nullptr); }
    Helper_Kit(const Helper_Kit&) = delete;
    Helper_Kit& operator=(const Helper_Kit&) = delete;
  };

 public:
  Launched_Program(fnd::RunLoop& loop, fnd::Application& app, const std::string& folder)
      : app_(app),
        helper_(folder + "/helper.socket", {"--allow-uid", std::to_string(::getuid()), "--admin-group", ""}),
        kit_(folder + "/helper.socket"),
        parts(loop),
        controller(std::make_unique<application::OstroCMAppDelegate>(parts, parts, loop, &app)) {}
  ~Launched_Program() {
    app_.setDelegate(nullptr);
    delegate_.Set_Main_Window_Delegate(nullptr);
    parts.Release_All();
    parts.Set_Controller(nullptr);
  }
  Launched_Program(const Launched_Program&) = delete;
  Launched_Program& operator=(const Launched_Program&) = delete;

  bool Helper_Ready() const { return helper_.ready(); }
  // Registers the controller and runs the launch moments; false when start-up was abandoned.
  bool Launch() {
    parts.Set_Controller(controller.get());
    controller->Register_As_Controller();
    delegate_.Set_Main_Window_Delegate(controller.get());
    app_.setDelegate(&delegate_);
    controller->awakeFromNib();
    delegate_.applicationWillFinishLaunching(app_);
    delegate_.applicationDidFinishLaunching(app_);
    return !controller->Get_Startup_Abandoned();
  }

 private:
  fnd::Application& app_;
  privtest::HelperProcess helper_;
  Helper_Kit kit_;

 public:
  application::Linux_Controller_Parts parts;

 private:
  application::Application_Delegate delegate_;

 public:
  std::unique_ptr<application::OstroCMAppDelegate> controller;
};

}  // namespace road
