// Update_Manager_Support_Engine: the per-service sequence. Each service is five states (build,
// issue, wait, process, next); Report Login first, PRL last, then the success states.
#include <fmt/format.h>

#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Support_Engine.h"
#include "update_client/Update_Manager_URL_Builder.h"

namespace update_client {

using namespace update_content;

// The order of the rows is the order of the requests, not that of the state numbers: DialingRule
// at 233 runs before PrefNets at 228. Each build state owns five numbers, such as 213 to 217, so
// the ranges must not overlap. The row number also selects the entry in banned and the case in
// Assemble_Service_URL, so the three must stay in step. The last column says whether a failed
// store ends the check.
const std::array<Update_Manager_Support_Engine::Service, Update_Manager_Support_Engine::kService_Count>&
Update_Manager_Support_Engine::Services() {
  static const std::array<Service, kService_Count> services = {{
      {278, "LoginReport", k_Update_Report_Login, k_SUPPORTED_FILE_RAW_REPORT_LOGIN_UPDATE_XML, "Report_Login", false},
      {213, "FeatureManager", k_Update_Feature_File_Update, k_SUPPORTED_FILE_RAW_FEATUREMANAGER_UPDATE_XML, "Feature File", true},
      {218, "APNSettings", k_Update_Broadband_Networks_Update, k_SUPPORTED_FILE_RAW_GPRS_APN_SETTINGS_UPDATE_XML,
       "Broadband_Networks_Update", true},
      {223, "WIMAX", k_Update_Wimax_Profiles_Update, k_SUPPORTED_FILE_RAW_WIMAX_PROFILES_UPDATE_XML, "Wimax_Profiles_Update",
       true},
      {233, "DialingRule", k_Update_DialingRule_Update, k_SUPPORTED_FILE_RAW_DIALING_RULE_UPDATE_XML, "Dialing_Rule", false},
      {228, "PrefNets", k_Update_Preferred_Networks_Update, k_SUPPORTED_FILE_RAW_PREFERRED_NETWORKS_UPDATE_XML,
       "Preferred_Networks_Update", true},
      {263, "Driver", k_Update_Driver_Update, k_SUPPORTED_FILE_RAW_DRIVER_UPDATE_XML, "Driver_Update", true},
      {243, "Applications", k_Update_Applications_Update, k_SUPPORTED_FILE_RAW_APPLICATIONS_UPDATE_XML,
       "Applications_Update", true},
      {248, "GeneralUpdates", k_Update_General_Updates, k_SUPPORTED_FILE_RAW_GENERAL_UPDATES_XML, "General_Updates", true},
      {253, "Software", k_Update_Software_Update, k_SUPPORTED_FILE_RAW_SOFTWARE_UPDATE_XML, "Software_Update", true},
      {258, "Firmware", k_Update_Firmware_Update, k_SUPPORTED_FILE_RAW_FIRMWARE_UPDATE_XML, "Firmware_Update", true},
      {238, "TWData", k_Update_Tidewell_Update, k_SUPPORTED_FILE_RAW_TIDEWELL_UPDATE_XML, "Tidewell_Update", true},
      {268, "VoIP", k_Update_Voip_Update, k_SUPPORTED_FILE_RAW_VOIP_UPDATE_XML, "Voip_Update", true},
      {273, "PRL", k_Update_PRL_Update, k_SUPPORTED_FILE_RAW_PRL_UPDATE_XML, "PRL_Update", true},
  }};
  return services;
}

// Chooses the builder method for a row; the methods share the CCS reply's tree as their source. No
// value comes back without a builder, for an unknown row, or when the builder cannot form a URL.
std::optional<std::string> Update_Manager_Support_Engine::Assemble_Service_URL(int row) {
  Update_Manager_URL_Builder* builder = update_Manager->Get_Update_Manager_URL_Builder();
  if (!builder) return std::nullopt;
  const app::XML_Scan::Ref& tree = trees.tree_CCS_XML_File;
  switch (row) {
    case k_Report_Login: return builder->Assemble_URL_Report_Login(tree);
    case k_Feature_File: return builder->Assemble_URL_Feature_File(tree);
    case k_Broadband_Networks: return builder->Assemble_URL_Broadband_Networks_Update(tree);
    case k_Wimax_Profiles: return builder->Assemble_URL_Wimax_Profiles_Update(tree);
    case k_Dialing_Rule: return builder->Assemble_URL_DialingRule_Update(tree);
    case k_Preferred_Networks: return builder->Assemble_URL_Preferred_Networks_Update(tree);
    case k_Driver: return builder->Assemble_URL_Driver_Update(tree);
    case k_Applications: return builder->Assemble_URL_Applications_Update(tree);
    case k_General_Updates: return builder->Assemble_URL_General_Updates(tree);
    case k_Software: return builder->Assemble_URL_Software_Update(tree);
    case k_Firmware: return builder->Assemble_URL_Firmware_Update(tree);
    case k_Tidewell: return builder->Assemble_URL_Tidewell_Update(tree);
    case k_Voip: return builder->Assemble_URL_Voip_Update(tree);
    case k_Prl: return builder->Assemble_URL_PRL_Update(tree);
    default: return std::nullopt;
  }
}

// Runs one step of one service, found from the state number. Steps that advance at once return
// false; issuing a request and waiting for it return true, which gives the transfer time to
// proceed.
bool Update_Manager_Support_Engine::State_Service(std::uint16_t major) {
  int row = -1;
  // State 235 lies in the range from 233 to 237, so it is DialingRule at step 2, the wait. The
  // next service is then the following row, at 228.
  for (int i = 0; i < kService_Count; ++i)
    if (major >= Services()[i].build_State && major < Services()[i].build_State + 5) row = i;
  if (row < 0) return false;
  const Service& service = Services()[row];
  const std::uint16_t build = service.build_State;
  const std::uint16_t next = row + 1 < kService_Count ? Services()[row + 1].build_State : 304;
  switch (major - build) {
    case 0: {
      if (banned[row]) {
        Advance_State(next);
        return false;
      }
      // Without the CCS reply's tree no service URL can be found, so the whole check ends through
      // the error state 290.
      if (!trees.tree_CCS_XML_File_Needs_Release) {
        Advance_State(290);
        return false;
      }
      std::optional<std::string> url = Assemble_Service_URL(row);
      // A missing URL is no error: this service is left out. The jump goes to step 4 rather than
      // to the next row, so that a user's cancel is still noticed.
      if (!url || url->empty()) {
        const std::string line60(60, '=');
        Log(line60);
        Log(fmt::format("CCS XML {} request is IMPOSSIBLE! (CCS claims no technology)!", service.impossible_Name));
        Log(line60);
        Advance_State(build + 4);
        return false;
      }
      // Must be set before step 1, whose request call takes no URL. It stays set until step 3 is
      // finished, so a retry needs no rebuilding.
      current_Shared_URL = *url;
      Advance_State(build + 1);
      return false;
    }
    case 1:
      if (!suppress_All_Dialogs_Is_From_Timer)
        Reinitialize_Complete_Update_Progress(false, 0, Text("CCS_Progress_State_Initial_Read"));
      Advance_State(Issue_Shared_URL_Request(false, service.technology) ? build + 2 : 291);
      return true;
    case 2:
      if (transfer_Callbacks && transfer_Callbacks->Poll_Transfer_State_Probably_Completed()) {
        Advance_State(build + 3);
        return false;
      }
      return true;
    case 3: {
      // Step 2 lets the state go on only with a transfer present, so the pointer is valid here.
      // The reference must not be used after either dispose call below.
      Update_Transfer_Slot& slot = *transfer_Callbacks;
      const std::uint32_t flags = slot.Get_Transfer_State_Bit_Flags();
      Add_TLS_Counts(slot.Get_Other_Results_Rec());
      // A retry returns to step 1 and skips step 0. The separate dispose call is needed because
      // the plain one belongs to a finished request.
      if (slot.Retry_IO_If_HTTPS_Redirect_Or_Timeout()) {
        Advance_State(build + 1);
        Dispose_Keeping_Retries();
        return false;
      }
      bool store_Failed = false;
      // An unusable answer is not stored and does not count as a failed store, so the check goes
      // on to the next service.
      if (Process_URL_Response_Service(service.service_ID, service.technology, flags))
        store_Failed = !update_Manager->Store_Supported_File_To_Best_Location_And_Reload(slot.Get_Transfer_Data(),
                                                                                         service.raw_Answer_File, false);
      Advance_State(store_Failed && service.store_Result_Checked ? 293 : build + 4);
      // Comes after the store, which still reads the data from the slot.
      Dispose_Transfer_Callbacks();
      current_Shared_URL.reset();
      return false;
    }
    case 4:
      // A cancel takes effect here, between two services, once the running request has been dealt
      // with. The last row goes to the success states in either case.
      if (row == k_Prl) Advance_State(304);
      else Advance_State(abort_Soon_User_Cancelled ? 302 : next);
      return false;
    default: return false;
  }
}

}  // namespace update_client
