// Download_Url_Item: the values of one downloadable file.
#include "update_content/libraries/Download_Url_Item.h"

#include <algorithm>

#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"

namespace update_content {
namespace {

// Works on its own copy, so the caller's contents stay as they were; an absent text stays absent.
std::optional<std::string> Forward_Slashes(std::optional<std::string> text) {
  if (text) std::replace(text->begin(), text->end(), '\\', '/');
  return text;
}

}  // namespace

// Replaces the values that came from the reply. The digest, the download and final paths and the
// installation status are not touched. The default root is decided last, because it depends on the
// converted root and subpath.
bool Download_Url_Item::Set_Standard_Item_Contents(const Standard_Item_Contents& contents) {
  user_Description_Str = contents.user_Description_Str;
  package_Number_ID = contents.package_ID_Number;
  package_Info_Description = contents.package_User_Description;
  package_Info_Identifier = contents.package_Identifier;
  package_Info_Last_Update = contents.package_Last_Update;
  package_Fully_Silent = contents.package_Is_All_Silent;
  expected_File_Size = contents.expected_File_Size;
  archived_Update_Date = contents.archived_Update_Date;
  url_List_Item = contents.source_Url;
  is_Forced_Silent_Update = contents.forced_Update;
  updating_Method = contents.update_Method;
  // An absent root is stored as empty text, so the dereference in the root test below has a value
  // to work on.
  destination_Path_Root = Forward_Slashes(contents.destination_Path_Root).value_or("");
  destination_Subpath = Forward_Slashes(contents.path_Local_Finish);
  destination_Executable_Name = contents.path_Executable_Name;
  algorithmic_Identifier = contents.identifier;
  is_Required_File = contents.is_Required_Update;
  api_XML_Version = contents.api_Version;
  decompression_Action = contents.decompression_Action;

  const bool executable_Has_Folder =
      destination_Executable_Name && destination_Executable_Name->find('/') != std::string::npos;
  // Counted after the conversion, so former backslashes count too. "a/b/c.bin" has two and is
  // shallow; "a/b/c/d.bin" has three, and an empty root then stays empty.
  const bool shallow_Subpath =
      !destination_Subpath || std::count(destination_Subpath->begin(), destination_Subpath->end(), '/') <= 2;
  if (destination_Path_Root->empty() && !executable_Has_Folder && shallow_Subpath)
    destination_Path_Root = kDefault_Destination_Root;
  return true;
}

bool Download_Url_Item::Get_Standard_Item_Contents(Standard_Item_Contents* contents) const {
  // A missing description is only noted in the log and does not fail the call. The note comes
  // before the null test, so it is also written when no `contents` is given.
  if (package_Info_Description.isNull())
    app::Controller_Log(fnd::substitute(
        "CCS XML : Note: Get_Standard_Item_Contents : null package_User_Description in XML for package_Info_Identifier = %@",
        package_Info_Identifier.value_or("(null)")));
  if (!contents) return true;
  contents->user_Description_Str = user_Description_Str;
  contents->package_ID_Number = package_Number_ID;
  contents->package_User_Description = package_Info_Description;
  contents->package_Identifier = package_Info_Identifier;
  contents->package_Last_Update = package_Info_Last_Update;
  contents->package_Is_All_Silent = package_Fully_Silent;
  contents->expected_File_Size = expected_File_Size;
  contents->archived_Update_Date = archived_Update_Date;
  contents->source_Url = url_List_Item;
  contents->forced_Update = is_Forced_Silent_Update;
  contents->update_Method = updating_Method;
  // This may differ from what was set: after a Set the root is never absent, and it may be the
  // default one.
  contents->destination_Path_Root = destination_Path_Root;
  contents->path_Local_Finish = destination_Subpath;
  contents->path_Executable_Name = destination_Executable_Name;
  contents->identifier = algorithmic_Identifier;
  contents->is_Required_Update = is_Required_File;
  contents->api_Version = api_XML_Version;
  contents->decompression_Action = decompression_Action;
  return true;
}

}  // namespace update_content
