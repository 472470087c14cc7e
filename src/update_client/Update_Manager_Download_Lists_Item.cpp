/*
 * Answers questions about one queued update, file by file, from the copies taken when the item was
 * created. Creation has to come first, because service_ID picks the route each later question
 * takes. The internal general update is answered by its own file item, while other technologies go
 * to a library looked up through the manager's loader. URL and detail questions pass the stored
 * reply, tree and details list to that library. Path and status questions go through
 * With_Item_Paths, which accepts a narrower set of technologies.
 */
#include "update_client/Update_Manager_Download_Lists_Item.h"

#include <time.h>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "update_client/Update_Library.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Bundle_Loader.h"

namespace update_client {

namespace {
bool In(Update_Technology_Type technology, std::initializer_list<Update_Technology_Type> set) {
  for (auto t : set)
    if (t == technology) return true;
  return false;
}
}  // namespace

// Membership here decides whether With_Item_Paths will load a library at all. For example 5 is in
// the set and gets its paths, while 6 is not and is refused with a warning.
bool Update_Manager_Download_Lists_Item::Is_Package_Technology() const {
  return In(service_ID, {1, 4, 5, 7, 9, 11, 13, 18, 19, 20});
}

// Adds the full application update to the package set. That technology can therefore answer for
// URLs, details and digests, yet its path and status calls still return false, since those test
// the package set alone.
bool Update_Manager_Download_Lists_Item::Is_Library_Technology() const {
  return Is_Package_Technology() || service_ID == k_Update_Software_Update;
}

// Fills the item and returns true whatever it is given. It does not touch file_Placement_Item,
// item_Needs_Installation or item_Current_Path, so an item filled a second time keeps their
// earlier values.
bool Update_Manager_Download_Lists_Item::Create_Update_Manager_Download_Lists_Item(
    const std::string& service, Update_Technology_Type service_ID_Num, const fnd::Bytes* unparsed_XML,
    const std::shared_ptr<Download_Url_List>& opaque_Details, std::uint32_t serial, std::uint64_t timestamp) {
  service_Str = service;
  // A null reply clears both the bytes and the tree, so a tree from an earlier fill cannot remain
  // beside missing data. A reply that is present but empty is still stored and parsed.
  if (unparsed_XML) {
    raw_Data = *unparsed_XML;
    // The tree is built from the member copy and not from the caller's bytes, so it does not
    // depend on how long the caller keeps its buffer. The copy must therefore be made first.
    request_Tree = app::XML_Scan::tree_With_Data(*raw_Data);
  } else {
    raw_Data.reset();
    request_Tree.reset();
  }
  item_Needs_Migration = true;
  item_Dead_Needs_Delete = false;
  service_ID = service_ID_Num;
  item_Serial_Number = serial;
  item_Serial_Number_Timestamp = timestamp;
  // The list's mutable copy: a new list over the same items (its copy is inline, so that a list a
  // plug-in library made is copied the same way).
  opaque_Download_Details = opaque_Details ? std::make_shared<Download_Url_List>(*opaque_Details) : nullptr;
  return true;
}

bool Update_Manager_Download_Lists_Item::Inititialize_From_File_Placement_Item(update_content::File_List_Item* file_Item) {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // The seconds are widened to 64 bits before the multiplication, so the product cannot wrap at 32
  // bits. A clock of 12 s and 500 ns gives the timestamp 12000000500. Being monotonic, it orders
  // events within one boot and is not a calendar time.
  Create_Update_Manager_Download_Lists_Item("InternalGeneralUpdate", k_Update_Internal_General_Update, nullptr, nullptr, 0,
                                            std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec));
  // A null file_Item leaves the item without details. Creation still reports true, and the later
  // detail, download path and status calls are the ones that answer false.
  file_Placement_Item = file_Item ? file_Item->mutableCopyWithZone() : nullptr;
  return true;
}

