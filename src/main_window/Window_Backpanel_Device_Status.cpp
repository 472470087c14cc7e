// Window_Backpanel: device status codes, their enhancement from the device manager's state keys,
// the repair of contradictory combinations and the change detection that decides whether the
// panels are reorganised.
#include <strings.h>

#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Services.h"
#include "main_window/Window_Backpanel.h"

namespace main_window {

namespace {
// A missing key matches no name, and letter case is ignored.
bool Key_Is(const std::optional<std::string>& key, const char* name) {
  return key && strcasecmp(key->c_str(), name) == 0;
}
}  // namespace

// Refines a raw code in a fixed order: the manager's state key, the shared switching status, the
// jitter filter, then the edition's remapping. The remapping comes last so that the filter still
// sees 215 and 216 and not the code they are folded into. Technologies other than 1 and 2 skip the
// first two steps.
std::uint32_t Window_Backpanel::Enhance_Device_Status(std::uint32_t code, int t) {
  if ((t == 1 || t == 2) && mDeviceManager) {
    if (auto key = mDeviceManager->connectionStateStringForDeviceOfTechnology(t))
      code = Extended_Code_For_State_Key(*key, code);
    // A switch reported by one technology is shown on the other side too: for t = 1, the key
    // "_switching_Deviceto3G" on technology 2 gives 215. A code already at 215 or 216 is kept, so
    // the two directions cannot overwrite each other.
    if (Editions().Is_Skin_Choice_Force_Unity_For_Switching_Status() && code != 215 && code != 216) {
      if (t == 1 && Key_Is(mDeviceManager->connectionStateStringForDeviceOfTechnology(2), "_switching_Deviceto3G"))
        code = 215;
      else if (t == 2 &&
               Key_Is(mDeviceManager->connectionStateStringForDeviceOfTechnology(1), "_switching_Deviceto4G"))
        code = 216;
    }
  }
  if (Use_State_Jitter_Filtering()) code = Remap_Jittery_Device_Status(code, t);
  return Remap_Unsupported_Device_Status(code, t);
}

std::uint32_t Window_Backpanel::Remap_Unsupported_Device_Status(std::uint32_t code, int) {
  // In this edition both switching directions share one code, so 215 and 216 come out as 208.
  if (Editions().Is_Skin_Choice_Product_Ostrowave() && (code == 215 || code == 216)) return 208;
  return code;
}

void Window_Backpanel::Set_States_To_Animation_Startup_If_Needed(std::uint32_t* wimax, std::uint32_t* cell_Modem_1) {
  if (mDeviceManager && mDeviceManager->isBlockingOpenSdkAnimation()) return;
  if (!mDeviceManager) return;
  *wimax = 221;
  *cell_Modem_1 = 221;
}

// W and M refer to entries 0 and 1 of the caller's array, so the repairs below change it and the
// comparison sees the repaired codes. The steps build on each other and their order matters. The
// cached codes are only read here.
bool Window_Backpanel::Detect_Device_States_Changing(Six_Statuses& s, bool ignore_0_States) {
  std::uint32_t& W = s[0];
  std::uint32_t& M = s[1];
  // 1. Enhancement.
  if (!(ignore_0_States && W == 0)) W = Enhance_Device_Status(W, 1);
  // A 0 skipped here is not left alone altogether: step 6 still turns it into 209.
  if (!(ignore_0_States && M == 0)) M = Enhance_Device_Status(M, 2);
  // 2. Both ready: the modem stands back.
  if (W == 5 && M == 5) M = 1;
  // 3. Start-up animation.
  Set_States_To_Animation_Startup_If_Needed(&W, &M);
  // 4. Scanning.
  bool scanning = mDeviceManager && mDeviceManager->Is_Wimax_Technology_Probably_Scanning();
  // Runs after the enhancement, as that can produce the codes tested here.
  if ((W == 3 || W == 203) && scanning) W = 213;
  // 5. Disconnecting while still reported ready or changing.
  auto ready_Or_Changing = [](std::uint32_t c) { return c == 5 || c == 6 || c == 204 || c == 205; };
  // The connection cache uses the same order as the statuses, 0 for W and 1 for M. A modem at 5
  // whose cached connection state is 4 becomes 222.
  if (ready_Or_Changing(M) && cached_Connection_States[1] == 4) M = 222;
  if (ready_Or_Changing(W) && cached_Connection_States[0] == 4) W = 222;
  // 6. No device.
  if (W == 0 || W == 200) W = 209;
  if (M == 0 || M == 200) M = 209;
  // 7. The start-up animation holds for both or neither.
  if (W == 221 && M != 221)
    W = 0;
  else if (M == 221 && W != 221)
    M = 0;
  // 8. A dual-mode device being reset shows resetting on both sides.
  bool dual_Reset = mDeviceManager && mDeviceManager->isDeviceResettingDualDevice();
  // The side that lost its device takes over 218 from the other, so one physical device does not
  // appear half missing during its reset.
  if (M == 218 && Is_No_Device_Code(W) && dual_Reset)
    W = 218;
  else if (W == 218 && Is_No_Device_Code(M) && dual_Reset)
    M = 218;
  // 9. Compare with the cache.
  bool changed = false;
  std::uint32_t cached_W = cached_Attachment_Phase_States[0];
  // Different codes with a similar effect do not count as a change, which spares the panels a
  // needless reorganisation.
  if (cached_W != W && !Detect_States_Similar_Effect(cached_W, W)) {
    if (Convert_State_To_String(cached_W) == "Switching_Deviceto4G" && Convert_State_To_String(W) == "No_Device" &&
        mDeviceManager && mDeviceManager->isWaitingForWiMAX())
      W = cached_W;
    changed = true;
  }
  for (int i = 1; i <= 2; ++i)
    if (cached_Attachment_Phase_States[i] != s[i] && !Detect_States_Similar_Effect(cached_Attachment_Phase_States[i], s[i]))
      changed = true;
  // The last three entries have no similarity test, so a bare difference is enough.
  for (int i = 3; i <= 5; ++i)
    if (cached_Attachment_Phase_States[i] != s[i]) changed = true;
  // 10. The first recognition after a skin load counts as a change.
  if (!changed && !skin_Displayed_Initial_Panel) {
    skin_Displayed_Initial_Panel = true;
    changed = true;
  }
  return changed;
}

bool Window_Backpanel::Detect_If_Has_New_Device_States(bool ignore_0_States) {
  if (!mDeviceManager) return false;
  // Works on a fresh local copy, so the repaired codes are dropped and only the answer is kept.
  Six_Statuses s = mDeviceManager->Get_Enabled_Communications_Status();
  return Detect_Device_States_Changing(s, ignore_0_States);
}

// The modem comes first here, while Set_States_To_Animation_Startup_If_Needed takes WiMAX first;
// both are plain pointers, so swapped arguments would still compile. When both codes are 5, the
// dominant technology keeps its 5 and the other gets 1.
void Window_Backpanel::Block_One_Technology_If_Two_Ready_Devices(std::uint32_t* M, std::uint32_t* W) {
  if (*W == 5 && *M == 5) {
    if (assumed_Dominate_Auto_Technology_Initialized && assumed_Dominate_Auto_Technology == 1) {
      *M = 1;
      // The counter stops at 20.
      if (debug_WWAN_And_Wimax_Both_Active_Ready_Counter < 20) ++debug_WWAN_And_Wimax_Both_Active_Ready_Counter;
      return;
    }
    if (assumed_Dominate_Auto_Technology_Initialized && assumed_Dominate_Auto_Technology == 2) {
      *W = 1;
      if (debug_WWAN_And_Wimax_Both_Active_Ready_Counter < 20) ++debug_WWAN_And_Wimax_Both_Active_Ready_Counter;
      return;
    }
    // Reached when no dominant technology is settled or it is neither 1 nor 2; the modem then
    // gives way, as in step 2 of the change detection.
    Log("****************** ");
    Log("CAUTION ! 3g and 4g devices both report ready to connect ****************** ");
    Log("CAUTION ! 3g and 4g devices both report ready to connect and fully ready !!!! If one single device, this "
        "might be risky !!!");
    Log("CAUTION ! 3g and 4g devices both report ready to connect ****************** ");
    Log("CAUTION ! Forcing state change of status_Cell_Modem_1 to k_DeviceStatus_Disabled to repair");
    *M = 1;
    Log("****************** ");
    return;
  }
  if (*M == 2 && mDeviceManager && mDeviceManager->Is_Any_Wimax_Technology_Dual_Mode()) *W = 0;
}

void Window_Backpanel::Recognize_Possibly_New_Device_States_And_Reorg_Views() {
  // A controller that does not take the main-window role counts as fully started.
  if (!app::tarvelCMAppDelegate() || !Editions().Get_Primary_Application_Almost_Initialiazed()) return;
  Recognize_Possibly_New_Device_States_And_Reorg_Views_BASE();
}

void Window_Backpanel::Recognize_Possibly_New_Device_States_And_Reorg_Views_BASE() {
  // The reorganisation runs only after a detected change, so repeated calls with steady states
  // cost just the comparison.
  if (Detect_If_Has_New_Device_States(false)) Refresh_Cached_Device_States_And_Reorg_Views(false);
}

}  // namespace main_window
