/*
 * Plays the network's side of authentication for a simulated chip, relaying EAP between the host
 * and a RADIUS server. An entry request is answered with an EAP identity request; each EAP
 * response then goes to the server, whose challenges return to the host. An Accept leaves a
 * 64-byte key in mKey, and the host is admitted once it sends the same key. mState guards this
 * order: EAP responses count only while Authenticating, the key only in WaitingForKey. mLock
 * protects the shared fields but is released around the RADIUS exchange and the admission
 * callback.
 */
#include "sim/wimaxapi/SimulatedAuthenticator.h"

#include <openssl/crypto.h>

#include <cstdio>

namespace sim::wimax {

std::shared_ptr<SimulatedAuthenticator> SimulatedAuthenticator::install(SimulatedChip& chip,
                                                                        RadiusServerSettings settings) {
  std::shared_ptr<SimulatedAuthenticator> a(new SimulatedAuthenticator(chip, std::move(settings)));
  // Must be read before setHandler replaces it, or onEntry would fall back to itself.
  a->mEntryFallback = chip.handler(kTypeNetworkEntry);
  // The chip's handlers hold only a weak reference, so they don't keep the authenticator alive;
  // once it is gone they answer with no messages.
  std::weak_ptr<SimulatedAuthenticator> weak = a;
  chip.setHandler(kTypeNetworkEntry, [weak](SimulatedChip&, const Message& m) -> std::vector<Message> {
    if (auto self = weak.lock()) return self->onEntry(m);
    return {};
  });
  chip.setHandler(kTypeAuthentication, [weak](SimulatedChip&, const Message& m) -> std::vector<Message> {
    if (auto self = weak.lock()) return self->onAuthentication(m);
    return {};
  });
  return a;
}

SimulatedAuthenticator::SimulatedAuthenticator(SimulatedChip& chip, RadiusServerSettings settings)
    : mChip(chip),
      mRadius(settings.address, settings.port, settings.secret),
      mServingPort(std::move(settings.servingPort)) {}

SimulatedAuthenticator::State SimulatedAuthenticator::state() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mState;
}
std::string SimulatedAuthenticator::failureReason() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mFailure;
}
std::string SimulatedAuthenticator::identity() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mIdentity;
}
int SimulatedAuthenticator::radiusRequests() const { return mRadius.requestsSent(); }
void SimulatedAuthenticator::setOnAdmitted(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mLock);
  mOnAdmitted = std::move(fn);
}

// Puts a 16-bit length before the EAP packet: the 5-byte identity request gives a 7-byte payload.
// It takes no lock, since identityRequest() calls it with mLock held.
Message SimulatedAuthenticator::eapMessage(const std::vector<uint8_t>& eap) const {
  Message m{kTypeAuthentication, 6, std::vector<uint8_t>(2 + eap.size(), 0)};
  putU16(m.payload, 0, static_cast<uint16_t>(eap.size()));
  std::copy(eap.begin(), eap.end(), m.payload.begin() + 2);
  return m;
}

// Starts over from any state: the previous run's identity, RADIUS State and key are dropped, so
// the next Access-Request carries no old State. The bytes are EAP code 1 (request), identifier,
// length 5 and type 1 (identity).
Message SimulatedAuthenticator::identityRequest() {
  std::lock_guard<std::mutex> lock(mLock);
  mState = State::Authenticating;
  mFailure.clear();
  mIdentity.clear();
  mRadiusState.clear();
  OPENSSL_cleanse(mKey.data(), mKey.size());
  mKey.clear();
  return eapMessage({1, mNextIdentifier++, 0, 5, 1});
}

// Begins a run without an entry message from the host. mLock is free again by the time inject() is
// called.
void SimulatedAuthenticator::startAuthentication() { mChip.inject(identityRequest()); }

std::vector<Message> SimulatedAuthenticator::onEntry(const Message& m) {
  if (m.subtype == 2) return {identityRequest()};
  if (mEntryFallback) return mEntryFallback(mChip, m);
  return {};
}

// Takes mLock itself, so callers must not hold it. The EAP packet, if there is one, goes out
// before the entry status that reports the failure.
std::vector<Message> SimulatedAuthenticator::fail(const std::string& reason, const std::vector<uint8_t>& eap) {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mState = State::Failed;
    mFailure = reason;
    OPENSSL_cleanse(mKey.data(), mKey.size());
    mKey.clear();
  }
  std::vector<Message> out;
  if (!eap.empty()) out.push_back(eapMessage(eap));
  std::vector<uint8_t> status(48, 0);
  putU32(status, 0, kEntryStatusAuthenticationFailed);
  out.push_back({kTypeNetworkEntry, 2, status});
  return out;
}

