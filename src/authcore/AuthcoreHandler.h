// One EAP peer session of an outer TLS-based method. This header holds the session state that the
// TLS handshake driver, EAP-TTLS phase 2, the key attributes and server trust work on.
#pragma once

#include <cstdint>

#include "authcore/RasEapRecords.h"
#include "authcore/Tls.h"

struct Handshake;

// Outcomes of the handshake driver.
enum TlsOutcome : uint32_t {
  kTlsOutcomeFinished = 0,
  kTlsOutcomeInternal = 1,
  kTlsOutcomeProtocolError = 3,
  kTlsOutcomeContinue = 6,
  kTlsOutcomeAlertQueued = 7,
  kTlsOutcomeVersionMismatch = 8,
};

// Windows error numbers the handler answers.
enum : uint32_t {
  kErrorInvalidParameter = 87,
  kErrorNotEnoughMemory = 8,
  kErrorServerCertificateNotAccepted = 801,
  kErrorInternal = 1359,
  kErrorCertificateContext = 22,
  kErrorPhase2Protect = 2367,
};

// Inner method selectors of EAP-TTLS.
enum : uint32_t {
  kTtlsPap = 1,
  kTtlsChap = 2,
  kTtlsMsChapV2 = 3,
  kTtlsEapMsChapV2 = 4,
  kTtlsMsChap = 5,
  kTtlsEapMd5 = 6,
  kTtlsEapGtc = 7,
  kTtlsOtp = 8,
};

class AuthcoreHandler {
public:
  AuthcoreHandler();
  ~AuthcoreHandler();
  AuthcoreHandler(const AuthcoreHandler &) = delete;
  AuthcoreHandler &operator=(const AuthcoreHandler &) = delete;

  // Prepares the session for the EAP type with copies of the two blobs (sizes at least 2396 and
  // 644) and creates the TLS context; false when that fails.
  bool SetUpTls(uint32_t eapType, const uint8_t *userData, uint32_t userDataSize,
                const uint8_t *connectionData, uint32_t connectionDataSize);

  // Handshake driver.
  uint32_t BeginTlsHandshake();
  uint32_t ContinueTlsHandshake(PPP_EAP_INPUT *input, PPP_EAP_OUTPUT *output);
  uint32_t ProcessServerMessagesToCertificate(const HigherProtocolData &data,
                                              const HigherProtocolStructData &messages,
                                              uint32_t *next);
  uint32_t ProcessServerMessagesFromCertificate(const HigherProtocolData &data,
                                                const HigherProtocolStructData &messages,
                                                uint32_t next);
  uint32_t VerifyServerFinishedMessage(const Handshake *message);
  uint32_t VerifyServerCertificate(const uint8_t *certificateList, uint32_t listLength,
                                   int *trusted, void **certificate, uint32_t impersonation,
                                   const char *requiredName);
  uint32_t PutGeneratedKeys(PPP_EAP_OUTPUT *output);
  // The reply once the handshake finished: empty (EAP-TLS, or TTLS after a client certificate),
  // phase 2 (TTLS), or the queued ChangeCipherSpec and Finished (resumed). 0 or an error number.
  uint32_t ReplyAfterHandshake(PPP_EAP_INPUT *input);

  // EAP-TTLS phase 2.
  uint32_t BeginPhase2Negotiation(PPP_EAP_INPUT *input);
  uint32_t ContinuePhase2Negotiation(PPP_EAP_INPUT *input);
  uint32_t ProtectPhase2Message();

  // Writes the suite's parameters into the TLS context; false for an unknown suite.
  bool fill_agreed_security_parameters(uint16_t suite);
  // Method keys from the master secret; the MSK is kept in the session.
  uint32_t DeriveMethodKeys();

  // Received message (the TLS bytes of the last request) and the outgoing message.
  void SetReceived(const uint8_t *bytes, uint32_t length);
  void ClearOutgoing();

  // Session state.
  uint32_t eapType = 0;
  TlsContext *tls = nullptr;
  uint32_t handshakeStep = 0;
  uint8_t *userData = nullptr;
  uint32_t userDataSize = 0;
  uint8_t *connectionData = nullptr;
  uint32_t connectionDataSize = 0;
  uint8_t *received = nullptr;
  uint32_t receivedLength = 0;
  uint8_t *outgoing = nullptr;
  uint32_t outgoingLength = 0;
  uint32_t outgoingSent = 0;
  bool sending = false;
  bool clientCertificateSent = false;
  bool sessionFailed = false;
  bool handshakeFinished = false;
  RAS_AUTH_ATTRIBUTE *userAttributes = nullptr;  // the input's list (peer side)
  uint8_t mskFirstHalf[32] = {};
  uint8_t mskSecondHalf[32] = {};
  uint8_t keyAttributeValues[2][56] = {};
  RAS_AUTH_ATTRIBUTE keyAttributes[3] = {};
  uint8_t chapIdentifier = 0;
  uint8_t msChapChallenge[8] = {};
  uint8_t msChapIdentifier = 0;

private:
  // Ephemeral Diffie-Hellman with an RSA-signed ServerKeyExchange: checks the signature with the
  // server certificate's key, makes the client's key pair and the pre-master secret.
  uint32_t AgreeEphemeralKey(const HigherProtocolData &data, const Handshake &keyExchange);
  uint32_t ProcessFirstFlight(const HigherProtocolData &data, const HigherProtocolStructData &messages);
  uint32_t ProcessResumedFlight(const HigherProtocolData &data, const HigherProtocolStructData &messages);
  uint32_t ProcessSecondFlight(const HigherProtocolData &data, const HigherProtocolStructData &messages,
                               PPP_EAP_OUTPUT *output);
  uint32_t ConnectionWord(uint32_t offset) const;
  bool Offered(uint16_t suite) const;
};
