#pragma once
// Application_Support_Folder: the per-user support folder, the user's Application Support folder
// with the bundle's executable name (`CFBundleExecutable`, "Unknown" when missing) appended.

#include <optional>
#include <string>

namespace update_client {

class Application_Support_Folder {
 public:
  Application_Support_Folder();

  // `Get_Support_Folder_Path`: no trailing "/"; nullopt when the user's folder is unknown.
  const std::optional<std::string>& Get_Support_Folder_Path() const { return _supportFolder; }
  // `Create_Support_Folder`: makes the folder (and its parents) when it is missing; a failure
  // writes "SERIOUS WARNING : Error creating app-support folder" to the console.
  void Create_Support_Folder();
  // `is_Support_Folder_Created`: true when something exists at the path.
  bool is_Support_Folder_Created() const;

 private:
  std::optional<std::string> _supportFolder;
};

}  // namespace update_client