std::vector<Message> SimulatedAuthenticator::onAuthentication(const Message& m) {
  if (m.subtype == 8) {
    // The host's master session key: byte 0 zero, 16-bit length, the key.
    std::vector<uint8_t> expected;
    std::function<void()> admitted;
    {
      std::lock_guard<std::mutex> lock(mLock);
      if (mState != State::WaitingForKey) return {};
      // Copied so that the comparison and the callback run without the lock.
      expected = mKey;
      admitted = mOnAdmitted;
    }
    // The payload needs at least 67 bytes, 3 of header and 64 of key; the size tests come first so
    // that the comparison stays within both buffers.
    bool match = m.payload.size() >= 3 + 64 && getU16(m.payload.data() + 1) == 64 && expected.size() == 64 &&
                 CRYPTO_memcmp(m.payload.data() + 3, expected.data(), 64) == 0;
    OPENSSL_cleanse(expected.data(), expected.size());
    if (!match) return fail("key mismatch", {});
    {
      std::lock_guard<std::mutex> lock(mLock);
      mState = State::Admitted;
      OPENSSL_cleanse(mKey.data(), mKey.size());
      mKey.clear();
    }
    // Called after the state change and outside the lock, so the callback can call state() and
    // find Admitted.
    if (admitted) admitted();
    return {{kTypeServiceFlow, 1, std::vector<uint8_t>(8, 0)}};
  }
  if (m.subtype != 7 || m.payload.size() < 2 + 4) return {};
  size_t length = getU16(m.payload.data());
  // An EAP header is 4 bytes, so eap[0] and eap[1] exist from here on.
  if (length < 4 || length > m.payload.size() - 2) return {};
  std::vector<uint8_t> eap(m.payload.begin() + 2, m.payload.begin() + 2 + static_cast<long>(length));
  std::string user;
  std::vector<uint8_t> radiusState;
  {
    std::lock_guard<std::mutex> lock(mLock);
    if (mState != State::Authenticating) return {};
    // An EAP response (code 2) of type identity (1) names the user; later responses carry no name,
    // so the stored one is sent as User-Name each time.
    if (eap[0] == 2 && eap.size() >= 5 && eap[4] == 1) mIdentity.assign(eap.begin() + 5, eap.end());
    user = mIdentity;
    radiusState = mRadiusState;
  }
  SSInfo info = mChip.ssInfo();
  const uint8_t* mac = info.mac;
  char station[32];
  std::snprintf(station, sizeof station, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  // Asked before each exchange, as the server's port can change between two of them; 0 fails the
  // run without sending a request.
  if (mServingPort) {
    const uint16_t port = mServingPort();
    if (port == 0) return fail("no server", {});
    mRadius.setPort(port);
  }
  RadiusAnswer answer = mRadius.exchange(user, eap, radiusState, station);
  switch (answer.code) {
    case RadiusAnswer::Code::Challenge: {
      std::lock_guard<std::mutex> lock(mLock);
      // Kept for the next Access-Request, which must return it so that the server can continue
      // this conversation.
      mRadiusState = answer.state;
      return {eapMessage(answer.eap)};
    }
    case RadiusAnswer::Code::Accept: {
      // Both halves must be 32 bytes, as the host's key is compared as one of 64: receive key
      // first, then send key.
      if (answer.recvKey.size() != 32 || answer.sendKey.size() != 32) return fail("invalid answer", {});
      {
        std::lock_guard<std::mutex> lock(mLock);
        mState = State::WaitingForKey;
        mKey = answer.recvKey;
        mKey.insert(mKey.end(), answer.sendKey.begin(), answer.sendKey.end());
      }
      OPENSSL_cleanse(answer.recvKey.data(), answer.recvKey.size());
      OPENSSL_cleanse(answer.sendKey.data(), answer.sendKey.size());
      // If the Accept brought no EAP packet, a 4-byte EAP success (code 3) is made with the
      // identifier of the host's response. The failures below do the same with code 4.
      std::vector<uint8_t> success = answer.eap.empty() ? std::vector<uint8_t>{3, eap[1], 0, 4} : answer.eap;
      return {eapMessage(success)};
    }
    case RadiusAnswer::Code::Reject:
      return fail("reject", answer.eap.empty() ? std::vector<uint8_t>{4, eap[1], 0, 4} : answer.eap);
    case RadiusAnswer::Code::NoAnswer:
      return fail("no answer", {4, eap[1], 0, 4});
    case RadiusAnswer::Code::Invalid:
    default:
      return fail("invalid answer", {4, eap[1], 0, 4});
  }
}

}  // namespace sim::wimax
