#pragma once
// The skin engine's two log channels: the debug log (the controller's `Log_Error:module:` with an
// empty module) and the system console (lines that usually begin "SERIOUS WARNING : ").
//
// A test can watch both channels with Set_Skin_Log_Observer(); the lines still go where they go.

#include <functional>
#include <string>

namespace skin {

enum class Skin_Log_Channel { Debug, Console };

// A line for the debug log.
void Log_Debug(const std::string& line);
// A line for the system console.
void Log_Console(const std::string& line);

// Every line of both channels is also handed to `observer` (empty: none).
void Set_Skin_Log_Observer(std::function<void(Skin_Log_Channel, const std::string&)> observer);

}  // namespace skin
