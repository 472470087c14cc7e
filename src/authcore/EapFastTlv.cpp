// EAP-FAST phase-2 TLVs.
#include "authcore/EapFastTlv.h"

#include <cstring>

#include "authcore/ByteOrder.h"
#include "authcore/Hasher.h"
#include "authcore/Log.h"

// Checks a four-byte header: mandatory bit, reserved bit, 14-bit type, 16-bit length. The type
// must equal the one this object already carries, which is why the parsers below start from a
// fresh object of their own class. Members change only on success.
bool GenericTLV::ReadHeader(const uint8_t *bytes, uint32_t available, bool requireMandatory) {
  if (!bytes || available < 4) return false;
  bool m = (bytes[0] & 0x80) != 0;
  if (bytes[0] & 0x40) return false;
  if (requireMandatory && !m) return false;
  uint32_t t = static_cast<uint32_t>(bytes[0] & 0x3F) << 8 | bytes[1];
  if (t != type) return false;
  uint32_t len = byteorder::GetBe16(bytes + 2);
  // available is at least 4 here, so the subtraction cannot wrap. With 6 bytes available a length
  // of 2 fits and 3 is refused.
  if (len > available - 4) return false;
  mandatory = m;
  length = len;
  return true;
}

void GenericTLV::WriteHeader(uint8_t *buffer) const {
  // The mandatory bit is set whatever the mandatory member says, and the reserved bit stays clear.
  // A PAC TLV that was read without the bit is therefore written with it.
  buffer[0] = static_cast<uint8_t>(0x80 | ((type >> 8) & 0x3F));
  buffer[1] = static_cast<uint8_t>(type);
  byteorder::PutBe16(buffer + 2, length);
}

// Result.

bool ResultTLV::BufferToTLV(const uint8_t *bytes, uint32_t *available) {
  if (!available || *available < 6) return false;
  ResultTLV probe;
  // Parsing into a probe keeps this object unchanged when the input is refused. The other parsers
  // follow the same pattern, and on success each replaces *available with the number of bytes
  // consumed, so a caller can step to the next TLV.
  if (!probe.ReadHeader(bytes, *available, true) || probe.length != 2) return false;
  uint16_t s = byteorder::GetBe16(bytes + 4);
  if (s != 1 && s != 2) return false;
  mandatory = true;
  length = 2;
  status = s;
  *available = 6;
  return true;
}

bool ResultTLV::TLVToBuffer(uint8_t *buffer, uint32_t size) const {
  if (!buffer || size != TLVBufferSize() || length != 2) return false;
  WriteHeader(buffer);
  byteorder::PutBe16(buffer + 4, status);
  return true;
}

// NAK.

bool NakTLV::BufferToTLV(const uint8_t *bytes, uint32_t *available) {
  if (!available) return false;
  NakTLV probe;
  // Six bytes are the least: four of vendor id and two of the refused type.
  if (!probe.ReadHeader(bytes, *available, true) || probe.length < 6) return false;
  // The top byte of the vendor id must be zero, the same 24-bit limit that CreateTLV enforces.
  if (bytes[4] != 0) return false;
  length = probe.length;
  mandatory = true;
  vendorId = byteorder::GetBe32(bytes + 4);
  nakType = byteorder::GetBe16(bytes + 8);
  // Keeps whatever follows the fixed fields unparsed. A length of 6 gives an empty range, a length
  // of 10 leaves four bytes.
  further.assign(bytes + 10, bytes + 4 + length);
  *available = 4 + length;
  return true;
}

bool NakTLV::TLVToBuffer(uint8_t *buffer, uint32_t size) const {
  if (!buffer || size != TLVBufferSize() || length != 6 + further.size()) return false;
  WriteHeader(buffer);
  byteorder::PutBe32(buffer + 4, vendorId);
  byteorder::PutBe16(buffer + 8, nakType);
  if (!further.empty()) memcpy(buffer + 10, further.data(), further.size());
  return true;
}