// The library is looked up again on each call and is not kept in the item. A missing manager, a
// missing loader and a failed load all end in the same console warning and a null result, so
// callers test the pointer before use.
std::shared_ptr<Update_Library> Update_Manager_Download_Lists_Item::Library() {
  Update_Manager_Bundle_Loader* loader = update_Manager ? update_Manager->Get_Update_Manager_Bundle_Loader() : nullptr;
  std::shared_ptr<Update_Library> library = loader ? loader->Load_A_Core_Technology_Library(service_Str, service_ID) : nullptr;
  if (!library)
    app::Console_Log(fmt::format("SERIOUS WARNING : CCS XML : no update library for technology {} ({})", service_ID, service_Str));
  return library;
}

std::optional<std::string> Update_Manager_Download_Lists_Item::Get_URL_From_Opaque_Details(std::uint32_t offset,
                                                                                          std::uint32_t* total,
                                                                                          std::uint32_t* size) {
  // Zeroing both outputs up front means that each path that never reaches a library leaves 0 in
  // them and not the caller's old values.
  if (total) *total = 0;
  if (size) *size = 0;
  std::optional<std::string> url;
  if (service_ID == k_Update_Internal_General_Update) {
    app::Controller_Log("Get_URL_From_Opaque_Details : UNIMPLEMENTED CODE ! (k_Update_Internal_General_Update)");
  } else if (Is_Library_Technology()) {
    // When no reply was stored, the library receives empty bytes, because value_or supplies a
    // default. A library that cannot be loaded leaves url unset and falls through to the common
    // failure log.
    if (auto library = Library())
      url = library->Get_Next_URL_Item_From_Internal_Array(request_Tree, service_Str, service_ID, raw_Data.value_or(fnd::Bytes()),
                                                           opaque_Download_Details, offset, total, size);
  }
  if (!url) app::Controller_Log("CCS XML failed to get next URL from stored opaque arrays");
  return url;
}

// The base query that the other detail methods build on. When it fails before a library or file
// item is asked, total is left untouched, so a caller that reads the count after a failure must
// set it beforehand, as the debug printer does.
bool Update_Manager_Download_Lists_Item::Get_Item_Details_From_From_Opaque_Details(
    std::uint32_t offset, std::uint32_t* total, update_content::Standard_Item_Contents* contents) {
  if (service_ID == k_Update_Internal_General_Update)
    return file_Placement_Item && file_Placement_Item->Get_Item_Details_For_Manual_Install(offset, total, contents);
  if (!Is_Library_Technology()) return false;
  auto library = Library();
  if (!library) return false;
  return library->Get_Item_Details_From_Internal_Array(request_Tree, service_Str, service_ID, raw_Data.value_or(fnd::Bytes()),
                                                       opaque_Download_Details, offset, total, contents);
}

// For callers that want one file's values and not the count. The count goes into a local and is
// dropped.
bool Update_Manager_Download_Lists_Item::Get_Item_Details_From_From_Opaque_Details(std::uint32_t offset,
                                                                                   update_content::Package_Item_Details* details) {
  std::uint32_t total = 0;
  return Get_Item_Details_And_Count(offset, &total, details);
}

// Converts the library's values into the installer's form, and only after a successful query, so
// details keeps its old content on failure. Passing null for details turns the call into a check
// that the file exists, with its count.
bool Update_Manager_Download_Lists_Item::Get_Item_Details_And_Count(std::uint32_t offset, std::uint32_t* total,
                                                                    update_content::Package_Item_Details* details) {
  update_content::Standard_Item_Contents contents;
  if (!Get_Item_Details_From_From_Opaque_Details(offset, total, &contents)) return false;
  if (details) update_content::Copy_Standard_Item_Contents(contents, details);
  return true;
}

// Each of the three outputs may be null when the caller does not need it. None of them is written
// on failure.
bool Update_Manager_Download_Lists_Item::Get_Destination_From_Opaque_Details(std::uint32_t offset, std::uint32_t* total,
                                                                             std::optional<std::string>* root,
                                                                             std::optional<std::string>* finish,
                                                                             std::optional<std::string>* identifier) {
  update_content::Standard_Item_Contents contents;
  if (!Get_Item_Details_From_From_Opaque_Details(offset, total, &contents)) return false;
  if (root) *root = contents.destination_Path_Root;
  if (finish) *finish = contents.path_Local_Finish;
  if (identifier) *identifier = contents.identifier;
  return true;
}

