// Device status codes: display names, the state keys' extended codes and the "similar effect"
// relation that keeps equivalent states from counting as changes.
#include "main_window/Device_Status_Code.h"

#include <gtest/gtest.h>

namespace main_window {
namespace {

// Codes 200 and 206 keep single quotes in their names, so 'Connected' (206) and Connected (7) stay
// distinct texts. Code 4, the gap at 8, 224 and 999 all read Unknown, so the text cannot be turned
// back into a code.
TEST(DeviceStatusCodeNames, DisplayNamesIncludeQuotedSkinFormsAndUnknowns) {
  struct Case { std::uint32_t code; const char* name; } cases[] = {
      {0, "None"}, {4, "Unknown"}, {7, "Connected"}, {200, "'None'"}, {206, "'Connected'"},
      {209, "No_Device"}, {219, "Connecting Device"}, {220, "Disconnecting Device"},
      {222, "Disconnecting_Device"}, {223, "Cancelling_Device"}, {224, "Unknown"}, {8, "Unknown"}, {999, "Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert_State_To_String(c.code), c.name) << c.code;
}

// The key picks the code and the raw value is usually ignored, but a raw 7 or 206 survives
// _connecting, while raw 3 with the same key becomes 219. For _ready, _connected and an empty key
// the raw code comes back unchanged.
TEST(DeviceStateKeys, KeysGiveExtendedCodesIgnoringCase) {
  struct Case { const char* key; std::uint32_t raw; std::uint32_t expected; } cases[] = {
      {"_DEVICEDISABLED", 1, 207},  {"_nonetwork", 3, 208},           {"_noDevice", 0, 209},
      {"_off", 1, 210},             {"_radio_off", 1, 211},           {"_Activating", 5, 212},
      {"_searchingnetwork", 3, 213}, {"_starting_device", 0, 214},    {"_switching_Deviceto3G", 5, 215},
      {"_switching_Deviceto4G", 5, 216}, {"_updating_profile", 5, 217}, {"_reseting_device", 0, 218},
      {"_CONNECTING", 3, 219},      {"_connecting", 7, 7},            {"_connecting", 206, 206},
      {"_disconnecting", 7, 220},   {"_ready", 5, 5},                 {"_connected", 7, 7},
      {"", 3, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(Extended_Code_For_State_Key(c.key, c.raw), c.expected) << c.key << " " << c.raw;
}

// The relation is not transitive: 0 is similar to both 200 and 209, yet 209 and 200 are not
// similar. Do not replace it with a grouping into classes.
TEST(DeviceStatesSimilarEffect, EquivalentPairsAreSimilarInBothOrders) {
  struct Case { std::uint32_t a, b; bool similar; } cases[] = {
      {5, 5, true},     {6, 205, true},  {205, 6, true}, {7, 206, true}, {1, 201, true},
      {0, 200, true},   {0, 209, true},  {209, 0, true}, {214, 221, true}, {221, 214, true},
      {5, 204, true},   {5, 6, false},   {209, 200, false}, {207, 209, false}, {3, 213, false},
      {4, 204, false},  {219, 7, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Detect_States_Similar_Effect(c.a, c.b), c.similar) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace main_window
