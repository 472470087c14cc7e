#pragma once
// NQLProfileManager: the connection profile store. Every connection profile of every technology
// is one dictionary (Connection_Profile) in one ordered array under the user-defaults key
// "%@ Profiles" ("%@" is the main bundle's CFBundleExecutable); the order is the priority order
// and every lookup answers the first match. The manager keeps no copy of the store: every
// operation reads the whole array (NQLSettings getDictionaryArrayForKey) and every change writes
// it back whole and synchronizes at once (changeDictionaryArray). Removals walk the array from its
// end and write only when something changed.
//
// The only state is the current profile: the profile of the connection in progress (a copy), set
// by the device manager when a connection starts and cleared by
// handleConnectionOptionsForCurrentProfile() when the link is up.
//
// Carrier profiles come from the update client's cached WiMAX carrier file
// (NQLProfileManager_Carrier_Import.cpp); the whole store is exported to and imported from one
// enciphered keyed-archive file (NQLProfileManager_IEF_File.cpp).
//
// The shared manager is made on first use of sharedProfileManager(), which then imports the WiMAX
// carrier profiles when the cached file is newer than the last import, adds the default
// "CDMA Devices" profile when there is none, and removes every "GSM Devices" and "WiFi" profile.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Value.h"
#include "profiles_and_gps/Profile_Menu.h"

namespace fnd {
class XmlNode;
}

namespace pgs {

// The store's user-defaults key before expansion.
inline constexpr const char* k_Profiles_Key = "%@ Profiles";
// The dictionary of the date of the carrier file imported last, per technology.
inline constexpr const char* k_Profile_Check_Key = "Profile Check";

class NQLProfileManager {
 public:
  // The shared manager, made (with the start-up steps above) on first use.
  static NQLProfileManager& sharedProfileManager();
  // Forgets the shared manager so that the next sharedProfileManager() starts afresh (tests).
  static void Reset_Shared_Profile_Manager();

  NQLProfileManager() = default;
  NQLProfileManager(const NQLProfileManager&) = delete;
  NQLProfileManager& operator=(const NQLProfileManager&) = delete;

  // --- lookups
  // The first stored profile of `technology` that is not virgin; with `ignoreMode` a profile whose
  // "Veldra Profile Mode" equals it is skipped (one without a mode is taken). Null when none.
  fnd::Value findProfileForTechnology(const std::optional<std::string>& technology,
                                      const std::optional<std::string>& ignoreMode) const;
  // Every stored profile of `technology` (virgin ones included), in store order; empty for nullopt.
  fnd::Value::Array profilesForTechnology(const std::optional<std::string>& technology) const;
  long countProfilesForTechnology(const std::optional<std::string>& technology) const;

  // --- making and removing
  // A new, unsaved profile of `technology` from the template (not stored).
  fnd::Value createProfileForTechnology(const std::string& technology) const;
  // Appends the default profile of `technology` when the store has none of it.
  void createDefaultProfileIfNeeded(const std::string& technology);
  // Removes every profile of `technology` whose "Veldra Profile Type" equals `withType` (any type
  // for nullopt).
  void removeProfilesForTechnology(const std::string& technology, const std::optional<std::string>& withType);
  // Removes every "Carrier" profile.
  void removeCarrierProfiles();
  // For a WiMAX profile: the feature file's customer name of the technology becomes its name.
  void checkNameOverride(fnd::Value& profile) const;

  // --- menu and current profile
  Profile_Menu createProfileMenuForTechnology(const std::optional<std::string>& technology) const;
  fnd::Value getCurrentProfile() const { return currentProfile_; }
  void setCurrentProfile(fnd::Value profile) { currentProfile_ = std::move(profile); }
  // After the link is up: the profile's web page, the drawer's automatic applications; then the
  // current profile is cleared.
  void handleConnectionOptionsForCurrentProfile();
  // Queues the launch of every "auto" entry of "Regular Applications" on the drawer manager when
  // the current profile enables the application launcher.
  void checkApplicationLauncher();

  // --- carrier files (NQLProfileManager_Carrier_Import.cpp)
  void reloadCarrierProfiles() { importCarrierProfilesIfNeeded("WiMAX"); }
  void importCarrierProfilesIfNeeded(const std::string& technology);
  void importCarrierProfiles(const fnd::XmlNode& root, const std::optional<std::string>& technology,
                             const std::optional<std::string>& rootName);
  void addValues(const fnd::XmlNode& element, fnd::Value& profile) const;
  void addChildren(const fnd::XmlNode& element, const std::string& prefix, fnd::Value& profile) const;
  void addInternationalChildren(const fnd::XmlNode& element, fnd::Value& profile) const;

  // --- export and import file (NQLProfileManager_IEF_File.cpp)
  void exportAllProfilesToIEFfile();
  void importAllProfilesFromIEFfile();

  // --- the store
  static fnd::Value::Array Read_Profiles();
  static void Write_Profiles(const fnd::Value::Array& profiles);
  // The application bundle's resource folder, "/" and `relative` (an icon such as
  // "TechIcons/wimax.ico").
  static std::string Icon_Path(const std::string& relative);

 private:
  fnd::Value currentProfile_;
};

}  // namespace pgs