// Reads the digest straight from the stored list without loading the library, which is why the
// method can be const. There is no value once the details list has been dropped, or for a
// technology outside the library set.
std::optional<std::string> Update_Manager_Download_Lists_Item::Get_Expected_Sha256_From_Opaque_Details(std::uint32_t offset) const {
  return Is_Library_Technology() && opaque_Download_Details ? opaque_Download_Details->Get_Item_Expected_Sha256(offset)
                                                             : std::nullopt;
}

// Runs one path operation and folds every failure into false with a single warning: a technology
// outside the package set, no library, a library without path operations, or an operation that
// itself answers false.
bool Update_Manager_Download_Lists_Item::With_Item_Paths(const char* operation,
                                                         const std::function<bool(Update_Library_Item_Paths*)>& ask) {
  bool done = false;
  if (Is_Package_Technology()) {
    // The library pointer stays in scope until ask returns. paths is a raw pointer obtained from
    // the library, so releasing the library earlier could leave it dangling.
    auto library = Library();
    Update_Library_Item_Paths* paths = library ? library->Item_Paths() : nullptr;
    done = paths && ask(paths);
  }
  if (!done) app::Console_Log(std::string("SERIOUS WARNING : CCS XML : Failed calling ") + operation);
  return done;
}

// The internal general update is tested first, because With_Item_Paths would refuse it. Its
// failures return false without the console warning that the library route writes.
bool Update_Manager_Download_Lists_Item::Set_Item_Download_Path(const std::string& path, std::uint32_t offset,
                                                                std::uint32_t* total) {
  if (service_ID == k_Update_Internal_General_Update)
    return file_Placement_Item && file_Placement_Item->Set_Item_Download_Path(path, offset, total);
  return With_Item_Paths("Set_Item_Download_Path", [&](Update_Library_Item_Paths* paths) {
    return paths->Set_Item_Download_Path(path, offset, opaque_Download_Details, total);
  });
}

// Mirrors the setter's two routes, so a path is read back from the same place it was stored.
bool Update_Manager_Download_Lists_Item::Get_Item_Download_Path(std::uint32_t offset, std::uint32_t* total,
                                                                std::optional<std::string>* path) {
  if (service_ID == k_Update_Internal_General_Update)
    return file_Placement_Item && file_Placement_Item->Get_Item_Download_Path(offset, total, path);
  return With_Item_Paths("Get_Item_Download_Path", [&](Update_Library_Item_Paths* paths) {
    return paths->Get_Item_Download_Path(offset, total, opaque_Download_Details, path);
  });
}

bool Update_Manager_Download_Lists_Item::Set_Installation_Status(std::uint32_t status, std::uint32_t offset,
                                                                 std::uint32_t* total) {
  if (service_ID == k_Update_Internal_General_Update)
    return file_Placement_Item && file_Placement_Item->Set_Installation_Status(offset, total, status);
  // The file item takes offset, total, status, while the library takes status first and then
  // offset. Both numbers are 32-bit, so swapping them would still compile and would mark the wrong
  // file.
  return With_Item_Paths("Set_Installation_Status", [&](Update_Library_Item_Paths* paths) {
    return paths->Set_Installation_Status(status, offset, opaque_Download_Details, total);
  });
}

// Reads the status by the same route that Set_Installation_Status writes it. In both backends the
// status pointer comes last here, unlike in the setter.
bool Update_Manager_Download_Lists_Item::Get_Installation_Status(std::uint32_t offset, std::uint32_t* total,
                                                                 std::uint32_t* status) {
  if (service_ID == k_Update_Internal_General_Update)
    return file_Placement_Item && file_Placement_Item->Get_Installation_Status(offset, total, status);
  return With_Item_Paths("Get_Installation_Status", [&](Update_Library_Item_Paths* paths) {
    return paths->Get_Installation_Status(offset, total, opaque_Download_Details, status);
  });
}

// There is no branch for the file item here, unlike in the other path methods. An internal general
// update therefore goes to With_Item_Paths, which answers false with the warning.
bool Update_Manager_Download_Lists_Item::Set_Item_Final_Destination_Path(const std::string& path, std::uint32_t offset,
                                                                         std::uint32_t* total) {
  // The full application update's library is fetched but not asked.
  if (service_ID == k_Update_Software_Update) Library();
  return With_Item_Paths("Set_Item_Final_Destination_Path", [&](Update_Library_Item_Paths* paths) {
    return paths->Set_Item_Final_Destination_Path(path, offset, opaque_Download_Details, total);
  });
}

