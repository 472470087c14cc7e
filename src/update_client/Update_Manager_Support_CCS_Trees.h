#pragma once
// Update_Manager_Support_CCS_Trees: the CCS check engine's parsed CCS replies and the base URL with
// its dates, with the engine's operations that stand apart from its state machine:
//   - Reload_CCS_XML_File_From_RAM: whether a CCS reply just received is usable (its `updates`
//     holds an `update` with id "CCS" that has a non-empty `url`); a usable one becomes the
//     current CCS tree.
//   - Reload_Cached_CCS_XML_File: at the start of a check, the stored reply CCS.xml (file kind 3)
//     becomes the current tree and its CCS url the base URL of the first request.
//   - Preflight_Debug_Build_Test_Load_All_Library: loads every technology's update library.
//   - Dealloc_State_Machine_Objects: frees what one check holds (the current CCS tree stays).
// The engine owns one of these; it also disposes of its transfer slot when it frees a check.
// Replies larger than kMaximum_Reply_Bytes are refused before they are parsed.
// Main thread only.

#include <cstddef>
#include <optional>
#include <string>

#include "app_services/XML_Scan.h"
#include "foundation/Bytes.h"
#include "foundation/Date.h"

namespace update_client {

class Update_Manager;

class Update_Manager_Support_CCS_Trees {
 public:
  static constexpr std::size_t kMaximum_Reply_Bytes = std::size_t(4) << 20;

  void Setup_Update_Manager_Support(Update_Manager* manager) { update_Manager = manager; }

  // `Reload_CCS_XML_File_From_RAM:`: true when the reply is usable and has become the current tree.
  bool Reload_CCS_XML_File_From_RAM(const fnd::Bytes* data);
  // `Reload_Cached_CCS_XML_File`: true when CCS.xml named a CCS base URL and has become the current
  // tree (the base URL and both dates are then taken from it).
  bool Reload_Cached_CCS_XML_File();
  // `Preflight_Debug_Build_Test_Load_All_Library`: false when any library could not be loaded
  // (always, since technology 4 has none).
  bool Preflight_Debug_Build_Test_Load_All_Library();
  // `Dealloc_State_Machine_Objects`
  void Dealloc_State_Machine_Objects();

  // True when `tree` holds updates → update id "CCS" → url, each with text.
  static bool Has_CCS_Url(const app::XML_Scan::Ref& tree);

  // Fields of the engine.
  app::XML_Scan::Ref tree_Main;
  bool tree_Main_Needs_Release = false;
  app::XML_Scan::Ref tree_CCS_XML_File;
  bool tree_CCS_XML_File_Needs_Release = false;
  app::XML_Scan::Ref tree_Other;
  bool tree_Other_Needs_Release = false;
  std::optional<std::string> ccs_Base_URL_Str;
  std::optional<std::string> ccs_Lastupdate_Str;
  std::optional<std::string> ccs_Complete_XML_Lastupdate_Str;
  std::optional<fnd::Date> download_Approved_CCS_XML_List_Start_Time;
  std::optional<fnd::Date> initial_Wait_At_CCS_Start;

 private:
  void Release_Tree_Main();
  Update_Manager* update_Manager = nullptr;
};

}  // namespace update_client
