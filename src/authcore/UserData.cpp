// The connection-data and user-data blobs: defaults, TLV search and TLV replacement.
#include "authcore/UserData.h"

#include <cstring>

#include "authcore/ByteOrder.h"

namespace {

// Writes a wide string of 32-bit little-endian characters with its terminator.
void store_wide(unsigned char *p, const char *ascii) {
  size_t i = 0;
  for (; ascii[i]; ++i) byteorder::PutLe32(p + 4 * i, static_cast<unsigned char>(ascii[i]));
  byteorder::PutLe32(p + 4 * i, 0);
}

// Finds the first entry of a type in a TLV list of listLength bytes. Gives the entry's offset in
// the list, or -1.
long find_entry(const unsigned char *list, uint32_t listLength, uint32_t type, uint32_t *valueLength) {
  uint32_t offset = 0;
  // The subtraction cannot wrap because offset never passes listLength: the length check below
  // guarantees it before each step. Fewer than 8 bytes left cannot hold an entry header and end
  // the search.
  while (listLength - offset >= 8) {
    const uint32_t entryType = byteorder::GetLe32(list + offset);
    const uint32_t length = byteorder::GetLe32(list + offset + 4);
    // Compares by subtraction because offset + 8 + length could overflow 32 bits.
    if (length > listLength - offset - 8) return -1;  // entry runs past the list: stop
    if (entryType == type) {
      *valueLength = length;
      return static_cast<long>(offset);
    }
    offset += 8 + length;
  }
  return -1;
}

// Shared search behind both blob kinds, which differ only in their two offsets. The outputs are
// cleared first, so a failed search leaves no stale length or pointer. The value pointer refers
// into the blob and the caller must not free it.
int find_tlv(const unsigned char *blob, uint32_t listLengthOffset, uint32_t listOffset, uint32_t type,
             uint32_t *length, unsigned char **value) {
  if (length) *length = 0;
  if (value) *value = nullptr;
  if (!blob) return -1;
  const uint32_t listLength = byteorder::GetLe32(blob + listLengthOffset);
  uint32_t valueLength = 0;
  long offset = find_entry(blob + listOffset, listLength, type, &valueLength);
  if (offset < 0) return -1;
  if (length) *length = valueLength;
  if (value) *value = const_cast<unsigned char *>(blob + listOffset + offset + 8);
  return 0;
}

// Removes the old entry of the type, if there is one, and appends the new one at the end. All
// checks come before the first write, so a refused call leaves the blob unchanged. On success
// *capacity is not altered.
int add_tlv(unsigned char *blob, uint32_t *capacity, uint32_t headerSize, uint32_t listLengthOffset,
            uint32_t listOffset, uint32_t type, uint32_t length, const unsigned char *value) {
  if (!capacity) return -1;
  uint32_t listLength = blob ? byteorder::GetLe32(blob + listLengthOffset) : 0;
  uint32_t existingLength = 0;
  long existing = blob ? find_entry(blob + listOffset, listLength, type, &existingLength) : -1;
  // Total blob size after the change, summed in 64 bits so that it cannot wrap. With a 2392-byte
  // header, a 20-byte list and a new 10-byte value this is 2430; replacing an entry with a 4-byte
  // value takes off 12, giving 2418.
  uint64_t needed = uint64_t(length) + headerSize + 8 + listLength;
  if (existing >= 0) needed -= 8 + uint64_t(existingLength);
  if (needed > 0xFFFFFFFFu) {
    *capacity = 0xFFFFFFFFu;
    return -1;
  }
  // A null value only asks for the size, even when length is 0.
  if (!blob || !value || needed > *capacity) {
    *capacity = static_cast<uint32_t>(needed);
    return -1;
  }
  unsigned char *list = blob + listOffset;
  if (existing >= 0) {
    const uint32_t removed = 8 + existingLength;
    const uint32_t after = static_cast<uint32_t>(existing) + removed;
    // Closes the gap by sliding later entries down, so pointers previously obtained from a search
    // may no longer point at their values. The ranges can overlap, hence memmove; if the old entry
    // was last, nothing moves.
    std::memmove(list + existing, list + after, listLength - after);
    listLength -= removed;
  }
  byteorder::PutLe32(list + listLength, type);
  byteorder::PutLe32(list + listLength + 4, length);
  if (length) std::memmove(list + listLength + 8, value, length);
  listLength += 8 + length;
  byteorder::PutLe32(blob + listLengthOffset, listLength);
  return 0;
}

}  // namespace

