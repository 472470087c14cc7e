// Download_Url_List: the items of one reply, the offset queries and the parsers' path and text
// operations.
#include "update_content/libraries/Download_Url_List.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"

namespace update_content {
namespace {

void Log(const std::string& line) { app::Controller_Log(line); }

// The search goes on behind the inserted text, so one call does not look at its own output again:
// four backslashes halved by a pair rule become two, not one. `from` must not be empty, or the
// loop would not end. The count tells callers whether anything changed.
std::size_t Replace_All(std::string& text, const std::string& from, const std::string& to) {
  std::size_t count = 0;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
    ++count;
  }
  return count;
}

// NSString's lastPathComponent: the part after the last "/", trailing "/" ignored.
std::string Last_Path_Component(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // A path of slashes alone has shrunk to "/" by now; the cut below would turn it into an empty
  // name.
  if (path == "/") return path;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The length in bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t Sequence_Length(unsigned char lead) {
  // Continuation bytes and leads from 0xF8 up fall through to 1, so a scan over malformed text
  // still moves forward.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

// ---- items

bool Download_Url_List::Add_Item_To_Mini_List(const Standard_Item_Contents& contents,
                                              const std::optional<std::string>& expected_Sha256) {
  // The item is filled completely before it joins the list. The digest is set apart from the other
  // values because Standard_Item_Contents has no field for it.
  auto item = std::make_shared<Download_Url_Item>();
  item->Set_Standard_Item_Contents(contents);
  item->Set_Expected_Sha256(expected_Sha256);
  list_Of_Urls.push_back(std::move(item));
  ++debug_Count;
  return true;
}

// The common bounds check of the offset queries and setters. The total is written even when the
// offset is out of range, so a caller still learns the size. The pointer is borrowed from the
// list, and the setters change the stored item through it.
Download_Url_Item* Download_Url_List::Item_At(std::uint32_t offset, std::uint32_t* total_Records,
                                              const char* error_Line) const {
  if (total_Records) *total_Records = static_cast<std::uint32_t>(list_Of_Urls.size());
  if (offset >= list_Of_Urls.size()) {
    Log(fmt::format("{} : {}", error_Line, offset));
    return nullptr;
  }
  return list_Of_Urls[offset].get();
}

bool Download_Url_List::Get_Item_From_Mini_List(std::uint32_t offset, std::uint32_t* total_Records,
                                                Standard_Item_Contents* contents) const {
  const Download_Url_Item* item = Item_At(offset, total_Records, "ERROR : Get_Item_From_Mini_List out of bounds index !");
  if (!item) {
    // Resets the caller's values, so that none from an earlier offset survive a failed query.
    if (contents) *contents = Standard_Item_Contents();
    return false;
  }
  return item->Get_Standard_Item_Contents(contents);
}

bool Download_Url_List::Get_Item_Final_Destination_Path(std::uint32_t offset, std::uint32_t* total_Records,
                                                        std::optional<std::string>* item_Final_Destination_Path) const {
  // Emptied first, so a failed query leaves no old path behind. True with an empty path means that
  // the item exists but has none set; the download path query works alike.
  if (item_Final_Destination_Path) item_Final_Destination_Path->reset();
  const Download_Url_Item* item =
      Item_At(offset, total_Records, "ERROR : Get_Item_Final_Destination_Path out of bounds index !");
  if (!item) return false;
  if (item_Final_Destination_Path) *item_Final_Destination_Path = item->Get_Item_Final_Destination_Path();
  return true;
}

bool Download_Url_List::Get_Item_Download_Path(std::uint32_t offset, std::uint32_t* total_Records,
                                               std::optional<std::string>* item_Download_Path) const {
  if (item_Download_Path) item_Download_Path->reset();
  const Download_Url_Item* item = Item_At(offset, total_Records, "ERROR : Get_Item_Download_Path out of bounds index !");
  if (!item) return false;
  if (item_Download_Path) *item_Download_Path = item->Get_Item_Download_Path();
  return true;
}

bool Download_Url_List::Get_Installation_Status(std::uint32_t offset, std::uint32_t* total_Records,
                                                std::uint32_t* installation_Status) const {
  // 0 is also the status of a fresh item, so only the return value tells a missing item from an
  // untouched one.
  if (installation_Status) *installation_Status = 0;
  const Download_Url_Item* item = Item_At(offset, total_Records, "ERROR : Get_Installation_Status out of bounds index !");
  if (!item) return false;
  if (installation_Status) *installation_Status = item->Get_Installation_Status();
  return true;
}

bool Download_Url_List::Set_Item_Final_Destination_Path(const std::optional<std::string>& path, std::uint32_t list_Offset,
                                                        std::uint32_t* total_Records) {
  Download_Url_Item* item =
      Item_At(list_Offset, total_Records, "ERROR : Set_Item_Final_Destination_Path out of bounds index !");
  if (!item) return false;
  // Passing nullopt clears the stored path.
  item->Set_Item_Final_Destination_Path(path);
  return true;
}

bool Download_Url_List::Set_Item_Download_Path(const std::optional<std::string>& path, std::uint32_t list_Offset,
                                               std::uint32_t* total_Records) {
  Download_Url_Item* item = Item_At(list_Offset, total_Records, "ERROR : Set_Item_Download_Path out of bounds index !");
  if (!item) return false;
  item->Set_Item_Download_Path(path);
  return true;
}

bool Download_Url_List::Set_Installation_Status(std::uint32_t status, std::uint32_t list_Offset,
                                                std::uint32_t* total_Records) {
  Download_Url_Item* item = Item_At(list_Offset, total_Records, "ERROR : Set_Installation_Status out of bounds index !");
  if (!item) return false;
  item->Set_Installation_Status(status);
  return true;
}

std::shared_ptr<Download_Url_List> Download_Url_List::mutableCopyWithZone() const {
  auto copy = std::make_shared<Download_Url_List>();
  copy->Set_List_Of_Urls(list_Of_Urls);
  copy->Set_Debug_Count(debug_Count);
  return copy;
}

// ---- path and text operations

bool Download_Url_List::Normalize_Mac_Path_Separators_Before_Concat(std::optional<std::string>* destination_Path_Root,
                                                                   std::optional<std::string>* path_Local_Finish,
                                                                   std::optional<std::string>* path_Executable_Name,
                                                                   std::optional<std::string>* file_Identifier_Str) {
  // Null pointers, absent texts and empty texts are skipped, so a caller may pass only the places
  // it has.
  for (std::optional<std::string>* place : {destination_Path_Root, path_Local_Finish, path_Executable_Name, file_Identifier_Str}) {
    if (!place || !*place || (*place)->empty()) continue;
    std::string text = **place;
    // Doubled backslashes are collapsed twice before the rest turn into "/". A run of up to four
    // thus ends as one slash: four become two, then one. Converting first would leave "//" in the
    // path.
    std::size_t replaced = Replace_All(text, "\\\\", "\\");
    replaced += Replace_All(text, "\\\\", "\\");
    replaced += Replace_All(text, "\\", "/");
    if (replaced) *place = text;
  }
  return true;
}

// Builds a new path_Local_Finish from the package description: maker, model, any revisions and the
// date, joined by "__", then "/" and the file name. Without a file name, a maker or a model it
// answers false and changes nothing. The executable name is only read, and the unnamed argument is
// not used.
bool Download_Url_List::Normalize_And_Auto_Repair_Technology_Destination(
    const fnd::Value& package_User_Description, const std::optional<std::string>& package_Last_Update,
    const std::optional<std::string>& better_Local_Start, std::optional<std::string>*,
    std::optional<std::string>* path_Local_Finish, std::optional<std::string>* path_Executable_Name) {
  auto file_Name_Of = [](const std::optional<std::string>* place) -> std::string {
    if (!place || !*place) return {};
    std::string path = **place;
    // Done on a copy, so a name behind backslashes is found as well while the caller's text keeps
    // them.
    std::replace(path.begin(), path.end(), '\\', '/');
    return Last_Path_Component(path);
  };
  std::string file_Name = file_Name_Of(path_Executable_Name);
  // The old subpath is only the second choice. It must be read here, since the same place is
  // overwritten at the end.
  if (file_Name.empty()) file_Name = file_Name_Of(path_Local_Finish);
  if (file_Name.empty()) return false;

  auto text_Of = [&](const char* key) -> std::optional<std::string> {
    const std::string* text = package_User_Description[key].string();
    // Empty text counts as missing, which makes an empty maker or model stop the repair.
    if (!text || text->empty()) return std::nullopt;
    return *text;
  };
  const std::optional<std::string> manufacturer = text_Of("manufacturer"), model = text_Of("model");
  if (!manufacturer || !model) return false;

  std::string folder = Clean_Alphanumeric_String(manufacturer).value_or("") + "__" + Clean_Alphanumeric_String(model).value_or("");
  // The old revision goes before the new one, and an absent one adds no separator of its own.
  for (const char* key : {"oldrevision", "newrevision"})
    if (std::optional<std::string> revision = text_Of(key)) folder += "__" + Clean_Alphanumeric_String(revision).value_or("");
  if (package_Last_Update) {
    std::string date = *package_Last_Update;
    // Colons and dots become hyphens before the cleaning: "05:06.7" is passed on as "05-06-7".
    std::replace(date.begin(), date.end(), ':', '-');
    std::replace(date.begin(), date.end(), '.', '-');
    folder += "__" + Clean_Alphanumeric_Hyphen_String(date).value_or("");
  }
  if (better_Local_Start) folder = *better_Local_Start + "/" + folder;
  if (path_Local_Finish) *path_Local_Finish = folder + "/" + file_Name;
  return true;
}

// Keeps runs of allowed characters and puts one "_" wherever others lay between them. "Model X-10
// (b)" gives "Model_X_10_b", or "Model_X-10_b" with hyphens allowed. Absent text stays absent,
// while text with nothing allowed in it gives an empty string.
std::optional<std::string> Download_Url_List::Clean_String_Fully(const std::optional<std::string>& text, bool allow_Hyphens) {
  if (!text) return std::nullopt;
  const std::string& in = *text;
  // Letters and digits of any alphabet: every character beyond ASCII counts as one.
  auto allowed = [&](std::size_t at) {
    const unsigned char c = static_cast<unsigned char>(in[at]);
    if (c >= 0x80) return true;
    return std::isalnum(c) != 0 || c == '_' || (allow_Hyphens && c == '-');
  };
  auto length_At = [&](std::size_t at) {
    // Capped at the bytes left, so a sequence cut off at the end of the text does not carry the
    // position past it.
    return std::min(Sequence_Length(static_cast<unsigned char>(in[at])), in.size() - at);
  };
  std::string result;
  std::size_t at = 0;
  while (at < in.size() && std::isspace(static_cast<unsigned char>(in[at]))) ++at;
  bool first_Run = true;
  // The limit is tested between runs and not within one, so a run is not cut and the result can be
  // longer than 511 bytes.
  while (at < in.size() && result.size() <= 511) {
    while (at < in.size() && !allowed(at)) at += length_At(at);
    // Leaving before the "_" is added keeps disallowed characters at the end from producing a
    // trailing one.
    if (at >= in.size()) break;
    if (!first_Run) result += '_';
    first_Run = false;
    while (at < in.size() && allowed(at)) {
      // Moves by whole sequences, so the continuation bytes of a character stay with their lead
      // byte.
      const std::size_t length = length_At(at);
      result.append(in, at, length);
      at += length;
    }
  }
  // An "_" in the input is itself allowed and can meet an inserted one: "a _b" first gives "a__b".
  // Two passes bring a run of up to four down to one.
  Replace_All(result, "__", "_");
  Replace_All(result, "__", "_");
  return result;
}

std::optional<std::string> Download_Url_List::Determine_Path_Had_Macintosh_Safety_Prefix(const std::optional<std::string>& text,
                                                                                        bool* had_Macintosh_Prefix) {
  if (had_Macintosh_Prefix) *had_Macintosh_Prefix = false;
  if (!text) return std::nullopt;
  for (const char* prefix : {"$Macintosh\\", "$Macintosh/", "Macintosh\\", "Macintosh/"}) {
    // Searching backwards from position 0 matches only at the very start, and case counts. One
    // prefix is removed at most: "$Macintosh/Library/a" gives "Library/a", while
    // "Macintosh/Macintosh/a" keeps its second part.
    if (text->rfind(prefix, 0) == 0) {
      if (had_Macintosh_Prefix) *had_Macintosh_Prefix = true;
      return text->substr(std::string(prefix).size());
    }
  }
  return *text;
}

}  // namespace update_content
