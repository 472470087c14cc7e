// CCS replies and service answers as the update client reads them: the usable-reply test that makes
// a reply the current CCS tree, the base URL and database ids of every service the request builder
// asks for, and the request each would make.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "update_client/Update_Manager_Support_CCS_Trees.h"
#include "update_client/Update_Manager_URL_Builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (fuzzsupport::quietSyslog(), true);
  (void)quiet;
  const fnd::Bytes bytes(data, data + size);
  update_client::Update_Manager_Support_CCS_Trees trees;
  trees.Reload_CCS_XML_File_From_RAM(&bytes);
  const app::XML_Scan::Ref tree = app::XML_Scan::tree_With_Data(bytes);
  if (!tree) return 0;
  update_client::Update_Manager_URL_Builder builder;
  for (const char* id : {"CCS", "LoginReport", "FeatureManager", "APNSettings", "WIMAX", "PrefNets", "GeneralUpdates",
                         "Software", "Firmware", "PRL", "PRLUpdates"}) {
    std::optional<std::string> dbid, vendor;
    (void)builder.Get_Base_URL_From_CCS(tree, id, &dbid, &vendor);
  }
  (void)builder.Assemble_URL_Software_Update(tree);
  (void)builder.Assemble_URL_PRL_Update(tree);
  (void)builder.Assemble_URL_General_Updates(tree);
  return 0;
}
