// One Diameter-style attribute-value pair of EAP-TTLS phase 2 (RFC 5281).
#pragma once

#include <cstdint>

struct RAS_AUTH_ATTRIBUTE;

constexpr uint8_t kTtlsAvpFlagVendor = 0x80;
constexpr uint8_t kTtlsAvpFlagMandatory = 0x40;

// AVP codes the session builds.
enum : uint32_t {
  kAvpUserName = 1,
  kAvpUserPassword = 2,
  kAvpChapPassword = 3,
  kAvpChapChallenge = 60,
  kAvpMsChapChallenge = 11,  // vendor 311
};

class TtlsAvp {
public:
  // Copies the data; when memory runs out the AVP is empty (length 0).
  TtlsAvp(uint32_t code, uint8_t flags, uint32_t vendor, const uint8_t *data, uint32_t length);
  // A vendor-specific attribute (type 26) becomes a vendor AVP; any other attribute an AVP with
  // code = attribute type.
  explicit TtlsAvp(const RAS_AUTH_ATTRIBUTE *attribute);
  // Reads one AVP from the wire; on success *available becomes the bytes consumed (length and
  // padding), otherwise the AVP is empty and *available is unchanged.
  TtlsAvp(const uint8_t *buffer, uint32_t *available);
  ~TtlsAvp();
  TtlsAvp(const TtlsAvp &) = delete;
  TtlsAvp &operator=(const TtlsAvp &) = delete;

  // Writes the wire form of an AVP built from data; *written counts padding too. 1, or 0 for an
  // empty AVP or a null buffer.
  int ExportToTtlsAvpBuffer(uint8_t *buffer, uint32_t *written) const;
  // Room to reserve for one exported AVP: data length + 15.
  uint32_t TtlsAvpBufferMaxLength() const;
  // The data of an AVP read from the wire (null buffer: its length).
  int GetData(uint8_t *buffer, uint32_t *length) const;

  uint32_t Code() const { return code; }
  uint8_t Flags() const { return flags; }
  uint32_t Vendor() const { return vendor; }
  uint32_t Length() const { return length; }
  const uint8_t *Data() const { return data; }

private:
  uint32_t code = 0;
  uint8_t flags = 0;
  uint32_t vendor = 0;
  uint8_t *data = nullptr;
  uint32_t length = 0;  // data length when built; whole AVP length when read
  bool fromWire = false;
};
