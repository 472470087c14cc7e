/*
 * Seeds the update history database with the PRL updates that ship in the application bundle.
 * Copy_Files_to_Disk_Phase_2 drives the work: it takes a prepared property list or else converts a
 * Windows registry export, fills in version and storage root, copies the images and writes the
 * database last. The converter leaves two placeholders in its text that the seeding step must
 * replace. A database that already holds a check history is kept, which is tested once early and
 * again under the receipts lock.
 */
#include "update_content/Embedded_Updates_Installer.h"

#include <unistd.h>

#include <cctype>
#include <vector>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "settings_and_logs/File_Kind_Locations.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "update_content/File_List_Installer.h"
#include "update_content/Receipts_File_Lock.h"
#include "update_content/Supported_File_Enum.h"
#include "update_content/Update_Manager_Receipts.h"

namespace update_content {
namespace {

constexpr const char* kCommon_Appdata = "CrossPlatform_COMMON_APPDATA/";
constexpr const char* kPrl_Folder = "PRL";
constexpr const char* kReady_Text = "PRL/Embedded_Updates_Database.plist";
constexpr const char* kRegistry_Export = "PRL/PRLUpgrades.reg.txt";
constexpr const char* kImage_Folder = "PRL/unknown_vendor_unknown_model_unknown_version/";
// The header text spells this out instead of using the constant, so the two must change together;
// seeding gives up on a text that lacks it.
constexpr const char* kVersion_Placeholder = "$$Bundle_Internal_Version";
// Replaced by the storage root with its closing slash, which is why the folder name follows it
// directly in the records.
constexpr const char* kResources_Placeholder = "$$Macintosh_Resources";
constexpr const char* kWarning_Rule = "======================== WARNING ====================";

// Keeps empty pieces and returns at least one: "a&&b" at "&" gives "a", "" and "b". The separator
// must not be empty, or the search would never advance.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

// Covers element text, the one place where the results are used; quotes stay as they are, so it
// does not suit attribute values. Text that is already escaped would be escaped twice.
std::string Xml_Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

void Log_Conversion_Error(int code) {
  app::Controller_Log(fnd::substitute(
      "ERROR ! Convert_Windows_PRL_Reg_Into_CCS_Mac_Plist : no initialization prl installation setup !!! error code = %@ "
      "**************",
      std::to_string(code)));
}

bool Is_Plain_File(const std::string& path) {
  fnd::files::FileAttributes a;
  return fnd::files::attributes(path, a).ok && a.type == fnd::files::FileType::Regular;
}

}  // namespace

// ----------------------------------------------------------------------------- receipts text

bool Embedded_Updates_Installer::Add_Header_To_Output(std::string* output) {
  // Opens the dictionary and the record array and leaves both open, so records must follow and
  // then the footer. The good-check key written here also makes a later seeding see the database
  // as an existing history.
  if (!output) return false;
  *output +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n"
      "\t<key>CCS Good Check</key>\n"
      "\t<false/>\n"
      "\t<key>CCS Good Check Last Date</key>\n"
      "\t<string>2007-01-01 12:00:00.1</string>\n"
      "\t<key>CCS__$$Bundle_Internal_Version_PRL</key>\n"
      "\t<array>\n";
  return true;
}

bool Embedded_Updates_Installer::Add_Record_To_Output(std::string* output, const std::string& vendor, const std::string& model,
                                                      const std::string& old_Prl, const std::string& new_Prl) {
  if (!output) return false;
  // Escaped once here for all uses below, so callers pass raw texts.
  const std::string v = Xml_Escaped(vendor), m = Xml_Escaped(model), o = Xml_Escaped(old_Prl), n = Xml_Escaped(new_Prl);
  // The element is inserted unchanged, so it must be finished XML with its text already escaped.
  auto pair = [&](int tabs, const std::string& key, const std::string& element) {
    const std::string indent(static_cast<size_t>(tabs), '\t');
    *output += indent + "<key>" + key + "</key>\n" + indent + element + "\n";
  };
  auto text = [](const std::string& value) { return "<string>" + value + "</string>"; };
  *output += "\t\t<dict>\n";
  *output += "\t\t\t<key>CCS Extra Description Dictionary</key>\n\t\t\t<dict>\n";
  // For new PRL 200 the path ends in "/200.prl". Is_Prl_File_Ready builds the same folder and
  // name, so a change here must be made there too.
  pair(4, "holding_Tank_Location_01", text(std::string(kResources_Placeholder) + kCommon_Appdata + kImage_Folder + n + ".prl"));
  pair(4, "manufacturer", text(v));
  pair(4, "model", text(m));
  pair(4, "newrevision", text(n));
  pair(4, "oldrevision", text(o));
  pair(4, "short_Description_01", text("Updates PRL from " + o + " to newer " + n));
  pair(4, "technology_Type_01", text("PRL"));
  *output += "\t\t\t</dict>\n";
  pair(3, "CCS Install Last Date", text("2009-01-01 12:00:00.2"));
  pair(3, "CCS Install Package Identifier", text("PRL : " + v + " : " + m + " : " + o + " : " + n));
  pair(3, "CCS Install Result", "<true/>");
  pair(3, "CCS Install Server Date", text("2009-01-01 12:00:00.0"));
  *output += "\t\t</dict>\n";
  return true;
}

bool Embedded_Updates_Installer::Add_Footer_To_Output(std::string* output) {
  // Closes what the header opened, in reverse order; no record may be added after it.
  if (!output) return false;
  *output += "\t</array>\n</dict>\n</plist>\n";
  return true;
}

// ----------------------------------------------------------------------------- conversion

bool Embedded_Updates_Installer::Is_Prl_File_Ready(const std::string& new_Prl) {
  auto path = app::Controller_Resource_Path(kCommon_Appdata, std::string(kImage_Folder) + new_Prl + ".prl");
  return path && app::Resource_Path::Validate_File_Path(*path).has_value();
}

// Returns nullopt when the export can't be read, has fewer than three lines or yields no usable
// record. For example, the line "maker&model&100"="Files=200.prl&a&b" becomes a record for maker
// and model from PRL 100 to 200.
std::optional<std::string> Embedded_Updates_Installer::Copy_Windows_PRL_Reg_Into_CCS_Mac_Plist(const std::string& path) {
  std::string output;
  output.reserve(128000);
  fnd::Bytes data;
  std::optional<std::string> text;
  if (fnd::files::readFile(path, data).ok && !data.empty()) text = fnd::decodeText(data, fnd::TextEncoding::UTF16);
  if (!text || text->empty()) {
    Log_Conversion_Error(20);
    return std::nullopt;
  }
  // Fewer than three lines is taken as a sign of the wrong line ending, so the next one is tried.
  // An export that really has only one or two lines therefore ends in error 30.
  std::vector<std::string> lines = Split(*text, "\r\n");
  if (lines.size() < 3) lines = Split(*text, "\n");
  if (lines.size() < 3) lines = Split(*text, "\r");
  if (lines.size() < 3) {
    Log_Conversion_Error(30);
    return std::nullopt;
  }
  bool any = false;
  for (const std::string& line : lines) {
    // Registry headers, section names and blank lines do not begin with a quote and are passed
    // over.
    if (line.size() <= 5 || line.front() != '"') continue;
    // The opening quote is dropped first, so the name part is free of quotes; the closing one
    // stays on the last part. A third part is tolerated but not read.
    const std::vector<std::string> parts = Split(line.substr(1), "\"=\"");
    if (parts.size() != 2 && parts.size() != 3) continue;
    const std::vector<std::string> name = Split(parts[0], "&");
    if (name.size() != 3) {
      app::Controller_Log("Copy_Windows_PRL_Reg_Into_CCS_Mac_Plist : Unexpected data (model not in 3 parts)");
      continue;
    }
    const std::vector<std::string> value = Split(parts[1], "&");
    if (value.size() < 3 || value.size() > 11) continue;
    std::string new_Prl;
    for (const std::string& field : value) {
      if (field.rfind("Files=", 0) != 0) continue;
      const size_t image = field.find(".prl");
      if (image != std::string::npos) {
        // Walks back from ".prl" over digits only, so a folder or prefix is left out:
        // "Files=x_200.prl" gives 200. A name without digits before the extension gives an empty
        // text, and the line is skipped.
        size_t start = image;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(field[start - 1]))) --start;
        new_Prl = field.substr(start, image - start);
      }
      // The first "Files=" field decides, even when it names no image.
      break;
    }
    if (new_Prl.empty()) continue;
    std::string manufacturer = name[0], model = name[1];
    const std::string& old_Prl = name[2];
    // Tested before anything is written, so that no record points to an image that is not there.
    if (!Is_Prl_File_Ready(new_Prl)) {
      app::Controller_Log(kWarning_Rule);
      app::Controller_Log(fnd::substitute("ERROR : auto update PRL file missing for =  %@ :: %@ :: %@ -> %@ !!!", manufacturer,
                                          model, old_Prl, new_Prl));
      app::Controller_Log("Either repair the prl list, or add the file. PRL request ignored for item.");
      app::Controller_Log(kWarning_Rule);
      continue;
    }
    app::Controller_Log(fnd::substitute("PRL to update =  %@ :: %@ :: %@ -> %@", manufacturer, model, old_Prl, new_Prl));
    // Changes both names in place, which is why they are copies. It comes after the first log
    // line, so the log shows the Windows names as well as the converted ones.
    if (services.convertWindowsDeviceNamesToMac && services.convertWindowsDeviceNamesToMac(manufacturer, model))
      app::Controller_Log(fnd::substitute("PRL to update (actual Mac name) =  %@ :: %@", manufacturer, model));
    // The header waits for the first usable record, so an export without one gives nullopt and not
    // an empty list.
    if (!any) Add_Header_To_Output(&output);
    any = true;
    if (!Add_Record_To_Output(&output, manufacturer, model, old_Prl, new_Prl))
      app::Controller_Log("Copy_Windows_PRL_Reg_Into_CCS_Mac_Plist : serious error : Add_Record_To_Output");
  }
  if (!any) return std::nullopt;
  Add_Footer_To_Output(&output);
  return output;
}