bool NakTLV::CreateTLV(uint16_t type, uint32_t vendor) {
  if (vendor >> 24) return false;
  vendorId = vendor;
  nakType = type;
  further.clear();
  length = 6;
  mandatory = true;
  return true;
}

// Payload.

bool PayloadTLV::BufferToTLV(const uint8_t *bytes, uint32_t *available) {
  if (!available) return false;
  PayloadTLV probe;
  if (!probe.ReadHeader(bytes, *available, true)) return false;
  if (probe.length != 0) {
    // The payload is a packet with its own 16-bit length at offset 2, which is offset 6 of the
    // TLV, and both lengths must agree. Testing for 4 first ensures that this field lies inside
    // the TLV. An empty payload is accepted.
    if (probe.length < 4 || byteorder::GetBe16(bytes + 6) != probe.length) return false;
  }
  length = probe.length;
  mandatory = true;
  payload.assign(bytes + 4, bytes + 4 + length);
  *available = 4 + length;
  return true;
}

bool PayloadTLV::TLVToBuffer(uint8_t *buffer, uint32_t size) const {
  if (!buffer || size != TLVBufferSize() || length != payload.size()) return false;
  WriteHeader(buffer);
  if (!payload.empty()) memcpy(buffer + 4, payload.data(), payload.size());
  return true;
}

bool PayloadTLV::GetPayload(uint8_t *buffer, uint32_t size) const {
  if (!buffer || size != payload.size()) return false;
  if (size) memcpy(buffer, payload.data(), size);
  return true;
}

// The size comes from the packet's own length field, so the caller must supply at least that many
// readable bytes. Lengths below 4 could not even cover the packet header.
bool PayloadTLV::SetPayload(const uint8_t *packet) {
  if (!packet) return false;
  uint32_t len = byteorder::GetBe16(packet + 2);
  if (len < 4) return false;
  payload.assign(packet, packet + len);
  length = len;
  return true;
}

// Intermediate result.

bool IntermediateResultTLV::BufferToTLV(const uint8_t *bytes, uint32_t *available) {
  if (!available) return false;
  IntermediateResultTLV probe;
  // Only the presence of the status is required; unlike ResultTLV, its value is not restricted to
  // 1 or 2. The bytes after it are kept in rest and written back as they came.
  if (!probe.ReadHeader(bytes, *available, true) || probe.length < 2) return false;
  length = probe.length;
  mandatory = true;
  status = byteorder::GetBe16(bytes + 4);
  rest.assign(bytes + 6, bytes + 4 + length);
  *available = 4 + length;
  return true;
}

bool IntermediateResultTLV::TLVToBuffer(uint8_t *buffer, uint32_t size) const {
  if (!buffer || size != TLVBufferSize() || length != 2 + rest.size()) return false;
  WriteHeader(buffer);
  byteorder::PutBe16(buffer + 4, status);
  if (!rest.empty()) memcpy(buffer + 6, rest.data(), rest.size());
  return true;
}

// PAC.

void PacTLV::Clear() {
  attributes.clear();
  // Zeros are written while the vector still has its size; after clear() there would be no
  // elements left to overwrite.
  pacKey.assign(pacKey.size(), 0);
  pacKey.clear();
  pacOpaque.clear();
  lifetime = 0;
  aId.clear();
  iId.clear();
  aIdInfo.clear();
  length = 0;
}

