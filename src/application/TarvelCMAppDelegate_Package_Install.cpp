// TarvelCMAppDelegate: what the package installer asks of the controller after an install: the
// receipts, the reload hooks that bring newly installed content into the running program, the
// feature-file texts kept for the 3G status line, the count of firmware updates waiting and the
// skin unzipper's install receipts.
#include "application/TarvelCMAppDelegate.h"

#include "foundation/Strings.h"
#include "update_content/Supported_File_Enum.h"
#include "update_content/Update_Manager_Receipts.h"
#include "update_content/Update_Manager_Registry.h"

namespace application {

namespace {

// The bundle identifier of the hotspot finder.
constexpr const char* kTidewell_Bundle_Id = "com.q-lattice.TidewellApp";

}  // namespace

update_content::Update_Manager_Receipts* TarvelCMAppDelegate::Get_Update_Manager_Receipts() {
  return parts.Get_Update_Manager_Receipts();
}

// ------------------------------------------------------------------ reload hooks

void TarvelCMAppDelegate::Recognize_New_Updated_Feature_File_From_CCS() {
  if (!parts.Reload_Content_File(update_content::k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER)) {
    Log_Error("k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER Storage item could not be RE-loaded.", "");
    return;
  }
  Recache_Feature_File_Optimized_Strings();
  parts.Device_Manager_Load_Min_Signal_Strength();
}

void TarvelCMAppDelegate::Recognize_New_Updated_Preferred_Networks_From_CCS() {
  if (!parts.Reload_Content_File(update_content::k_SUPPORTED_FILE_UPDATABLE_VENDOR_NET_CARRIER)) {
    Log_Error("k_SUPPORTED_FILE_UPDATABLE_VENDOR_NET_CARRIER Storage item could not be RE-loaded.", "");
    return;
  }
  parts.Profile_Manager_Reload_Carrier_Profiles();
}

void TarvelCMAppDelegate::Recognize_New_Updated_Broadband_Networks_From_CCS() {
  Recognize_New_Updated_Preferred_Networks_From_CCS();
}

void TarvelCMAppDelegate::Recognize_New_Updated_Wimax_Profiles_From_CCS() {
  if (!Is_Product_Allowing_Wimax()) return;
  if (!parts.Reload_Content_File(update_content::k_SUPPORTED_FILE_UPDATABLE_WIMAX_NETWORK)) {
    Log_Error("k_SUPPORTED_FILE_UPDATABLE_WIMAX_NETWORK Storage item could not be RE-loaded.", "");
    return;
  }
  parts.Profile_Manager_Reload_Carrier_Profiles();
}

void TarvelCMAppDelegate::Recognize_New_Updated_Wimax_Locations_From_CCS() {
  if (!Is_Product_Allowing_Wimax()) return;
  // The network layout file is read again, but nothing in the program parses it, so the reload
  // never answers that it was taken.
  if (!parts.Reload_Content_File(update_content::k_SUPPORTED_FILE_NETWORK_LAYOUT_XML))
    Log_Error("k_SUPPORTED_FILE_RAW_WIMAX_LOCATIONS_UPDATE_XML Storage item could not be RE-loaded.", "");
}

void TarvelCMAppDelegate::Recognize_New_General_Updates_From_CCS() {}

void TarvelCMAppDelegate::Recognize_New_Updated_Hotspots_From_CCS() {
  if (!parts.Has_Hotspot_Importer()) return;
  bool running = false;
  if (parts.Has_Tidewell_Launcher()) {
    running = parts.Tidewell_Is_Executable_Running();
    if (running) {
      parts.Tidewell_Abort_Task_If_Possible();
    } else if (Is_Skin_Choice_Product_Q_Lattice()) {
      Log_Error(fnd::substitute("Requesting possible open app to quit with bundle = %@", kTidewell_Bundle_Id), "");
      parts.Try_To_Quit_Application_With_Bundle_Id(kTidewell_Bundle_Id);
    }
  }
  // The importer relaunches the finder when it has finished, if it was running.
  Set_Tidewell_Temporarily_Quit(running);
  parts.Hotspot_Importer_Launch_Task_If_Possible();
}

void TarvelCMAppDelegate::Launch_Best_Tidewell_App() {
  if (parts.Has_Tidewell_Launcher()) parts.Tidewell_Launch_Task_If_Possible();
  Set_Tidewell_Temporarily_Quit(false);
}

// ------------------------------------------------------------------ firmware updates waiting

std::uint32_t TarvelCMAppDelegate::Get_Number_Of_Firmware_Updates_Dormant_Cached() {
  if (!number_Of_Firmware_Updates_Dormant_Cached) Recache_Number_Of_Firmware_Updates_Dormant();
  return number_Of_Firmware_Updates_Dormant;
}

void TarvelCMAppDelegate::Recache_Number_Of_Firmware_Updates_Dormant() {
  number_Of_Firmware_Updates_Dormant_Cached = true;
  number_Of_Firmware_Updates_Dormant = 0;
  update_content::Update_Manager_Receipts* receipts = parts.Get_Update_Manager_Receipts();
  std::uint32_t count = 0;
  if (receipts && receipts->Count_CCS_Updates_Dormant_For_Firmware(&count)) number_Of_Firmware_Updates_Dormant = count;
}

// ------------------------------------------------------------------ feature-file texts

void TarvelCMAppDelegate::Recache_Feature_File_Optimized_Strings() {
  // Only the Q-Lattice edition keeps feature-file texts at hand; the other editions read them when
  // they are shown, and their record stays empty.
  if (!Is_Skin_Choice_Product_Q_Lattice() || !parts.Get_Update_Manager_Registry()) return;
  auto text = [this](const std::string& query, const char* fallback, bool* found) {
    std::optional<std::string> value = Get_Feature(query);
    *found = value.has_value();
    if (!value) {
      Log_Error(fnd::substitute("NOTE : Feature File item MISSING: %@", query), "");
      value = fallback;
    }
    return value;
  };
  cached.no_Device_Message = text("fm ::group ::feature :>id :=WWAN ::setting :>id :=NoDeviceMessage ::value",
                                  "Searching for Wireless Device", &cached.no_Device_Message_Result);
  cached.gPRS_Ready_Status_Text = text("fm ::group ::feature :>id :=WWAN ::setting :>id :=GPRSReadyStatusText ::value",
                                       "to '%s'", &cached.gPRS_Ready_Status_Result);
  cached.gPRS_Connected_Status_Text = text("fm ::group ::feature :>id :=WWAN ::setting :>id :=GPRSConnectedStatusText ::value",
                                           "from '%s'", &cached.gPRS_Connected_Status_Result);
  cached.gPRS_Connected_Status_Baloon_Text =
      text("fm ::group ::feature :>id :=WWAN ::setting :>id :=GPRSConnectedStatusText.balloon ::value",
           "Connected to '%s'", &cached.gPRS_Connected_Status_Baloon_Result);
  bool balloon_Found = false;
  const std::string balloon =
      *text("fm ::group ::feature :>id :=WWAN ::setting :>id :=ShowBalloonMessage ::value", "false", &balloon_Found);
  cached.should_Show_Balloon = fnd::equalsIgnoringCase(balloon, "true") || fnd::equalsIgnoringCase(balloon, "yes");
}

// ------------------------------------------------------------------ skin receipts

std::optional<std::string> TarvelCMAppDelegate::Get_Receipt_For_Skin_For_Skin_Recache(const std::string& skin_Archive) {
  if (!parts.Has_Custom_Skin_Unzipper()) {
    Log_Error("Get_Custom_Skin_Unzipper Return nil. (called too early)", "");
    return std::nullopt;
  }
  return parts.Skin_Unzipper_Receipt_For_Recache(skin_Archive);
}

}  // namespace application