// Logs one file, or with show_All each file from 0 until the count is reached. The result is that
// of the last query, so a failure part way through gives false even if earlier files were printed.
bool Update_Manager_Download_Lists_Item::Print_Debug_Info_From_All_Or_One_Opaque_Details(std::uint32_t offset, bool show_All) {
  if (show_All) offset = 0;
  bool result = false;
  for (;;) {
    if (!opaque_Download_Details) app::Controller_Log("CCS XML : SERIOUS ERROR : missing opaque details");
    std::uint32_t total = 0;
    update_content::Standard_Item_Contents contents;
    // A missing details list is logged but does not stop the query. An internal general update has
    // no such list and is answered from its file item.
    result = Get_Item_Details_From_From_Opaque_Details(offset, &total, &contents);
    update_content::Package_Item_Details d;
    update_content::Copy_Standard_Item_Contents(contents, &d);
    if (result) {
      // Missing strings are printed as empty text so that their lines still appear. The package
      // identifier and the package's user description are instead left out when absent.
      auto text = [](const std::optional<std::string>& s) { return s.value_or(""); };
      app::Controller_Log(fmt::format("CCS XML : Item Details : package_Id set # = {} , component = {}", d.package_Id.main,
                                      d.package_Id.offset));
      if (d.package_Identifier) app::Controller_Log("CCS XML : Item Details : package_Identifier = " + *d.package_Identifier);
      app::Controller_Log("CCS XML : Item Details : package_Last_Update = " + text(d.package_Last_Update));
      app::Controller_Log("CCS XML : Item Details : user_Description_Str = " + text(d.description_Str));
      if (!d.package_User_Description.isNull())
        app::Controller_Log("CCS XML : Item Details : package_User_Description = " + d.package_User_Description.description());
      app::Controller_Log(fmt::format("CCS XML : Item Details : package_Is_All_Silent (silent) = {}", d.package_Is_All_Silent));
      app::Controller_Log(fmt::format("CCS XML : Item Details : anticipated_File_Size = {}", d.file_Size));
      app::Controller_Log("CCS XML : Item Details : archived_Update_Date = " + text(d.last_Update_Date_Str));
      app::Controller_Log("CCS XML : Item Details : source_Url = " + text(d.path_URL_Str));
      app::Controller_Log(fmt::format("CCS XML : Item Details : forced_Update (silent) = {}", d.is_Silent_Update));
      app::Controller_Log(fmt::format("CCS XML : Item Details : update_Method = {}", d.update_Method));
      app::Controller_Log("CCS XML : Item Details : destination_Path_Root = " + text(d.path_Local_Start_Str));
      app::Controller_Log("CCS XML : Item Details : path_Local_Finish = " + text(d.path_Local_Finish_Str));
      app::Controller_Log("CCS XML : Item Details : path_Executable_Name = " + text(d.path_Executable_Name));
      app::Controller_Log("CCS XML : Item Details : identifier = " + text(d.identifier_Str));
      app::Controller_Log(fmt::format("CCS XML : Item Details : is_Required_Update = {}", d.is_Required_Update));
      app::Controller_Log(fmt::format("CCS XML : Item Details : api_Version = {}", d.api_Version));
      app::Controller_Log(d.needs_Decompression == 1   ? "CCS XML : Item Details : decompression state : Avoid_Auto_Decompression"
                          : d.needs_Decompression == 2 ? "CCS XML : Item Details : decompression state : Expect_Decompression"
                                                       : "CCS XML : Item Details : decompression state : Unspecified_Decompression");
    }
    app::Controller_Log(std::string(62, '='));
    // The offset moves on only when all files are wanted and the last query succeeded. With a
    // total of 3 the passes use offsets 0, 1 and 2, then 3 >= 3 ends the loop. A total of 0 still
    // gives one pass.
    if (!show_All || !result || ++offset >= total) break;
  }
  return result;
}

}  // namespace update_client