// ----------------------------------------------------------------------------- seeding

bool Embedded_Updates_Installer::Is_Plist_Destination_Clear(const std::string& path, bool* needs_Delete) {
  // needs_Delete counts only when the result is true: with an existing history it is set although
  // the answer is false. A missing file is clear, a folder is not, and a file that is unreadable
  // or lacks the good-check key is clear but must be removed first.
  if (needs_Delete) *needs_Delete = false;
  if (!fnd::files::exists(path)) return true;
  if (fnd::files::isDirectory(path)) return false;
  if (needs_Delete) *needs_Delete = true;
  fnd::Value root;
  // The presence of the key decides, not its value, so a history whose last check failed is kept
  // too.
  if (!fnd::plist::readFile(path, root).ok || !root.isDictionary() || !root.contains(Update_Manager_Receipts::kCCS_Good_Check))
    return true;
  app::Controller_Log("note: embedded device updates (prl or firmware) stage skipped (ccs history exists already)");
  return false;
}

void Embedded_Updates_Installer::Copy_Files_to_Disk_Phase_2() {
  // A call that comes before phase 1 leaves the flag unset and can be repeated.
  if (!phase_1_Done || phase_2_Done || !app::tarvelCMAppDelegate()) return;
  // Set before the work, so an early return below also counts as done and is not tried again while
  // the flag stands.
  phase_2_Done = 1;

  auto bundle = fnd::Bundle::mainBundle();
  if (!bundle) return;
  const std::string source_Folder = bundle->resourcePath() + "/" + kCommon_Appdata;
  const std::string ready = source_Folder + kReady_Text;
  const std::string export_Path = source_Folder + kRegistry_Export;
  // The prepared list wins over the export; a folder of that name does not count as one.
  const bool use_Ready = Is_Plain_File(ready);
  if (!use_Ready && !fnd::files::exists(export_Path)) return;

  sal::File_Kind_Locations* registry = services.Get_Update_Manager_Registry ? services.Get_Update_Manager_Registry() : nullptr;
  std::optional<std::string> root =
      registry ? registry->Get_Best_External_User_Storage_File_Path(k_SUPPORTED_FILE_SYSTEMWIDE_RESOURCE_ROOT, true) : std::nullopt;
  if (!root || root->empty()) return;
  // The paths below and the resources placeholder are joined without a separator, so the root must
  // end in a slash.
  if (root->back() != '/') *root += "/";
  const std::string database = *root + Update_Manager_Receipts::kDatabase_File_Name;
  bool needs_Delete = false;
  // An early test that spares creating folders and taking the lock when a history exists.
  if (!Is_Plist_Destination_Clear(database, &needs_Delete)) return;

  app::Controller_Log("ignore: embedded device updates (prl or firmware) will be installed for later use");
  const std::string destination_Folder = *root + kCommon_Appdata;
  bool permissions_Good = false;
  // The closing slash is cut off for this call only.
  if (!File_List_Installer::Create_Shared_Directory(destination_Folder.substr(0, destination_Folder.size() - 1),
                                                    &permissions_Good)) {
    app::Controller_Log(fnd::substitute("ignore: Create_Shared_Directory FAILED for '%@' ", destination_Folder));
    return;
  }
  if (!permissions_Good)
    app::Controller_Log(
        fnd::substitute("Error : Reset_Permissions_For_Unknown_Number_Of_Files : failed settign RWX on '%@'", destination_Folder));

  // From here on another process writing the database waits; it may have recorded a check meanwhile.
  Receipts_File_Lock lock(database);
  // The first answer may be out of date by now, so both the result and needs_Delete are taken
  // afresh under the lock.
  if (!Is_Plist_Destination_Clear(database, &needs_Delete)) return;

  std::optional<std::string> content;
  if (use_Ready) {
    fnd::Bytes data;
    if (fnd::files::readFile(ready, data).ok) content = fnd::decodeText(data, fnd::TextEncoding::UTF8);
  } else {
    content = Copy_Windows_PRL_Reg_Into_CCS_Mac_Plist(export_Path);
  }
  if (!content || content->empty()) return;
  // Holds for the prepared list as well: without the version in its key, the text is not
  // installed.
  if (content->find(kVersion_Placeholder) == std::string::npos) return;
  std::optional<std::string> version;
  if (auto* update = app::Controller_Role<app::Controller_Update_Services>())
    version = update->Get_Application_Bundle_Version_Cached(true);
  if (!version || version->empty()) version = "0.0.0.0";
  fnd::replaceAll(*content, kVersion_Placeholder, Xml_Escaped(*version));
  if (content->find(kResources_Placeholder) == std::string::npos) return;
  // With root "/a/" a record's image path begins "/a/CrossPlatform_COMMON_APPDATA/PRL/", which is
  // where the images are copied next.
  fnd::replaceAll(*content, kResources_Placeholder, Xml_Escaped(*root));

  const std::string images = destination_Folder + kPrl_Folder;
  // The images go before the database, so a failed copy leaves no new records that name missing
  // files.
  if (!fnd::files::copyTree(source_Folder + kPrl_Folder, images).ok) {
    app::Controller_Log(fnd::substitute(
        "Error : Reset_Permissions_For_Unknown_Number_Of_Files : failed 'copyPath' items '%@' (probably existed)", images));
    return;
  }
  if (!File_List_Installer::Reset_Permissions_For_Unknown_Number_Of_Files(images))
    app::Controller_Log(
        fnd::substitute("Error : Reset_Permissions_For_Unknown_Number_Of_Files : failed for embedded items at '%@'", images));

  // Reached only for a file without a history. If it can't be unlinked, the trash is tried, which
  // still frees the path.
  if (needs_Delete && ::unlink(database.c_str()) != 0) {
    if (fnd::files::moveToTrash(database).ok)
      app::Controller_Log(fnd::substitute(
          "Copy_Files_to_Disk_Phase_2 : OS Failed to delete file that it claimed was deletable, but was trashable. file = %@",
          database));
    else
      app::Controller_Log(
          fnd::substitute("Copy_Files_to_Disk_Phase_2 : OS Failed to delete file that it claimed was deletable. file = %@", database));
  }
  // Still there after both attempts: stop here, because the write below would replace it.
  if (fnd::files::exists(database)) return;

  const fnd::Bytes bytes = fnd::bytesOf(*content);
  // The second attempt creates the file in place and runs only when the atomic write fails.
  if (!fnd::files::writeAtomically(database, bytes, 0664).ok && !fnd::files::createExclusive(database, bytes, 0664).ok) {
    const std::string line =
        fnd::substitute("File Write failure : Possibly no permission to overwrite existing file location = %@", database);
    app::Controller_Log(line);
    app::Console_Log("SERIOUS WARNING : " + line);
    return;
  }
  using Helper = sal::Global_Shared_Registry_Helper_Code;
  // A failure to set permissions is only logged; the written database is not taken back here.
  if (Helper::Check_Permissions_Try_Repair_Item(database, true, false, true))
    app::Controller_Log("Embedded_Updates_Installer : success");
  else if (!Helper::Check_Permissions_Try_Repair_Item(database, true, true, true))
    app::Controller_Log("Copy_Files_to_Disk_Phase_2 :WARNING: permissions not set on critical update history database");
}

}  // namespace update_content
