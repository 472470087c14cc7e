/*
 * Turns stored keys and profile names into display text, falling back to the untranslated text.
 */
#include "profiles_and_gps/windows/Profile_Texts.h"

#include "controller_api/Controller_Services.h"

namespace pgs {

std::string Profile_Texts::Localised(const std::string& key) {
  const std::string text = app::Controller_Text(key);
  // The condition covers both tests, since || binds tighter than the conditional operator.
  return text.empty() || text == "#####" ? key : text;
}

std::string Profile_Texts::Display_Name(const fnd::Value& profile) {
  const fnd::Value* name = profile.find("Veldra Profile Name");
  const std::string shown = name ? name->toString() : std::string();
  app::Controller_Services* controller = app::tarvelCMAppDelegate();
  const fnd::Value* type = profile.find("Veldra Profile Type");
  // Without a controller the stored name is shown unchanged; a missing name gives an empty text.
  if (controller && controller->Is_Skin_Choice_Kestrel_Canada() && type && type->toString() == "Carrier")
    return Localised(shown);
  return shown;
}

}  // namespace pgs
