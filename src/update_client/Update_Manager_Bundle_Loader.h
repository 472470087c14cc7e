#pragma once
// Update_Manager_Bundle_Loader: hands out the update library of a technology (1, 2, 5, 7, 9, 11,
// 13, 18, 19, 20). The class built into the program comes first (kept in the loader's cache slot for
// the rest of the run); only without one is a plug-in bundle of the same name looked for, first in
// the user's plug-in folder (file kind 19, "Plugin_Updates_Normal"), then in the application's
// PlugIns folder. A bundle is accepted only when the versions in its Info.plist fit the
// application's version; one loaded from the user's folder must also be newer than a copy that the
// application carries itself. Bundles are read with fnd::Bundle, which refuses code that other users
// could have planted. Libraries from bundles live in the update manager's slots.
//
// Also the version-number conversions that the request builder and the update content use.
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "update_client/Update_Library.h"
#include "update_client/Update_Technology_Type.h"

namespace update_client {

class Update_Manager;

class Update_Manager_Bundle_Loader {
 public:
  using Library = std::shared_ptr<Update_Library>;
  // The built-in library class of a technology: a maker, or an empty function when the program
  // carries none.
  using Built_In_Classes = std::function<Library(Update_Technology_Type)>;

  // The application version used when the application bundle names none (1.3.16.0).
  static constexpr std::uint32_t kDefault_Application_Version = 0x01031000;

  explicit Update_Manager_Bundle_Loader(Built_In_Classes built_In = {});

  // `Setup_Update_Manager_Support:`: keeps the manager (not owned).
  void Setup_Update_Manager_Support(Update_Manager* manager) { update_Manager = manager; }

  // `Load_A_Core_Technology_Library:service_ID_Num:`: the library, or null. The service text is not
  // used.
  Library Load_A_Core_Technology_Library(const std::string& service, Update_Technology_Type service_ID_Num);

  // ---- version numbers
  // `Convert_Version_String_To_Integer:version_Num:`: four parts of 1 to 3 digits, each below 256,
  // 1 to 16 characters; false with 0 otherwise.
  static bool Convert_Version_String_To_Integer(const std::string& text, std::uint32_t* version_Num);
  // `Convert_Version_String_To_Integer_64:version_Num:`: four parts of 1 to 5 digits, each below
  // 16384, 1 to 20 characters.
  static bool Convert_Version_String_To_Integer_64(const std::string& text, std::uint64_t* version_Num);
  // `Convert_Integer_64_To_Version_String:version_String:pad_1:pad_2:pad_3:pad_4:`: the four
  // 16-bit parts, each with at least its count of digits (0: as many as needed).
  static bool Convert_Integer_64_To_Version_String(std::uint64_t version, std::string* version_String, int pad_1,
                                                   int pad_2, int pad_3, int pad_4);
  // `Get_Padding_Template:`: "%01d" to "%05d" for 1 to 5, "%d" otherwise.
  static std::string Get_Padding_Template(int count);

  // ---- Update_Manager_Bundle_Loader(Private)
  Library Load_Library_From_External_Location(const std::string& service, Update_Technology_Type service_ID_Num);
  Library Load_Library_From_Application(const std::string& service, Update_Technology_Type service_ID_Num);
  bool Determine_Unopenned_Bundle_Path_Compatible(const std::string& path, Update_Technology_Type service_ID_Num,
                                                  std::uint32_t application_Dotted_Version,
                                                  std::uint32_t* dotted_Library_Version);
  bool Get_Unopenned_Bundle_Path_Versions(const std::string& path, Update_Technology_Type service_ID_Num,
                                          std::uint32_t* classic_Mac_Version, std::uint32_t* library_Dotted_Version,
                                          std::uint32_t* app_Compatible_Minimum, std::uint32_t* app_Compatible_Maxmimum);
  bool Determine_Internal_Plugin_Proven_Older(std::uint32_t bundle_Version, std::uint32_t application_Dotted_Version,
                                              const std::string& bundle_Name, Update_Technology_Type service_ID_Num,
                                              std::uint32_t* library_Dotted_Version);
  bool Get_This_Bundle_External_Dotted_Version(std::uint32_t* version);

 private:
  enum class Place { External, Application };
  Library Load_Library_From(Place place, Update_Technology_Type service_ID_Num);
  Library Manager_Slot(Update_Technology_Type technology) const;
  void Set_Manager_Slot(Update_Technology_Type technology, Library library);

  Update_Manager* update_Manager = nullptr;
  Built_In_Classes built_In_Classes;
  // The cache slots of the built-in libraries, by technology number.
  std::array<Library, kUpdate_Technology_Last + 1> cached_Library;
};

}  // namespace update_client
