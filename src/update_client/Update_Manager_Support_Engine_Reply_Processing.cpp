// Update_Manager_Support_Engine: the acceptance of a CCS reply, with its fall-back through the
// server history, and the handling of one service answer.
#include <fmt/format.h>

#include <cctype>

#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"
#include "update_client/Update_CCS_Update_List.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_History.h"
#include "update_client/Update_Manager_Support_Engine.h"

namespace update_client {

namespace {

const std::string kLine64(64, '=');
// Caps how much of one reply reaches the log. The same limit serves raw bytes and XML text, and a
// longer reply is logged as its first 1024 bytes.
constexpr std::size_t kLog_Limit = 1024;

// A missing node and a node without text both give an empty string, so callers test for empty()
// and need no null check. Xml_Of below keeps the same rule.
std::string Text_Of(const app::XML_Scan::Ref& node) { return node ? node->description().value_or("") : std::string(); }
std::string Xml_Of(const app::XML_Scan::Ref& node) { return node ? node->xml().value_or("") : std::string(); }

// Bytes as ASCII text; nullopt when any byte is not 7-bit.
std::optional<std::string> Ascii_Text(const fnd::Bytes& data, std::size_t limit) {
  std::string text;
  // Bytes past the limit are neither copied nor checked: with a limit of 1024, a byte of 0xC3 at
  // position 1500 does not spoil the result, while one at position 10 does.
  for (std::size_t i = 0; i < data.size() && i < limit; ++i) {
    if (data[i] >= 0x80) return std::nullopt;
    text.push_back(static_cast<char>(data[i]));
  }
  return text;
}

}  // namespace

bool Update_Manager_Support_Engine::Issue_URL_Response_Revised_CCS() { return Issue_Shared_URL_Request(false, k_Update_CCS_Server); }

// Accepts the CCS address once a reply names the same URL it was requested from. Otherwise it
// leaves another URL in trees, taken from the reply or from the server history, and returns false
// so that the caller can ask again. True means that the address is settled.
bool Update_Manager_Support_Engine::Process_URL_Response_Revised_CCS(std::uint32_t bit_Flags) {
  // A named local gives the reference something that lives through the method when there is no
  // transfer. Empty data then counts as a broken reply.
  const fnd::Bytes empty;
  const fnd::Bytes& data = transfer_Callbacks ? transfer_Callbacks->Get_Transfer_Data() : empty;
  bool broken = false, accepted = false;
  std::string reply_Date, ccs_Date, ccs_Url;
  const std::string base = trees.ccs_Base_URL_Str.value_or("");
  if (!(bit_Flags & Update_Transfer_Slot::k_TRANSFER_STATE_SUCCEEDED) || data.empty()) {
    broken = true;
  } else {
    trees.tree_Other.reset();
    trees.tree_Other = app::XML_Scan::tree_With_Data(data);
    trees.tree_Other_Needs_Release = static_cast<bool>(trees.tree_Other);
    if (trees.tree_Other) {
      Log(kLine64);
      Log(fnd::substitute("CCS XML revised request regarding 'Revised CCS' : %@", current_Shared_URL.value_or("")));
      Log(kLine64);
      const app::XML_Scan::Ref& tree = trees.tree_Other;
      // Two dates are kept apart: this one is looked up from the root of the reply, and ccs_Date
      // below comes from the CCS entry itself.
      if (app::XML_Scan::Ref first_Date = tree->descendentNamed("lastupdate")) reply_Date = Text_Of(first_Date);
      app::XML_Scan::Ref updates = tree->descendentNamed("updates");
      if (updates) Log(fnd::substitute("CCS XML revised reply regarding 'updates' : %@", Xml_Of(updates)));
      Log(kLine64);
      app::XML_Scan::Ref entry = updates ? updates->childNamed_withAttribute("update", "id", "CCS") : nullptr;
      if (entry) Log(fnd::substitute("CCS XML revised reply regarding 'update' with ID = 'CCS': %@", Xml_Of(entry)));
      Log(kLine64);
      if (entry) {
        ccs_Date = Text_Of(entry->descendentNamed("lastupdate"));
        ccs_Url = Text_Of(entry->descendentNamed("url"));
      }
      // The test for empty keeps two missing URLs from counting as a match.
      if (!ccs_Url.empty() && ccs_Url == base) {
        accepted = true;
        if (Update_Manager_History* history = update_Manager->Get_Update_Manager_History())
          history->Store_CCS_URL_Into_History_If_New(ccs_Url, true, ccs_Date);
      } else {
        Log(fnd::substitute("CCS XML Update : CCS URL Mismatch! : initial 'update' with ID = 'CCS' URL: {%@}", base));
        Log(fnd::substitute("CCS XML Update : CCS URL Mismatch! : CURRENT 'update' with ID = 'CCS' URL: {%@}", ccs_Url));
        Log(kLine64);
        Log("CCS XML Update : Will Loop AGAIN because of CCS URL mismatch");
        Log(kLine64);
        // A reply that names another URL with both dates is a valid redirection. With a base of A
        // and a reply naming B, the retry count becomes 0, the history below is passed over, and B
        // is stored as the next base. If the URL or either date is missing, the reply counts as
        // broken.
        if (ccs_Url.empty() || ccs_Date.empty() || reply_Date.empty()) broken = true;
        else if (!base.empty()) miscompared_CCS_URL_Retries = 0;
      }
    }
  }
  // The history is used for a broken reply, and for an unaccepted one while the retry count is not
  // 0.
  if (broken || (!accepted && miscompared_CCS_URL_Retries != 0)) {
    // History fall-back: the next older line whose URL differs from the current one.
    Update_Manager_History* history = update_Manager->Get_Update_Manager_History();
    // Without a history the length is 0, so the test below always ends the search and the loop
    // never touches the null pointer.
    const std::uint32_t lines = history ? history->Get_Cached_CCS_URL_Lookback_Length() : 0;
    if (historic_CCS_Lookback_Index + 1 > lines) {
      Log("CCS XML : No more servers in list or hardwired left to use. Will fail soon to find update server.");
    } else {
      while (true) {
        ++historic_CCS_Lookback_Index;
        std::string url, date;
        if (!history->Get_CCS_URL_Lookback(historic_CCS_Lookback_Index, &url, &date)) break;
        ccs_Url = url;
        ccs_Date = date;
        // A line equal to the current base is passed over, because asking the same server again
        // would bring nothing new.
        if (!url.empty() && !base.empty() && url != base) {
          miscompared_CCS_URL_Retries = 0;
          break;
        }
        if (historic_CCS_Lookback_Index + 1 > lines) {
          Log("CCS XML : No more servers in list or hardwired left to use. Will fail soon to find update server. (1)");
          break;
        }
      }
    }
  }
  if (accepted) {
    if (app::Controller_Update_Check_Services* controller = Controller(); controller && controller->Has_Device_History_Log()) {
      // The device history is pruned by the accepted date before the inactive device strings are
      // read, so they reflect the shortened list.
      controller->Prune_Device_History_List(ccs_Date);
      for (int mode = 0; mode < 3; ++mode) {
        device_Records[mode].current_Inactive_Device_Model = controller->Get_Current_Inactive_Device_Model_Firmware_Strings(mode);
        device_Records[mode].current_Inactive_Device_Prl = controller->Get_Current_Inactive_Device_Model_Prl_Strings(mode);
      }
      current_Inactive_Device_Serials = controller->Get_Current_Inactive_Device_Model_Serial_Strings(0);
    }
  } else if (!ccs_Url.empty()) {
    // Stores the next candidate, which this method reads back as its base for the following reply.
    // With no candidate the old values stay.
    trees.ccs_Lastupdate_Str = ccs_Date;
    trees.ccs_Base_URL_Str = ccs_Url;
    trees.ccs_Complete_XML_Lastupdate_Str = reply_Date;
  }
  trees.tree_Other.reset();
  trees.tree_Other_Needs_Release = false;
  return accepted;
}

// Parses one service's answer and adds its updates to the list. True means that the answer was
// usable, even when it offered no update; State_Service stores the raw answer on that condition. A
// failed or empty transfer gives false before anything is parsed.
bool Update_Manager_Support_Engine::Process_URL_Response_Service(const std::string& service_ID,
                                                                 Update_Technology_Type technology,
                                                                 std::uint32_t bit_Flags) {
  if (!transfer_Callbacks) return false;
  const fnd::Bytes& data = transfer_Callbacks->Get_Transfer_Data();
  if (!(bit_Flags & Update_Transfer_Slot::k_TRANSFER_STATE_SUCCEEDED) || data.empty()) return false;
  trees.tree_Other = app::XML_Scan::tree_With_Data(data);
  trees.tree_Other_Needs_Release = static_cast<bool>(trees.tree_Other);
  // Logged before the answer is judged, so that a rejected one can be seen in the log as well.
  Log_Debug_Status_For_Update_XML_Data_Response(service_ID, data, trees.tree_Other);
  // Clears the tree and its flag together. The exits below must call it, or the next user of
  // tree_Other would find this answer.
  auto drop = [this] {
    trees.tree_Other.reset();
    trees.tree_Other_Needs_Release = false;
  };
  // One known tag is enough to pass. Without one, the answer is refused if it did not parse or if
  // its XML has 31 characters or fewer; 40 characters of unknown tags still go on to the list.
  if (!Detect_Useful_Update_XML_Data_In_Response(service_ID) &&
      (!trees.tree_Other || Xml_Of(trees.tree_Other).size() <= 31)) {
    Log(fnd::substitute(
        "UPDATE PROVIDER : Update %@, The response from the server for update was missing one or more required tags! : ",
        service_ID));
    drop();
    return false;
  }
  // The tree must still exist during this call, which is why drop() waits until the result has
  // been logged.
  const bool offered = update_CCS_Update_List &&
                       update_CCS_Update_List->Add_Updates_To_Update_List(service_ID, technology, &data, trees.tree_Other);
  if (offered)
    Log(fnd::substitute("UPDATE PROVIDER : ********* Update %@, Downloads possibly available from the server for %@ ******* ",
                        service_ID, service_ID));
  else
    Log(fnd::substitute("UPDATE PROVIDER : Update %@, No downloads were available from the server for %@", service_ID,
                        service_ID));
  drop();
  return true;
}

// A single match anywhere below the root is enough, so a short answer holding just an "updates"
// node is already useful. Without a tree the answer is false.
bool Update_Manager_Support_Engine::Detect_Useful_Update_XML_Data_In_Response(const std::string&) {
  if (!trees.tree_Other) return false;
  for (const char* name : {"files", "updategroup", "lastupdate", "updates", "update", "partialupdates", "target"})
    if (trees.tree_Other->descendentNamed(name)) return true;
  return false;
}

void Update_Manager_Support_Engine::Log_Debug_Status_For_Update_XML_Data_Response(const std::string& service,
                                                                                  const fnd::Bytes& raw_Data,
                                                                                  const app::XML_Scan::Ref& parsed_XML) {
  Log(kLine64);
  const std::string xml = Xml_Of(parsed_XML);
  // XML text of 7 characters or fewer is treated like a failed parse, and the raw bytes are logged
  // instead. If those are not ASCII, nothing appears between the two rules.
  if (!parsed_XML || xml.size() <= 7) {
    if (std::optional<std::string> text = Ascii_Text(raw_Data, kLog_Limit)) {
      if (raw_Data.size() <= kLog_Limit)
        Log(fnd::substitute("UPDATE PROVIDER : Update %@, Server response (raw bytes, not XML) is: %@", service, *text));
      else
        Log(fnd::substitute("UPDATE PROVIDER : Update %@, Server response (first %@ bytes, not XML) is: %@", service,
                            std::to_string(kLog_Limit), *text));
    }
  } else if (xml.size() <= kLog_Limit) {
    Log(fnd::substitute("UPDATE PROVIDER : Update %@, Server response is: %@", service, xml));
  } else {
    Log(fnd::substitute("UPDATE PROVIDER : Update %@, Server response first %@ bytes is : %@", service,
                        std::to_string(kLog_Limit), xml.substr(0, kLog_Limit)));
  }
  Log(kLine64);
}

}  // namespace update_client
