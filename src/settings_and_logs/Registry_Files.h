#pragma once
// Reading and writing the registry property lists: a flat dictionary read whole and written whole
// (atomically), and the out-parameter hygiene of the item stores.

#include <sys/types.h>

#include <optional>
#include <string>

#include "foundation/Date.h"
#include "foundation/Value.h"

namespace sal::registry {

// The file as a dictionary; nullopt when it is missing, unreadable or not a dictionary.
std::optional<fnd::Value> Read_Dictionary(const std::string& path);
// Writes the dictionary atomically with `mode`; false on failure.
bool Write_Dictionary(const std::string& path, const fnd::Value& dictionary, mode_t mode);
// Writes a new registry: atomically first, once more without atomicity when that fails; on the
// second failure the system log gets the write-failure warning with the path.
bool Write_New_Registry(const std::string& path, const fnd::Value& dictionary, mode_t mode);

// An out date that arrives holding a value: "Potential Memory leak : non-nil passed output
// destination. (NNN)" in the debug log, then emptied.
void Empty_Out_Date(std::optional<fnd::Date>* date, const char* number);
void Empty_Out_String(std::optional<std::string>* text, const char* number);

// The date item `key` of a dictionary, parsed from registry date text.
std::optional<fnd::Date> Date_Item(const fnd::Value& dictionary, const std::string& key);

constexpr mode_t kSharedRegistryMode = 0664;
constexpr mode_t kUserRegistryMode = 0644;

}  // namespace sal::registry
