#pragma once
// The one place where work that this build does not have yet ends: it writes
// "<what> not available in this build : <name>" to the debug log and, when a user action led there,
// tells the user in a short notice. Every such call site names itself here, so what is still
// missing is one list (grep for Not_Available_In_This_Build).
//
// Main thread only. Without a QApplication (tool modes, tests without a display) the notice is
// only logged.

#include <string>

namespace app {

// The log line of a missing piece of work.
std::string Not_Available_Line(const std::string& what, const std::string& name);

// Logs the line; with `user_Action`, also shows the notice "<name> is not available in this build."
// (localised through the key "k_Not_Available_In_This_Build" where a strings table has it).
void Not_Available_In_This_Build(const std::string& what, const std::string& name, bool user_Action);

}  // namespace app
