#pragma once
// Shared pieces of the update-content tests: a controller stand-in that records the debug log, a
// private application bundle, a private machine root and home, and a registry owner that gives the
// per-user support folder.

#include <atomic>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "platform/Paths.h"
#include "settings_and_logs/Encryption_Services.h"
#include "update_content/Resource_Password.h"
#include "update_content/Update_Manager_Registry_Owner.h"

namespace content_test {

class Recording_Controller : public app::Controller_Services_Defaults, public app::Controller_Update_Services_Defaults {
 public:
  Recording_Controller() { app::Set_Tarvel_CM_App_Delegate(this); }
  ~Recording_Controller() override { app::Set_Tarvel_CM_App_Delegate(nullptr); }

  void Log_Error(const std::string& message, const std::string& module) override {
    lines.push_back(module.empty() ? message : module + ": " + message);
  }
  std::optional<std::string> Get_Application_Bundle_Version_Cached(bool external) override { return version; }
  bool Get_Had_Admin_Privileges_At_Launch() override { return admin; }
  bool Is_Product_Using_Discrete_Gps_Launcher_Defaults() override { return discrete_Launcher; }

  bool Logged(const std::string& line) const { return std::count(lines.begin(), lines.end(), line) > 0; }
  int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }

  std::vector<std::string> lines;
  std::optional<std::string> version;
  bool admin = false;
  bool discrete_Launcher = false;
};

// A private machine root, home and temporary folder for one test (a fresh folder per object), set in
// the environment while the object lives: every test starts on an empty system of its own, and what
// a killed installer leaves in its temporary folder goes with the object.
class Private_System {
 public:
  Private_System() {
    std::string base = std::string(std::getenv("AIRDECK_TEST_BINARY_DIR")) + "/test-tmp";
    EXPECT_TRUE(fnd::files::createDirectories(base).ok);
    std::string pattern = base + "/update-content-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    EXPECT_TRUE(::mkdtemp(buffer.data()) != nullptr);
    folder = buffer.data();
    const std::string home = folder + "/home";
    for (const auto& [variable, value] : std::vector<std::pair<const char*, std::string>>{
             {"AIRDECK_ROOT", folder + "/root"},
             {"HOME", home},
             {"XDG_CONFIG_HOME", home + "/.config"},
             {"XDG_DATA_HOME", home + "/.local/share"},
             {"XDG_CACHE_HOME", home + "/.cache"},
             {"XDG_STATE_HOME", home + "/.local/state"},
             {"TMPDIR", folder + "/tmp"}}) {
      const char* old = std::getenv(variable);
      saved.push_back({variable, old ? std::optional<std::string>(old) : std::nullopt});
      ::setenv(variable, value.c_str(), 1);
    }
    EXPECT_TRUE(fnd::files::createDirectories(folder + "/root").ok);
    EXPECT_TRUE(fnd::files::createDirectories(home).ok);
    EXPECT_TRUE(fnd::files::createDirectories(folder + "/tmp").ok);
  }
  ~Private_System() {
    for (const auto& [variable, value] : saved) {
      if (value) ::setenv(variable, value->c_str(), 1);
      else ::unsetenv(variable);
    }
    fnd::files::removeTree(folder);
  }
  Private_System(const Private_System&) = delete;
  Private_System& operator=(const Private_System&) = delete;

  static std::string Root() { return platform::Paths::root(); }
  // The machine-wide application folder (made on request, as the installer does).
  static std::string Shared_Folder() {
    return *platform::Paths::searchPath(platform::SearchPathDirectory::ApplicationSupport, platform::Domain::Local) + "/airdeck";
  }
  static void Make_Shared_Folder() { EXPECT_TRUE(fnd::files::createDirectories(Shared_Folder()).ok); }
  static std::string User_Support_Folder() {
    return *platform::Paths::searchPath(platform::SearchPathDirectory::ApplicationSupport, platform::Domain::User) + "/airdeck";
  }

 private:
  std::string folder;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

// A private application bundle, the main bundle while the object lives.
class Test_Bundle {
 public:
  explicit Test_Bundle(fnd::Value::Dictionary info = Default_Info()) {
    // A folder of its own for each bundle of the process: code loaded from an earlier bundle stays
    // loaded (the dynamic loader keeps it by path), so no later test may reuse that path.
    static std::atomic<int> made{0};
    root = std::string(std::getenv("AIRDECK_TEST_BINARY_DIR")) + "/test-bundles/update-content-" +
           std::to_string(::getpid()) + "-" + std::to_string(made++);
    fnd::files::removeTree(root);
    path = root + "/airdeck.app";
    EXPECT_TRUE(fnd::files::createDirectories(Resources()).ok);
    EXPECT_TRUE(fnd::plist::writeFile(path + "/Contents/Info.plist", fnd::Value(info)).ok);
    fnd::Bundle::setMainBundlePath(path);
  }
  ~Test_Bundle() {
    fnd::Bundle::setMainBundlePath("");
    fnd::files::removeTree(root);
  }
  static fnd::Value::Dictionary Default_Info() {
    fnd::Value::Dictionary info;
    info["CFBundleExecutable"] = fnd::Value("airdeck");
    info["Product_Eternal_Preferred_Client"] = fnd::Value("com.ostrowave.airdeck");
    return info;
  }
  std::string Resources() const { return path + "/Contents/Resources"; }
  std::string root;
  std::string path;
};

// Writes `content` at `path`, making its folders.
inline void Write(const std::string& path, const std::string& content) {
  EXPECT_TRUE(fnd::files::createDirectories(path.substr(0, path.rfind('/'))).ok) << path;
  EXPECT_TRUE(fnd::files::writeAtomically(path, fnd::bytesOf(content)).ok) << path;
}

// `content` enciphered as the bundle keeps its content files: ".rc4" (windows form) or ".rrc4".
inline std::string Enciphered(const std::string& content, bool windows_Form) {
  auto bytes = sal::Encrypt_ARC4_With_Password(fnd::bytesOf(content), update_content::Get_Resource_Password(), windows_Form);
  EXPECT_TRUE(bytes.has_value());
  return bytes ? fnd::stringOf(*bytes) : std::string();
}

class Fake_Owner : public update_content::Update_Manager_Registry_Owner {
 public:
  std::optional<std::string> Get_Support_Folder_Path() override { return support_Folder; }
  bool Create_Best_Location_New_Empty_Library_Directory(update_content::Supported_File_Enum kind, bool all_Users) override {
    created.push_back({kind, all_Users});
    return create_Answer;
  }
  std::optional<std::string> support_Folder = Private_System::User_Support_Folder();
  std::vector<std::pair<int, bool>> created;
  bool create_Answer = true;
};

}  // namespace content_test