bool PacTLV::BufferToTLV(const uint8_t *bytes, uint32_t *available) {
  if (!available) return false;
  PacTLV parsed;
  // This is the one parser here that accepts a header without the mandatory bit.
  if (!parsed.ReadHeader(bytes, *available, false)) return false;
  const uint8_t *value = bytes + 4;
  uint32_t at = 0, total = parsed.length;
  while (at < total) {
    // at is below total inside the loop, so neither subtraction can wrap. With a total of 36, a
    // 32-byte key attribute ends exactly at 36; with 37 a single byte would remain, too short for
    // an attribute header, and the whole TLV is refused.
    if (total - at < 4) return false;
    uint16_t attrType = byteorder::GetBe16(value + at);
    uint32_t attrLength = byteorder::GetBe16(value + at + 2);
    if (attrLength > total - at - 4) return false;
    const uint8_t *data = value + at + 4;
    std::vector<uint8_t> copy(data, data + attrLength);
    switch (attrType) {
      case kPacAttrKey:
        if (attrLength != 32) return false;
        parsed.pacKey = copy;
        break;
      case kPacAttrOpaque:
        parsed.pacOpaque = copy;
        break;
      case kPacAttrRaw6:
        break;
      case kPacAttrInfo: {
        uint32_t sub = 0;
        // The info attribute nests a second list with the same four-byte headers. Unknown entries
        // in it are skipped, whereas an unknown attribute at the outer level refuses the TLV.
        while (sub < attrLength) {
          if (attrLength - sub < 4) return false;
          uint16_t subType = byteorder::GetBe16(data + sub);
          uint32_t subLength = byteorder::GetBe16(data + sub + 2);
          if (subLength > attrLength - sub - 4) return false;
          const uint8_t *subData = data + sub + 4;
          if (subType == kPacAttrLifetime) {
            if (subLength != 4) return false;
            parsed.lifetime = byteorder::GetBe32(subData);
          } else if (subType == kPacAttrAId) {
            parsed.aId.assign(subData, subData + subLength);
          } else if (subType == kPacAttrIId) {
            parsed.iId.assign(subData, subData + subLength);
          } else if (subType == kPacAttrAIdInfo) {
            parsed.aIdInfo.assign(subData, subData + subLength);
          }
          sub += 4 + subLength;
        }
        break;
      }
      default:
        return false;
    }
    // The raw bytes are kept in arrival order next to the decoded fields, because TLVToBuffer
    // writes from this list alone. If an attribute repeats, the list holds both while the decoded
    // field keeps the last. The move must follow the switch, which still reads copy.
    parsed.attributes.emplace_back(attrType, std::move(copy));
    at += 4 + attrLength;
  }
  *this = parsed;
  *available = 4 + length;
  return true;
}

bool PacTLV::TLVToBuffer(uint8_t *buffer, uint32_t size) const {
  uint32_t total = 0;
  for (const Attribute &a : attributes) total += 4 + static_cast<uint32_t>(a.second.size());
  // The total is recounted so that the header length always matches the attributes written; 0xFFFF
  // is the most its 16-bit field can hold.
  if (!buffer || total != length || size != TLVBufferSize() || total > 0xFFFF) return false;
  WriteHeader(buffer);
  uint8_t *p = buffer + 4;
  for (const Attribute &a : attributes) {
    byteorder::PutBe16(p, a.first);
    byteorder::PutBe16(p + 2, static_cast<uint32_t>(a.second.size()));
    if (!a.second.empty()) memcpy(p + 4, a.second.data(), a.second.size());
    p += 4 + a.second.size();
  }
  return true;
}

bool PacTLV::CreateTLV(const std::vector<Attribute> &list) {
  // This empties attributes, so list must not refer to this object's own vector. The failure paths
  // clear again, leaving no half-built TLV.
  Clear();
  uint32_t total = 0;
  for (const Attribute &a : list) {
    if (a.second.size() != 2) {
      Clear();
      return false;
    }
    uint16_t v = byteorder::GetBe16(a.second.data());
    if (a.first == kPacAttrAcknowledgement) {
      if (v != 1 && v != 2) {
        Clear();
        return false;
      }
    } else if (a.first != kPacAttrType) {
      Clear();
      return false;
    }
    attributes.push_back(a);
    // Four bytes of attribute header plus the two-byte value checked above.
    total += 6;
  }
  length = total;
  mandatory = true;
  return true;
}

// Crypto-Binding.

