/*
 * The constructor settles the path once, and creating or checking the folder later works only from
 * that stored value, with no path meaning nothing to create.
 */
#include "update_client/Application_Support_Folder.h"

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "platform/Paths.h"

namespace update_client {

Application_Support_Folder::Application_Support_Folder() {
  auto base = platform::Paths::searchPath(platform::SearchPathDirectory::ApplicationSupport, platform::Domain::User);
  if (!base || base->empty()) return;
  // Kept when there is no main bundle or its entry is absent, not a string or empty, so a name
  // always follows the slash.
  std::string name = "Unknown";
  if (auto bundle = app::NS_Bundle_Approve::mainBundle())
    if (const std::string* executable = bundle->infoDictionary()["CFBundleExecutable"].string())
      if (!executable->empty()) name = *executable;
  // Base "/a/b" and executable "Foo" give "/a/b/Foo".
  _supportFolder = *base + "/" + name;
}

void Application_Support_Folder::Create_Support_Folder() {
  // Anything already at the path ends the call here, without a log line.
  if (!_supportFolder || is_Support_Folder_Created()) return;
  if (!fnd::files::createDirectories(*_supportFolder, 0755)) app::Console_Log("SERIOUS WARNING : Error creating app-support folder");
}

bool Application_Support_Folder::is_Support_Folder_Created() const {
  return _supportFolder && fnd::files::exists(*_supportFolder);
}

}  // namespace update_client
