// Skinnable_Window_View: modifier state, the controller's keyboard hook, the quit key, the hidden
// debugging keys and the "##" service codes.
#include <QKeyEvent>
#include <cstring>
#include <map>

#include "controller_api/Controller_Skin_Window_Services.h"
#include "skin/Skin_Log.h"
#include "skin/Skinnable_Window_View.h"

namespace skin {

// Translates Qt key events into key codes, characters and modifier flags, tracks which modifiers
// are held, and keeps a short history of pressed keys that is compared with these codes.
// keyPressEvent and keyReleaseEvent bring the modifier state up to date before handing the key on,
// because Process_Down_Up_Key reads that state to choose between plain typing and the debugging
// keys. Presses reach the history through Add_Keydown_16_Bit_To_Keyboard_FIFO, which scans it
// after each one it stores. The longest codes have eight characters, exactly the history's limit,
// so a longer code could not match.
const std::array<const char*, 12> Skinnable_Window_View::k_Pound_Pound_Command_Strings = {
    "##VOQE#", "##QX#", "##ZUMO#", "##GWB#", "##FOLK#", "##PHV#",
    "##WOVEN#", "##TOH#", "##YEV#", "##KAWR#", "##BODEC#", "##HUFJO#"};

namespace {

// Function-key characters as the window system gives them (F1 is U+F704).
constexpr char16_t kF1 = 0xF704, kF3 = 0xF706, kF5 = 0xF708, kF6 = 0xF709, kF7 = 0xF70A;

std::u16string Utf16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

// A function-key character such as U+F704 becomes three bytes in UTF-8. Its string is therefore
// longer than one, which sends function keys down the loop at the end of Process_Down_Up_Key and
// not through the single-character branch.
std::string Utf8(char16_t c) { return QString(QChar(c)).toStdString(); }

}  // namespace

void Skinnable_Window_View::Reset_Key_Down_Map() {
  total_Keys_In_Fifo = 0;
  // Add_Keydown_16_Bit_To_Keyboard_FIFO accepts a limit of 1 to 8 and puts it back to 8 otherwise.
  keyboard_Commands_Fifo_Max = 8;
  keyboard_Commands_Fifo.fill(0);
  key_Code_8_Bit_Map.fill(0);
}

void Skinnable_Window_View::Set_Key_Held_Down_Control(bool down) {
  if (down) previous_Control_Key_Down_Timout = fnd::RunLoop::main().now();
  else previous_Control_Key_Down_Timout.reset();
  key_Held_Down_Control = down;
}

// A held Control counts for 120 seconds from the moment it was set, so a release that is not
// delivered stops mattering after that. With no time recorded, the flag alone decides.
bool Skinnable_Window_View::Get_Key_Held_Down_Control() const {
  if (!key_Held_Down_Control) return false;
  if (!previous_Control_Key_Down_Timout) return true;
  return fnd::RunLoop::main().now().since(*previous_Control_Key_Down_Timout) <= 120.0;
}

void Skinnable_Window_View::flagsChanged(std::uint32_t flags) {
  // The exclusive or leaves just the modifiers that differ. Going from Shift to Shift and Option
  // touches Option alone, and a Control key that stays down keeps its first time, so its 120
  // seconds are not renewed by other modifiers.
  const std::uint32_t changed = flags ^ previous_Keyboard_Control_Flags;
  Keyboard_Previous_Event_Time = fnd::RunLoop::main().now();
  if (changed & k_Modifier_Shift) key_Held_Down_Shift = flags & k_Modifier_Shift;
  if (changed & k_Modifier_Control) Set_Key_Held_Down_Control(flags & k_Modifier_Control);
  if (changed & k_Modifier_Option) key_Held_Down_Option = flags & k_Modifier_Option;
  if (changed & k_Modifier_Command) key_Held_Down_Command = flags & k_Modifier_Command;
  previous_Keyboard_Control_Flags = flags;
}

bool Skinnable_Window_View::Process_Down_Up_Key(const Skin_Key_Event& e, bool up) {
  const fnd::Date now = fnd::RunLoop::main().now();
  // More than 20 seconds of quiet forgets a half-typed code. flagsChanged refreshes the same time,
  // so the gap runs from the last key or modifier event.
  if (Keyboard_Previous_Event_Time && now.since(*Keyboard_Previous_Event_Time) > 20.0) total_Keys_In_Fifo = 0;
  auto* c = app::Controller_Skin_Window();
  auto hook = [&](std::uint16_t result, bool unknown) {
    if (c)
      c->Intercept_Another_Keyboard_Key_From_Backpanel(e.key_Code, unknown, result, key_Held_Down_Command,
                                                       key_Held_Down_Shift, key_Held_Down_Option,
                                                       Get_Key_Held_Down_Control());
  };
  std::uint16_t special = 0;
  switch (e.key_Code) {
    case 36: case 52: case 76: special = k_Key_Return; break;
    case 53: special = k_Key_Escape; break;
    case 51: case 56: case 58: case 59: special = k_Key_Delete; break;
    case 48: special = k_Key_Tab; break;
    case 78: special = k_Key_Keypad_Minus; break;
    case 69: special = k_Key_Keypad_Plus; break;
    default: break;
  }
  if (special) {
    // Of the special keys, Return alone is reported to the controller's hook, and on the press.
    // They all return here, before the quit key and the debugging keys are looked at.
    if (special == k_Key_Return && !up) hook(special, false);
    Add_Keydown_16_Bit_To_Keyboard_FIFO(special, up, e.is_A_Repeat);
    Keyboard_Previous_Event_Time = now;
    return true;
  }
  // A key that gives no text still counts as activity for the 20 second gap, but it is reported as
  // not handled and leaves the history alone.
  if (e.characters.empty()) {
    Keyboard_Previous_Event_Time = now;
    return false;
  }
  const bool control_Shift = Get_Key_Held_Down_Control() && key_Held_Down_Shift;
  if (e.characters.size() == 1) {
    const char ch = e.characters[0];
    // Command is read from the event, the other three from the tracked state. Both letter cases
    // are accepted, so Caps Lock makes no difference.
    if ((e.modifier_Flags & k_Modifier_Command) && !key_Held_Down_Shift && !key_Held_Down_Option &&
        !Get_Key_Held_Down_Control() && (ch == 'w' || ch == 'W'))
      if (c) c->verifyTerminate(this);
    if (!up) hook(std::uint16_t(static_cast<unsigned char>(ch)), false);
    // The cases are key codes from the table in Key_Event_From_Qt, not characters: 0 is A, 2 is D,
    // 35 is P, 29 is the digit 0, and 18 to 21 and 23 are the digits 1 to 5. The limit of 35
    // covers the highest case.
    if (!up && control_Shift && c && e.key_Code <= 35) {
      switch (e.key_Code) {
        case 0: c->Open_All_User_Cached_Items_Folder(); break;
        case 2:
          if (key_Held_Down_Option) {
            user_Wants_Text_Backgrounds_Revealed = !user_Wants_Text_Backgrounds_Revealed;
            update();
          } else {
            c->Disable_Primary_CCS_URL_Until_Quit();
          }
          break;
        case 8: c->Reveal_Debug_Windows_For_CCS_User_Accept(); break;
        case 11: c->Take_Screen_Shot_With_Alpha_Mask_For_Mac_Preview_PNG(); break;
        case 12: c->Enable_Alternative_CCS_Window_Until_Quit(); break;
        case 17: c->Enter_Exit_Test_CCS_Mode_Panel(true); break;
        case 35: c->Enter_Exit_Test_CCS_Mode_Panel(false); break;
        case 31: c->Reveal_Window_For_CCS_Override(); break;
        case 32: c->Open_User_Cached_Items_Folder(); break;
        case 29: c->set_SDK_logging_Level(0); break;
        case 18: c->set_SDK_logging_Level(1); break;
        case 19: c->set_SDK_logging_Level(2); break;
        case 20: c->set_SDK_logging_Level(3); break;
        case 21: c->set_SDK_logging_Level(4); break;
        case 23: c->set_SDK_logging_Level(5); break;
        default: break;
      }
    }
    // The cast through unsigned char keeps a byte above 127 positive; a negative value would wrap
    // to far more than 512 and be dropped.
    Add_Keydown_16_Bit_To_Keyboard_FIFO(std::uint16_t(static_cast<unsigned char>(ch)), up, e.is_A_Repeat);
    Keyboard_Previous_Event_Time = now;
    return true;
  }
  // Text longer than one byte is walked as UTF-16 units, so a function key is again one value that
  // the switch can compare.
  const std::u16string chars =
      Utf16(e.characters_Ignoring_Modifiers.empty() ? e.characters : e.characters_Ignoring_Modifiers);
  for (char16_t ch : chars) {
    // Function-key characters start at 0xF704, far above 511, so they drive the switch below
    // without entering the history.
    if (!e.is_A_Repeat && ch < 512) Add_Keydown_16_Bit_To_Keyboard_FIFO(ch, up, false);
    if (control_Shift && c) {
      switch (ch) {
        case kF1: c->Initiate_CCS_Update_Every_Technology(); break;
        case kF3: c->Initiate_CCS_Update_Prl(); break;
        case kF5: c->Initiate_CCS_Update_Firmware(); break;
        case kF6: c->Enter_Exit_Disable_Text_Logging_Panel(true); break;
        case kF7: c->Enter_Exit_Disable_Text_Logging_Panel(false); break;
        default: break;
      }
    }
    Scan_Keydown_Keyboard_FIFO_Launching_New_Command_And_Flush();
    if (!up) hook(std::uint16_t(ch), true);
  }
  Keyboard_Previous_Event_Time = now;
  return true;
}

void Skinnable_Window_View::Add_Keydown_16_Bit_To_Keyboard_FIFO(std::uint16_t code, bool up, bool repeat) {
  // The code is used as an index into the held-key map, so 512 and above must be turned away
  // first. Repeats are dropped too: a key kept down enters the history once.
  if (code >= 512 || repeat) return;
  if (up) {
    // A release clears the lowest bit, keeps the other bits of the entry and adds nothing to the
    // history.
    key_Code_8_Bit_Map[code] &= std::uint8_t(~1u);
    Scan_Keydown_Keyboard_FIFO_Launching_New_Command_And_Flush();
    return;
  }
  key_Code_8_Bit_Map[code] |= 1;
  if (keyboard_Commands_Fifo_Max < 1 || keyboard_Commands_Fifo_Max > 8) {
    Log_Debug("Error : keyboard_Commands_Fifo_Max not initialized.");
    keyboard_Commands_Fifo_Max = 8;
  }
  const std::uint8_t byte = std::uint8_t(code & 0xFF);
  if (total_Keys_In_Fifo >= keyboard_Commands_Fifo_Max) {
    if (total_Keys_In_Fifo == 0) {
      Log_Debug("Error : total_Keys_In_Fifo not initialized.");
      return;
    }
    // A full history drops its oldest key: after abcdefgh, pressing i leaves bcdefghi, so the end
    // is the latest key.
    std::memmove(keyboard_Commands_Fifo.data(), keyboard_Commands_Fifo.data() + 1, keyboard_Commands_Fifo_Max - 1);
    keyboard_Commands_Fifo[keyboard_Commands_Fifo_Max - 1] = byte;
    total_Keys_In_Fifo = keyboard_Commands_Fifo_Max;
  } else {
    keyboard_Commands_Fifo[total_Keys_In_Fifo++] = byte;
  }
  Scan_Keydown_Keyboard_FIFO_Launching_New_Command_And_Flush();
}

void Skinnable_Window_View::Scan_Keydown_Keyboard_FIFO_Launching_New_Command_And_Flush() {
  for (const char* code : k_Pound_Pound_Command_Strings) {
    const std::size_t n = std::strlen(code);
    // A code longer than the history is skipped before the subtraction below, which is unsigned
    // and would wrap.
    if (n > total_Keys_In_Fifo) continue;
    // The code must be the end of the history. With seven keys stored and a five-character code,
    // the comparison starts at offset 2, so whatever was typed before the code does not matter.
    if (std::memcmp(keyboard_Commands_Fifo.data() + (total_Keys_In_Fifo - n), code, n) != 0) continue;
    // Emptied before the controller is called. Releasing the last key scans again, and with the
    // keys still there the same code would run a second time.
    total_Keys_In_Fifo = 0;
    // Every code typed over the window runs its service window (each checks its device itself).
    if (auto* c = app::Controller_Skin_Window()) c->Dispatch_Service_Code(code);
    return;
  }
}

// --- Qt key events

Skin_Key_Event Skinnable_Window_View::Key_Event_From_Qt(const QKeyEvent& e) {
  return Key_Event_From_Qt(e.key(), e.modifiers(), e.text(), e.isAutoRepeat());
}

Skin_Key_Event Skinnable_Window_View::Key_Event_From_Qt(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                                                        bool is_Auto_Repeat) {
  static const std::map<int, std::uint16_t> codes = {
      {Qt::Key_A, 0},  {Qt::Key_S, 1},  {Qt::Key_D, 2},  {Qt::Key_F, 3},  {Qt::Key_H, 4},  {Qt::Key_G, 5},
      {Qt::Key_Z, 6},  {Qt::Key_X, 7},  {Qt::Key_C, 8},  {Qt::Key_V, 9},  {Qt::Key_B, 11}, {Qt::Key_Q, 12},
      {Qt::Key_W, 13}, {Qt::Key_E, 14}, {Qt::Key_R, 15}, {Qt::Key_Y, 16}, {Qt::Key_T, 17}, {Qt::Key_1, 18},
      {Qt::Key_2, 19}, {Qt::Key_3, 20}, {Qt::Key_4, 21}, {Qt::Key_6, 22}, {Qt::Key_5, 23}, {Qt::Key_Equal, 24},
      {Qt::Key_9, 25}, {Qt::Key_7, 26}, {Qt::Key_Minus, 27}, {Qt::Key_8, 28}, {Qt::Key_0, 29},
      {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31}, {Qt::Key_U, 32}, {Qt::Key_BracketLeft, 33}, {Qt::Key_I, 34},
      {Qt::Key_P, 35}, {Qt::Key_Return, 36}, {Qt::Key_L, 37}, {Qt::Key_J, 38}, {Qt::Key_Apostrophe, 39},
      {Qt::Key_K, 40}, {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42}, {Qt::Key_Comma, 43}, {Qt::Key_Slash, 44},
      {Qt::Key_N, 45}, {Qt::Key_M, 46}, {Qt::Key_Period, 47}, {Qt::Key_Tab, 48}, {Qt::Key_Space, 49},
      {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53}, {Qt::Key_Shift, 56},
      {Qt::Key_Alt, 58}, {Qt::Key_Control, 59}, {Qt::Key_F1, 122}, {Qt::Key_F2, 120}, {Qt::Key_F3, 99},
      {Qt::Key_F4, 118}, {Qt::Key_F5, 96}, {Qt::Key_F6, 97}, {Qt::Key_F7, 98}, {Qt::Key_NumberSign, 20}};
  Skin_Key_Event k;
  const bool keypad = modifiers & Qt::KeypadModifier;
  // The keypad tests come before the table, which knows Minus as the main key's code 27; the
  // keypad's must become 78. A key found nowhere gets 0xFFFF, which matches none of the codes used
  // in Process_Down_Up_Key.
  if (keypad && key == Qt::Key_Enter) k.key_Code = 76;
  else if (key == Qt::Key_Enter) k.key_Code = 52;
  else if (keypad && key == Qt::Key_Minus) k.key_Code = 78;
  else if (keypad && key == Qt::Key_Plus) k.key_Code = 69;
  else if (auto it = codes.find(key); it != codes.end()) k.key_Code = it->second;
  else k.key_Code = 0xFFFF;
  // Qt numbers its function keys in sequence, as the window system does: F3 is two past F1, giving
  // 0xF704 + 2 = 0xF706, the value of kF3.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F7) {
    k.characters = k.characters_Ignoring_Modifiers = Utf8(char16_t(kF1 + (key - Qt::Key_F1)));
  } else {
    k.characters = text.toStdString();
    // Without modifiers: the key's own character (letters small).
    if (key >= Qt::Key_A && key <= Qt::Key_Z) k.characters_Ignoring_Modifiers = std::string(1, char('a' + (key - Qt::Key_A)));
    else if (key >= 0x20 && key < 0x7F) k.characters_Ignoring_Modifiers = std::string(1, char(key));
    else k.characters_Ignoring_Modifiers = k.characters;
    // Control turns letters into control characters; the window system keeps the letter.
    if (k.characters.size() == 1 && static_cast<unsigned char>(k.characters[0]) < 0x20 && !k.characters_Ignoring_Modifiers.empty() &&
        key != Qt::Key_Tab && key != Qt::Key_Return && key != Qt::Key_Escape && key != Qt::Key_Backspace)
      k.characters = k.characters_Ignoring_Modifiers;
  }
  const auto mods = modifiers;
  if (mods & Qt::ShiftModifier) k.modifier_Flags |= k_Modifier_Shift;
  if (mods & Qt::ControlModifier) k.modifier_Flags |= k_Modifier_Control;
  if (mods & Qt::AltModifier) k.modifier_Flags |= k_Modifier_Option;
  if (mods & Qt::MetaModifier) k.modifier_Flags |= k_Modifier_Command;
  k.is_A_Repeat = is_Auto_Repeat;
  return k;
}

void Skinnable_Window_View::keyPressEvent(QKeyEvent* e) {
  const Skin_Key_Event k = Key_Event_From_Qt(*e);
  // Modifiers are settled before the key goes on, so keyDown sees the state that belongs to this
  // press. The modifier keys themselves stop here.
  if (k.modifier_Flags != previous_Keyboard_Control_Flags) flagsChanged(k.modifier_Flags);
  if (e->key() == Qt::Key_Shift || e->key() == Qt::Key_Control || e->key() == Qt::Key_Alt || e->key() == Qt::Key_Meta)
    return;
  keyDown(k);
}

void Skinnable_Window_View::keyReleaseEvent(QKeyEvent* e) {
  const Skin_Key_Event k = Key_Event_From_Qt(*e);
  // Letting go of Control arrives here as a change of flags, which clears both the held flag and
  // its time.
  if (k.modifier_Flags != previous_Keyboard_Control_Flags) flagsChanged(k.modifier_Flags);
  if (e->key() == Qt::Key_Shift || e->key() == Qt::Key_Control || e->key() == Qt::Key_Alt || e->key() == Qt::Key_Meta)
    return;
  keyUp(k);
}

}  // namespace skin
