#pragma once
// Update_Manager_History: the CCS base URLs that answered consistently, newest first, in the
// per-user file "CCSHistory.log" (file kind 4). Each record is "<url>,<date>" ended by a carriage
// return; at most 101 records are kept. The look-back list the check engine walks is the history's
// records from the newest on, then the two built-in base URLs of the request builder.
//
// A record whose URL is shorter than five characters is corrupt: its place in the look-back list
// gives the first built-in URL (the file is left as it is). A file that cannot be read as ASCII
// text (bytes above 127, or NUL) is refused as damaged: it counts as no history, and the next store
// writes a new file with the new record alone. Main thread only.

#include <optional>
#include <string>
#include <vector>

namespace update_client {

class Update_Manager;

class Update_Manager_History {
 public:
  static constexpr std::size_t kMaximum_Old_Records = 100;
  static constexpr std::size_t kMinimum_Url_Length = 5;

  // `Setup_Update_Manager_Support:`: keeps the manager (not owned).
  void Setup_Update_Manager_Support(Update_Manager* manager) { update_Manager = manager; }

  // `Store_CCS_URL_Into_History_If_New:compare_Only_Topmost:base_URL_Date:`: adds a record unless
  // the URL is the newest (true) or one of the two newest (false); always true.
  bool Store_CCS_URL_Into_History_If_New(const std::string& url, bool compare_Only_Topmost, const std::string& base_URL_Date);
  // `Get_Cached_CCS_URL_Lookback_Length`: the number of records + 2.
  std::uint32_t Get_Cached_CCS_URL_Lookback_Length();
  // `Get_CCS_URL_Lookback:base_URL:base_URL_Date:`: the URL and date at a 1-based position of the
  // look-back list; false past its end (outs untouched).
  bool Get_CCS_URL_Lookback(std::uint32_t position, std::string* base_URL, std::string* base_URL_Date);

  // The records of the file, newest first; empty when there is none or it is damaged.
  std::vector<std::string> Read_Records();

 private:
  std::optional<std::string> History_Path();
  std::string Built_In_Url(int index);

  Update_Manager* update_Manager = nullptr;
};

}  // namespace update_client
