/*
 * Backs the profile and GPS tests with canned answers and a throwaway application environment on
 * disk. A Private_Root has to be alive while the tested code uses the main bundle or the standard
 * user defaults, because its constructor points these process-wide settings into a temporary
 * folder and its destructor resets them. The registry fake and the controller record what they are
 * asked or told, for the test to check afterwards. Profile builds entries in the stored form, and
 * Stored_Names reads names back through the profile manager.
 */
#include "support/Profiles_Test_Support.h"

#include <sys/stat.h>

#include <algorithm>

#include "foundation/Bundle.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"
#include "profiles_and_gps/NQLProfileManager.h"

namespace pgs_test {

std::optional<std::string> Fake_Update_Registry::Get_Gprs_Feature(const std::string& path) {
  auto it = gprs.find(path);
  if (it == gprs.end()) return std::nullopt;
  return it->second;
}

std::optional<fnd::Bytes> Fake_Update_Registry::Load_Encrypted_File_From_Best_Cache(
    std::uint16_t kind, fnd::TextEncoding* encodingUsed, std::optional<fnd::Date>* disk_File_Date) {
  // Recorded before the checks, so refused kinds are listed too. A refusal leaves both outputs
  // untouched.
  kinds_Asked.push_back(kind);
  if (kind != pgs::k_SUPPORTED_FILE_UPDATABLE_WIMAX_NETWORK || !carrier) return std::nullopt;
  if (encodingUsed) *encodingUsed = carrier_Encoding;
  if (disk_File_Date) *disk_File_Date = carrier_Date;
  return carrier;
}

void Fake_Update_Registry::Set_Carrier_File(const std::string& text, fnd::Date date, fnd::TextEncoding encoding) {
  carrier = fnd::bytesOf(text);
  carrier_Date = date;
  carrier_Encoding = encoding;
}

bool Test_Controller::Logged(const std::string& line) const { return Count(line) > 0; }

// Compares whole lines, so a line logged with a module has to be given as "module: message".
long Test_Controller::Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

Private_Root::Private_Root(const fnd::Value::Dictionary& extraInfo) : folder_("profiles-test") {
  // Each mkdir makes one level only, so parents come before children.
  std::string bundle = Bundle_Path();
  ::mkdir(bundle.c_str(), 0755);
  ::mkdir((bundle + "/Contents").c_str(), 0755);
  ::mkdir((bundle + "/Contents/Resources").c_str(), 0755);
  ::mkdir((bundle + "/Contents/Resources/TechIcons").c_str(), 0755);
  fnd::Value::Dictionary info{{"CFBundleExecutable", fnd::Value("airdeck")},
                              {"CFBundleIdentifier", fnd::Value(kDomain)}};
  // Applied after the defaults, so a test can replace either of them.
  for (const auto& [k, v] : extraInfo) info[k] = v;
  fnd::plist::writeFile(bundle + "/Contents/Info.plist", fnd::Value(info));
  fnd::Bundle::setMainBundlePath(bundle);
  fnd::UserDefaults::setPreferencesDirectory(Path() + "/prefs");
  fnd::UserDefaults::setStandardDomain(kDomain);
  fnd::UserDefaults::resetStandardUserDefaults();
}

// The folder member is destroyed after this body, so the resets run while the directory still
// exists.
Private_Root::~Private_Root() {
  pgs::NQLProfileManager::Reset_Shared_Profile_Manager();
  pgs::Profiles_And_Gps_UI::Install(nullptr);
  fnd::UserDefaults::resetStandardUserDefaults();
  fnd::Bundle::setMainBundlePath("");
}

std::string Private_Root::Preferences_File() const { return Path() + "/prefs/" + kDomain + ".plist"; }

fnd::Value Private_Root::On_Disk(const std::string& key) const {
  return fnd::UserDefaults::valueForKeyInDomain(key, kDomain, Path() + "/prefs");
}

fnd::Value Profile(const std::string& name, const std::string& technology, const std::string& type,
                   fnd::Value::Dictionary more) {
  // Written after `more` is passed in, so the three arguments win over equal keys there.
  more["Veldra Profile Name"] = fnd::Value(name);
  more["Veldra Profile Technology"] = fnd::Value(technology);
  more["Veldra Profile Type"] = fnd::Value(type);
  return fnd::Value(std::move(more));
}

std::vector<std::string> Stored_Names() {
  std::vector<std::string> names;
  for (const auto& p : pgs::NQLProfileManager::Read_Profiles()) names.push_back(p["Veldra Profile Name"].toString("<none>"));
  return names;
}

}  // namespace pgs_test
