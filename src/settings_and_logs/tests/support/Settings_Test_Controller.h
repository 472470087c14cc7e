/*
 * Extends the recording controller with the roles the settings windows call, so that a window can
 * run without the application around it. Texts come from the real English strings file, loaded at
 * construction. Calls that would change a window or start an action append a short text to one of
 * two lists, and a test asks afterwards whether a given text is there. Features, consent and the
 * skin choice are plain fields the test sets before the window reads them. The two lists have no
 * lock, unlike the inherited log.
 */
#pragma once
// The application controller as the settings windows reach it: texts from the application
// bundle's English table, the window effects of the settings recorded, and the main window,
// settings-window and device roles with recorded actions.

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "controller_api/Controller_Main_Window_Build_Answers.h"
#include "controller_api/Controller_Settings_Window_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/Strings.h"
#include "foundation/StringsTable.h"
#include "support/Recording_Controller.h"

namespace sal_test {

class Settings_Test_Controller : public Recording_Controller,
                                 public app::Controller_Main_Window_Services_Defaults,
                                 public app::Controller_Main_Window_View_Services_Defaults,
                                 public app::Controller_Settings_Window_Services_Defaults,
                                 public app::Controller_Device_Services_Defaults {
 public:
  Settings_Test_Controller() {
    // Without the variable the path is taken from the current directory. If the file cannot be
    // loaded the table stays empty, and lookups then give "#####".
    const char* source = std::getenv("AIRDECK_TEST_SOURCE_DIR");
    if (auto t = fnd::StringsTable::load(std::string(source ? source : ".") +
                                         "/resources/bundle/English.lproj/InfoPlist.strings"))
      table = *t;
  }
  // Texts
  std::string Get_Multilanguage_String(const std::string& key) override {
    const std::string* text = table.find(key);
    return text ? *text : "#####";
  }
  std::string Get_Multilanguage_String_Insert_Vender_Name(const std::string& key) override {
    // A text "About %@" becomes "About Airdeck"; a missing key still gives "#####".
    std::string text = Get_Multilanguage_String(key);
    fnd::replaceAll(text, "%@", "Airdeck");
    return text;
  }
  using Recording_Controller::Get_Feature;
  // An absent path gives nullopt, while a path set to an empty string counts as present. The using
  // line above keeps the inherited overloads callable, which this override would otherwise hide.
  std::optional<std::string> Get_Feature(const std::string& path) override {
    auto it = features.find(path);
    return it == features.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  bool Get_Primary_Application_Fully_Initialiazed() override { return true; }
  // Effects of the settings
  void change_Window_Transpanency(float t) override { effects.push_back("transparency:" + std::to_string(t).substr(0, 3)); }
  bool Set_Current_Window_Level(app::Window_Level level) override {
    // Any level other than Floating is recorded as "level:normal".
    effects.push_back(level == app::Window_Level::Floating ? "level:floating" : "level:normal");
    return true;
  }
  void Settings_Menu_Mark(app::Settings_Menu menu, const std::string& title, bool on) override {
    // Marks in other menus leave no trace, and the on or off state is not recorded.
    if (menu == app::Settings_Menu::Transparency) effects.push_back("mark:" + title);
  }
  // Actions
  bool runModal_GPS_FUNC_PCA() override {
    actions.push_back("runModal_GPS_FUNC_PCA");
    // The call is recorded whether or not the test lets the user agree.
    return consent;
  }
  void doShowProfiles() override { actions.push_back("doShowProfiles"); }
  void doActivateDevice(devices::DeviceController*) override { actions.push_back("doActivateDevice"); }
  void doOMAType(unsigned type) override { actions.push_back("doOMAType:" + std::to_string(type)); }
  void openUpdatePRLWindow() override { actions.push_back("openUpdatePRLWindow"); }
  void doCheckForUpdates() override { actions.push_back("doCheckForUpdates"); }
  bool Is_Skin_Choice_Kestrel_Canada() override { return kestrel; }
  // Answered by two roles at once.
  bool Is_Skin_Choice_Product_Ostrowave() override { return true; }
  bool Is_Skin_Choice_Product_Harrowgate() override { return false; }
  void switchToCDMA() override { actions.push_back("switchToCDMA"); }

  // Looks for an exact text in both lists; it tells neither how often nor in which order things
  // happened.
  bool saw(const std::string& what) const {
    for (const auto& e : effects)
      if (e == what) return true;
    for (const auto& a : actions)
      if (a == what) return true;
    return false;
  }

  fnd::StringsTable table;
  std::map<std::string, std::string> features;
  // Transparency entries keep three characters of the number: 0.75 is formatted as "0.750000" and
  // recorded as "transparency:0.7", cut and not rounded.
  std::vector<std::string> effects, actions;
  bool consent = true;
  bool kestrel = false;
};

}  // namespace sal_test