extern "C" {

void FillDefaultUserData(unsigned char *blob) {
  if (!blob) return;
  // One zero 32-bit character is enough to make the identity an empty string.
  byteorder::PutLe32(blob + kUserIdentityOffset, 0);
  byteorder::PutLe32(blob + kUserPasswordOffset, 0);
  byteorder::PutLe32(blob + kUserCredentialsValidOffset, 0);
  byteorder::PutLe32(blob + kUserSaveCredentialsOffset, 0);
  // Clears three adjacent fields in one go: session id, its length byte and the master secret,
  // offsets 1032 to 1112.
  std::memset(blob + kUserSessionIdOffset, 0, 32 + 1 + 48);
  std::memset(blob + kUserReserved1Offset, 0, 236);
  std::memset(blob + kUserReserved3Offset, 0, 8);
  byteorder::PutLe32(blob + kUserInnerIdentityChoiceOffset, 0);
  byteorder::PutLe32(blob + kUserTlvListLengthOffset, 0);
  blob[kUserTlvListOffset] = 0;
}

void FillDefaultConnectionData(unsigned char *blob, uint32_t eapType) {
  if (!blob) return;
  // Fields not written below, such as the server name, stay zero.
  std::memset(blob, 0, kConnectionDataDefaultSize);
  // Types 13 and 17 start with the client certificate flag set and the anonymous flag clear; other
  // types get the reverse.
  const bool tls = eapType == 13 || eapType == 17;
  byteorder::PutLe32(blob + kConnClientCertificateOffset, tls ? 1 : 0);
  byteorder::PutLe32(blob + kConnAnonymousFlagOffset, tls ? 0 : 1);
  store_wide(blob + kConnAnonymousIdentityOffset, "Anonymous");
  byteorder::PutLe32(blob + kConnVerifyServerOffset, 1);
  // GetInnerEapTypeId maps selector 1 to inner type 26 for outer types 25 and 43.
  byteorder::PutLe32(blob + kConnInnerSelectorOffset, 1);
  byteorder::PutLe32(blob + kConnSaveCredentialsOffset, 1);
  byteorder::PutLe32(blob + kConnSessionResumptionOffset, 1);
  byteorder::PutLe32(blob + kConnTlvListLengthOffset, 0);
}

int FindTlvInUserData(const unsigned char *blob, uint32_t type, uint32_t *length,
                      unsigned char **value) {
  return find_tlv(blob, kUserTlvListLengthOffset, kUserTlvListOffset, type, length, value);
}

int FindTlvInConnectionData(const unsigned char *blob, uint32_t type, uint32_t *length,
                            unsigned char **value) {
  return find_tlv(blob, kConnTlvListLengthOffset, kConnTlvListOffset, type, length, value);
}

int AddTlvToUserData(unsigned char *blob, uint32_t *capacity, uint32_t type, uint32_t length,
                     const unsigned char *value) {
  return add_tlv(blob, capacity, kUserTlvListOffset, kUserTlvListLengthOffset, kUserTlvListOffset,
                 type, length, value);
}

int AddTlvToConnectionData(unsigned char *blob, uint32_t *capacity, uint32_t type, uint32_t length,
                           const unsigned char *value) {
  return add_tlv(blob, capacity, kConnTlvListOffset, kConnTlvListLengthOffset, kConnTlvListOffset,
                 type, length, value);
}

// The outer type is ignored. A list under 8 bytes cannot hold even one entry header, so it is
// refused without a search.
int GetInnerConnectionData(uint32_t, const unsigned char *blob, uint32_t *length,
                           unsigned char **value) {
  if (length) *length = 0;
  if (value) *value = nullptr;
  if (!blob || byteorder::GetLe32(blob + kConnTlvListLengthOffset) < 8) return -1;
  return FindTlvInConnectionData(blob, kConnTlvInnerConnectionData, length, value);
}

int GetInnerUserData(const unsigned char *blob, unsigned char **value, uint32_t *length) {
  if (length) *length = 0;
  if (value) *value = nullptr;
  if (!blob || byteorder::GetLe32(blob + kUserTlvListLengthOffset) < 8) return -1;
  // Type 2 wins wherever it stands in the list, and even when its value is empty; type 1 is tried
  // only when no type 2 entry is found.
  if (FindTlvInUserData(blob, kUserTlvInnerUserData2052, length, value) == 0) return 0;
  return FindTlvInUserData(blob, kUserTlvInnerUserData, length, value);
}

// Selectors have meaning only together with the outer type: selector 4 gives 6 under PEAP but 26
// under EAP-TTLS, and selector 2 gives 4 under PEAP but 6 under EAP-FAST. Pairs not listed give 0.
uint32_t GetInnerEapTypeId(uint32_t outerType, uint32_t selector) {
  switch (outerType) {
    case 25:  // PEAP
      switch (selector) {
        case 1: return 26;
        case 2: return 4;
        case 3: return 13;
        case 4: return 6;
        default: return 0;
      }
    case 43:  // EAP-FAST
      switch (selector) {
        case 1: return 26;
        case 2: return 6;
        case 3: return 13;
        default: return 0;
      }
    case 21:  // EAP-TTLS
      switch (selector) {
        case 4: return 26;
        case 6: return 4;
        case 7: return 6;
        default: return 0;
      }
    default:
      return 0;
  }
}

}  // extern "C"
