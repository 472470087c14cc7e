#pragma once
// The texts the profile windows show of a profile: a key through the localised strings (the key
// itself when there is no translation) and the profile's name as shown (in the Kestrel Canada
// edition a "Carrier" profile's name is a key of the localised strings).

#include <string>

#include "foundation/Value.h"

namespace pgs {

class Profile_Texts {
 public:
  Profile_Texts() = delete;
  // `Get_Multilanguage_String:` of `key`; the key itself when the translation is missing or
  // "#####".
  static std::string Localised(const std::string& key);
  // "Veldra Profile Name" as the windows show it.
  static std::string Display_Name(const fnd::Value& profile);
};

}  // namespace pgs
