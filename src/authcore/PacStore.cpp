// The EAP-FAST PAC store.
#include "authcore/PacStore.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "authcore/Sha1.h"

// Keeps PACs in nested vectors, sorted by authority and then by identity, and turns them into a
// byte image closed by a SHA-1 digest and back. ComparePacIds gives the order for both levels: 01
// 02 comes before 01 02 00, and that before 02. PutPAC finds or makes the authority and then
// places the PAC in it; InitData and StorePAC both go through it, so the order and the absence of
// duplicates hold for either.
int ComparePacIds(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = n ? memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void AuthPACsList::CreateAuthLists() { authorities.clear(); }

void AuthPACsList::DestroyAuthLists() {
  for (Authority &a : authorities)
    for (PacTLV &p : a.pacs) p.Clear();
  authorities.clear();
}

// Stops at the first authority not below aId, which is either the match or the place to insert.
// The reference lasts only until the next insertion of an authority, which may move the vector's
// elements.
AuthPACsList::Authority &AuthPACsList::InsertAuth(const std::vector<uint8_t> &aId) {
  auto it = authorities.begin();
  while (it != authorities.end() && ComparePacIds(it->aId, aId) < 0) ++it;
  if (it != authorities.end() && ComparePacIds(it->aId, aId) == 0) return *it;
  Authority fresh;
  fresh.aId = aId;
  return *authorities.insert(it, std::move(fresh));
}

void AuthPACsList::InsertInitiator(Authority &authority, const PacTLV &pac) {
  auto it = authority.pacs.begin();
  while (it != authority.pacs.end() && ComparePacIds(it->iId, pac.iId) < 0) ++it;
  if (it != authority.pacs.end() && ComparePacIds(it->iId, pac.iId) == 0) {
    it->Clear();
    *it = pac;
    return;
  }
  authority.pacs.insert(it, pac);
}

void AuthPACsList::PutPAC(const PacTLV &pac) { InsertInitiator(InsertAuth(pac.aId), pac); }

// A null identifier counts as empty whatever its length. The pointer leads into the list and is
// good only until the list changes.
const PacTLV *AuthPACsList::GetPAC(const uint8_t *aId, uint32_t aIdLength, const uint8_t *iId,
                                   uint32_t iIdLength) const {
  std::vector<uint8_t> a(aId, aId + (aId ? aIdLength : 0)), i(iId, iId + (iId ? iIdLength : 0));
  for (const Authority &authority : authorities) {
    if (ComparePacIds(authority.aId, a) != 0) continue;
    for (const PacTLV &pac : authority.pacs)
      if (ComparePacIds(pac.iId, i) == 0) return &pac;
  }
  return nullptr;
}

uint32_t AuthPACsList::GetNeededBufferLength() const {
  uint32_t total = 0;
  for (const Authority &a : authorities)
    for (const PacTLV &p : a.pacs) total += p.TLVBufferSize();
  return total;
}

bool AuthPACsList::FillBufferFromAuths(uint8_t *buffer, uint32_t size) const {
  uint32_t needed = GetNeededBufferLength();
  // The 20 extra bytes are not written here; GetData puts the digest there.
  if (!buffer || size < needed + 20) return false;
  uint32_t at = 0;
  for (const Authority &a : authorities)
    for (const PacTLV &p : a.pacs) {
      if (!p.TLVToBuffer(buffer + at, p.TLVBufferSize())) return false;
      at += p.TLVBufferSize();
    }
  return true;
}

// The old contents go first, so a failed load leaves the store empty. A bare digest of no bytes is
// a valid empty store.
bool PACManager::InitData(const uint8_t *bytes, uint32_t length) {
  list.DestroyAuthLists();
  if (!bytes || length < 20) return false;
  uint32_t body = length - 20;
  Sha1Context sha;
  SHA1_Init(&sha);
  SHA1_Update(&sha, bytes, body);
  uint8_t digest[20];
  SHA1_Final(&sha, digest);
  if (memcmp(digest, bytes + body, 20) != 0) return false;
  uint32_t at = 0;
  while (at < body) {
    PacTLV pac;
    // Goes in as the bytes left and must come back as the bytes the PAC took, since the offset
    // advances by it.
    uint32_t available = body - at;
    if (!pac.BufferToTLV(bytes + at, &available)) {
      list.DestroyAuthLists();
      return false;
    }
    list.PutPAC(pac);
    at += available;
  }
  return true;
}

// The outputs are set only on success. An empty store gives 20 bytes, the digest alone.
bool PACManager::GetData(uint8_t **bytes, uint32_t *length) const {
  if (!bytes || !length) return false;
  uint32_t needed = list.GetNeededBufferLength();
  auto *buffer = static_cast<uint8_t *>(malloc(needed + 20));
  if (!buffer) return false;
  if (!list.FillBufferFromAuths(buffer, needed + 20)) {
    free(buffer);
    return false;
  }
  Sha1Context sha;
  SHA1_Init(&sha);
  SHA1_Update(&sha, buffer, needed);
  SHA1_Final(&sha, buffer + needed);
  *bytes = buffer;
  *length = needed + 20;
  return true;
}

// On entry *pac must be null or come from new, as it is deleted. The copy is made first, so a
// failure leaves the old PAC in place.
bool PACManager::AcquirePAC(const uint8_t *aId, uint32_t aIdLength, const uint8_t *iId,
                            uint32_t iIdLength, PacTLV **pac) const {
  if (!pac) return false;
  const PacTLV *found = list.GetPAC(aId, aIdLength, iId, iIdLength);
  if (!found) return false;
  auto *copy = new (std::nothrow) PacTLV(*found);
  if (!copy) return false;
  delete *pac;
  *pac = copy;
  return true;
}

void PACManager::StorePAC(const PacTLV &pac) { list.PutPAC(pac); }
