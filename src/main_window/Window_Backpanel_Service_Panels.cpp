// Window_Backpanel: the service panels' refresh, the guard against messages to the technology the
// shown panel hides, and the signal meters.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "controller_api/Controller_Main_Window_Services.h"
#include "main_window/Window_Backpanel.h"

namespace main_window {

// Returns true on every path, so the result carries no information about the connection. The two
// arguments affect only the counters and the log; the pictures follow the device manager alone.
bool Window_Backpanel::Change_State_Via_Enum_For_All_Service_Panels(bool tcpip_Result_Given, bool valid_Tcpip_Result) {
  if (!skin_Surface) return true;
  auto& e = Editions();
  if (e.Is_Skin_Choice_Product_Ostrowave() && mDeviceManager) {
    bool valid = mDeviceManager->anyValidConnectionCheckingCurrentTechnology(true, true);
    devices::DeviceController* current = mDeviceManager->currentDevice();
    bool connected = current && mDeviceManager->isConnected(current);
    // Either sign of a connection is enough to enable both pictures. A missing current device
    // counts as not connected, so the valid check alone then decides.
    if (!valid && !connected) {
      skin_Surface->Change_State_Via_Enum_For_Image_In_Panel("imagebutton:cdma grouping:myaccount", 0);
      skin_Surface->Change_State_Via_Enum_For_Image_In_Panel("imagebutton:cdma grouping:fuelguage", 0);
      // Counts the disagreement where the caller has proven the network path but the device
      // manager reports no connection. It stops at 20.
      if (tcpip_Result_Given && valid_Tcpip_Result && debug_Incorrect_Tcpip_Pathway_Good_Counter < 20)
        ++debug_Incorrect_Tcpip_Pathway_Good_Counter;
    } else {
      skin_Surface->Change_State_Via_Enum_For_Image_In_Panel("imagebutton:cdma grouping:myaccount", 1);
      skin_Surface->Change_State_Via_Enum_For_Image_In_Panel("imagebutton:cdma grouping:fuelguage", 1);
      if (tcpip_Result_Given && !valid_Tcpip_Result) {
        // The opposite disagreement: the manager reports a connection but the caller found the
        // path down. The cap on the counter also caps the log, since a line is written only when
        // the counter moves.
        if (debug_Incorrect_Tcpip_Pathway_Bad_Counter < 20) {
          ++debug_Incorrect_Tcpip_Pathway_Bad_Counter;
          Log("Change_State_Via_Enum_For_All_Service_Panels : Error in sharedHardwareDataSource or isConnected : TCPIP "
              "path proven down not yet 'ready' !");
        }
      }
    }
  }
  // The per-technology panels of the version-2 skin belong to the Velm edition only.
  return true;
}

// Refreshes the pictures without a path result, so neither counter moves and nothing is logged.
void Window_Backpanel::Change_State_Via_Enum_For_All_Service_Panels() {
  Change_State_Via_Enum_For_All_Service_Panels(false, false);
}

// With the Wimax pane off the answer is false; with it on and the dual pane off it is true. With
// both on, it turns false only once the dominant technology is initialized and is 2 or more, so a
// value of 1 still gives true.
bool Window_Backpanel::Is_Probably_Showing_4G_Panel_Items() {
  return is_Showing_Wimax_Control_Pane &&
         !(is_Showing_Wimax_Dual_Control_Pane && assumed_Dominate_Auto_Technology_Initialized &&
           assumed_Dominate_Auto_Technology >= 2);
}

// Treats exactly one of technologies 1 and 2 as hidden: 2 while the 4G items show, otherwise 1.
// Other numbers, such as 0 or 4, pass unblocked.
bool Window_Backpanel::Should_Block_Message_To_Hidden_Technology(int technology, bool is_Powermeter) {
  int hidden = Is_Probably_Showing_4G_Panel_Items() ? 2 : 1;
  if (technology != hidden) return false;
  auto& e = Editions();
  // With both panes up the edition's promote setting decides alone, and is_Powermeter makes no
  // difference.
  if (is_Showing_Wimax_Control_Pane && is_Showing_Wimax_Dual_Control_Pane)
    return !e.Is_Skin_Choice_Auto_Technology_Allow_Promote();
  if (!is_Powermeter) return true;
  // Meters get a second chance that other messages do not: an edition that shows power bars for
  // the secondary technology lets them through.
  return !e.Is_Skin_Showing_Powerbars_For_Secondary_Tech_In_Panel();
}

// Callers may pass null when they do not want the connection type. The modem index has no effect
// on the answer.
bool Window_Backpanel::Determine_If_WWAN_Cell_Is_GPRS_Or_CDMA(int modem_Index, std::uint32_t* active_Connection_Type) {
  // Every device class of this system answers connection type 0.
  if (active_Connection_Type) *active_Connection_Type = 0;
  (void)modem_Index;
  return false;
}

bool Window_Backpanel::currentSignalStrengthImageForTechnology(const std::string& catagory) {
  // The names must match exactly, including case. Any other name becomes 0 and is answered with
  // false.
  int technology = catagory == "WiMAX" ? 1 : (catagory == "CDMA Devices" || catagory == "GSM Devices") ? 2 : 0;
  if (technology == 0 || !skin_Surface) return false;
  std::optional<std::string> key;
  // A details-only call finds the meter key without drawing. The key stays empty when the edition
  // has no meters or none is visible, which gives false below.
  Change_State_For_Signal_Strength(0, true, technology, &key);
  if (!key) return false;
  auto count = skin_Surface->Get_Total_Abstract_States_For_Image_In_Panel(*key);
  return count && *count > 0;
}

// ------------------------------------------------------------------------------------- meters

void Window_Backpanel::Change_State_With_Fraction_For_Signal_Strength(double fraction, int bars, int technology) {
  // A negative bar count becomes a very large unsigned number here. It then matches neither 1 nor
  // 2 in the BASE method, so the fraction decides the level.
  Change_State_With_Fraction_For_Signal_Strength_Guarded(fraction, static_cast<std::uint32_t>(bars), technology);
}

// False means the message was blocked and nothing was drawn. True says only that it passed the
// guard, since the meter itself may still be missing.
bool Window_Backpanel::Change_State_With_Fraction_For_Signal_Strength_Guarded(double fraction, std::uint32_t bars,
                                                                              int technology) {
  if (Should_Block_Message_To_Hidden_Technology(technology, true)) return false;
  Change_State_With_Fraction_For_Signal_Strength_Unblocked(fraction, bars, technology);
  return true;
}

void Window_Backpanel::Change_State_With_Fraction_For_Signal_Strength_Unblocked(double fraction, std::uint32_t bars,
                                                                                int technology) {
  Change_State_With_Fraction_For_Signal_Strength_BASE(fraction, bars, technology);
}

void Window_Backpanel::Change_State_With_Fraction_For_Signal_Strength_BASE(double fraction, std::uint32_t bars,
                                                                           int technology) {
  std::uint32_t n = static_cast<std::uint32_t>(Get_Maximum_Enum_For_Signal_Strength(technology));
  double state = 0;
  if (n != 0) {
    // Bar counts 1 and 2 are used directly as the state; other counts are ignored in favour of the
    // fraction. With n = 5, bars 4 and fraction 0.5 give round(2.5) = 3.
    if (bars == 1 || bars == 2) {
      state = bars;
    } else {
      // NaN must be caught first, because clamp would hand it on and converting it to an integer
      // is undefined. A full fraction gives n, which the drawing method lowers to n - 1.
      double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
      state = std::round(f * n);
    }
  }
  state = std::clamp(state, 0.0, 4294967295.0);
  Change_State_Via_Enum_For_Signal_Strength(static_cast<std::uint32_t>(state), technology);
}

void Window_Backpanel::Change_State_Via_Enum_For_Signal_Strength(std::uint32_t state, int technology) {
  Change_State_For_Signal_Strength(state, false, technology, nullptr);
}

// Goes straight to technology 2 without the hidden-technology guard. Negative counts become 0.
void Window_Backpanel::Change_State_Via_Enum_For_Signal_Strength_Cdma_Grouping(int bars) {
  Change_State_For_Signal_Strength(bars < 0 ? 0u : static_cast<std::uint32_t>(bars), false, 2, nullptr);
}

// This is the number of usable states, not the highest state number: a result of 5 means levels 0
// to 4.
int Window_Backpanel::Get_Maximum_Enum_For_Signal_Strength(int technology) {
  return static_cast<int>(Change_State_For_Signal_Strength(0, true, technology, nullptr));
}

// Serves both queries and drawing. It returns the usable state count, or 0 when the surface,
// edition, key or count is missing. The optional key is reset first, so an early return cannot
// leave an old key with the caller.
std::uint32_t Window_Backpanel::Change_State_For_Signal_Strength(std::uint32_t state, bool details_Only, int technology,
                                                                 std::optional<std::string>* option_Key) {
  std::uint32_t maximum = 0;
  if (option_Key) option_Key->reset();
  if (!skin_Surface || !Editions().Is_Skin_Choice_Product_Ostrowave()) return maximum;
  bool highest = false, reverse = false, lowest = false;
  auto key = Copy_Filterred_Visible_Signal_Meter_Key(&highest, technology, &reverse, &lowest);
  if (!key) return maximum;
  if (option_Key) *option_Key = key;
  auto count = skin_Surface->Get_Total_Abstract_States_For_Image_In_Panel(*key);
  if (!count) return maximum;
  std::uint32_t n = *count;
  // One picture at an end of the scale is reserved, so six pictures leave five levels. An image
  // with a single picture keeps it.
  if ((highest || lowest) && n > 1) --n;
  maximum = std::max(maximum, n);
  // Too high a level is lowered to the last usable one: with n = 5, a request for 5 becomes 4. The
  // counters in both branches do not influence what is drawn.
  if (state >= n) {
    if (debug_Change_State_Via_Enum_For_Signal_Strength_Counter < 40) ++debug_Change_State_Via_Enum_For_Signal_Strength_Counter;
    state = n == 0 ? 0 : n - 1;
  } else if (mDeviceManager && mDeviceManager->previousPowerbarsDebugTotal() <= 5 &&
             debug_Change_State_Via_Enum_For_Signal_Strength_Counter < 15) {
    ++debug_Change_State_Via_Enum_For_Signal_Strength_Counter;
  }
  if (details_Only) return maximum;
  if (reverse) {
    state = n - state;
    if (highest)
      --state;
    else if (lowest)
      ++state;
  } else if (lowest) {
    // In forward order a reserved lowest picture shifts the scale up: with six pictures, levels 0
    // to 4 land on pictures 1 to 5.
    ++state;
  }
  skin_Surface->Change_State_Via_Enum_For_Visible_Image_In_Panel(*key, state);
  return maximum;
}

}  // namespace main_window
