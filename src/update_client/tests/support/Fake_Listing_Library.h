/*
 * Turns each file question into a lookup in the list the caller passes, selected by offset. The
 * library keeps no copy of items, paths or statuses, so what a setter changes lives in the list
 * and is found again by the matching getter, and one library can serve several lists. A null list
 * makes every lookup fail instead of being dereferenced.
 */
#pragma once
// A test update library whose file questions answer from the details object, the way the
// technology libraries do: URL, values and the path operations of the list's items. (Apart from
// Fake_Library, whose plug-in bundle carries no list code.)

#include "update_client/tests/support/Fake_Update_Library.h"
#include "update_content/libraries/Download_Url_List.h"

namespace update_test {

class Fake_Listing_Library : public Fake_Library, public update_client::Update_Library_Item_Paths {
 public:
  using List = std::shared_ptr<update_client::Download_Url_List>;

  std::optional<std::string> Get_Next_URL_Item_From_Internal_Array(const app::XML_Scan::Ref&, const std::string&,
                                                                    update_client::Update_Technology_Type, const fnd::Bytes&,
                                                                    const List& list, std::uint32_t offset, std::uint32_t* total,
                                                                    std::uint32_t* size) override {
    // Both outputs are cleared before the lookup, so a null list leaves a total and size of 0
    // rather than the caller's old values.
    if (total) *total = 0;
    if (size) *size = 0;
    update_content::Standard_Item_Contents contents;
    // The list writes the total itself, through the caller's pointer. If it has no item at this
    // offset, the answer is nullopt and the size stays 0.
    if (!list || !list->Get_Item_From_Mini_List(offset, total, &contents)) return std::nullopt;
    if (size) *size = static_cast<std::uint32_t>(contents.expected_File_Size);
    return contents.source_Url;
  }
  // Same lookup as the URL question, but the list fills the caller's contents directly; with a
  // null list they stay untouched.
  bool Get_Item_Details_From_Internal_Array(const app::XML_Scan::Ref&, const std::string&, update_client::Update_Technology_Type,
                                            const fnd::Bytes&, const List& list, std::uint32_t offset, std::uint32_t* total,
                                            update_content::Standard_Item_Contents* contents) override {
    if (total) *total = 0;
    return list && list->Get_Item_From_Mini_List(offset, total, contents);
  }
  // The library is its own path interface, so the pointer is valid only while the library lives
  // and must not be deleted separately.
  update_client::Update_Library_Item_Paths* Item_Paths() override { return this; }

  // Unlike the two questions above, the path and status operations don't clear the total first:
  // after a null list it still holds whatever the caller put there.
  bool Get_Item_Final_Destination_Path(std::uint32_t offset, std::uint32_t* total, const List& list,
                                       std::optional<std::string>* path) override {
    return list && list->Get_Item_Final_Destination_Path(offset, total, path);
  }
  // The list takes path, offset and total, without the list argument that stands third here. An
  // empty path is passed on as it is.
  bool Set_Item_Final_Destination_Path(const std::optional<std::string>& path, std::uint32_t offset, const List& list,
                                       std::uint32_t* total) override {
    return list && list->Set_Item_Final_Destination_Path(path, offset, total);
  }
  bool Get_Item_Download_Path(std::uint32_t offset, std::uint32_t* total, const List& list,
                              std::optional<std::string>* path) override {
    return list && list->Get_Item_Download_Path(offset, total, path);
  }
  bool Set_Item_Download_Path(const std::optional<std::string>& path, std::uint32_t offset, const List& list,
                              std::uint32_t* total) override {
    return list && list->Set_Item_Download_Path(path, offset, total);
  }
  bool Get_Installation_Status(std::uint32_t offset, std::uint32_t* total, const List& list, std::uint32_t* status) override {
    return list && list->Get_Installation_Status(offset, total, status);
  }
  // The status is written to the list's item, so it lasts as long as that list and not the
  // library.
  bool Set_Installation_Status(std::uint32_t status, std::uint32_t offset, const List& list, std::uint32_t* total) override {
    return list && list->Set_Installation_Status(status, offset, total);
  }
};

}  // namespace update_test
