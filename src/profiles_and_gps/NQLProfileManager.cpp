/*
 * Keeps the connection profiles as one array of dictionaries in the settings. Nothing is cached:
 * queries read the array anew, and edits read it, change the copy and write it back whole. The
 * first access to the shared manager prepares the array per technology, before callers see it. New
 * profiles are built as templates that the caller has to store, while the default profile is
 * stored at once. After a connection, the current profile decides which browser and applications
 * are launched, once.
 */
#include "profiles_and_gps/NQLProfileManager.h"

#include <memory>

#include "controller_api/Controller_Profiles_And_Gps_Services.h"
#include "foundation/Bundle.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "profiles_and_gps/Drawer_Manager_Services.h"
#include "profiles_and_gps/Profile_Edition_Settings.h"
#include "profiles_and_gps/Profile_Update_Registry.h"
#include "profiles_and_gps/Profiles_And_Gps_UI.h"
#include "settings_and_logs/Main_Bundle_Info.h"
#include "settings_and_logs/NQLSettings.h"

namespace pgs {
namespace {

std::unique_ptr<NQLProfileManager> g_shared;

const char* const k_Centre_Frequencies[] = {
    "2499000", "2505250", "2510250", "2515250", "2521750", "2526750", "2531751", "2538250", "2543250",
    "2548250", "2554750", "2559750", "2564750", "2621000", "2627250", "2632250", "2637250", "2643750",
    "2648750", "2653750", "2660250", "2665250", "2670250", "2676750", "2681750", "2686750", "2575000",
    "2581000", "2587000", "2593000", "2599000", "2605000", "2611000"};

// Gives nullptr both for a missing key and for a value that is not a string. The pointer refers
// into `profile`, so it must not outlive that value or a change to it.
const std::string* String_Of(const fnd::Value& profile, std::string_view key) {
  const fnd::Value* v = profile.find(key);
  return v ? v->string() : nullptr;
}

// The comparison is exact, case included, and a missing key matches nothing, not even an empty
// text.
bool Equals(const fnd::Value& profile, std::string_view key, std::string_view expected) {
  const std::string* s = String_Of(profile, key);
  return s && *s == expected;
}

// The GPRS network file's value at the path of network 1, else at the plain path.
std::optional<std::string> Gprs_Value(Profile_Update_Registry& registry, const std::string& item) {
  // For "apn" this asks for "gprs ::network :>id :=1 ::apn" first and for "gprs ::network ::apn"
  // only when that has no value.
  if (auto v = registry.Get_Gprs_Feature("gprs ::network :>id :=1 ::" + item)) return v;
  return registry.Get_Gprs_Feature("gprs ::network ::" + item);
}

}  // namespace

NQLProfileManager& NQLProfileManager::sharedProfileManager() {
  if (!g_shared) {
    // The pointer is set before the set-up steps run, so a step that asks for the shared manager
    // gets this instance instead of building another.
    g_shared = std::make_unique<NQLProfileManager>();
    g_shared->importCarrierProfilesIfNeeded("WiMAX");
    g_shared->createDefaultProfileIfNeeded("CDMA Devices");
    // No type is given, so profiles of these two technologies go whatever their type, at every
    // first access.
    g_shared->removeProfilesForTechnology("GSM Devices", std::nullopt);
    g_shared->removeProfilesForTechnology("WiFi", std::nullopt);
  }
  return *g_shared;
}

void NQLProfileManager::Reset_Shared_Profile_Manager() { g_shared.reset(); }

fnd::Value::Array NQLProfileManager::Read_Profiles() { return sal::NQLSettings::getDictionaryArrayForKey(k_Profiles_Key); }

// Replaces the whole stored list, so callers must pass every profile they want to keep, not just
// the changed ones.
void NQLProfileManager::Write_Profiles(const fnd::Value::Array& profiles) {
  sal::NQLSettings::changeDictionaryArray(profiles, k_Profiles_Key);
}

std::string NQLProfileManager::Icon_Path(const std::string& relative) {
  auto bundle = fnd::Bundle::mainBundle();
  std::string resources = bundle ? bundle->resourcePath() : std::string();
  return resources + "/" + relative;
}

fnd::Value NQLProfileManager::findProfileForTechnology(const std::optional<std::string>& technology,
                                                       const std::optional<std::string>& ignoreMode) const {
  for (const fnd::Value& profile : Read_Profiles()) {
    // A profile still marked as virgin, as createProfileForTechnology makes it, is passed over and
    // cannot be picked here.
    if (Equals(profile, "Virgin Profile", "Yes")) continue;
    const std::string* tech = String_Of(profile, "Veldra Profile Technology");
    if (!tech || !technology || *tech != *technology) continue;
    if (!ignoreMode) return profile;
    const std::string* mode = String_Of(profile, "Veldra Profile Mode");
    // `ignoreMode` excludes only profiles that carry exactly that mode; one without any mode still
    // qualifies. The first match in stored order wins.
    if (!mode || *mode != *ignoreMode) return profile;
  }
  return {};
}

// Unlike findProfileForTechnology, this includes virgin profiles, and so does the count built on
// it.
fnd::Value::Array NQLProfileManager::profilesForTechnology(const std::optional<std::string>& technology) const {
  fnd::Value::Array result;
  if (!technology) return result;
  for (const fnd::Value& profile : Read_Profiles())
    if (Equals(profile, "Veldra Profile Technology", *technology)) result.push_back(profile);
  return result;
}

long NQLProfileManager::countProfilesForTechnology(const std::optional<std::string>& technology) const {
  return static_cast<long>(profilesForTechnology(technology).size());
}

// Builds a template and returns it without storing it. The common keys are set first, then those
// of the technology; an unknown technology gets just the common ones.
fnd::Value NQLProfileManager::createProfileForTechnology(const std::string& technology) const {
  fnd::Value p = fnd::Value::dictionaryOf({
      {"Veldra Profile Name", "<Untitled Profile>"},
      {"Veldra Profile Mode", "Automatic"},
      {"Veldra Profile Type", "User"},
      {"Veldra Profile Technology", technology},
      {"Veldra Profile Auto Launch VPN", "No"},
      {"Veldra Profile Enable Application Launcher", "No"},
      {"Veldra Profile Auto Launch Browser", "No"},
      {"Veldra Profile Auto Launch Browser URL", ""},
      {"Virgin Profile", "Yes"},
      {"Veldra User Generated Profile", "Yes"},
  });
  if (technology == "CDMA Devices" || technology == "GSM Devices") {
    p.set("Veldra Profile Icon Path 1", Icon_Path("TechIcons/mobile.ico"));
    auto* role = app::Controller_Profiles_And_Gps();
    Profile_Update_Registry* registry = role ? role->Get_Profile_Update_Registry() : nullptr;
    if (registry) {
      // Pairs each item of the network file with the profile key it fills. An item found at
      // neither path leaves its key unset instead of storing an empty text, and without a registry
      // all four stay unset.
      const std::pair<const char*, const char*> items[] = {{"apn", "Access Point Name"},
                                                           {"dialnum", "Dialed Number"},
                                                           {"username", "identity.username"},
                                                           {"password", "identity.password"}};
      for (const auto& [item, key] : items)
        if (auto value = Gprs_Value(*registry, item)) p.set(key, *value);
    }
  } else if (technology == "WiFi") {
    p.set("Veldra Profile Icon Path 1", Icon_Path("TechIcons/WiFi.ico"));
  } else if (technology == "WiMAX") {
    p.set("Veldra Profile Icon Path 1", Icon_Path("TechIcons/wimax.ico"));
    p.set("NorquillEapMethod.ConnectionData.AllowCertificate", "Yes");
    p.set("NorquillEapMethod.ConnectionData.SavingCredentialsAllowed", "Yes");
    p.set("NorquillEapMethod.ConnectionData.UseAnonymousForPhase1", "Yes");
    // Some values here are "yes" and others "Yes". As Equals in this code tells them apart, keep
    // each spelling when editing.
    p.set("NorquillEapMethod.ConnectionData.UseSessionResumption", "yes");
    p.set("NorquillEapMethod.ConnectionData.VerifyServerCertificate", "No");
    p.set("attemptdevicecertfirst", "Yes");
    p.set("NorquillEapMethod.Type", "13");
    p.set("NorquillEapMethod.UserData.CredentialsValid", "yes");
    p.set("NorquillEapMethod.UserData.SaveCredentials", "yes");
    p.set("NorquillEapMethod.UserData.Subject", k_DEFAULT_WIMAX_DEVICE_IDENTITY);
    p.set("NorquillEapMethod.UserData.UserName", k_DEFAULT_WIMAX_DEVICE_IDENTITY);
    p.set("NorquillEapMethod.UserData.Thumbprint", k_DEFAULT_WIMAX_CERT_THUMBPRINT);
    // Stored as literal text; nothing in this method replaces it with an address.
    p.set("identity.username", "%MACADDR%");
    // The realm is stored with its leading "@", so code that joins it to the user name must not
    // add another.
    p.set("identity.realm", std::string("@") + k_DEFAULT_WIMAX_REALM);
    p.set("bw10MHz", "1");
    p.set("bw5MHz", "1");
    p.set("bw875MHz", "0");
    p.set("bw7MHz", "0");
    p.set("napids", fnd::Value::arrayOf({"000002", "000004"}));
    p.set("UseNapFiltering", "Yes");
    fnd::Value::Array frequencies;
    // The frequencies are stored as strings, like the bandwidth flags and the network ids above.
    for (const char* f : k_Centre_Frequencies) frequencies.emplace_back(f);
    p.set("centerfrequency", fnd::Value(std::move(frequencies)));
  }
  return p;
}

void NQLProfileManager::createDefaultProfileIfNeeded(const std::string& technology) {
  // One existing profile of the technology, virgin or not, is enough to stop here, so repeated
  // starts do not add further defaults.
  if (countProfilesForTechnology(technology) != 0) return;
  std::string name = "Mobile Broadband";
  // The bundle's default profile name wins over its network service name; "Mobile Broadband"
  // remains when neither is present.
  if (auto n = sal::Main_Bundle_Info_String("ZV_DefaultProfileName"))
    name = *n;
  else if (auto s = sal::Main_Bundle_Info_String("ZV_NetworkServiceName"))
    name = *s;
  // Carries no virgin mark, so findProfileForTechnology can return it straight away.
  fnd::Value p = fnd::Value::dictionaryOf({
      {"Veldra Profile Type", "User"},
      {"Veldra Profile Technology", technology},
      {"Veldra Profile Disable Remove", "Yes"},
      {"Veldra Profile Icon Path 1", Icon_Path("TechIcons/mobile.ico")},
      {"Veldra Profile Name", name},
      {"Veldra Profile Auto Launch Browser URL", ""},
      {"Veldra Profile Auto Launch VPN", "No"},
      {"Veldra Profile Enable Application Launcher", "No"},
      {"Veldra Profile Auto Launch Browser", "No"},
      {"Veldra Profile Mode", "Automatic"},
  });
  // Has to come before the profile is moved into the array; for a technology other than WiMAX it
  // changes nothing.
  checkNameOverride(p);
  fnd::Value::Array profiles = Read_Profiles();
  profiles.push_back(std::move(p));
  Write_Profiles(profiles);
}

void NQLProfileManager::removeProfilesForTechnology(const std::string& technology,
                                                    const std::optional<std::string>& withType) {
  fnd::Value::Array profiles = Read_Profiles();
  bool changed = false;
  // Walks from the end because erasing shifts only the entries behind, which were already checked.
  // Of entries 0 to 3, erasing 2 moves 3 into its place and the loop goes on with 1.
  for (size_t i = profiles.size(); i-- > 0;) {
    const fnd::Value& p = profiles[i];
    if (!Equals(p, "Veldra Profile Technology", technology)) continue;
    if (withType && !Equals(p, "Veldra Profile Type", *withType)) continue;
    profiles.erase(profiles.begin() + static_cast<long>(i));
    changed = true;
  }
  // Settings are written only when something was removed, so the usual start with nothing to prune
  // causes no write.
  if (changed) Write_Profiles(profiles);
}

// Goes by type alone and so removes carrier profiles of every technology, with the same backward
// walk as removeProfilesForTechnology.
void NQLProfileManager::removeCarrierProfiles() {
  fnd::Value::Array profiles = Read_Profiles();
  bool changed = false;
  for (size_t i = profiles.size(); i-- > 0;) {
    if (!Equals(profiles[i], "Veldra Profile Type", "Carrier")) continue;
    profiles.erase(profiles.begin() + static_cast<long>(i));
    changed = true;
  }
  if (changed) Write_Profiles(profiles);
}

void NQLProfileManager::checkNameOverride(fnd::Value& profile) const {
  if (!Equals(profile, "Veldra Profile Technology", "WiMAX")) return;
  app::Controller_Services* controller = app::tarvelCMAppDelegate();
  if (!controller) return;
  // The profile keeps its name when the feature has no value.
  if (auto name = controller->Get_Feature(
          "fm ::group ::feature :>id :=WiMax ::setting :>id :=CustomerPreferredTechName ::value"))
    profile.set("Veldra Profile Name", *name);
}

Profile_Menu NQLProfileManager::createProfileMenuForTechnology(const std::optional<std::string>& technology) const {
  Profile_Menu menu;
  auto* role = app::Controller_Profiles_And_Gps();
  Window_Backpanel_Services* backpanel = role ? role->Get_Current_Window_Backpanel() : nullptr;
  menu.delegate = backpanel;
  fnd::Value::Array profiles = Read_Profiles();
  for (size_t i = 0; i < profiles.size(); ++i) {
    const fnd::Value& p = profiles[i];
    // No technology means no filter, so the menu then lists every profile that has a name.
    if (technology && !Equals(p, "Veldra Profile Technology", *technology)) continue;
    const std::string* name = String_Of(p, "Veldra Profile Name");
    if (!name) continue;
    Profile_Menu_Item item;
    item.title = *name;
    item.target = backpanel;
    // The tag is the position in the full stored array, not in the menu: with a CDMA profile at 0
    // and a WiMAX one at 1, a WiMAX menu has a single item with tag 1. Adding, removing or
    // reordering profiles makes the tags of an existing menu stale.
    item.tag = static_cast<long>(i);
    if (const std::string* icon = String_Of(p, "Veldra Profile Icon Path 1")) {
      item.iconPath = *icon;
      QImage image(QString::fromStdString(*icon));
      // An icon that cannot be loaded leaves the item without an image but keeps its path. Others
      // are forced to 16 by 16, so one that is not square gets distorted.
      if (!image.isNull()) item.image = image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    menu.items.push_back(std::move(item));
  }
  return menu;
}

void NQLProfileManager::handleConnectionOptionsForCurrentProfile() {
  if (currentProfile_ && Equals(currentProfile_, "Veldra Profile Auto Launch Browser", "Yes")) {
    const std::string* url = String_Of(currentProfile_, "Veldra Profile Auto Launch Browser URL");
    // Auto launch without a URL opens the default browser by itself, which is the case for a
    // profile that keeps the empty URL it was created with.
    if (url && !url->empty()) {
      app::Controller_Log(fnd::substitute("Launching URL with browser : %@", *url));
      Profiles_And_Gps_UI::shared().Open_URL(*url);
    } else {
      Profiles_And_Gps_UI::shared().Launch_Default_Browser();
    }
  }
  if (currentProfile_) checkApplicationLauncher();
  // Cleared last, since checkApplicationLauncher reads the current profile. With it empty, a
  // repeated call launches nothing until a profile is set again.
  currentProfile_ = fnd::Value();
}

void NQLProfileManager::checkApplicationLauncher() {
  auto* role = app::Controller_Profiles_And_Gps();
  // Without a drawer manager nothing could perform the launches, so none are queued.
  if (!role || !role->Get_Dropdown_Drawer_Manager()) return;
  if (!currentProfile_ || !Equals(currentProfile_, "Veldra Profile Enable Application Launcher", "Yes")) return;
  app::Controller_Log("Launching Applications");
  fnd::Value::Array entries = sal::NQLSettings::getDictionaryArrayForKey(std::string("Regular Applications"));
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!Equals(entries[i], "GPS Launch Type", "auto")) continue;
    // Counts skipped entries too, because the drawer manager addresses the same settings list by
    // position: for manual, auto, auto the queued indexes are 1 and 2. It is captured by value, as
    // the loop is over when the call runs.
    long index = static_cast<long>(i);
    // Queued on the main thread; the drawer manager is looked up again when the call runs.
    fnd::RunLoop::main().post([index] {
      auto* r = app::Controller_Profiles_And_Gps();
      if (Drawer_Manager_Services* drawer = r ? r->Get_Dropdown_Drawer_Manager() : nullptr)
        drawer->Perform_Action_Programmable_Apps_By_Index(index);
    });
  }
}

}  // namespace pgs
