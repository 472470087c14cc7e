#pragma once
// The authenticator side of the simulated WiMAX network: on the host's network-entry request (2/2)
// the base station sends EAP-Request/Identity (4/6), relays every EAP response of the host (4/7) to
// a RADIUS server (RadiusClient) and passes Access-Challenge EAP back to the host (4/6). On
// Access-Accept it passes the EAP-Success on and waits for the host's master session key (4/8):
// the device is admitted only when that key equals the MS-MPPE keys of the Accept (Recv-Key then
// Send-Key); it then reports the service flow (6/1). A reject, a RADIUS server that does not answer
// or a key mismatch pass EAP-Failure on (when there is one) and fail network entry with entry
// status 2.
//
// install() wraps the chip's handler of type 2 (the network's sync and sync down stay with it) and
// takes type 4. The handlers run on the sending thread; the RADIUS exchange blocks it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/wimaxapi/RadiusClient.h"
#include "sim/wimaxapi/SimulatedChip.h"

namespace sim::wimax {

struct RadiusServerSettings {
  std::string address = "127.0.0.1";
  uint16_t port = 0;
  std::string secret;
  // When set, asked before each exchange (on the exchanging thread): the port of a server started
  // in the background once it serves (it may wait for that), 0 when it never does.
  std::function<uint16_t()> servingPort;
};

// Network entry statuses the authenticator reports (2/2).
enum : uint32_t { kEntryStatusAuthenticationFailed = 2 };

class SimulatedAuthenticator {
 public:
  enum class State { Idle, Authenticating, WaitingForKey, Admitted, Failed };

  static std::shared_ptr<SimulatedAuthenticator> install(SimulatedChip& chip, RadiusServerSettings settings);

  State state() const;
  // Why the last entry failed ("reject", "no answer", "key mismatch", "invalid answer", "no server");
  // "" otherwise.
  std::string failureReason() const;
  // The EAP identity the host gave.
  std::string identity() const;
  // Access-Requests sent, retransmissions included.
  int radiusRequests() const;
  // Called (on the sending thread) when a device is admitted; the world publishes its address.
  void setOnAdmitted(std::function<void()> fn);
  // Sends an EAP-Request/Identity now (a re-authentication started by the network).
  void startAuthentication();

 private:
  explicit SimulatedAuthenticator(SimulatedChip& chip, RadiusServerSettings settings);
  std::vector<Message> onEntry(const Message& m);
  std::vector<Message> onAuthentication(const Message& m);
  std::vector<Message> fail(const std::string& reason, const std::vector<uint8_t>& eap);
  Message eapMessage(const std::vector<uint8_t>& eap) const;
  Message identityRequest();

  SimulatedChip& mChip;
  RadiusClient mRadius;
  std::function<uint16_t()> mServingPort;
  SimulatedChip::Handler mEntryFallback;
  mutable std::mutex mLock;
  State mState = State::Idle;
  std::string mFailure;
  std::string mIdentity;
  std::vector<uint8_t> mRadiusState;
  std::vector<uint8_t> mKey;  // Recv-Key || Send-Key of the Accept
  uint8_t mNextIdentifier = 1;
  std::function<void()> mOnAdmitted;
};

}  // namespace sim::wimax
