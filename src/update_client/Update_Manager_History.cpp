// Update_Manager_History: the file "CCSHistory.log" and the look-back list.
#include "update_client/Update_Manager_History.h"

#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_URL_Builder.h"

namespace update_client {
namespace {

// Remembers update base URLs as text records in one file and serves them back by position. No
// records are held in memory: storing, counting and looking up each read the file again through
// Read_Records, so a count holds only until the next store. A store puts its record in front and
// rewrites the file, or goes through the manager when there is no history yet. A caller walks
// positions from 1 up to the look-back length, whose last two places are the built-in URLs.
constexpr update_content::Supported_File_Enum kHistory_Kind = 4;
constexpr char kRecord_End = '\r';

bool Is_Ascii_Text(const fnd::Bytes& bytes) {
  for (std::uint8_t byte : bytes)
    if (byte == 0 || byte > 127) return false;
  return true;
}

// The records of `text`: the pieces ended by a carriage return (what follows the last one is no
// record).
std::vector<std::string> Split_Records(const std::string& text) {
  // An empty piece is a record too: with \r as the end mark, "a,1\r\rb,2" gives "a,1" and "", and
  // drops "b,2".
  std::vector<std::string> records;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(kRecord_End, start)) != std::string::npos; start = end + 1)
    records.push_back(text.substr(start, end - start));
  return records;
}

// Without a comma, find gives npos and substr returns the whole record as the URL.
std::string Url_Of(const std::string& record) { return record.substr(0, record.find(',')); }

}  // namespace

std::optional<std::string> Update_Manager_History::History_Path() {
  return update_Manager ? update_Manager->Get_Best_External_User_Storage_File_Path(kHistory_Kind, false) : std::nullopt;
}

std::vector<std::string> Update_Manager_History::Read_Records() {
  const std::optional<std::string> path = History_Path();
  fnd::Bytes bytes;
  if (!path || !fnd::files::readFile(*path, bytes) || !Is_Ascii_Text(bytes)) return {};
  return Split_Records(fnd::stringOf(bytes));
}

bool Update_Manager_History::Store_CCS_URL_Into_History_If_New(const std::string& url, bool compare_Only_Topmost,
                                                               const std::string& base_URL_Date) {
  // The URL must hold no comma, and neither part a carriage return, since reading splits on them.
  const std::string record = url + "," + base_URL_Date + kRecord_End;
  const std::optional<std::string> path = History_Path();
  const std::vector<std::string> records = Read_Records();
  if (path && !records.empty()) {
    // At least one record exists here, so index 0 is valid; with a single record, min(2, 1) keeps
    // the loop from reading a second.
    const std::size_t compared = compare_Only_Topmost ? 1 : std::min<std::size_t>(2, records.size());
    for (std::size_t i = 0; i < compared; ++i)
      if (Url_Of(records[i]) == url) return true;
    std::string text = record;
    // The new record and 100 old ones make 101, so storing onto a full file drops the oldest.
    for (std::size_t i = 0; i < records.size() && i < kMaximum_Old_Records; ++i) text += records[i] + kRecord_End;
    if (fnd::Status written = fnd::files::writeAtomically(*path, fnd::bytesOf(text), 0600); !written)
      app::Console_Log("SERIOUS WARNING : Error writing file at " + *path + "\n" + written.message);
    return true;
  }
  // Reached with no path or no readable record: the manager makes missing folders, then writes
  // this record as the whole file.
  if (!update_Manager || !update_Manager->Store_Supported_File_To_Best_Location(fnd::bytesOf(record), kHistory_Kind)) {
    app::Controller_Log("============================");
    app::Controller_Log(
        "SERIOUS ERROR! This program wants to be able to store files, but cannot. Check system permissions, or free hard "
        "drive space.");
    app::Controller_Log("============================");
  }
  return true;
}

std::uint32_t Update_Manager_History::Get_Cached_CCS_URL_Lookback_Length() {
  // The 2 must match the `count + 2` limit in Get_CCS_URL_Lookback.
  return static_cast<std::uint32_t>(Read_Records().size()) + 2;
}

std::string Update_Manager_History::Built_In_Url(int index) {
  Update_Manager_URL_Builder* builder = update_Manager ? update_Manager->Get_Update_Manager_URL_Builder() : nullptr;
  // Without a manager or a builder, the index is ignored and the default URL is given.
  return builder ? builder->Get_Hardwired_Panic_CCS_Base_URL_String(index) : Update_Manager_URL_Builder::Default_CCS_Base_URL();
}

bool Update_Manager_History::Get_CCS_URL_Lookback(std::uint32_t position, std::string* base_URL,
                                                  std::string* base_URL_Date) {
  const std::vector<std::string> records = Read_Records();
  const std::uint32_t count = static_cast<std::uint32_t>(records.size());
  auto answer = [&](const std::string& url, const std::string& date) {
    if (base_URL) *base_URL = url;
    if (base_URL_Date) *base_URL_Date = date;
    return true;
  };
  if (position == 0) {
    app::Controller_Log(
        "*** Error : In Get_CCS_URL_Lookback  *** CORRUPT DATA or programmer error in file : CCSHistory.log. hardwire list "
        "will never advance past 0! Assumed valid records = " + std::to_string(count));
    return answer(Built_In_Url(0), "");
  }
  if (position <= count) {
    const std::string& record = records[position - 1];
    const std::size_t comma = record.find(',');
    const std::string url = record.substr(0, comma);
    if (url.size() >= kMinimum_Url_Length) {
      const std::string date = comma == std::string::npos ? "" : record.substr(comma + 1);
      // A date under five characters is reported as empty, while its URL is still used.
      return answer(url, date.size() >= kMinimum_Url_Length ? date : "");
    }
    app::Controller_Log(
        "*** Error : In Get_CCS_URL_Lookback  *** CORRUPT DATA or programmer error in file : CCSHistory.log. Assumed valid "
        "records = " + std::to_string(count) + ". Avoided abd data.");
    return answer(Built_In_Url(0), "");
  }
  // With 3 records, positions 4 and 5 give built-in indexes 0 and 1, and position 6 returns false.
  if (position <= count + 2) return answer(Built_In_Url(static_cast<int>(position - count - 1)), "");
  return false;
}

}  // namespace update_client
