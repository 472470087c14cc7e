#pragma once
// `Device_Status_Code`: the states the main window shows a technology in. 0-7 are the device
// manager's raw group statuses, 200-206 their skin forms, 207-220 the finer states of the device
// manager's state keys, 221-223 states the main window sets itself and 224 the less active side
// of the automatic dual panel.

#include <cstdint>
#include <string>

namespace main_window {

enum Device_Status_Code : std::uint32_t {
  k_DeviceStatus_None = 0,
  k_DeviceStatus_Disabled = 1,
  k_DeviceStatus_Locked = 2,
  k_DeviceStatus_Searching = 3,
  k_DeviceStatus_Unknown = 4,
  k_DeviceStatus_Enabled = 5,
  k_DeviceStatus_Changing = 6,
  k_DeviceStatus_Connected = 7,
  k_Skin_None = 200,
  k_Skin_Disabled = 201,
  k_Skin_Locked = 202,
  k_Skin_Searching = 203,
  k_Skin_Enabled = 204,
  k_Skin_Changing = 205,
  k_Skin_Connected = 206,
  k_DeviceDisabled = 207,
  k_No_Network = 208,
  k_No_Device = 209,
  k_Off = 210,
  k_Radio_Off = 211,
  k_Activating = 212,
  k_Searchingnetwork = 213,
  k_Starting_Device = 214,
  k_Switching_Deviceto3G = 215,
  k_Switching_Deviceto4G = 216,
  k_Updating_Profile = 217,
  k_Resetting_Device = 218,
  k_Connecting_Device = 219,
  k_Disconnecting_Device = 220,
  k_Simulated_Starting_Device = 221,
  k_Disconnecting_Device_While_Ready = 222,
  k_Cancelling_Device = 223,
  k_Dual_Panel_Other_Side = 224,
};

// `Convert_State_To_String:`: the display name of a code ("Unknown" for codes outside the table).
std::string Convert_State_To_String(std::uint32_t code);

// The extended code a `Device_State_Key` gives for a raw code, or the raw code itself when the
// key is not one that changes it (letter case ignored, first match wins).
std::uint32_t Extended_Code_For_State_Key(const std::string& state_Key, std::uint32_t raw_Code);

// `Detect_States_Similar_Effect_BASE:compare_State:compare_State_Is_Older:`.
bool Detect_States_Similar_Effect_BASE(std::uint32_t a, std::uint32_t b, bool b_Is_Older);
// `Detect_States_Similar_Effect:compare_State:`.
bool Detect_States_Similar_Effect(std::uint32_t a, std::uint32_t b);

// 0, 200 or 209: no device.
inline bool Is_No_Device_Code(std::uint32_t c) { return c == 0 || c == 200 || c == 209; }

}  // namespace main_window
