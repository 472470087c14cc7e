// The TLVs of EAP-FAST phase 2 (RFC 4851). On the wire: bit 0x80 of byte 0 M (mandatory), bit
// 0x40 R (reserved, 0), 14 bits of type, a 2-byte value length, then the value; every multi-byte
// field most significant byte first.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "authcore/authcore_export.h"

enum : uint32_t {
  kTlvResult = 3,
  kTlvNak = 4,
  kTlvPayload = 9,
  kTlvIntermediateResult = 10,
  kTlvPac = 11,
  kTlvCryptoBinding = 12,
  kTlvRequestAction = 19,
};

// PAC attribute types.
enum : uint16_t {
  kPacAttrKey = 1,
  kPacAttrOpaque = 2,
  kPacAttrLifetime = 3,
  kPacAttrAId = 4,
  kPacAttrIId = 5,
  kPacAttrRaw6 = 6,
  kPacAttrAIdInfo = 7,
  kPacAttrAcknowledgement = 8,
  kPacAttrInfo = 9,
  kPacAttrType = 10,
};

class GenericTLV {
public:
  explicit GenericTLV(uint32_t tlvType) : type(tlvType) {}
  virtual ~GenericTLV() = default;
  // Reads a TLV of the class from bytes; *available is the number of bytes there and becomes the
  // number consumed (4 + value length) on success.
  virtual bool BufferToTLV(const uint8_t *bytes, uint32_t *available) = 0;
  // Writes the TLV; size must equal TLVBufferSize() exactly.
  virtual bool TLVToBuffer(uint8_t *buffer, uint32_t size) const = 0;
  virtual uint32_t TLVBufferSize() const { return 4 + length; }

  bool mandatory = true;
  uint32_t type;
  uint32_t length = 0;

protected:
  // Reads the header: R clear, the class's type, value within the available bytes; M set when
  // requireMandatory.
  bool ReadHeader(const uint8_t *bytes, uint32_t available, bool requireMandatory);
  void WriteHeader(uint8_t *buffer) const;
};

class ResultTLV : public GenericTLV {
public:
  ResultTLV() : GenericTLV(kTlvResult) { length = 2; }
  bool BufferToTLV(const uint8_t *bytes, uint32_t *available) override;
  bool TLVToBuffer(uint8_t *buffer, uint32_t size) const override;
  bool IsSuccess() const { return status == 1; }
  uint16_t status = 1;
};

class NakTLV : public GenericTLV {
public:
  NakTLV() : GenericTLV(kTlvNak) {}
  NakTLV(const NakTLV &other) = default;
  bool BufferToTLV(const uint8_t *bytes, uint32_t *available) override;
  bool TLVToBuffer(uint8_t *buffer, uint32_t size) const override;
  // The vendor ID's first byte must be 0.
  bool CreateTLV(uint16_t nakType, uint32_t vendorId = 0);
  uint32_t vendorId = 0;
  uint16_t nakType = 0;
  std::vector<uint8_t> further;
};

class PayloadTLV : public GenericTLV {
public:
  PayloadTLV() : GenericTLV(kTlvPayload) {}
  PayloadTLV(const PayloadTLV &other) = default;
  bool BufferToTLV(const uint8_t *bytes, uint32_t *available) override;
  bool TLVToBuffer(uint8_t *buffer, uint32_t size) const override;
  // Copies the payload into a buffer of exactly PayloadLength() bytes.
  bool GetPayload(uint8_t *buffer, uint32_t size) const;
  uint32_t PayloadLength() const { return static_cast<uint32_t>(payload.size()); }
  // An EAP packet; its length comes from its header.
  bool SetPayload(const uint8_t *packet);
  std::vector<uint8_t> payload;
};

class IntermediateResultTLV : public GenericTLV {
public:
  IntermediateResultTLV() : GenericTLV(kTlvIntermediateResult) { length = 2; }
  bool BufferToTLV(const uint8_t *bytes, uint32_t *available) override;
  bool TLVToBuffer(uint8_t *buffer, uint32_t size) const override;
  bool IsSuccess() const { return status == 1; }
  uint16_t status = 1;
  std::vector<uint8_t> rest;
};

class PacTLV : public GenericTLV {
public:
  using Attribute = std::pair<uint16_t, std::vector<uint8_t>>;
  PacTLV() : GenericTLV(kTlvPac) {}
  PacTLV(const PacTLV &other) = default;
  PacTLV &operator=(const PacTLV &other) = default;
  bool BufferToTLV(const uint8_t *bytes, uint32_t *available) override;
  bool TLVToBuffer(uint8_t *buffer, uint32_t size) const override;
  // A PAC TLV for the reply: PAC-Acknowledgement (2-byte value 1 or 2) and PAC-Type (2-byte value)
  // attributes only.
  bool CreateTLV(const std::vector<Attribute> &list);
  void Clear();

  std::vector<Attribute> attributes;  // raw, in order
  std::vector<uint8_t> pacKey;
  std::vector<uint8_t> pacOpaque;
  uint32_t lifetime = 0;
  std::vector<uint8_t> aId;
  std::vector<uint8_t> iId;
  std::vector<uint8_t> aIdInfo;
};

class CryptoBindingTLV : public GenericTLV {
public:
  CryptoBindingTLV() : GenericTLV(kTlvCryptoBinding) { length = 56; }
  bool BufferToTLV(const uint8_t *bytes, uint32_t *available) override;
  // A response is written with the nonce's last byte incremented by one.
  bool TLVToBuffer(uint8_t *buffer, uint32_t size) const override;
  uint8_t ReceivedVersion() const { return receivedVersion; }
  uint8_t SubType() const { return subType; }
  // HMAC-SHA-1 under the 20-byte compound MAC key over the TLV with its MAC field zeroed.
  bool VerifyMAC(const uint8_t key[20]) const;
  bool CreateResponseTLV(const uint8_t key[20]);

  uint8_t reserved = 0;
  uint8_t version = 1;
  uint8_t receivedVersion = 1;
  uint8_t subType = 0;
  uint8_t nonce[32] = {};
  uint8_t mac[20] = {};

private:
  bool ComputeMAC(const uint8_t key[20], uint8_t out[20]) const;
};

class RequestActionTLV : public GenericTLV {
public:
  RequestActionTLV() : GenericTLV(kTlvRequestAction) { length = 2; }
  bool BufferToTLV(const uint8_t *bytes, uint32_t *available) override;
  bool TLVToBuffer(uint8_t *buffer, uint32_t size) const override;
  uint16_t GetAction() const { return action; }
  void SetAction(uint16_t value) { action = value; }
  uint16_t action = 0;
};
