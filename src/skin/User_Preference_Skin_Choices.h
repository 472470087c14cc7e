#pragma once
// User_Preference_Skin_Choices: the reader of the user's skin choice file "skinchoice.plist", a
// property-list dictionary whose key "Skin GUI User Choice" holds the skin number. A stored value
// above 1000 (read as unsigned, so any negative value too) is taken as 0.

#include <cstdint>
#include <string>

namespace skin {

class User_Preference_Skin_Choices {
 public:
  // `Init_With_Path:`.
  explicit User_Preference_Skin_Choices(std::string path) : registry_File_Path(std::move(path)) {}
  // Sets `choice` to 0; true (and the stored number) when the path names a plain file holding a
  // dictionary with "Skin GUI User Choice".
  bool Fetch_User_Skin_Gui_Choice(std::uint32_t* choice) const;
  // Answers true and does nothing.
  bool Delete_Preference_File() const { return true; }

 private:
  std::string registry_File_Path;
};

}  // namespace skin
