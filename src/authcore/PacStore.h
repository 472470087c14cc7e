// The EAP-FAST PAC store: Protected Access Credentials per authority (A-ID) and per identity
// (I-ID), ordered by those byte strings, and its serialised form in the connection data (the PAC
// TLVs of all authorities followed by a SHA-1 digest of everything before it).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "authcore/EapFastTlv.h"

// Byte strings compared over the shorter length; on an equal prefix the shorter one comes first.
int ComparePacIds(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b);

class AuthPACsList {
public:
  struct Authority {
    std::vector<uint8_t> aId;
    std::vector<PacTLV> pacs;  // ordered by I-ID
  };

  void CreateAuthLists();
  void DestroyAuthLists();
  // Inserts the PAC under its authority (created in order when new); a PAC with the same A-ID and
  // I-ID is replaced.
  void PutPAC(const PacTLV &pac);
  Authority &InsertAuth(const std::vector<uint8_t> &aId);
  void InsertInitiator(Authority &authority, const PacTLV &pac);
  const PacTLV *GetPAC(const uint8_t *aId, uint32_t aIdLength, const uint8_t *iId,
                       uint32_t iIdLength) const;
  uint32_t GetNeededBufferLength() const;
  // Writes the PAC TLVs; size must be at least GetNeededBufferLength() + 20.
  bool FillBufferFromAuths(uint8_t *buffer, uint32_t size) const;

  std::vector<Authority> authorities;  // ordered by A-ID
};

class PACManager {
public:
  // Loads a serialised store; any unreadable PAC or a wrong digest empties it. True on success.
  bool InitData(const uint8_t *bytes, uint32_t length);
  // Serialises the store (the caller frees *bytes with free()).
  bool GetData(uint8_t **bytes, uint32_t *length) const;
  // A copy of the PAC with exactly that A-ID and I-ID replaces *pac (the old one is destroyed).
  bool AcquirePAC(const uint8_t *aId, uint32_t aIdLength, const uint8_t *iId, uint32_t iIdLength,
                  PacTLV **pac) const;
  void StorePAC(const PacTLV &pac);

  AuthPACsList list;
};
