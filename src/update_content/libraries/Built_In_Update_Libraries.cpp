// Built_In_Update_Libraries: the ten library classes by technology.
#include "update_content/libraries/Built_In_Update_Libraries.h"

#include <algorithm>

#include "update_content/libraries/Application_Packages_Library.h"
#include "update_content/libraries/Broadband_Networks_Update_Library.h"
#include "update_content/libraries/Common_Items_Library.h"
#include "update_content/libraries/Feature_File_Updates_Library.h"
#include "update_content/libraries/Modem_Image_Library.h"
#include "update_content/libraries/PRL_Update_Library.h"
#include "update_content/libraries/Preferred_Networks_Update_Library.h"
#include "update_content/libraries/Tidewell_Update_Library.h"
#include "update_content/libraries/Voip_Update_Library.h"
#include "update_content/libraries/Wimax_Profiles_Update_Library.h"

#ifndef AIRDECK_UPDATE_LIBRARIES_LEFT_OUT
#define AIRDECK_UPDATE_LIBRARIES_LEFT_OUT ""
#endif

namespace update_content {
namespace {

using Library = std::shared_ptr<update_client::Update_Library>;

// One table row. `make` is a plain function pointer, which lets the table be constexpr.
struct Built_In {
  update_client::Update_Technology_Type technology;
  const char* name;
  Library (*make)();
};

// Gives a new object on each call, passed on as the base type; Class needs a default constructor.
template <class Class>
Library Make_Of() {
  return std::make_shared<Class>();
}

// Each technology may stand here once, since Find stops at the first match. The names must equal
// the entries of the left-out list exactly, as they are compared as text.
constexpr Built_In kBuilt_In[] = {
    {1, "Preferred_Networks_Update_Library", Make_Of<Preferred_Networks_Update_Library>},
    {2, "Application_Packages_Library", Make_Of<Application_Packages_Library>},
    {5, "Broadband_Networks_Update_Library", Make_Of<Broadband_Networks_Update_Library>},
    {7, "Common_Items_Library", Make_Of<Common_Items_Library>},
    {9, "Tidewell_Update_Library", Make_Of<Tidewell_Update_Library>},
    {11, "Feature_File_Updates_Library", Make_Of<Feature_File_Updates_Library>},
    {13, "Modem_Image_Library", Make_Of<Modem_Image_Library>},
    {18, "Voip_Update_Library", Make_Of<Voip_Update_Library>},
    {19, "PRL_Update_Library", Make_Of<PRL_Update_Library>},
    {20, "Wimax_Profiles_Update_Library", Make_Of<Wimax_Profiles_Update_Library>},
};

const Built_In* Find(update_client::Update_Technology_Type technology) {
  for (const Built_In& row : kBuilt_In)
    if (row.technology == technology) return &row;
  return nullptr;
}

}  // namespace

// The list is split once, on the first call; later calls return the same set.
const std::set<std::string>& Built_In_Update_Libraries::Left_Out() {
  static const std::set<std::string> left_Out = [] {
    std::set<std::string> names;
    const std::string list = AIRDECK_UPDATE_LIBRARIES_LEFT_OUT;
    std::size_t start = 0;
    // For "A,B" the passes take 0 to 1 and 2 to 3, then start becomes 4 and the loop ends. Empty
    // entries between commas are dropped, but blanks are not trimmed and stay part of a name.
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(',', start), list.size());
      if (end > start) names.insert(list.substr(start, end - start));
      start = end + 1;
    }
    return names;
  }();
  return left_Out;
}

Library Built_In_Update_Libraries::Make(update_client::Update_Technology_Type technology) {
  return Make_Except(technology, Left_Out());
}

Library Built_In_Update_Libraries::Make_Except(update_client::Update_Technology_Type technology,
                                               const std::set<std::string>& left_Out) {
  const Built_In* row = Find(technology);
  // The row is tested first, because its name is needed for the lookup. An unknown technology and
  // a left-out class both give null, and no object is made.
  if (!row || left_Out.count(row->name)) return nullptr;
  return row->make();
}

// Ignores the left-out list on purpose of the lookup by name: a left-out class still has its name
// reported, though Make gives null for it.
std::string Built_In_Update_Libraries::Class_Name(update_client::Update_Technology_Type technology) {
  const Built_In* row = Find(technology);
  return row ? row->name : "";
}

}  // namespace update_content
