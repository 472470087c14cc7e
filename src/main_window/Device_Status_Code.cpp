/*
 * Turns the numeric states of a technology into names, refines raw codes with state keys and
 * compares codes for equal effect. A raw code goes through the key lookup first, and the resulting
 * code can then be named or compared with another one. The functions keep no state beyond constant
 * tables, so they can be called in whatever order suits the caller.
 */
#include "main_window/Device_Status_Code.h"

#include <strings.h>

#include <utility>

namespace main_window {

std::string Convert_State_To_String(std::uint32_t code) {
  switch (code) {
    case 0: return "None";
    case 1: return "Disabled";
    case 2: return "Locked";
    case 3: return "Searching";
    case 5: return "Enabled";
    case 6: return "Changing";
    case 7: return "Connected";
    case 200: return "'None'";
    case 201: return "'Disabled'";
    case 202: return "'Locked'";
    case 203: return "'Searching'";
    case 204: return "'Enabled'";
    case 205: return "'Changing'";
    case 206: return "'Connected'";
    case 207: return "DeviceDisabled";
    case 208: return "No_Network";
    case 209: return "No_Device";
    case 210: return "Off";
    case 211: return "Radio_Off";
    case 212: return "Activating";
    case 213: return "Searchingnetwork";
    case 214: return "Starting_Device";
    case 215: return "Switching_Deviceto3G";
    case 216: return "Switching_Deviceto4G";
    case 217: return "Updating_Profile";
    case 218: return "Resetting_Device";
    case 219: return "Connecting Device";
    case 220: return "Disconnecting Device";
    case 221: return "Simulated_Starting_Device";
    case 222: return "Disconnecting_Device";
    case 223: return "Cancelling_Device";
    default: return "Unknown";
  }
}

std::uint32_t Extended_Code_For_State_Key(const std::string& key, std::uint32_t raw) {
  static const std::pair<const char*, std::uint32_t> table[] = {
      {"_DeviceDisabled", 207},       {"_nonetwork", 208},           {"_noDevice", 209},
      {"_off", 210},                  {"_Radio_Off", 211},           {"_activating", 212},
      {"_searchingnetwork", 213},     {"_starting_device", 214},     {"_switching_Deviceto3G", 215},
      {"_switching_Deviceto4G", 216}, {"_updating_profile", 217},    {"_reseting_device", 218},
      {"_connecting", 219},           {"_disconnecting", 220},
  };
  // The whole key has to match. "_connecting" with raw code 3 gives 219; with raw code 7 that
  // entry is skipped, no later one matches, and 7 comes back.
  for (const auto& [name, code] : table) {
    if (strcasecmp(key.c_str(), name) != 0) continue;
    // A connected device that still reports connecting stays connected.
    if (code == 219 && (raw == 7 || raw == 206)) continue;
    return code;
  }
  return raw;
}

// One direction only: `b` is taken as the raw code and `a` as its skin form, so (201, 1) matches
// here and (1, 201) does not.
bool Detect_States_Similar_Effect_BASE(std::uint32_t a, std::uint32_t b, bool b_Is_Older) {
  if (a == b) return true;
  static const std::pair<std::uint32_t, std::uint32_t> raw_Skin[] = {{1, 201}, {2, 202}, {3, 203},
                                                                      {5, 204}, {6, 205}, {7, 206}};
  for (const auto& [raw, skin] : raw_Skin)
    if (b == raw && a == skin) return true;
  // Code 0 matches both 200 and 209, yet 200 and 209 do not match each other, so similarity must
  // not be chained.
  if (b == 0 && (a == 200 || (a == 209 && !b_Is_Older))) return true;
  if ((b == 200 || b == 209) && a == 0) return true;
  if ((b == 214 && a == 221) || (b == 221 && a == 214)) return true;
  return false;
}

// Asks in both orders, which makes the answer symmetric: 1 against 201 is found by the second
// call.
bool Detect_States_Similar_Effect(std::uint32_t a, std::uint32_t b) {
  return Detect_States_Similar_Effect_BASE(a, b, false) || Detect_States_Similar_Effect_BASE(b, a, true);
}

}  // namespace main_window
