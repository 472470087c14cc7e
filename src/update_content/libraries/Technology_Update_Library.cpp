// Technology_Update_Library: the protocol operations shared by the technology libraries and the
// service-reply parser.
#include "update_content/libraries/Technology_Update_Library.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"
#include "update_client/Update_Manager.h"
#include "update_content/libraries/NSNumber_Enhanced.h"

namespace update_content {
namespace {

using Shape = Technology_Library_Shape;
using Ref = app::XML_Scan::Ref;

// Nodes of any other type, such as the white space and comments between elements, are passed over
// by both Is_Usable_Element and Element_Child.
constexpr int kElement_Node = 2;

void Log(const std::string& line) { app::Controller_Log(line); }

// strcasecmp needs two real strings, so `b` must not be null; the parser tests
// shape.detail_Element before it passes it down here.
bool Same_Text_Any_Case(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

bool Named_Any_Case(const Ref& node, const char* name) {
  // A node without a name matches nothing.
  const std::optional<std::string> text = node->name();
  return text && Same_Text_Any_Case(*text, name);
}

// An element with something in it (every element writes some XML; anything else is passed over).
bool Is_Usable_Element(const Ref& node) {
  // The null test comes first, so callers can hand over the result of childAtIndex untested.
  if (!node || node->type() != kElement_Node) return false;
  const std::optional<std::string> xml = node->xml();
  return xml && !xml->empty();
}

// The first element child named exactly `name`.
Ref Element_Child(const Ref& parent, const char* name) {
  // The parent must not be null. Children beyond kMaximum_Children are not looked at, so a wanted
  // element placed after that many siblings counts as absent.
  const int count = std::min(parent->count(), Technology_Update_Library::kMaximum_Children);
  for (int i = 0; i < count; ++i) {
    Ref child = parent->childAtIndex(i);
    // The case of the name matters here, unlike in Named_Any_Case: a "FILE" element is read as a
    // file, but a "Remote" element inside it is not found as "remote".
    if (child && child->type() == kElement_Node && child->name() == name) return child;
  }
  return nullptr;
}

// None when the child is absent, which lets the parser keep an item's default value instead of
// storing an empty one.
std::optional<std::string> Child_Text(const Ref& parent, const char* name) {
  const Ref child = Element_Child(parent, name);
  return child ? child->description() : std::nullopt;
}

// A missing attribute counts as no, and so does every value but "yes" in any case: "YES" is
// accepted, "true" and "1" are not.
bool Attribute_Is_Yes(const Ref& node, const char* attribute) {
  const std::optional<std::string> value = node->attributeNamed(attribute);
  return value && Same_Text_Any_Case(*value, "yes");
}

// Makes an empty attribute count as a missing one. For a group's "lastupdate" this matters,
// because only a missing date lets a file's own date stand in for it.
std::optional<std::string> Non_Empty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

bool Ends_With_Any_Case(const std::string& text, const char* suffix) {
  const std::size_t length = std::char_traits<char>::length(suffix);
  // The length test must come first, since the subtraction would otherwise point before the start
  // of the text. For "a.ZIP" and ".zip" the comparison starts at index 5 - 4 = 1 and matches.
  return text.size() >= length && ::strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

// The digest of a "sha256" element: its text without surrounding white space, in lower case. A
// digest that is not one still stands, so that no payload matches it.
std::optional<std::string> Digest_Of(std::optional<std::string> text) {
  // None is kept apart from an empty digest: a reply without the element announces nothing, while
  // an element of white space alone yields an empty text that is still passed on as the announced
  // digest.
  if (!text) return std::nullopt;
  const std::size_t first = text->find_first_not_of(" \t\r\n");
  const std::size_t last = text->find_last_not_of(" \t\r\n");
  std::string digest = first == std::string::npos ? std::string() : text->substr(first, last - first + 1);
  // The lambda takes an unsigned char because tolower is undefined for the negative values a plain
  // char may hold.
  std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return digest;
}

// Spaces are escaped and "#" is dropped while the text after it stays: "a b#c" becomes "a%20bc".
// Other characters pass unchanged, so escapes already present in the reply are not escaped twice.
std::string Url_Of(std::string text) {
  std::string url;
  for (char c : text) {
    if (c == ' ') url += "%20";
    else if (c != '#') url += c;
  }
  return url;
}

// The four details of a firmware or PRL element.
constexpr const char* kDetail_Keys[] = {"manufacturer", "model", "oldrevision", "newrevision"};

}  // namespace

// ---- set-up and gate

void Technology_Update_Library::Setup_Update_Manager_Support(update_client::Update_Manager* manager) {
  // Both fields change together, so a null manager also clears the update list and no list of an
  // earlier manager stays behind.
  update_Manager = manager;
  update_CCS_Update_List = manager ? manager->Get_Update_CCS_Update_List() : nullptr;
}

bool Technology_Update_Library::Is_Caller_Too_New_Unsupported(std::uint32_t caller_Version,
                                                             std::uint32_t* actual_Library_Version) {
  // The library's version is reported whatever the answer is. The comparison below masks out the
  // low byte of the caller's version, so 0x01020304 is judged as 0x01020300 and callers that
  // differ only in that byte get the same answer.
  if (actual_Library_Version) *actual_Library_Version = kLibrary_Version;
  return (caller_Version & 0xFFFFFF00u) > kSupported_Caller_Version;
}

bool Technology_Update_Library::Is_Caller_Too_Old_Unsupported(std::uint32_t caller_Version,
                                                             std::uint32_t* actual_Library_Version) {
  // Counterpart of the "too new" test, with the same masking and the comparison turned round.
  if (actual_Library_Version) *actual_Library_Version = kLibrary_Version;
  return (caller_Version & 0xFFFFFF00u) < kSupported_Caller_Version;
}

// ---- usefulness

bool Technology_Update_Library::Preflight_XML_Download_Request_For_Validity(const app::XML_Scan::Ref& request,
                                                                           const std::string& service,
                                                                           update_client::Update_Technology_Type,
                                                                           const fnd::Bytes&) {
  // Only the reply's structure decides; the technology type and the bytes are not consulted.
  return Detect_Useful_Update_XML_Data_In_Response(request, service);
}

bool Technology_Update_Library::Detect_Useful_Update_XML_Data_In_Response(const app::XML_Scan::Ref& request,
                                                                         const std::string&) {
  if (!request) return false;
  // A "file" below the "files" element that is found settles the matter. Failing that, an
  // "updategroup" counts only when no "files" element was found at all, so a group whose "files"
  // element is empty is answered with false.
  const Ref files = request->descendentNamed("files");
  if (files && files->descendentNamed("file")) return true;
  if (!request->descendentNamed("updategroup")) return false;
  return !files;
}

// ---- the parser

Ref Technology_Update_Library::Find_Top_Element(const app::XML_Scan::Ref& request) const {
  if (!request) return nullptr;
  // The element must also carry the library's service group as its "id", so a section meant for
  // another technology is not picked up.
  const char* name = shape.top_Element == Shape::Top_Element::Update_Group ? "updategroup" : "files";
  return request->childNamed_withAttribute(name, "id", shape.service_Group);
}

std::shared_ptr<Download_Url_List> Technology_Update_Library::Preflight_Download_Request_For_GUI_Validity(
    const app::XML_Scan::Ref& request, const std::string&, update_client::Update_Technology_Type, const fnd::Bytes&,
    bool* success_Result) {
  const std::string prefix = std::string("CCS XML : ") + shape.log_Prefix;
  // The result starts as false, so the early return below needs no further assignment; parsing
  // goes on even when the caller gave no place for it.
  if (success_Result) {
    *success_Result = false;
  } else {
    Log(fnd::substitute(prefix + " noticed 'result' nil. %@", std::string()));
    Log(prefix + " noticed 'result' nil.");
  }
  const Ref top = Find_Top_Element(request);
  if (!top) {
    Log(fnd::substitute("CCS XML : Reply has no '%@' section", std::string(shape.service_Group)));
    return nullptr;
  }

  const bool update_Group = shape.top_Element == Shape::Top_Element::Update_Group;
  const std::string invalid_Line =
      fnd::substitute(prefix + " was unparsable : invalid '%@' file section", std::string(shape.service_Group));
  // Created only when the first file gets past its checks, so a reply without a usable file
  // returns null rather than an empty list.
  std::shared_ptr<Download_Url_List> list;
  bool queued = false;
  // Once set, this stays set for the rest of the reply, across groups: files after a broken one
  // are refused, while files already in the list remain.
  bool invalid = false;
  // Single_Group has no step at the start of a group, so it begins at 1; Grouped and
  // Package_Per_File begin at 0 and reach 1 when read_Group enters the first group.
  std::uint32_t group_Counter = shape.numbering == Shape::Numbering::Single_Group ? 1 : 0;
  std::uint32_t record_Count = 0;
  // Ends both the loop over files and the loop over groups; only First_File_Only sets it.
  bool finished = false;

  // One group: the "files" element `group`.
  auto read_Group = [&](const Ref& group) {
    fnd::Value group_Description;
    bool detail_Filled = false;
    bool group_Silent = false;
    std::optional<std::string> group_Date, group_Id;
    // When the files describe their own packages, the group's attributes are left unread and each
    // item takes these three values from its own file further down.
    if (!shape.file_Attributes_Describe_Package) {
      group_Silent = Attribute_Is_Yes(group, "silent");
      group_Date = Non_Empty(group->attributeNamed("lastupdate"));
      group_Id = Non_Empty(group->attributeNamed("id"));
    }
    // Becomes false for the rest of the group when Grouped numbering meets a group without a date;
    // each file of that group then becomes a package of its own.
    bool dated = true;
    std::uint32_t offset_Counter = 0;
    if (shape.numbering == Shape::Numbering::Grouped || shape.numbering == Shape::Numbering::Package_Per_File)
      ++group_Counter;

    const int count = std::min(group->count(), kMaximum_Children);
    for (int i = 0; i < count && !finished; ++i) {
      const Ref child = group->childAtIndex(i);
      if (!Is_Usable_Element(child)) continue;
      // With a detail element in the shape, a "desc" directly below the group is ignored, because
      // that test belongs to the other branch. Either kind of description reaches only the files
      // that follow it in the group.
      if (shape.detail_Element) {
        if (Named_Any_Case(child, shape.detail_Element)) {
          fnd::Value::Dictionary details;
          for (const char* key : kDetail_Keys)
            if (std::optional<std::string> text = Child_Text(child, key)) details[key] = fnd::Value(*text);
          // Tested before the technology key goes in, since that key would make even a detail
          // element without any of the four texts look filled.
          detail_Filled = !details.empty();
          if (detail_Filled) details["technology_Type_01"] = fnd::Value(shape.detail_Technology);
          group_Description = fnd::Value(std::move(details));
          continue;
        }
      } else if (Named_Any_Case(child, "desc")) {
        // Cleared first, so an empty "desc" removes an earlier description instead of leaving it
        // in force.
        group_Description = fnd::Value();
        const std::optional<std::string> text = child->description();
        if (text && !text->empty())
          group_Description = fnd::Value::dictionaryOf({{"short_Description_01", fnd::Value(*text)}});
        continue;
      }
      if (!Named_Any_Case(child, "file")) continue;

      Standard_Item_Contents item;
      item.forced_Update = Attribute_Is_Yes(child, "silent");
      // An absent or unknown method leaves the item's default in place.
      if (const std::optional<std::string> method = child->attributeNamed("method")) {
        if (Same_Text_Any_Case(*method, "full")) item.update_Method = 1;
        else if (Same_Text_Any_Case(*method, "incremental")) item.update_Method = 2;
      }
      const Ref remote = Element_Child(child, "remote");
      // A file without "remote" has nothing to download. It marks the whole reply as invalid, not
      // just itself.
      if (!remote) {
        Log(fnd::substitute(prefix + " was unparsable : no 'remote' section : %@", child->xml().value_or("")));
        invalid = true;
        Log(invalid_Line);
        continue;
      }
      // Always given a value, even if an empty one, because the log lines at the end of the loop
      // dereference source_Url without a test.
      item.source_Url = Url_Of(remote->description().value_or(""));
      if (shape.file_Attributes_Describe_Package)
        Log(fnd::substitute(prefix + " found : URL = %@", remote->xml().value_or("")));
      else
        Log(fnd::substitute("CCS XML : '%@' Update found : URL = %@", std::string(shape.service_Group),
                            remote->xml().value_or("")));
      // Placed after the URL has been logged, so files refused because of an earlier broken one
      // still show up in the log.
      if (invalid) {
        Log(invalid_Line);
        continue;
      }

      item.user_Description_Str = Child_Text(child, "desc");
      // An absent size keeps the default. A fraction is cut off, so "12.9" gives 12, and a text
      // that is no number gives 0.
      if (const std::optional<std::string> size = Child_Text(child, "size"))
        item.expected_File_Size = NSNumber_Enhanced::Unsigned_64_From_String(*size);
      if (const std::optional<std::string> version = child->attributeNamed("apiver"))
        item.api_Version = static_cast<std::uint32_t>(NSNumber_Enhanced::Unsigned_64_From_String(*version));
      item.identifier = child->attributeNamed("id");
      item.is_Required_Update = Attribute_Is_Yes(child, "required");
      if (const std::optional<std::string> compressed = child->attributeNamed("compressed")) {
        if (Same_Text_Any_Case(*compressed, "yes")) item.decompression_Action = 2;
        else if (Same_Text_Any_Case(*compressed, "no")) item.decompression_Action = 1;
      }
      item.destination_Path_Root = Child_Text(child, "localbase");
      item.path_Local_Finish = Child_Text(child, "local");
      item.path_Executable_Name = Child_Text(child, "exepath");
      item.archived_Update_Date = Child_Text(child, "lastupdate");
      const std::optional<std::string> expected_Sha256 = Digest_Of(Child_Text(child, "sha256"));

      // From here on the file will be offered to the list, as no later step skips it.
      if (!list) list = std::make_shared<Download_Url_List>();
      // Taken before the next call, which turns backslashes in the identifier into slashes. An id
      // written as `a\b` becomes "a/b" in the item, while package_Identifier can still receive
      // `a\b`.
      const std::optional<std::string> identifier_As_Written = item.identifier;
      Download_Url_List::Normalize_Mac_Path_Separators_Before_Concat(&item.destination_Path_Root, &item.path_Local_Finish,
                                                                     &item.path_Executable_Name, &item.identifier);
      // An undated group borrows the date of its first file that has one, and later files share
      // it. While no file has supplied a date each file tries again, but `dated` keeps the log
      // line to one per group.
      if (!shape.file_Attributes_Describe_Package && !group_Date) {
        group_Date = item.archived_Update_Date;
        if (dated && shape.numbering == Shape::Numbering::Grouped) {
          Log(shape.lacked_Date_Line);
          dated = false;
        }
      }
      if (shape.detail_Element) {
        // The first described file describes the package.
        if (group_Description.isDictionary() && detail_Filled && !group_Description.contains("short_Description_01") &&
            item.user_Description_Str)
          group_Description.set("short_Description_01", fnd::Value(*item.user_Description_Str));
        // Runs after the separators were normalized and needs the maker and model from the detail
        // element. Without them, or without a file name, the paths stay as the reply gave them, so
        // the answer is not checked.
        Download_Url_List::Normalize_And_Auto_Repair_Technology_Destination(
            group_Description, item.archived_Update_Date, std::string(shape.detail_Technology), &item.destination_Path_Root,
            &item.path_Local_Finish, &item.path_Executable_Name);
      }
      if (shape.unpacks_Archives && item.decompression_Action != 2 && item.path_Executable_Name &&
          (Ends_With_Any_Case(*item.path_Executable_Name, ".zip") || Ends_With_Any_Case(*item.path_Executable_Name, ".gzip") ||
           Ends_With_Any_Case(*item.path_Executable_Name, ".rar")))
        item.decompression_Action = 2;

      // The number is taken before the counters move on; they advance only after the item has been
      // added.
      switch (shape.numbering) {
        case Shape::Numbering::Grouped: item.package_ID_Number = {group_Counter, offset_Counter}; break;
        case Shape::Numbering::Package_Per_File:
        case Shape::Numbering::Single_Group: item.package_ID_Number = {group_Counter, 0}; break;
        case Shape::Numbering::First_File_Only: item.package_ID_Number = {0, 0}; break;
      }
      item.package_User_Description = group_Description;
      // Here the package is the file itself, so its identifier, date and silence come from the
      // file; otherwise all files of a group share the group's values.
      if (shape.file_Attributes_Describe_Package) {
        item.package_Identifier = identifier_As_Written;
        item.package_Last_Update = item.archived_Update_Date;
        item.package_Is_All_Silent = item.forced_Update;
      } else {
        item.package_Identifier = group_Id;
        item.package_Last_Update = group_Date;
        item.package_Is_All_Silent = group_Silent;
      }

      if (list->Add_Item_To_Mini_List(item, expected_Sha256)) {
        ++record_Count;
        switch (shape.numbering) {
          // A dated group of two files gives 1/0 and 1/1, and the next group starts at 2/0. An
          // undated one gives 1/0 and 2/0 and leaves the counter at 3, so the next group starts at
          // 4/0.
          case Shape::Numbering::Grouped:
            if (dated) {
              ++offset_Counter;
            } else {
              ++group_Counter;
              offset_Counter = 0;
            }
            break;
          // Package_Per_File also steps at each group's start, which leaves gaps: two groups of
          // two files are numbered 1/0, 2/0, then 4/0, 5/0. Single_Group runs 1/0, 2/0, 3/0
          // without gaps.
          case Shape::Numbering::Package_Per_File:
          case Shape::Numbering::Single_Group: ++group_Counter; break;
          case Shape::Numbering::First_File_Only: finished = true; break;
        }
      } else {
        Log(fnd::substitute(prefix + " FAILED to record --> : %@", *item.source_Url));
      }
      Log(fnd::substitute(prefix + " queued --> : %@", *item.source_Url));
      queued = true;
    }
  };

  // The counters, `invalid` and the list live outside read_Group, so they carry over from group to
  // group; descriptions, dates and the silent flag start afresh in each.
  if (update_Group) {
    const int count = std::min(top->count(), kMaximum_Children);
    for (int i = 0; i < count && !finished; ++i) {
      const Ref child = top->childAtIndex(i);
      if (Is_Usable_Element(child) && Named_Any_Case(child, "files")) read_Group(child);
    }
  } else {
    // The top element is itself the "files" element, so it is read as the one group.
    read_Group(top);
  }
  // True as soon as one file got as far as the list, even if a later file made the reply invalid;
  // the returned list then holds the files before the broken one.
  if (success_Result) *success_Result = queued;
  return list;
}

// ---- the items of a list

std::optional<std::string> Technology_Update_Library::Get_Next_URL_Item_From_Internal_Array(
    const app::XML_Scan::Ref&, const std::string&, update_client::Update_Technology_Type, const fnd::Bytes&,
    const std::shared_ptr<Download_Url_List>& opaque_Details, std::uint32_t offset_Index, std::uint32_t* offsets_Availaible,
    std::uint32_t* anticipated_File_Size) {
  // Cleared before anything can fail, so a refused request leaves 0 here rather than an old size.
  if (anticipated_File_Size) *anticipated_File_Size = 0;
  // The count is required, because the list reports its number of items through it; a missing one
  // is treated as a caller's mistake and logged.
  if (!offsets_Availaible) {
    app::Console_Log("SERIOUS WARNING : CCS XML Get_Next_URL_Item_From_Internal_Array : programmer error");
    return std::nullopt;
  }
  *offsets_Availaible = 0;
  Standard_Item_Contents contents;
  // A null list leaves the count at 0, while a bad offset still reports how many items there are,
  // so a caller can tell the two apart.
  if (!opaque_Details || !opaque_Details->Get_Item_From_Mini_List(offset_Index, offsets_Availaible, &contents)) {
    app::Console_Log(
        "SERIOUS WARNING : CCS XML Get_Next_URL_Item_From_Internal_Array : Get_Item_From_Mini_List: Bad offset request");
    return std::nullopt;
  }
  if (anticipated_File_Size) *anticipated_File_Size = static_cast<std::uint32_t>(contents.expected_File_Size);
  return contents.source_Url;
}

bool Technology_Update_Library::Get_Item_Details_From_Internal_Array(
    const app::XML_Scan::Ref&, const std::string&, update_client::Update_Technology_Type, const fnd::Bytes&,
    const std::shared_ptr<Download_Url_List>& opaque_Details, std::uint32_t offset_Index, std::uint32_t* offsets_Availaible,
    Standard_Item_Contents* contents) {
  // The description comes first among the out places, then the count, then the rest.
  if (!contents) return false;
  *contents = Standard_Item_Contents();
  // The contents are already reset at this point, so a caller that omits the count gets defaults,
  // not stale values.
  if (!offsets_Availaible) return false;
  *offsets_Availaible = 0;
  const bool found = opaque_Details && opaque_Details->Get_Item_From_Mini_List(offset_Index, offsets_Availaible, contents);
  if (!found)
    app::Console_Log(
        "SERIOUS WARNING : CCS XML Get_Next_URL_Item_From_Internal_Array : Get_Item_From_Mini_List: Bad offset request?");
  return found;
}

// ---- paths and status

bool Technology_Update_Library::Get_Item_Final_Destination_Path(std::uint32_t offset, std::uint32_t* total_Records,
                                                               const std::shared_ptr<Download_Url_List>& opaque_Details,
                                                               std::optional<std::string>* item_Final_Destination_Path) {
  // Without a list the answer is false and neither the count nor the path is touched, so callers
  // should set both beforehand. The other path and status operations below treat a missing list
  // the same way.
  return opaque_Details && opaque_Details->Get_Item_Final_Destination_Path(offset, total_Records, item_Final_Destination_Path);
}

bool Technology_Update_Library::Set_Item_Final_Destination_Path(const std::optional<std::string>& path,
                                                               std::uint32_t list_Offset,
                                                               const std::shared_ptr<Download_Url_List>& opaque_Details,
                                                               std::uint32_t* total_Records) {
  // The list is shared, not copied, so the new path is also seen by every other holder of the list
  // and by copies that share its items.
  return opaque_Details && opaque_Details->Set_Item_Final_Destination_Path(path, list_Offset, total_Records);
}

bool Technology_Update_Library::Get_Item_Download_Path(std::uint32_t offset, std::uint32_t* total_Records,
                                                      const std::shared_ptr<Download_Url_List>& opaque_Details,
                                                      std::optional<std::string>* item_Download_Path) {
  return opaque_Details && opaque_Details->Get_Item_Download_Path(offset, total_Records, item_Download_Path);
}

bool Technology_Update_Library::Set_Item_Download_Path(const std::optional<std::string>& path, std::uint32_t list_Offset,
                                                      const std::shared_ptr<Download_Url_List>& opaque_Details,
                                                      std::uint32_t* total_Records) {
  // The package installer can reach the same path directly through the list, so a value set here
  // is the one it reads.
  return opaque_Details && opaque_Details->Set_Item_Download_Path(path, list_Offset, total_Records);
}

bool Technology_Update_Library::Get_Installation_Status(std::uint32_t offset, std::uint32_t* total_Records,
                                                       const std::shared_ptr<Download_Url_List>& opaque_Details,
                                                       std::uint32_t* installation_Status) {
  // False means that no status could be read; it says nothing about whether an installation
  // failed.
  return opaque_Details && opaque_Details->Get_Installation_Status(offset, total_Records, installation_Status);
}

bool Technology_Update_Library::Set_Installation_Status(std::uint32_t status, std::uint32_t list_Offset,
                                                       const std::shared_ptr<Download_Url_List>& opaque_Details,
                                                       std::uint32_t* total_Records) {
  // The status is passed on as given, without a check of its range or of the order in which
  // statuses follow each other.
  return opaque_Details && opaque_Details->Set_Installation_Status(status, list_Offset, total_Records);
}

}  // namespace update_content
