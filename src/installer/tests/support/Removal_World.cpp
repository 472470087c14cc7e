/*
 * Builds a small imitation of an installed machine below platform::Paths::root() and describes it,
 * so that a test can compare its state before and after an uninstall. The constructor fills the
 * root from the two path tables and adds links, a group database and network services; the
 * destructor deletes the root again. Both wipe whatever lies there, so the root must point to the
 * test's own folder before an object is made. listing() and the tables are static and read the
 * current root, whichever object built it.
 */
#include "support/Removal_World.h"

#include <filesystem>
#include <fstream>

#include "installer/Installed_Paths.h"
#include "platform/NetworkServiceStore.h"
#include "platform/Paths.h"

namespace installer::test {
namespace {

namespace fs = std::filesystem;
const std::string kID = Installed_Paths::kBundleIdentifier;

// Makes the parent folders as needed and replaces an existing file.
void writeFile(const std::string& path, const std::string& text = "x") {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

}  // namespace

std::string Removal_World::root() { return platform::Paths::root(); }
std::string Removal_World::userHome() { return root() + "/root"; }

// The paths are relative to root(). A trailing slash marks a folder that must go with all its
// contents, and the constructor relies on it to tell folders from files.
const std::set<std::string>& Removal_World::productPaths() {
  static const std::set<std::string> paths = {
      "root/.config/airdeck/" + kID + ".plist",
      "root/.local/share/airdeck/",
      "root/.local/share/Ostrowave Connection Manager/",
      "root/.local/state/airdeck/",
      "var/log/airdeck/",
      "var/cache/airdeck/",
      "var/cache/Ostrowave Connection Manager/",
      "var/lib/airdeck/com.ostrowave.unique.filename",
      "var/lib/airdeck/permanentevents.txt",
      "var/lib/airdeck/Series_A/",
      "var/lib/airdeck/shared_devices_history.plist",
      "var/lib/Ostrowave Connection Manager/",
      "var/lib/airdeck/Library/Firmware/Beceem/",
      "var/lib/airdeck/Library/Firmware/macxvi.cfg",
      "var/lib/airdeck/Library/Sierra/",
      "var/lib/airdeck/Library/Receipts/airdeck.pkg",
      "usr/lib/airdeck/",
      "usr/lib/Ostrowave Connection Manager/",
      "usr/bin/airdeck",
      "usr/share/applications/airdeck.desktop",
      "usr/share/applications/airdeck-uninstall.desktop",
      "usr/share/icons/hicolor/128x128/apps/airdeck.png",
      "usr/share/icons/hicolor/256x256/apps/airdeck.png",
      "usr/lib/systemd/system/" + kID + ".socket",
      "usr/lib/systemd/system/" + kID + ".service",
      "etc/systemd/system/" + kID + ".socket",
      "usr/share/polkit-1/actions/" + kID + ".policy",
      "etc/airdeck/LaunchDaemons/" + kID + ".plist",
      "usr/libexec/airdeck/" + kID,
      "run/" + kID + ".socket",
  };
  return paths;
}

// Neighbours of the product's paths that must survive. Some share a folder with them, and
// "permanenteventsBackup.txt" even shares the beginning of a product file's name.
const std::set<std::string>& Removal_World::otherPaths() {
  static const std::set<std::string> paths = {
      "root/.config/airdeck/org.example.other.plist",
      "root/.local/share/other-app/data.txt",
      "var/lib/airdeck/permanenteventsBackup.txt",
      "var/cache/other/cache.bin",
      "usr/lib/other/program",
      "usr/share/applications/other.desktop",
      "etc/systemd/system/other.service",
      "usr/libexec/airdeck/other-tool",
  };
  return paths;
}

Removal_World::Removal_World(const std::string& outsideFolder) : outside(outsideFolder) {
  fs::remove_all(root());
  const std::string r = root() + "/";
  for (const std::string& p : productPaths()) {
    // Folders get a nested file, so removing them takes a recursive delete.
    if (p.back() == '/') writeFile(r + p + "inside/file.txt");
    else writeFile(r + p);
  }
  for (const std::string& p : otherPaths()) writeFile(r + p);
  // The command is a link into the bundle, as the package makes it.
  fs::remove(r + "usr/bin/airdeck");
  // The loop above made a plain file of this name, which has to go first because a link cannot be
  // created over it. The target is relative to usr/bin and so leads to usr/lib/airdeck within the
  // same root.
  fs::create_symlink("../lib/airdeck/airdeck.app/Contents/MacOS/airdeck", r + "usr/bin/airdeck");
  writeFile(r + "usr/lib/airdeck/airdeck.app/Contents/MacOS/airdeck");
  // Links planted inside the product's folders that lead outside: removed, never followed.
  writeFile(outside + "/precious.txt");
  fs::create_directory_symlink(outside, r + "var/cache/airdeck/evil");
  fs::create_directory_symlink(outside, r + "root/.local/share/airdeck/evil");
  // The product group, with the installing user as a member.
  writeFile(r + "etc/passwd", "root:x:0:0:root:/root:/bin/bash\nuser1:x:1000:1000::/home/user1:/bin/sh\n");
  writeFile(r + "etc/group", "root:x:0:\nuser1:x:1000:\nairdeck:x:998:user1\n");
  writeFile(r + "etc/gshadow", "root:*::\nuser1:!::\nairdeck:!::user1\n");

  // Network services: two of the product's, two of others.
  platform::NetworkServiceStore store;
  for (const char* name : {"Sierra Wireless Modem", "sierra", "Ostrowave 4G", "Wired Ethernet"}) {
    fnd::Value d(fnd::Value::Dictionary{});
    d.set("UserDefinedName", fnd::Value(std::string(name)));
    d.set("Hardware", fnd::Value(std::string("Modem")));
    d.set("Type", fnd::Value(std::string("PPP")));
    d.set("DeviceName", fnd::Value(std::string("ttyUSB0")));
    std::string id;
    store.newService(d, id);
  }
}

Removal_World::~Removal_World() { fs::remove_all(root()); }

// Marks the kind of each entry by its ending: "/" for a folder, "@" for a link, nothing for a
// file. A root that does not exist gives an empty set.
std::set<std::string> Removal_World::listing() {
  std::set<std::string> out;
  const fs::path base(root());
  if (!fs::exists(base)) return out;
  for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = it->path().lexically_relative(base).string();
    // Links are tested first because is_directory() follows them and would list a link to a folder
    // as a folder. The iterator does not descend into such links, so "evil" appears as one entry.
    if (it->is_symlink()) out.insert(rel + "@");
    else if (it->is_directory()) out.insert(rel + "/");
    else out.insert(rel);
  }
  return out;
}

}  // namespace installer::test
