/*
 * Loads and saves a registry as one whole dictionary, so a store that changes a single item reads
 * everything, alters it in memory and hands all of it back. Nothing is kept between calls. The
 * remaining helpers serve the stores' getters, which empty a caller's out value first and later
 * fill it from a parsed item.
 */
#include "settings_and_logs/Registry_Files.h"

#include <fcntl.h>
#include <unistd.h>

#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "settings_and_logs/Service_Log.h"

namespace sal::registry {

std::optional<fnd::Value> Read_Dictionary(const std::string& path) {
  if (path.empty()) return std::nullopt;
  fnd::Value value;
  fnd::plist::ReadOptions options;
  // 16 shifted left by 20 bits is 16,777,216 bytes, the size limit handed to the reader.
  options.maxBytes = size_t(16) << 20;
  // A property list that parses but has, say, an array at its root is refused too, because callers
  // look items up by key.
  if (!fnd::plist::readFile(path, value, options) || !value.isDictionary()) return std::nullopt;
  return value;
}

bool Write_Dictionary(const std::string& path, const fnd::Value& dictionary, mode_t mode) {
  return static_cast<bool>(fnd::plist::writeFile(path, dictionary, fnd::plist::Format::Xml, mode));
}

bool Write_New_Registry(const std::string& path, const fnd::Value& dictionary, mode_t mode) {
  if (Write_Dictionary(path, dictionary, mode)) return true;
  // Second attempt in place, without the temporary file (a folder that refuses new files may still
  // let the existing one be rewritten). Never through a link.
  fnd::Bytes bytes;
  bool ok = false;
  if (fnd::plist::serialize(dictionary, fnd::plist::Format::Xml, bytes)) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. The mode
    // matters only if this call creates the file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      // The close stands first in the expression so that the descriptor is released even after a
      // failed write; an error from it also turns the result false.
      ok = (::close(fd) == 0) && ok;
    }
  }
  if (!ok)
    Log_Console(fnd::substitute(
        "SERIOUS WARNING : File Write failure : Possibly no permission to overwrite existing file location = %@", path));
  return ok;
}

void Empty_Out_Date(std::optional<fnd::Date>* date, const char* number) {
  // A null pointer is accepted, and an empty optional passes without a log line.
  if (date && date->has_value()) {
    Log_Error(std::string("Potential Memory leak : non-nil passed output destination. (") + number + ")");
    date->reset();
  }
}

void Empty_Out_String(std::optional<std::string>* text, const char* number) {
  if (text && text->has_value()) {
    Log_Error(std::string("Potential Memory leak : non-nil passed output destination. (") + number + ")");
    text->reset();
  }
}

std::optional<fnd::Date> Date_Item(const fnd::Value& dictionary, const std::string& key) {
  const std::string* text = dictionary[key].string();
  if (!text) return std::nullopt;
  return Registry_Eternal_Item_Management::Copy_String_Into_Date(*text);
}

}  // namespace sal::registry
