#pragma once
// Where the services of this area send their diagnostics: the debug log through the controller's
// `Log_Error:module:` (dropped while no controller exists), and the system log for the lines that
// must be seen even without a debug log ("SERIOUS WARNING : ..."). Texts are passed through
// unchanged; none is ever used as a format.

#include <string>

namespace sal {

// `Log_Error:module:` of the controller with an empty module; nothing without a controller.
void Log_Error(const std::string& message);
// The system log (NSLog in the original).
void Log_Console(const std::string& message);

}  // namespace sal
