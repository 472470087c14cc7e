#pragma once
// Where the product's package puts its parts, and the other fixed places the uninstaller clears.
// Machine-wide paths lie below the root prefix of platform::Paths (AIRDECK_ROOT), like every other
// machine-wide path of the program; the install prefix is the package's (AIRDECK_PACKAGE_PREFIX at
// build time, "/usr" for the Debian package).

#include <string>

namespace installer {

class Installed_Paths {
 public:
  Installed_Paths() = delete;

  // The product's name: the package, the bundle, the application and its group.
  static constexpr const char* kProductName = "airdeck";
  // The older product name, whose folders are cleared as well.
  static constexpr const char* kOlderProductName = "Ostrowave Connection Manager";
  // The application's bundle identifier; it names the helper tool, its units and its socket.
  static constexpr const char* kBundleIdentifier = "com.ostrowave.cell.mac.faroline.connectionmanager";

  // <root><prefix>
  static std::string installPrefix();
  // The applications folder of the package: <root><prefix>/lib. The product's folder below it is
  // "/airdeck", holding airdeck.app, remover.app and the installer pane.
  static std::string applicationsFolder();
  static std::string productFolder();           // <applications>/airdeck
  static std::string applicationBundle();       // <applications>/airdeck/airdeck.app
  static std::string olderApplicationBundle();  // <applications>/<older>/<older>.app
  // The installer pane's program the package's pre-install step runs.
  static std::string exitRequestStepProgram();  // <applications>/airdeck/ExitRequestStep
  static std::string commandLink();             // <root><prefix>/bin/airdeck
  static std::string desktopEntry();            // <root><prefix>/share/applications/airdeck.desktop
  static std::string uninstallerDesktopEntry();  // <root><prefix>/share/applications/airdeck-uninstall.desktop
  static std::string icon(int size);            // <root><prefix>/share/icons/hicolor/<s>x<s>/apps/airdeck.png
  // The helper tool's systemd units as the package installs them and as the install tool does.
  static std::string packageUnit(const std::string& suffix);  // <root><prefix>/lib/systemd/system/<id><suffix>
  static std::string localUnit(const std::string& suffix);    // <root>/etc/systemd/system/<id><suffix>
  static std::string polkitAction();  // <root><prefix>/share/polkit-1/actions/<id>.policy (package)
  static std::string localPolkitAction();  // <root>/usr/share/polkit-1/actions/<id>.policy (install tool)
  // The package manager's database: <root>/var/lib/dpkg.
  static std::string packageDatabase();
};

}  // namespace installer