bool CryptoBindingTLV::BufferToTLV(const uint8_t *bytes, uint32_t *available) {
  if (!available) return false;
  CryptoBindingTLV probe;
  // 56 is four single-byte fields, a 32-byte nonce and a 20-byte MAC; with the header the TLV
  // takes 60 bytes.
  if (!probe.ReadHeader(bytes, *available, true) || probe.length != 56) return false;
  const uint8_t *v = bytes + 4;
  if (v[0] != 0 || v[1] != 1 || v[3] > 1) return false;
  // The nonce must arrive even, which leaves room for the increment that TLVToBuffer applies to a
  // response.
  if (v[4 + 31] & 1) {
    Log("%s", "Crypto-Binding TLV: Nonce with last bit nonzero!\n");
    return false;
  }
  reserved = v[0];
  version = v[1];
  receivedVersion = v[2];
  subType = v[3];
  memcpy(nonce, v + 4, 32);
  memcpy(mac, v + 36, 20);
  length = 56;
  mandatory = true;
  *available = 60;
  return true;
}

bool CryptoBindingTLV::TLVToBuffer(uint8_t *buffer, uint32_t size) const {
  if (!buffer || size != 60) return false;
  WriteHeader(buffer);
  uint8_t *v = buffer + 4;
  v[0] = reserved;
  v[1] = version;
  v[2] = receivedVersion;
  v[3] = subType;
  memcpy(v + 4, nonce, 32);
  // The member keeps the nonce of the request, and only the written bytes of a response carry it
  // plus one. Because the last bit is zero there is no carry: 0x4E becomes 0x4F.
  if (subType == 1) v[4 + 31] = static_cast<uint8_t>(v[4 + 31] + 1);
  memcpy(v + 36, mac, 20);
  return true;
}

bool CryptoBindingTLV::ComputeMAC(const uint8_t key[20], uint8_t out[20]) const {
  // The MAC covers the complete 60-byte TLV with its MAC field zeroed. Working on a copy preserves
  // the received MAC for VerifyMAC and lets CreateResponseTLV pass its own mac as the output.
  CryptoBindingTLV zeroed = *this;
  memset(zeroed.mac, 0, sizeof(zeroed.mac));
  uint8_t buffer[60];
  if (!zeroed.TLVToBuffer(buffer, sizeof(buffer))) return false;
  return HmacSha1(buffer, sizeof(buffer), key, 20, out) == 1;
}

bool CryptoBindingTLV::VerifyMAC(const uint8_t key[20]) const {
  if (!key) return false;
  uint8_t expected[20];
  if (!ComputeMAC(key, expected)) return false;
  uint8_t diff = 0;
  // Gathers the differences of all 20 bytes instead of stopping at the first, so the running time
  // does not show where a mismatch lies.
  for (int i = 0; i < 20; ++i) diff |= expected[i] ^ mac[i];
  return diff == 0;
}

bool CryptoBindingTLV::CreateResponseTLV(const uint8_t key[20]) {
  if (!key || subType == 1) return false;
  // Has to be set before the MAC is computed, since the subtype is part of the covered bytes and
  // also triggers the nonce increment. A second call is refused because the object is then already
  // a response.
  subType = 1;
  return ComputeMAC(key, mac);
}

// Request-Action.

bool RequestActionTLV::BufferToTLV(const uint8_t *bytes, uint32_t *available) {
  if (!available) return false;
  RequestActionTLV probe;
  if (!probe.ReadHeader(bytes, *available, true) || probe.length != 2) return false;
  // The action code is stored as received, with no check of its range.
  action = byteorder::GetBe16(bytes + 4);
  length = 2;
  mandatory = true;
  *available = 6;
  return true;
}

bool RequestActionTLV::TLVToBuffer(uint8_t *buffer, uint32_t size) const {
  if (!buffer || size != 6) return false;
  WriteHeader(buffer);
  byteorder::PutBe16(buffer + 4, action);
  return true;
}
