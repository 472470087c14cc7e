#pragma once
// Shared pieces of the update-library tests: a reply parsed by a library, with the items it gave.

#include <memory>
#include <string>
#include <vector>

#include "app_services/XML_Scan.h"
#include "update_content/libraries/Download_Url_List.h"
#include "update_content/libraries/Technology_Update_Library.h"

namespace content_test {

struct Parsed_Reply {
  std::shared_ptr<update_content::Download_Url_List> list;
  bool success = false;
  std::vector<update_content::Standard_Item_Contents> items;

  // The package numbers of the items, "main/offset" joined by blanks.
  std::string Numbers() const {
    std::string text;
    for (const auto& item : items)
      text += (text.empty() ? "" : " ") + std::to_string(item.package_ID_Number.main) + "/" +
              std::to_string(item.package_ID_Number.offset);
    return text;
  }
  // The URLs of the items joined by blanks.
  std::string Urls() const {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : " ") + item.source_Url.value_or("(none)");
    return text;
  }
};

// Parses `reply` (a document text) with `library` as the update client does.
inline Parsed_Reply Parse_Reply(update_content::Technology_Update_Library& library, const std::string& reply,
                                bool with_Result_Flag = true) {
  Parsed_Reply parsed;
  const app::XML_Scan::Ref tree = app::XML_Scan::tree_With_Data(reply);
  parsed.list = library.Preflight_Download_Request_For_GUI_Validity(tree, library.Get_Shape().service_Group, 0,
                                                                    fnd::bytesOf(reply),
                                                                    with_Result_Flag ? &parsed.success : nullptr);
  if (parsed.list) {
    for (std::uint32_t offset = 0;; ++offset) {
      update_content::Standard_Item_Contents contents;
      std::uint32_t count = 0;
      if (!parsed.list->Get_Item_From_Mini_List(offset, &count, &contents)) break;
      parsed.items.push_back(contents);
    }
  }
  return parsed;
}

// A "file" element with a remote URL and the given inner elements.
inline std::string File(const std::string& url, const std::string& inner = {}, const std::string& attributes = {}) {
  return "<file" + (attributes.empty() ? "" : " " + attributes) + "><remote>" + url + "</remote>" + inner + "</file>";
}

}  // namespace content_test
