/*
 * Turns what a modem reports into one dictionary per manufacturer, model and serial number in a
 * property list on disk, and turns that list back into text for requests. Adding a device checks
 * its facts, books a delayed retry while some are missing, then reads, changes and rewrites the
 * whole list. Listing reads the same file, orders it by date text, picks up to four distinct
 * records other than the current device and joins them. The list is not kept in the object between
 * calls, so the file is the state that adding, pruning and listing share. Texts other than the
 * date are stored escaped and compared de-escaped.
 */
#include "settings_and_logs/Device_History_Log.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>

#include "controller_api/Controller_Services.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "settings_and_logs/File_Kind_Locations.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "settings_and_logs/Service_Log.h"

namespace sal {
namespace {

// Half a year of 365.25 days: 182.625 * 86400 s = 15778800 s.
constexpr double kPruneAge = 15778800.0;  // 182.625 days
constexpr double kRetryDelay = 15.0;

// Three levels of strictness: Present wants a non-empty text, Usable also refuses "Unknown" in any
// case, and Valid_Serial also refuses "0", the text Get_Arbitrary_ESN_Or_IMEI returns when there
// is no number.
bool Present(const std::optional<std::string>& s) { return s && !s->empty(); }
bool Usable(const std::optional<std::string>& s) { return Present(s) && !fnd::equalsIgnoringCase(*s, "Unknown"); }
bool Valid_Serial(const std::optional<std::string>& s) { return Usable(s) && *s != "0"; }

// Field undoes this when a record is read, so the two must stay a pair. Without a controller both
// pass the text through unchanged.
std::string Escape(const std::string& text) {
  auto* controller = app::tarvelCMAppDelegate();
  return controller ? controller->Escape_Temp_String_For_URL_CCS_Paranoia(text) : text;
}

// A record's field, de-escaped; nullopt when missing, not a string or empty.
std::optional<std::string> Field(const fnd::Value& record, const char* key) {
  const std::string* s = record[key].string();
  if (!s || s->empty()) return std::nullopt;
  auto* controller = app::tarvelCMAppDelegate();
  std::string plain = controller ? controller->Deescape_Temp_String_From_URL_CCS_Paranoia(*s) : *s;
  if (plain.empty()) return std::nullopt;
  return plain;
}

// Two missing values do not count as equal. Scan_List_Checking_Unique relies on this: two GSM
// records that both lack an ESN must not match on it.
bool Same(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a && b && fnd::equalsIgnoringCase(*a, *b);
}

// lstat does not follow links, so a symbolic link counts as no file, as does a directory.
bool Is_File(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The history as an array; nullopt when there is no file or it does not read as an array.
std::optional<fnd::Value::Array> Read_History(const std::string& path) {
  if (!Is_File(path)) return std::nullopt;
  fnd::Value value;
  if (!fnd::plist::readFile(path, value) || !value.isArray()) return std::nullopt;
  return *value.array();
}

// A type outside 0 to 2 is logged and treated as 0, so the caller goes on with the firmware list
// instead of failing.
int Checked_Type(int type) {
  if (type < 0 || type > 2) {
    Log_Error("Program error : bad case!");
    return 0;
  }
  return type;
}

// Type 2 has no single key, as a serial number may be under the ESN or the IMEI key. Callers
// handle type 2 before they come here.
const char* Type_Key(int type) { return type == 1 ? "PRL version" : "Firmware version"; }

}  // namespace

// The loop is neither owned nor replaced here. A null pointer is resolved to the main loop only
// when a retry is booked.
Device_History_Log::Device_History_Log(fnd::RunLoop* loop) : loop_(loop) {}

std::optional<std::string> Device_History_Log::History_Path() {
  auto* controller = app::tarvelCMAppDelegate();
  auto* locations = controller ? controller->Get_Update_Manager_Registry() : nullptr;
  if (!locations) return std::nullopt;
  return locations->Get_Best_External_User_Storage_File_Path(42, true);
}

// The checks run from the SDK state through the firmware and names to the serial number, and the
// first failure gives false. A device whose category is neither "CDMA Devices" nor "GSM Devices"
// passes without a serial number.
bool Device_History_Log::Determine_Device_Ready_For_Usage(const History_Device* device) {
  if (!device || !device->isSDKStarted()) return false;
  auto firmware = device->firmwareVersion();
  if (!Present(firmware)) return false;
  if (fnd::equalsIgnoringCase(*firmware, "Unset")) {
    const char* stars = "*********************** DEVICE LACKS FIRMWARE VERSION ! ****************";
    Log_Error(stars);
    Log_Error(fnd::substitute("Determine_Device_Ready_For_Usage : firmware version info not ready yet : '%@' !", *firmware));
    Log_Error(stars);
    return false;
  }
  if (fnd::equalsIgnoringCase(*firmware, "Unknown")) {
    Log_Error(fnd::substitute("Determine_Device_Ready_For_Usage : firmware version info not ready yet : '%@' !", *firmware));
    return false;
  }
  // "Unknown" as PRL version is refused here for every device, while Add_To_Device_History_List
  // accepts it from a device without a cellular PRL version.
  if (!Usable(device->manufacturer()) || !Usable(device->deviceModel()) || !Usable(device->PRLVersionAsInteger()))
    return false;
  auto category = device->getHardwareCatagory();
  if (!Present(category)) {
    Log_Error("Error : device reporting SDK fully ready, but 'getHardwareCatagory' is not set yet ! device not really ready !");
    return false;
  }
  if (*category == "CDMA Devices" && !Valid_Serial(device->ESN())) return false;
  if (*category == "GSM Devices" && !Valid_Serial(device->imei())) return false;
  // For this skin a device that is connected while roaming is not ready, however complete its
  // facts are. Without a controller the test is skipped.
  auto* controller = app::tarvelCMAppDelegate();
  if (controller && controller->Is_Skin_Choice_Kestrel_Canada() && device->isConnected() && device->isRoaming())
    return false;
  return true;
}

// The ESN wins when both numbers are valid. An IMEI of "0" passes Usable, but the result is "0"
// either way, so callers see one value for "no number".
std::string Device_History_Log::Get_Arbitrary_ESN_Or_IMEI(const History_Device* device) {
  if (!device) return "0";
  if (auto esn = device->ESN(); Valid_Serial(esn)) return *esn;
  if (auto imei = device->imei(); Usable(imei)) return *imei;
  return "0";
}

// False means that the number the device's category requires is missing. True does not promise a
// number: a null or unstarted device gives true with both outputs reset. A GSM device with ESN "0"
// and a valid IMEI gives true with only serial_Imei set. Either output pointer may be null.
bool Device_History_Log::Get_All_Device_Serial_Numbers(const History_Device* device,
                                                       std::optional<std::string>* serial_Esn,
                                                       std::optional<std::string>* serial_Imei) {
  if (serial_Esn) serial_Esn->reset();
  if (serial_Imei) serial_Imei->reset();
  if (!device || !device->isSDKStarted()) return true;
  auto category = device->getHardwareCatagory().value_or("");
  auto esn = device->ESN();
  if (Valid_Serial(esn)) {
    if (serial_Esn) *serial_Esn = esn;
  } else if (category == "CDMA Devices") {
    Log_Error("Get_All_Device_Serial_Numbers : Error. file not updated . Bad serial_Esn. (device still starting up?)");
    return false;
  }
  auto imei = device->imei();
  if (Valid_Serial(imei)) {
    if (serial_Imei) *serial_Imei = imei;
  } else if (category == "GSM Devices") {
    Log_Error("Get_All_Device_Serial_Numbers : Error. file not updated . Bad serial_Imei. (device still starting up?)");
    return false;
  }
  return true;
}

// Entry point of the delayed retry. It runs the whole addition again, including the checks for
// shutdown and quitting, so a retry that finds the device still incomplete books the next one
// itself.
void Device_History_Log::Add_To_Device_History_List_Deferred_Release(const std::shared_ptr<History_Device>& device) {
  Add_To_Device_History_List(device);
}

// False can also mean that the file was written but its permissions could not be put right. Mode
// 0664 asks for read and write for owner and group and read for others, and the repair step
// follows because the file is shared between users.
bool Device_History_Log::Write_History(const std::string& path, const fnd::Value::Array& list, const char* operation) {
  if (!fnd::plist::writeFile(path, fnd::Value(list), fnd::plist::Format::Xml, 0664)) {
    Log_Console(fnd::substitute(std::string("SERIOUS WARNING : ERROR : ") + operation + " : Error writeToFile : %@", path));
    return false;
  }
  if (!Global_Shared_Registry_Helper_Code::Check_Permissions_Try_Repair_Item(path, true, true, true)) {
    Log_Console(fnd::substitute(
        std::string("SERIOUS WARNING : ERROR : ") + operation + " : Error trying to repair RW permissions : %@", path));
    return false;
  }
  return true;
}

// These first refusals are final: no retry is booked for a null or wrong object, a device that is
// not started or is shutting down, or a quitting application. Only missing facts, checked further
// down, lead to a retry.
void Device_History_Log::Add_To_Device_History_List(const std::shared_ptr<History_Device>& device) {
  if (!device) return;
  auto* controller = app::tarvelCMAppDelegate();
  if (!device->Is_Device_Controller()) {
    Log_Error("Add_To_Device_History_List : FAILED : device_Controller corrupt! (should be retained)");
    return;
  }
  if (!device->isSDKStarted()) {
    Log_Error("Add_To_Device_History_List : FAILED : device_Controller no longer isSDKStarted");
    return;
  }
  if (device->isShuttingDownSDK()) {
    Log_Error("Add_To_Device_History_List : FAILED : isShuttingDownSDK");
    return;
  }
  if (controller && controller->Get_App_Quitting_Now()) {
    Log_Error("Add_To_Device_History_List : FAILED : Get_App_Quitting_Now");
    return;
  }

  auto manufacturer = device->manufacturer();
  auto model = device->deviceModel();
  // May be "0" for a device in neither the CDMA nor the GSM category. Such devices of one
  // manufacturer and model then share one record.
  std::string serial = Get_Arbitrary_ESN_Or_IMEI(device.get());
  auto firmware = device->firmwareVersion();
  auto prl = device->PRLVersionAsInteger();
  auto vendor = device->venderID();
  auto product = device->productID();
  // A missing id is stored as "0". Concat_Unique_Recent_Firmware_Or_Prl reads vendor 0 as unknown
  // and does not ask the controller about that record.
  std::string vendor_Id = vendor ? std::to_string(*vendor) : "0";
  std::string product_Id = product ? std::to_string(*product) : "0";

  // Holds the message for the first missing fact, and null means that all of them are there. Once
  // this chain passes, manufacturer, model, firmware and prl hold values, which the code below
  // relies on when it dereferences them.
  const char* not_Ready = nullptr;
  std::optional<std::string> esn, imei;
  if (!Present(firmware))
    not_Ready = "Add_To_Device_History_List : Error. file not updated . Bad firmware_Version (device still starting up?) will retry later";
  else if (fnd::equalsIgnoringCase(*firmware, "Unset"))
    not_Ready = "Add_To_Device_History_List : Error. file not updated . Bad firmware_Version (claims 'Unset') will retry later";
  else if (fnd::equalsIgnoringCase(*firmware, "Unknown"))
    not_Ready = "Add_To_Device_History_List : Error. file not updated . Bad firmware_Version (Unknown) will retry later";
  else if (!Usable(manufacturer))
    not_Ready = "Add_To_Device_History_List : Error. file not updated . Bad manufacturer (device still starting up?)";
  else if (!Usable(model))
    not_Ready = "Add_To_Device_History_List : Error. file not updated . Bad model (device still starting up?)";
  else if (!Present(prl) || (fnd::equalsIgnoringCase(*prl, "Unknown") && device->has_Cellular_PRL_Version()))
    not_Ready = "Add_To_Device_History_List : Error. file not updated . Bad prl_Version. (device still starting up?)";
  else if (!Present(device->getHardwareCatagory()))
    not_Ready = "Add_To_Device_History_List : *******ERROR*******. Device SDK not fully ready for usage. Bad "
                "'getHardwareCatagory'. (device still starting up?)";
  if (not_Ready) Log_Error(not_Ready);
  // The serial numbers are fetched only when the other facts are complete. A false result here
  // leads to the same retry as a missing fact.
  bool ready = !not_Ready && Get_All_Device_Serial_Numbers(device.get(), &esn, &imei);

  if (!ready) {
    // Retry later, as long as the device stays open and the application runs.
    if (controller && controller->Get_App_Quitting_Now()) {
      Log_Error("Add_To_Device_History_List : ****************** APPLICATION QUITTING ************* Not requeueing non "
                "responsing device (lacking firmeware version call !!!)");
      Log_Error("Add_To_Device_History_List : CCS cannot function without firmware VERSION !!!");
      Log_Error("Add_To_Device_History_List : ****************** APPLICATION QUITTING *************");
      return;
    }
    // Asked a second time, because the device may have closed since the check at the top. A closed
    // device ends the chain of retries.
    if (!device->isSDKStarted()) {
      Log_Error("Add_To_Device_History_List : FAILED : Device SDK no longer open!");
      return;
    }
    Log_Error("Add_To_Device_History_List : Deferring for 15 seconds for entire device to become genuinely fully ready : "
              "CCS REQUIRES firmware versions !");
    fnd::RunLoop& loop = loop_ ? *loop_ : fnd::RunLoop::main();
    // The strong reference keeps the device alive for the 15 seconds until the retry. The log
    // object itself is not kept alive, so the callback may touch `this` only after `alive` has
    // been locked. The number of retries has no limit.
    std::shared_ptr<History_Device> kept = device;
    std::weak_ptr<int> alive = alive_;
    loop.performAfterDelay(
        kRetryDelay,
        [this, kept, alive] {
          if (alive.lock()) Add_To_Device_History_List_Deferred_Release(kept);
        },
        fnd::ModeSet::DefaultAndModal());
    return;
  }

  if (!controller) {
    Log_Console("SERIOUS WARNING : ERROR : Add_To_Device_History_List : Error. main_Delegate");
    return;
  }
  // An empty date or a missing path ends the attempt without a record and without a retry.
  std::string now = Registry_Eternal_Item_Management::Copy_Current_Date_String();
  auto path = History_Path();
  if (now.empty() || !path) return;

  fnd::Value::Array list;
  if (Is_File(*path)) {
    auto read = Read_History(*path);
    if (!read) return;  // a file that is not an array is left alone
    list = *read;
  } else {
    // An empty array is written first, and the result of the write is ignored because the test on
    // the next line decides. If there is still no regular file, nothing is recorded.
    Write_History(*path, {}, "Add_To_Device_History_List");
    if (!Is_File(*path)) return;
  }

  // All three fields must agree, ignoring case, so "ACME" and "Acme" with the same model and
  // serial number are one device. Field de-escapes the stored text, which lets it be compared with
  // the device's raw values.
  auto matches = [&](const fnd::Value& r) {
    return r.isDictionary() && Same(Field(r, "Serial Number"), serial) && Same(Field(r, "Manufacturer"), manufacturer) &&
           Same(Field(r, "Model"), model);
  };
  // The record is built from nothing and replaces the old one whole. An IMEI or ESN that the old
  // record had but the device does not report now is therefore dropped.
  fnd::Value::Dictionary record;
  record["Last Attached"] = fnd::Value(now);
  record["Manufacturer"] = fnd::Value(Escape(*manufacturer));
  record["Model"] = fnd::Value(Escape(*model));
  record["Serial Number"] = fnd::Value(Escape(serial));
  record["Firmware version"] = fnd::Value(Escape(*firmware));
  record["PRL version"] = fnd::Value(Escape(*prl));
  record["Hardware Vendor ID"] = fnd::Value(Escape(vendor_Id));
  record["Hardware Model ID"] = fnd::Value(Escape(product_Id));
  if (imei) record["Serial Number IMEI"] = fnd::Value(Escape(*imei));
  if (esn) record["Serial Number ESN"] = fnd::Value(Escape(*esn));
  // Only the first match is replaced, and it keeps its place in the array. The order in the file
  // is thus not the order of attachment, which is why listing sorts first.
  auto found = std::find_if(list.begin(), list.end(), matches);
  if (found != list.end())
    *found = fnd::Value(record);
  else
    list.push_back(fnd::Value(record));

  if (!Write_History(*path, list, "Add_To_Device_History_List")) return;
  Log_Error("Add_To_Device_History_List Succeeded");
  Log_Error(fnd::substitute("Info : manufacturer = '%@', model = '%@', vendor_ID = '%@', product_ID = '%@', "
                            "firmware_Version = '%@', prl_Version = '%@', serial_Imei = '%@', serial_Esn = '%@'",
                            *manufacturer, *model, vendor_Id, product_Id, *firmware, *prl, imei.value_or("<none>"),
                            esn.value_or("<none>")));
}

// Each record is dropped, repaired or kept. One whose date is missing or cannot be read is kept
// unchanged. `found_Something` may be null, and otherwise tells the caller whether the list needs
// writing.
void Device_History_Log::Delete_All_Devices_Much_Older_Than(fnd::Value::Array& list, fnd::Date current_Date,
                                                            bool* found_Something) {
  bool changed = false;
  fnd::Value::Array kept;
  for (auto& record : list) {
    const std::string* text = record.isDictionary() ? record["Last Attached"].string() : nullptr;
    std::optional<fnd::Date> attached;
    if (text && !text->empty()) attached = Registry_Eternal_Item_Management::Copy_String_Into_Date(*text);
    if (attached) {
      // The comparison is strict: a record 183 days old goes, while one exactly 182.625 days old
      // stays.
      if (*attached < current_Date.adding(-kPruneAge)) {
        changed = true;
        continue;
      }
      // Up to one day (86400 s) ahead is tolerated, which covers clock and time zone differences:
      // 23 hours ahead is kept as it is, 25 hours ahead is repaired.
      if (attached->since(current_Date) > 86400.0) {
        Log_Error(fnd::substitute(
            "Delete_All_Devices_Much_Older_Than : Detected bad date on archived record (future). Repaired. %@", *text));
        // Only the date is replaced, with this machine's present date and not with `current_Date`,
        // so the record's age starts anew.
        fnd::Value copy = record;
        copy.set("Last Attached", Registry_Eternal_Item_Management::Copy_Current_Date_String());
        kept.push_back(std::move(copy));
        changed = true;
        continue;
      }
    }
    kept.push_back(record);
  }
  list = std::move(kept);
  if (found_Something) *found_Something = changed;
}

// Gives up without touching the file when the date cannot be read or the file holds no array, and
// writes only when a record was dropped or repaired.
void Device_History_Log::Prune_Device_History_List(const std::string& date_Text) {
  if (!app::tarvelCMAppDelegate() || date_Text.empty()) return;
  auto path = History_Path();
  if (!path) return;
  auto date = Registry_Eternal_Item_Management::Copy_String_Into_Date(date_Text);
  if (!date) return;
  auto list = Read_History(*path);
  if (!list) return;
  bool changed = false;
  Delete_All_Devices_Much_Older_Than(*list, *date, &changed);
  if (changed) Write_History(*path, *list, "Prune_Device_History_List");
}

// The return value is true on every path, so the answer is in `is_Unique`. A record lacking a
// needed field is reported as not unique, which makes the caller skip it. A complete record is
// unique against an empty list.
bool Device_History_Log::Scan_List_Checking_Unique(const fnd::Value& record, const fnd::Value::Array& list_To_Scan,
                                                   int type, bool* is_Unique) {
  type = Checked_Type(type);
  auto manufacturer = Field(record, "Manufacturer");
  auto model = Field(record, "Model");
  bool unique = false;
  if (type == 2) {
    auto esn = Field(record, "Serial Number ESN");
    auto imei = Field(record, "Serial Number IMEI");
    if (!manufacturer || !model || (!esn && !imei)) {
      if (esn || imei) Log_Error("ERROR : Scan_List_Checking_Unique : Error with stored data (nil string)");
    } else {
      // One shared number is enough for a match. Records of one manufacturer and model with the
      // same IMEI count as one device even if their ESNs differ.
      unique = std::none_of(list_To_Scan.begin(), list_To_Scan.end(), [&](const fnd::Value& other) {
        return Same(Field(other, "Manufacturer"), manufacturer) && Same(Field(other, "Model"), model) &&
               (Same(Field(other, "Serial Number ESN"), esn) || Same(Field(other, "Serial Number IMEI"), imei));
      });
    }
  } else {
    auto value = Field(record, Type_Key(type));
    if (!manufacturer || !model || !value) {
      Log_Error("ERROR : Scan_List_Checking_Unique : Error with stored data (nil string)");
    } else {
      // For type 0, two devices of one model that both have firmware 1.2 count once, while a third
      // with 1.3 is unique.
      unique = std::none_of(list_To_Scan.begin(), list_To_Scan.end(), [&](const fnd::Value& other) {
        return Same(Field(other, "Manufacturer"), manufacturer) && Same(Field(other, "Model"), model) &&
               Same(Field(other, Type_Key(type)), value);
      });
    }
  }
  if (is_Unique) *is_Unique = unique;
  return true;
}

// Each record adds header, manufacturer, model and value, split by "%7C", the URL form of "|".
// With header "&d=" and plain texts, Acme, M1 and 1.2 give "&d=Acme%7CM1%7C1.2". The separators
// are added after escaping so that they are not escaped again. An empty header leaves every record
// out, and the result is nullopt.
std::optional<std::string> Device_History_Log::Concat_Firmware_Or_Prl_From_List(const fnd::Value::Array& list,
                                                                                const std::string& field_Header,
                                                                                int type) {
  type = Checked_Type(type);
  std::string out;
  bool any = false;
  for (const auto& record : list) {
    auto manufacturer = Field(record, "Manufacturer");
    auto model = Field(record, "Model");
    std::optional<std::string> value;
    if (type == 2) {
      auto esn = Field(record, "Serial Number ESN");
      auto imei = Field(record, "Serial Number IMEI");
      // The ESN wins when a record has both numbers. The value carries its own kind and separator,
      // as in "CDMA%7C123".
      if (esn)
        value = "CDMA%7C" + Escape(*esn);
      else if (imei)
        value = "GSM%7C" + Escape(*imei);
    } else if (auto v = Field(record, Type_Key(type))) {
      value = Escape(*v);
    }
    if (field_Header.empty() || !value || !manufacturer || !model) {
      // A record with no serial number at all is passed over silently for type 2, because such
      // records are stored in normal use. Other gaps are logged.
      if (type != 2 || Field(record, "Serial Number ESN") || Field(record, "Serial Number IMEI"))
        Log_Error("ERROR : Concat_Firmware_Or_Prl_From_List : Error with stored data (nil string)");
      continue;
    }
    out += field_Header + Escape(*manufacturer) + "%7C" + Escape(*model) + "%7C" + *value;
    any = true;
  }
  if (!any) return std::nullopt;
  return out;
}

std::optional<std::string> Device_History_Log::Concat_Unique_Recent_Firmware_Or_Prl(
    const fnd::Value::Array& list, const std::string& field_Header, const std::optional<std::string>& manufacturer,
    const std::optional<std::string>& model, const std::optional<std::string>& serialnumber, int mode, int type) {
  type = Checked_Type(type);
  fnd::Value::Array sorted = list;
  // Puts the greatest date text first. The texts are compared as they stand, without parsing, and
  // records with equal dates keep their order in the file.
  std::stable_sort(sorted.begin(), sorted.end(), [](const fnd::Value& a, const fnd::Value& b) {
    return a["Last Attached"].toString() > b["Last Attached"].toString();
  });
  auto* controller = app::tarvelCMAppDelegate();
  fnd::Value::Array picked;
  for (const auto& record : sorted) {
    // The limit counts accepted records, so skipped ones do not use up a place.
    if (picked.size() >= 4) break;
    if (!record.isDictionary()) continue;
    // Leaves out the current device, by serial number alone. When no serial number is given,
    // nothing is left out here.
    if (Same(Field(record, "Serial Number"), serialnumber)) continue;
    bool unique = false;
    // Compared with the records already picked, not with the whole list, so the first in sorted
    // order stands for its duplicates. For one model with firmware 1.3, 1.3 and 1.2, the first and
    // third are picked.
    Scan_List_Checking_Unique(record, picked, type, &unique);
    if (!unique) continue;
    // Mode 0 lists records without asking the controller. In other modes a record with no usable
    // vendor id or no product id is accepted unasked.
    if (mode != 0) {
      auto vendor = Field(record, "Hardware Vendor ID");
      auto product = Field(record, "Hardware Model ID");
      long long vendor_Id = vendor ? fnd::longLongValue(*vendor) : 0;
      if (vendor_Id != 0 && product && controller) {
        // Ids are stored as decimal text and cut to their low 16 bits for the controller: 74565
        // (0x12345) becomes 0x2345.
        auto v16 = static_cast<std::uint16_t>(vendor_Id);
        auto p16 = static_cast<std::uint16_t>(fnd::longLongValue(*product));
        if (!controller->Determine_Device_Allows_CCS_Update(mode, v16, p16)) {
          auto record_Manufacturer = Field(record, "Manufacturer");
          auto record_Model = Field(record, "Model");
          // The message is written only for a record of the current device's manufacturer, but a
          // refused record is left out in either case.
          if (Same(record_Manufacturer, manufacturer) && record_Model)
            Log_Error(fmt::format("CCS CML : ignore : avoiding CCS for a device that is IOTA-OMA trusted. '{}' : '{}' : "
                                  "vendor= 0x{:04x} product= 0x{:04x}",
                                  *record_Manufacturer, *record_Model, v16, p16));
          continue;
        }
      }
    }
    picked.push_back(record);
  }
  (void)model;
  return Concat_Firmware_Or_Prl_From_List(picked, field_Header, type);
}

// Reads the file afresh for each list. A missing controller, path or file, or an empty history,
// gives nullopt, and the file is not changed.
std::optional<std::string> Device_History_Log::Concat_Inactive_Device_Firmware_Or_Prl(
    const std::string& field_Header, const std::optional<std::string>& manufacturer,
    const std::optional<std::string>& model, const std::optional<std::string>& serialnumber, int mode, int type) {
  if (!app::tarvelCMAppDelegate()) {
    Log_Console("ERROR : Concat_Inactive_Device_Firmware_Or_Prl : Error. main_Delegate");
    return std::nullopt;
  }
  auto path = History_Path();
  if (!path) return std::nullopt;
  auto list = Read_History(*path);
  if (!list || list->empty()) return std::nullopt;
  return Concat_Unique_Recent_Firmware_Or_Prl(*list, field_Header, manufacturer, model, serialnumber, mode, type);
}

// The three getters differ only in the type they pass on, here 0 for firmware.
std::optional<std::string> Device_History_Log::Get_Current_Inactive_Device_Model_Firmware_Strings(
    const std::string& h, const std::optional<std::string>& m, const std::optional<std::string>& mo,
    const std::optional<std::string>& s, int mode) {
  return Concat_Inactive_Device_Firmware_Or_Prl(h, m, mo, s, mode, 0);
}
// Type 1. The stored value may be "Unknown" for a device without a cellular PRL version, and it is
// listed like any other.
std::optional<std::string> Device_History_Log::Get_Current_Inactive_Device_Model_Prl_Strings(
    const std::string& h, const std::optional<std::string>& m, const std::optional<std::string>& mo,
    const std::optional<std::string>& s, int mode) {
  return Concat_Inactive_Device_Firmware_Or_Prl(h, m, mo, s, mode, 1);
}
// Type 2, where each value starts with "CDMA" or "GSM" to tell which number follows.
std::optional<std::string> Device_History_Log::Get_Current_Inactive_Device_Model_Serial_Strings(
    const std::string& h, const std::optional<std::string>& m, const std::optional<std::string>& mo,
    const std::optional<std::string>& s, int mode) {
  return Concat_Inactive_Device_Firmware_Or_Prl(h, m, mo, s, mode, 2);
}

}  // namespace sal
