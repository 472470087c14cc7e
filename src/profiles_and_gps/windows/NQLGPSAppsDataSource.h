#pragma once
// NQLGPSAppsDataSource: the data source of the main window's GPS search combo box. It offers the
// entries of the settings list "GPS Applications" except the first (re-read before each use),
// remembers the item the user chose and the search term: choosing an item takes that entry's
// "GPS Params" as the search term and puts it into the combo box; typing makes the typed text the
// search term and forgets the chosen item. One shared instance; main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Value.h"

namespace pgs {

class NQLGPSAppsDataSource {
 public:
  static NQLGPSAppsDataSource& sharedInstance();

  void comboBoxWillPopUp();
  long numberOfItemsInComboBox();
  // Entry i + 1's "GPS Profile Name", else "GPS Localized Profile Name", else
  // "GPS Application Name" (each when not empty), else "GPS Application Bar Tooltip"; "Empty"
  // without such an entry.
  std::string comboBox_objectValueForItemAtIndex(long index);
  // The user chose item `index`; `setComboBoxText` puts the search term into the combo box, on the
  // next pass of the run loop.
  void comboBoxSelectionDidChange(long index, std::function<void(const std::string&)> setComboBoxText);
  // The user typed `text` into the combo box.
  void fieldHasBeenChanged(const std::string& text);

  // The chosen entry's index in the list (the item + 1) while a choice is valid, else 0.
  long getSelectedIndex() const;
  const std::string& getSearchTerm() const { return mSearchTerm; }
  void setSearchTerm(const std::string& term) { mSearchTerm = term; }
  void setRecentIndexChosen(std::uint32_t index);

 private:
  void Reload();
  fnd::Value::Array mGPSAppsArray;
  std::int32_t mSelectedIndex = 0;
  std::uint32_t recentIndexChosen = 0;
  bool recentIndexChosenValid = false;
  std::string mSearchTerm;
};

}  // namespace pgs
