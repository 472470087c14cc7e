// General-updates service replies as the update library reads them: the usefulness test, the parser
// and every query the update client and the installer make on the list it returns.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "update_content/libraries/Common_Items_Library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (fuzzsupport::quietSyslog(), true);
  (void)quiet;
  const fnd::Bytes bytes(data, data + size);
  const app::XML_Scan::Ref tree = app::XML_Scan::tree_With_Data(bytes);
  update_content::Common_Items_Library library;
  (void)library.Preflight_XML_Download_Request_For_Validity(tree, "GeneralUpdates", 7, bytes);
  bool success = false;
  const auto list = library.Preflight_Download_Request_For_GUI_Validity(tree, "GeneralUpdates", 7, bytes, &success);
  if (!list) return 0;
  std::uint32_t count = 0, size_Out = 0;
  (void)library.Get_Next_URL_Item_From_Internal_Array(tree, "GeneralUpdates", 7, bytes, list, 0, &count, &size_Out);
  for (std::uint32_t offset = 0; offset <= count && offset < 64; ++offset) {
    std::uint32_t total = 0;
    update_content::Standard_Item_Contents contents;
    (void)library.Get_Item_Details_From_Internal_Array(tree, "GeneralUpdates", 7, bytes, list, offset, &total, &contents);
    (void)library.Set_Item_Download_Path(std::string("/tmp/item"), offset, list, &total);
    std::optional<std::string> path;
    (void)library.Get_Item_Download_Path(offset, &total, list, &path);
    (void)library.Set_Installation_Status(1, offset, list, &total);
    // The firmware road's destination repair runs on whatever the reply described.
    std::optional<std::string> root = contents.destination_Path_Root, local = contents.path_Local_Finish,
                               exe = contents.path_Executable_Name;
    (void)update_content::Download_Url_List::Normalize_And_Auto_Repair_Technology_Destination(
        contents.package_User_Description, contents.archived_Update_Date, std::string("Firmware"), &root, &local, &exe);
  }
  return 0;
}
