/*
 * Records the date of one event, number 1, in a per-user registry file. Setting the path creates
 * the file when it cannot be read as a dictionary. The public store and fetch calls then end in
 * one writer and one reader, which check the path, then the event number, and only then read the
 * file. Storing the event again replaces its earlier date.
 */
#include "settings_and_logs/User_Preference_Local_Item_Management.h"

#include "foundation/Strings.h"
#include "foundation/Value.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "settings_and_logs/Registry_Files.h"
#include "settings_and_logs/Service_Log.h"

namespace sal {
namespace {
constexpr const char* kLogCreated = "Log File First Created";

// Guards both storing and fetching, and true tells the caller to stop. Event 1 passes silently;
// event 2, for example, is reported to both logs and refused.
bool Refuse_Event(int event) {
  if (event == 1) return false;
  Log_Error("ERROR : Store_Event : Programmer undefined case !");
  Log_Console("SERIOUS WARNING : ERROR : Store_Event : Programmer undefined case !");
  return true;
}
}  // namespace

User_Preference_Local_Item_Management& User_Preference_Local_Item_Management::Init_With_Path(const std::string& path) {
  registry_File_Path = path;
  // An empty path is stored but creates nothing, and later calls then return false. A file that
  // already reads as a dictionary is left untouched.
  if (!path.empty() && !registry::Read_Dictionary(path)) {
    fnd::Value d = fnd::Value(fnd::Value::Dictionary{});
    d.set("Preference File Version", 1);
    d.set("User Claimed Install Date", Registry_Eternal_Item_Management::Copy_Current_Date_String());
    // A failure here is only logged. The path stays set, so a later store tries to write the file
    // again.
    if (!registry::Write_New_Registry(path, d, registry::kUserRegistryMode))
      Log_Console(fnd::substitute(
          "SERIOUS WARNING : User_Preference_Local_Item_Management : could not create registry at location = %@", path));
  }
  return *this;
}

bool User_Preference_Local_Item_Management::Store_Event_Diagnostics_Logs_Created() { return Store_Event(1); }

bool User_Preference_Local_Item_Management::Fetch_Event_Diagnostics_Logs_Created(std::optional<fnd::Date>* date) {
  return Fetch_Event(date, 1);
}

bool User_Preference_Local_Item_Management::Store_Event(int event) { return Store_Or_Delete_Event(event, false); }

bool User_Preference_Local_Item_Management::Store_Or_Delete_Event(int event, bool delete_Only) {
  // With no path the call ends before the event check, so even an unknown event number is not
  // logged.
  if (registry_File_Path.empty()) return false;
  if (Refuse_Event(event)) return false;
  auto read = registry::Read_Dictionary(registry_File_Path);
  fnd::Value d = read ? *read : fnd::Value(fnd::Value::Dictionary{});
  // Both branches lead to the write below, so a delete rewrites the file even when the event was
  // never stored.
  if (delete_Only)
    d.erase(kLogCreated);
  else
    d.set(kLogCreated, Registry_Eternal_Item_Management::Copy_Current_Date_String());
  return registry::Write_Dictionary(registry_File_Path, d, registry::kUserRegistryMode);
}

bool User_Preference_Local_Item_Management::Fetch_Event(std::optional<fnd::Date>* date, int event_Type) {
  registry::Empty_Out_Date(date, "002");
  if (registry_File_Path.empty()) return false;
  if (Refuse_Event(event_Type)) return false;
  auto d = registry::Read_Dictionary(registry_File_Path);
  if (!d || !d->contains(kLogCreated)) return false;
  // True means that the entry exists. Its text may still give no date, so callers must test the
  // optional before using it.
  if (date) *date = registry::Date_Item(*d, kLogCreated);
  return true;
}

}  // namespace sal
