#pragma once
// Test base: Main_Window_Parts with the harmless answer of every operation (no view, no drawer, no
// device, no tray, nothing stored), so that a test double overrides only what its test looks at.
// These are the answers the controller gets when its parts make no main window
// (No_Main_Window_Parts); the program's implementers answer every operation themselves.

#include "application/No_Main_Window_Parts.h"

namespace application {

class Main_Window_Parts_Defaults : public No_Main_Window_Parts {};

}  // namespace application
