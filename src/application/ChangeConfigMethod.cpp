/*
 * Changes one field of a network service's IPv4 entry by reading the entry, editing the copy and
 * writing it back. The outer function echoes the arguments and turns the helper's true or false
 * into printed text and an exit code.
 */
#include "application/ChangeConfigMethod.h"

#include <cstdio>

#include <fmt/format.h>

#include "foundation/Strings.h"
#include "platform/DynamicStore.h"

namespace application {
namespace {

constexpr const char* kConfigMethod = "ConfigMethod";

bool apply(const char* keyName, const char* newMethod) {
  auto store = platform::DynamicStore::create(kChangeConfigMethodClientName);
  if (!store) return false;
  if (!keyName || !fnd::isValidUTF8(keyName)) return false;
  std::string key = platform::DynamicStore::keyCreateNetworkServiceEntity("Setup:", keyName, "IPv4");
  if (key.empty()) return false;
  fnd::Value value = store->copyValue(key);
  if (!value.isDictionary()) return false;
  if (!newMethod || !fnd::isValidUTF8(newMethod)) return false;
  // Only this key of the copied dictionary changes, so the entry's other settings go back as they
  // were read.
  value.set(kConfigMethod, std::string(newMethod));
  return store->setValue(key, value);
}

}  // namespace

int ChangeConfigMethod(const char* keyName, const char* newMethod) {
  // Null arguments are replaced by text here because the line is printed before apply rejects
  // them.
  std::string line = fmt::format("ChangeConfigMethod: Key Name: {}, New Config Method: {}\n",
                                 keyName ? keyName : "(null)", newMethod ? newMethod : "(null)");
  std::fwrite(line.data(), 1, line.size(), stdout);
  bool ok = apply(keyName, newMethod);
  std::fputs(ok ? "Success" : "Failure", stdout);
  std::fflush(stdout);
  return ok ? 0 : 1;
}

}  // namespace application
