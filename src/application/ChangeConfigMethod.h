#pragma once
// The change-config tool mode: rewrites the IPv4 configuration method of one network service in
// the dynamic store.

namespace application {

// The client name under which the tool mode opens its dynamic-store reference.
constexpr const char* kChangeConfigMethodClientName =
    "com.ostrowave.cell.mac.faroline.connectionmanager.ChangeConfigMethod";

// Prints the argument line, sets "Setup:/Network/Service/<keyName>/IPv4"'s "ConfigMethod" to
// `newMethod`, then prints "Success" (answering 0) or "Failure" (answering 1), without a newline.
// A null argument, a key that makes the store key longer than the store accepts, or a service
// without an IPv4 entity is a failure; the store is changed only by the final write.
int ChangeConfigMethod(const char* keyName, const char* newMethod);

}  // namespace application
