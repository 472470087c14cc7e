// resource_encipher: enciphers a content file at build time the way the bundle's default copies
// are kept: RC4 keyed with the MD5 of the resource password, key stream restarted every 4096 bytes.
//
//   resource_encipher <plain file> <enciphered file>
//
// The output is written atomically; the exit status is 0 on success, 1 on any failure.
#include <cstdio>

#include "foundation/Files.h"
#include "settings_and_logs/Encryption_Services.h"
#include "update_content/Resource_Password.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: resource_encipher <plain file> <enciphered file>\n");
    return 1;
  }
  fnd::Bytes plain;
  if (fnd::Status status = fnd::files::readFile(argv[1], plain); !status) {
    std::fprintf(stderr, "resource_encipher: %s\n", status.message.c_str());
    return 1;
  }
  auto enciphered = sal::Encrypt_ARC4_With_Password(plain, update_content::Get_Resource_Password(), true);
  if (!enciphered) {
    std::fprintf(stderr, "resource_encipher: no resource password\n");
    return 1;
  }
  if (fnd::Status status = fnd::files::writeAtomically(argv[2], *enciphered, 0644); !status) {
    std::fprintf(stderr, "resource_encipher: %s\n", status.message.c_str());
    return 1;
  }
  return 0;
}
