#pragma once
// What the update client's permission list fills the update selection window through: header rows
// and package rows of the outline. The selection window implements it; the permission list sees
// only this, so that it can fill any listing (and be tested without a display).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "update_content/Package_Item_Details.h"
#include "update_content/Selection_Outline.h"

namespace update_content {

class Update_Manager_Node_CCS_Select;

class Selection_Listing {
 public:
  virtual ~Selection_Listing() = default;
  // `Add_Top_Level_Node_Detailed:column_1:column_2:column_3:details_1:is_Required_Update:
  // anticipated_File_Size:package_Identifier:identifier:source_Url:item_Details:package_Set_Id:
  // is_Header_Not_Detail:`: a row under `parent` (the top level for nullptr) that keeps the offered
  // update and its package number; the row, or nullptr when it could not be made.
  virtual Update_Manager_Node_CCS_Select* Add_Top_Level_Node_Detailed(
      Update_Manager_Node_CCS_Select* parent, const std::string& column_1, const std::string& column_2,
      const std::string& column_3, const std::string& details_1, bool is_Required_Update,
      std::uint64_t anticipated_File_Size, const std::optional<std::string>& package_Identifier,
      const std::optional<std::string>& identifier, const std::optional<std::string>& source_Url,
      std::shared_ptr<Selection_Permission_Item> item_Details, const Package_Id* package_Set_Id,
      bool is_Header_Not_Detail) = 0;
  // `Add_Top_Level_Node:column_1:column_2:column_3:details_1:`: a header row; the row or nullptr.
  virtual Update_Manager_Node_CCS_Select* Add_Top_Level_Node(Update_Manager_Node_CCS_Select* parent,
                                                             const std::string& column_1, const std::string& column_2,
                                                             const std::string& column_3, const std::string& details_1) = 0;
};

}  // namespace update_content
