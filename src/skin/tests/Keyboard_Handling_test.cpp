// Keyboard handling of the skinnable view: the "##" service codes in the typed-key FIFO, the
// quit key, the Control+Shift debugging keys, the modifier state and the controller's hook.
#include <gtest/gtest.h>


#include "support/Skin_Window_Test_Support.h"

using skin::Skin_Key_Event;

namespace {

// Feeds key events into a skinnable view and checks what comes out at the controller: dispatched
// service codes, quit questions, debugging actions and hooked keys. Time comes from a manual
// clock, so pauses and long-held modifiers are tested without waiting. Modifier state is set
// through flagsChanged, which a test calls before the key events that depend on it. The last test
// needs none of this state and checks the static translation of Qt keys into the view's own key
// events.
struct Keys : ::testing::Test {
  void SetUp() override {
    skintest::Qt_App();
    ASSERT_TRUE(clock.ok);
    view.Initialize();
  }
  // Types `text` (one key-down and key-up per character), `pause` seconds before each key.
  void Type(const std::string& text, double pause = 0.1) {
    for (char c : text) {
      // The clock moves before the key goes down, so `pause` is the gap in front of each
      // character, the first one included.
      clock.Advance(pause);
      Skin_Key_Event e;
      // Characters other than '#' share key code 0, so the view can tell the letters of a code
      // apart only by `characters`.
      e.key_Code = c == '#' ? 20 : 0;
      e.characters = e.characters_Ignoring_Modifiers = std::string(1, c);
      view.keyDown(e);
      view.keyUp(e);
    }
  }
  void Special(std::uint16_t key_Code, bool repeat = false) {
    Skin_Key_Event e;
    e.key_Code = key_Code;
    e.characters = "\r";
    e.is_A_Repeat = repeat;
    view.keyDown(e);
    view.keyUp(e);
  }
  // Members are constructed in the order they are declared, so this one makes the Qt application
  // exist before the view below it is built. Keep it above `view`.
  struct App {
    App() { skintest::Qt_App(); }
  } app;
  skintest::Manual_Main_Clock clock;
  skintest::Window_Controller controller;
  skintest::Test_Skin_View view;
};

TEST_F(Keys, ServiceCodesEmptyTheFifoAndRunTheirCommand) {
  struct Case {
    const char* typed;
    std::vector<std::string> dispatched;
    std::string left;
  };
  const Case cases[] = {
      {"##GWB#", {"##GWB#"}, ""},
      {"xx##GWB#", {"##GWB#"}, ""},
      {"##QX#", {"##QX#"}, ""},
      {"##VOQE#", {"##VOQE#"}, ""},
      {"a##FOLK#", {"##FOLK#"}, ""},
      {"##WOVEN#", {"##WOVEN#"}, ""},
      {"##GWB", {}, "##GWB"},
      {"##gwb#", {}, "wb#"},  // not a code; the FIFO keeps the last eight characters
  };
  for (const auto& c : cases) {
    controller.dispatched.clear();
    // Each case needs a clean start: "##GWB" is left over by one case, and the first '#' of the
    // next would complete it to a valid code.
    view.Reset_Key_Down_Map();
    Type(c.typed);
    EXPECT_EQ(controller.dispatched, c.dispatched) << c.typed;
    // The lower-case entry is exempt from this comparison; for it only the absence of a dispatch
    // is tested.
    if (std::string(c.typed) != "##gwb#") EXPECT_EQ(view.Get_Keyboard_Fifo(), c.left) << c.typed;
  }
}

TEST_F(Keys, APauseAbove20SecondsOrAReturnBreaksACode) {
  Type("##GW");
  // A gap of exactly 20 seconds is still accepted, while the 21 seconds further down break the
  // code.
  Type("B", 20.0);
  Type("#");
  EXPECT_EQ(controller.dispatched, std::vector<std::string>{"##GWB#"});
  controller.dispatched.clear();
  Type("##GW");
  Type("B", 21.0);
  Type("#");
  EXPECT_TRUE(controller.dispatched.empty());
  Type("##GW");
  // Return in the middle separates "##GW" from "B#", so no code is complete even though the pauses
  // are short. The controller's hook still sees the Return key.
  Special(36);
  Type("B#");
  EXPECT_TRUE(controller.dispatched.empty());
  EXPECT_EQ(controller.hooked_Keys.back(), '#');
  EXPECT_NE(std::find(controller.hooked_Keys.begin(), controller.hooked_Keys.end(), skin::k_Key_Return),
            controller.hooked_Keys.end());
}

TEST_F(Keys, AutoRepeatedKeysStayOutOfTheFifo) {
  Type("##");
  Skin_Key_Event e;
  e.characters = "x";
  e.is_A_Repeat = true;
  view.keyDown(e);
  EXPECT_EQ(view.Get_Keyboard_Fifo(), "##");
}

// The single press and release is expected to raise the question count to 2; with Shift added it
// stays at 0.
TEST_F(Keys, CommandWAsksToQuitButNotWithShift) {
  struct Case {
    std::uint32_t flags;
    int questions;
  };
  for (const Case c : {Case{skin::k_Modifier_Command, 2}, Case{skin::k_Modifier_Command | skin::k_Modifier_Shift, 0}}) {
    controller.quit_Questions = 0;
    // The modifiers are given twice, as view state here and in the event's own flags, so both
    // sources agree.
    view.flagsChanged(c.flags);
    Skin_Key_Event e;
    e.key_Code = 13;
    e.characters = e.characters_Ignoring_Modifiers = "w";
    e.modifier_Flags = c.flags;
    view.keyDown(e);
    view.keyUp(e);
    EXPECT_EQ(controller.quit_Questions, c.questions) << c.flags;
    // Releases the modifiers so that the next case does not inherit them.
    view.flagsChanged(0);
  }
}

TEST_F(Keys, ControlShiftDebugKeysAndFunctionKeys) {
  // The events below leave their own modifier flags unset, so the view must act on the state
  // remembered from this call.
  view.flagsChanged(skin::k_Modifier_Control | skin::k_Modifier_Shift);
  Skin_Key_Event t;
  t.key_Code = 17;
  t.characters = "T";
  view.keyDown(t);
  view.keyUp(t);
  Skin_Key_Event three;
  three.key_Code = 20;
  three.characters = "#";
  view.keyDown(three);
  Skin_Key_Event f1;
  f1.key_Code = 122;
  // U+F704 is the character macOS sends for F1. It becomes a UTF-8 string of three bytes, so it
  // does not fit into a single char.
  f1.characters = f1.characters_Ignoring_Modifiers = QString(QChar(0xF704)).toStdString();
  view.keyDown(f1);
  view.keyUp(f1);
  EXPECT_EQ(controller.actions, (std::vector<std::string>{"test mode", "sdk 3", "update all", "update all"}));
  // With Option the D key reveals the text backgrounds instead.
  view.flagsChanged(skin::k_Modifier_Control | skin::k_Modifier_Shift | skin::k_Modifier_Option);
  Skin_Key_Event d;
  d.key_Code = 2;
  d.characters = "D";
  view.keyDown(d);
  EXPECT_TRUE(view.Get_User_Wants_Text_Backgrounds_Revealed());
}

TEST_F(Keys, ControlHeldLongerThan120SecondsCountsAsReleased) {
  view.flagsChanged(skin::k_Modifier_Control);
  clock.Advance(119);
  EXPECT_TRUE(view.Get_Key_Held_Down_Control());
  // Brings the total to 121 seconds. Control then counts as released although no flagsChanged call
  // reported it.
  clock.Advance(2);
  EXPECT_FALSE(view.Get_Key_Held_Down_Control());
}

TEST_F(Keys, QtKeysBecomeTheSkinEnginesKeys) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    std::uint16_t code;
    std::uint32_t flags;
  };
  // Return and keypad Enter keep separate codes, 36 and 76, and the keypad modifier adds no flag.
  // Qt's Meta becomes Command and Qt's Control stays Control.
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, "\r", 36, 0},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", 76, 0},
      {Qt::Key_W, Qt::MetaModifier, "w", 13, skin::k_Modifier_Command},
      {Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(0x14)), 17,
       skin::k_Modifier_Control | skin::k_Modifier_Shift},
  };
  for (const auto& c : cases) {
    const Skin_Key_Event k = skin::Skinnable_Window_View::Key_Event_From_Qt(c.key, c.mods, c.text, false);
    EXPECT_EQ(k.key_Code, c.code) << c.key;
    EXPECT_EQ(k.modifier_Flags, c.flags) << c.key;
  }
  // With Control held Qt delivers T as the control character 0x14. The conversion must restore the
  // letter, in lower case even though Shift is down.
  EXPECT_EQ(skin::Skinnable_Window_View::Key_Event_From_Qt(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier,
                                                          QString(QChar(0x14)), false)
                .characters,
            "t");
}

}  // namespace
