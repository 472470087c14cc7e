/*
 * Calls are kept as short texts in the order they arrive, so a test can compare a whole sequence
 * at once. Answers come from public fields, which a test sets before it runs the code under test.
 * The object must exist before that code asks for the application delegate, and it must outlive
 * the last such call.
 */
#pragma once
// A stand-in application controller for the tests of the alerts, dialogs, XML reader and text
// utilities: it records log lines and the controller calls made, answers localised texts from a
// table, and registers itself for its lifetime.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controller_api/Controller_Dialog_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"

namespace app::testing {

class Dialog_Test_Controller : public Controller_Services_Defaults, public Controller_Dialog_Services_Defaults {
 public:
  Dialog_Test_Controller() { Set_Tarvel_CM_App_Delegate(this); }
  // Clears the delegate without restoring an earlier one, so of two overlapping controllers the
  // first to go leaves none registered.
  ~Dialog_Test_Controller() override { Set_Tarvel_CM_App_Delegate(nullptr); }

  void Log_Error(const std::string& message, const std::string& module) override {
    logs.push_back(module.empty() ? message : module + ": " + message);
  }
  std::string Get_Multilanguage_String(const std::string& key) override {
    auto it = texts.find(key);
    // A key without a text gives a visible marker, and find() keeps the lookup from adding an
    // empty entry.
    return it == texts.end() ? "#####" : it->second;
  }
  bool Set_Current_Window_Level(Window_Level level) override {
    // Any level other than Normal is recorded as floating.
    calls.push_back(level == Window_Level::Normal ? "level normal" : "level floating");
    return true;
  }

  void Close_Splash_Screen_If_Visible() override { calls.push_back("close splash"); }
  bool Get_Main_Window_Floating_Window_State_Lower_Temporary() override {
    calls.push_back("lower main window");
    return mainWindowFloats;
  }
  void Reset_Main_Window_Floating_Window_State(bool floating) override {
    calls.push_back(floating ? "raise main window" : "reset main window");
  }
  void checkWindowFloatSetting() override { calls.push_back("check float setting"); }
  void Open_Help_Page_For_Anchor_Suffix(const std::string& anchor) override { calls.push_back("help " + anchor); }
  void showHelp() override { calls.push_back("general help"); }
  void Beep() override { calls.push_back("beep"); }
  bool Ask_User_To_Abort_Before_Nib_Unpack(unsigned kind, const std::string& extra) override {
    // The space before the extra text stays when that text is empty: kind 2 gives "ask abort 2 ".
    calls.push_back("ask abort " + std::to_string(kind) + " " + extra);
    return answerAbort;
  }
  void Terminate_Application() override { calls.push_back("terminate"); }

  std::vector<std::string> logs;
  std::vector<std::string> calls;
  std::map<std::string, std::string> texts;
  bool mainWindowFloats = false;
  bool answerAbort = false;
};

}  // namespace app::testing
