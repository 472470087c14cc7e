#pragma once
// A RADIUS client for EAP (RFC 2865, RFC 3579): one Access-Request per EAP packet, carrying
// User-Name, NAS-Identifier (kNasIdentifierText), the EAP packet split into EAP-Message attributes of at most 253 bytes, the State of the
// previous Access-Challenge and a Message-Authenticator; requests are retransmitted unchanged when
// no answer comes. Answers are accepted only with a valid Response Authenticator and
// Message-Authenticator; the MS-MPPE keys of an Access-Accept are decrypted (RFC 2548).
//
// Used by the simulated base station; one exchange at a time per client (exchange() serialises).

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim::wimax {

// The base station's name towards the RADIUS server.
constexpr const char* kNasIdentifierText = "airdeck-simulated-base-station";

struct RadiusAnswer {
  enum class Code { Accept, Reject, Challenge, NoAnswer, Invalid };
  Code code = Code::NoAnswer;
  std::vector<uint8_t> eap;    // the EAP-Message attributes joined
  std::vector<uint8_t> state;  // the State attribute
  std::vector<uint8_t> sendKey, recvKey;  // MS-MPPE-Send-Key and -Recv-Key of an Accept
};

class RadiusClient {
 public:
  // `address` is a numeric IPv4 address.
  RadiusClient(std::string address, uint16_t port, std::string secret);

  RadiusAnswer exchange(const std::string& userName, const std::vector<uint8_t>& eap, const std::vector<uint8_t>& state,
                        const std::string& callingStationId);

  int attempts = 3;         // sends of one request
  int timeoutMs = 1000;     // wait for an answer after each send
  int requestsSent() const { return mRequestsSent; }
  // The server's port for the next exchanges (a server started again on another port).
  void setPort(uint16_t port);

 private:
  std::string mAddress;
  uint16_t mPort;
  std::string mSecret;
  uint8_t mIdentifier = 0;
  int mRequestsSent = 0;
  std::mutex mLock;
};

}  // namespace sim::wimax
