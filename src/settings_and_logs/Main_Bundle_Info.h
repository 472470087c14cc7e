#pragma once
// Values of the application bundle's Info.plist, as the services of this area read them from the
// bundle that `NS_Bundle_Approve` `mainBundle` gives.

#include <optional>
#include <string>

#include "foundation/Value.h"

namespace sal {

// The folder of the main bundle ("…/airdeck.app").
std::string Main_Bundle_Path();
// The whole info dictionary; a null value when it cannot be read.
fnd::Value Main_Bundle_Info_Dictionary();
// One string value; nullopt when absent or not a string.
std::optional<std::string> Main_Bundle_Info_String(const std::string& key);

}  // namespace sal
