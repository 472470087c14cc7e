/*
 * Feeds a combo box from a cached copy of a settings list and keeps the user's choice and search
 * term. Opening the box or asking for its count reloads the cache; the text and selection calls
 * then index that same cache, so the count should be asked first. Item numbers are one lower than
 * entry numbers throughout, because the first entry is held back. Choosing an item and typing both
 * replace the search term, but only choosing leaves a valid index behind.
 */
#include "profiles_and_gps/windows/NQLGPSAppsDataSource.h"

#include "foundation/RunLoop.h"
#include "profiles_and_gps/windows/Launcher_Entry.h"
#include "settings_and_logs/NQLSettings.h"

namespace pgs {

NQLGPSAppsDataSource& NQLGPSAppsDataSource::sharedInstance() {
  // Created on the first call and never deleted, so the reference stays good until the program
  // ends.
  static NQLGPSAppsDataSource* shared = new NQLGPSAppsDataSource();
  return *shared;
}

void NQLGPSAppsDataSource::Reload() {
  mGPSAppsArray = sal::NQLSettings::getDictionaryArrayForKey(std::string(Launcher_Entry::kGPS_Applications));
}

void NQLGPSAppsDataSource::comboBoxWillPopUp() { Reload(); }

long NQLGPSAppsDataSource::numberOfItemsInComboBox() {
  Reload();
  // Four entries give 3 items; the empty case is separate so that the count does not become -1.
  return mGPSAppsArray.empty() ? 0 : static_cast<long>(mGPSAppsArray.size()) - 1;
}

std::string NQLGPSAppsDataSource::comboBox_objectValueForItemAtIndex(long index) {
  const long entryIndex = index + 1;
  if (index < 0 || entryIndex >= static_cast<long>(mGPSAppsArray.size())) return "Empty";
  const fnd::Value& entry = mGPSAppsArray[entryIndex];
  for (const char* key : {Launcher_Entry::kGPSProfileName, Launcher_Entry::kProfileName, Launcher_Entry::kApplicationName}) {
    const std::string text = Launcher_Entry::text(entry, key);
    if (!text.empty()) return text;
  }
  return Launcher_Entry::text(entry, Launcher_Entry::kBarTooltip);
}

void NQLGPSAppsDataSource::comboBoxSelectionDidChange(long index, std::function<void(const std::string&)> setComboBoxText) {
  mSelectedIndex = static_cast<std::int32_t>(index);
  setRecentIndexChosen(static_cast<std::uint32_t>(index));
  const long entryIndex = index + 1;
  mSearchTerm = entryIndex >= 0 && entryIndex < static_cast<long>(mGPSAppsArray.size())
                    ? Launcher_Entry::text(mGPSAppsArray[entryIndex], Launcher_Entry::kParams)
                    : std::string();
  if (!setComboBoxText) return;
  // The delayed call carries its own copy of the term, so typing or another choice before it runs
  // does not change what it writes.
  const std::string term = mSearchTerm;
  fnd::RunLoop::main().performAfterDelay(0.0, [setComboBoxText, term] { setComboBoxText(term); },
                                         fnd::ModeSet::DefaultAndModal());
}

void NQLGPSAppsDataSource::fieldHasBeenChanged(const std::string& text) {
  recentIndexChosenValid = false;
  mSelectedIndex = 0;
  mSearchTerm = text;
}

long NQLGPSAppsDataSource::getSelectedIndex() const {
  // Item 2 gives entry 3. Since entry 0 is not offered as an item, 0 is free to mean that nothing
  // is chosen.
  return recentIndexChosenValid ? static_cast<long>(recentIndexChosen) + 1 : 0;
}

void NQLGPSAppsDataSource::setRecentIndexChosen(std::uint32_t index) {
  recentIndexChosen = index;
  recentIndexChosenValid = true;
}

}  // namespace pgs
