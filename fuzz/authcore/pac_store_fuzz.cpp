// The EAP-FAST PAC store as the connection data holds it: PACManager::InitData (what a FAST
// session's Begin loads), then a look-up and the store written back. Byte 0 bit 0 set: the
// input's own last 20 bytes stand as the digest; clear: the digest is appended, so that the PAC
// list itself is read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "authcore/Log.h"
#include "authcore/PacStore.h"
#include "authcore/Sha1.h"

namespace {
void Quiet(const char *) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gSupplicantLog = &Quiet;
  if (size < 1) return 0;
  bool ownDigest = data[0] & 1;
  std::vector<uint8_t> store(data + 1, data + size);
  if (!ownDigest) {
    Sha1Context sha;
    SHA1_Init(&sha);
    SHA1_Update(&sha, store.data(), static_cast<uint32_t>(store.size()));
    store.resize(store.size() + 20);
    SHA1_Final(&sha, store.data() + store.size() - 20);
  }
  PACManager manager;
  if (!manager.InitData(store.data(), static_cast<uint32_t>(store.size()))) return 0;
  for (const auto &authority : manager.list.authorities) {
    for (const auto &pac : authority.pacs) {
      PacTLV *found = nullptr;
      if (manager.AcquirePAC(pac.aId.data(), static_cast<uint32_t>(pac.aId.size()), pac.iId.data(),
                             static_cast<uint32_t>(pac.iId.size()), &found)) {
        delete found;
      }
    }
  }
  uint8_t *bytes = nullptr;
  uint32_t length = 0;
  if (manager.GetData(&bytes, &length)) free(bytes);
  return 0;
}
