#pragma once
// The profile menu of the main window (`createProfileMenuForTechnology:`), as a description the
// main window turns into its pop-up menu: a title, the automatic-enabling switch, the delegate and
// one item per listed profile. Choosing an item sends `changeProfilePriority:` with the item's tag
// (the profile's index in the whole store) to the item's target.

#include <string>
#include <vector>

#include <QImage>

namespace pgs {

class Window_Backpanel_Services;

struct Profile_Menu_Item {
  std::string title;
  std::string action = "changeProfilePriority:";
  std::string keyEquivalent;                    // always empty
  Window_Backpanel_Services* target = nullptr;  // the back panel (may be null early in start-up)
  long tag = 0;                                 // index of the profile in the store
  std::string iconPath;                         // "Veldra Profile Icon Path 1", may be empty
  QImage image;                                 // the icon at 16 x 16; null when it did not load
};

struct Profile_Menu {
  std::string title = "profiles";
  bool autoenablesItems = false;
  Window_Backpanel_Services* delegate = nullptr;
  std::vector<Profile_Menu_Item> items;
};

}  // namespace pgs
