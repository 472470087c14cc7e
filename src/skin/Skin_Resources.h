#pragma once
// Where skin files are found: partial paths below a folder, resolved through the controller's
// resource lookup with the override area first. Only paths that stay inside the folder they are
// given for are resolved: an absolute partial path or one with a ".." segment is refused, so a
// description can name art only inside the skin's folder and the override area.

#include <optional>
#include <string>

#include "foundation/Bytes.h"

namespace skin {

// The override area's partial folder of skin art (`Get_Skin_Override_Path`).
inline constexpr const char* kSkin_Override_Path = "CrossPlatform_APPLICATION/Resources/";

// True when `partial` (backslashes already turned into "/") names something inside its folder:
// not absolute and without a ".." segment.
bool Is_Contained_Partial_Path(const std::string& partial);

// `Resource_Path` `Get_Resource_Path:final_Partial_Path:` of the folder and the partial path; the
// override area first, else the bundle's resources (whether or not a file is there). nullopt for a
// refused partial path or when no lookup is possible.
std::optional<std::string> Resolve_Skin_Resource(const std::optional<std::string>& folder, const std::string& partial);
// The window backdrop's art at `path` ("/" + folder + file, either slash): below the resources.
std::optional<std::string> Resolve_Skin_Backdrop(const std::string& path);

// `Determine_Resource_File_Exists:skin_XML_File:path_Is_Directory:`: something exists where the
// lookup resolves, and it is a folder exactly when `is_Directory`.
bool Determine_Resource_File_Exists(const std::string& folder, const std::string& file, bool is_Directory);

// Reads a skin file (at most 32 MiB); nullopt when it cannot be read.
std::optional<fnd::Bytes> Read_Skin_File(const std::string& path);

}  // namespace skin
