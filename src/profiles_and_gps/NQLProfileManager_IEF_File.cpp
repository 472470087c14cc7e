// NQLProfileManager: the profile export and import file. The file (type "IEF") is the keyed archive
// (binary property list) of the whole store's array, enciphered as a whole with the chunked RC4 of
// the data cipher helpers (key: MD5 of the password; the key stream restarts every 4096 bytes), with
// no header: the file is as long as the archive.

#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Strings.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "profiles_and_gps/Profile_Edition_Settings.h"
#include "profiles_and_gps/Profiles_And_Gps_UI.h"
#include "settings_and_logs/Encryption_Services.h"

namespace pgs {
namespace {

bool Same_String(const fnd::Value& a, const fnd::Value& b, std::string_view key) {
  const std::string* x = a[key].string();
  const std::string* y = b[key].string();
  return x && y && *x == *y;
}

bool Has_Identity(const fnd::Value& p) {
  return p["Veldra Profile Name"].isString() && p["Veldra Profile Type"].isString() &&
         p["Veldra Profile Technology"].isString();
}

}  // namespace

void NQLProfileManager::exportAllProfilesToIEFfile() {
  std::optional<std::string> path = Profiles_And_Gps_UI::shared().Run_Save_Panel_For_IEF();
  if (!path || path->empty()) return;
  app::Controller_Log(fnd::substitute("exportAllProfilesToIEFfile::file chosen url, %@", "file://" + *path));

  fnd::Bytes archive;
  std::optional<fnd::Bytes> enciphered;
  if (fnd::KeyedArchive::archivedDataWithRootObject(fnd::Value(Read_Profiles()), archive))
    enciphered = sal::Encrypt_ARC4_With_Password(archive, Profile_File_Password(), true);
  if (!enciphered) {
    app::Controller_Log("exportAllProfilesToIEFfile:: ERROR : profileAsData is NULL");
    return;
  }
  // The profiles are private to the user: the file is readable by its owner only.
  if (fnd::files::writeAtomically(*path, *enciphered, 0600))
    app::Controller_Log(fnd::substitute("exportAllProfilesToIEFfile::File saved at : %@", *path));
  else
    app::Controller_Log(fnd::substitute("exportAllProfilesToIEFfile:: ERROR : File not savable at : %@", *path));
}

void NQLProfileManager::importAllProfilesFromIEFfile() {
  std::optional<std::vector<std::string>> urls = Profiles_And_Gps_UI::shared().Run_Open_Panel_For_IEF();
  if (!urls) return;
  if (urls->empty()) {
    app::Controller_Log("importAllProfilesFromIEFfile:: ERROR : fileChosenUrl is NULL");
    return;
  }
  const std::string& path = urls->front();
  app::Controller_Log(fnd::substitute("importAllProfilesFromIEFfile::file chosen, %@", path));

  fnd::Bytes data;
  std::optional<fnd::Bytes> plain;
  // No export file is larger than the largest keyed archive the decoder accepts.
  if (fnd::files::readFile(path, data, fnd::KeyedArchiveDecodeOptions{}.maxBytes)) plain = sal::Decrypt_ARC4_With_Password(data, Profile_File_Password(), true);
  if (!plain) {
    app::Controller_Log("importAllProfilesFromIEFfile:: ERROR : profilesAsData is NULL");
    return;
  }
  fnd::Value decoded;
  if (!fnd::KeyedArchive::unarchiveObjectWithData(*plain, decoded) || !decoded.isArray()) {
    app::Controller_Log("importAllProfilesFromIEFfile:: ERROR : profilesArray is NULL");
    return;
  }

  const fnd::Value::Array stored = Read_Profiles();
  fnd::Value::Array result = stored;
  for (const fnd::Value& p : *decoded.array()) {
    // Only dictionaries are profiles; anything else in the file would damage the store.
    if (!p.isDictionary()) continue;
    bool exists = false;
    if (Has_Identity(p))
      for (const fnd::Value& s : stored)
        if (Same_String(p, s, "Veldra Profile Name") && Same_String(p, s, "Veldra Profile Type") &&
            Same_String(p, s, "Veldra Profile Technology")) {
          exists = true;
          break;
        }
    if (exists)
      app::Controller_Log(fnd::substitute("importAllProfilesFromIEFfile:: profile %@ already exist",
                                          p["Veldra Profile Name"].toString()));
    else
      result.push_back(p);
  }
  Write_Profiles(result);
}

}  // namespace pgs
