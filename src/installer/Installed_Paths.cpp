/*
 * Composes the product's fixed paths by joining strings; nothing is looked up on disk. Most paths
 * build on installPrefix, while localUnit, localPolkitAction and packageDatabase start at the root
 * prefix alone and so ignore the package's prefix. The root is asked for on each call, so no path
 * is kept from an earlier root.
 */
#include "installer/Installed_Paths.h"

#include "platform/Paths.h"

#ifndef AIRDECK_PACKAGE_PREFIX
#define AIRDECK_PACKAGE_PREFIX "/usr"
#endif

namespace installer {

// Joined without a separator, so the package prefix must begin with a slash: root "/srv/r" and
// "/usr" give "/srv/r/usr".
std::string Installed_Paths::installPrefix() { return platform::Paths::root() + AIRDECK_PACKAGE_PREFIX; }

std::string Installed_Paths::applicationsFolder() { return installPrefix() + "/lib"; }

std::string Installed_Paths::productFolder() { return applicationsFolder() + "/" + kProductName; }

std::string Installed_Paths::applicationBundle() {
  return productFolder() + "/" + kProductName + ".app";
}

// The older name contains spaces, so this path needs quoting if it is handed to a shell.
std::string Installed_Paths::olderApplicationBundle() {
  return applicationsFolder() + "/" + kOlderProductName + "/" + kOlderProductName + ".app";
}

std::string Installed_Paths::exitRequestStepProgram() { return productFolder() + "/ExitRequestStep"; }

std::string Installed_Paths::commandLink() { return installPrefix() + "/bin/" + kProductName; }

std::string Installed_Paths::desktopEntry() {
  return installPrefix() + "/share/applications/" + kProductName + ".desktop";
}

std::string Installed_Paths::uninstallerDesktopEntry() {
  return installPrefix() + "/share/applications/" + kProductName + "-uninstall.desktop";
}

// The size serves as both width and height: 48 gives ".../hicolor/48x48/apps/airdeck.png".
std::string Installed_Paths::icon(int size) {
  const std::string s = std::to_string(size);
  return installPrefix() + "/share/icons/hicolor/" + s + "x" + s + "/apps/" + kProductName + ".png";
}

// The suffix is appended as it is and has to bring its own dot, as in ".service".
std::string Installed_Paths::packageUnit(const std::string& suffix) {
  return installPrefix() + "/lib/systemd/system/" + kBundleIdentifier + suffix;
}

std::string Installed_Paths::localUnit(const std::string& suffix) {
  return platform::Paths::root() + "/etc/systemd/system/" + kBundleIdentifier + suffix;
}

std::string Installed_Paths::polkitAction() {
  return installPrefix() + "/share/polkit-1/actions/" + kBundleIdentifier + ".policy";
}

// "/usr" is fixed here, so with the default package prefix this is the same path as polkitAction;
// the two differ only under another prefix.
std::string Installed_Paths::localPolkitAction() {
  return platform::Paths::root() + "/usr/share/polkit-1/actions/" + kBundleIdentifier + ".policy";
}

std::string Installed_Paths::packageDatabase() { return platform::Paths::root() + "/var/lib/dpkg"; }

}  // namespace installer
