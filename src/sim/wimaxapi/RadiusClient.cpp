/*
 * Builds a RADIUS Access-Request around one EAP packet, sends it over UDP and turns the reply into
 * a RadiusAnswer. The random request authenticator ties the steps together: it goes out in the
 * request, then proves the reply's Response Authenticator, takes part in its Message-Authenticator
 * and seeds the decryption of the keys. A reply that fails the first of these checks is dropped
 * and the wait goes on; one that passes it but is malformed or fails the second ends the exchange
 * as Invalid.
 */
#include "sim/wimaxapi/RadiusClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstring>

namespace sim::wimax {
namespace {

// Two number spaces share this enum: the first four are packet codes (byte 0 of a packet), the
// rest attribute types, so the value 1 stands in both.
enum : uint8_t {
  kAccessRequest = 1,
  kAccessAccept = 2,
  kAccessReject = 3,
  kAccessChallenge = 11,
  kUserName = 1,
  kNasIdentifier = 32,
  kNasPortType = 61,
  kCallingStationId = 31,
  kFramedMtu = 12,
  kState = 24,
  kVendorSpecific = 26,
  kEapMessage = 79,
  kMessageAuthenticator = 80,
};
constexpr uint32_t kMicrosoft = 311;

using Bytes = std::vector<uint8_t>;

// Appends type, length and value. The length byte also counts the two header bytes, so a value can
// be at most 253 bytes (253 + 2 = 255); callers must split or cut longer ones.
void attribute(Bytes& out, uint8_t type, const uint8_t* value, size_t length) {
  out.push_back(type);
  out.push_back(static_cast<uint8_t>(length + 2));
  out.insert(out.end(), value, value + length);
}

Bytes md5(const Bytes& data) {
  Bytes out(16);
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_md5(), nullptr);
  return out;
}

Bytes hmacMd5(const std::string& key, const Bytes& data) {
  Bytes out(16);
  unsigned int n = 16;
  HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(), &n);
  return out;
}

// RFC 2548 2.4.2: salt, then the encrypted (length, key, padding).
bool decryptMppe(const uint8_t* value, size_t length, const std::string& secret, const uint8_t* requestAuth, Bytes& key) {
  // Salt plus whole 16-byte blocks. A 32-byte key has 1 length byte before it, 33 in all, padded
  // to 48, so its value is 50 bytes long.
  if (length < 2 + 16 || (length - 2) % 16) return false;
  const uint8_t* salt = value;
  const uint8_t* cipher = value + 2;
  size_t n = length - 2;
  Bytes plain(n);
  // The first block's pad is MD5(secret, request authenticator, salt); each later one is
  // MD5(secret, previous cipher block), so the blocks must be taken in order.
  Bytes previous(requestAuth, requestAuth + 16);
  previous.insert(previous.end(), salt, salt + 2);
  for (size_t i = 0; i < n; i += 16) {
    Bytes input(secret.begin(), secret.end());
    input.insert(input.end(), previous.begin(), previous.end());
    Bytes b = md5(input);
    for (size_t k = 0; k < 16; ++k) plain[i + k] = cipher[i + k] ^ b[k];
    previous.assign(cipher + i, cipher + i + 16);
  }
  size_t keyLength = plain[0];
  // With a wrong secret the length byte is noise, so it is checked against the plain text before
  // the key is cut out.
  if (keyLength + 1 > plain.size()) return false;
  key.assign(plain.begin() + 1, plain.begin() + 1 + static_cast<long>(keyLength));
  OPENSSL_cleanse(plain.data(), plain.size());
  return true;
}

}  // namespace

RadiusClient::RadiusClient(std::string address, uint16_t port, std::string secret)
    : mAddress(std::move(address)), mPort(port), mSecret(std::move(secret)) {}

// Takes the lock that exchange() holds throughout, so a change waits for a running exchange and
// its retransmissions all go to one port.
void RadiusClient::setPort(uint16_t port) {
  std::lock_guard<std::mutex> lock(mLock);
  mPort = port;
}

RadiusAnswer RadiusClient::exchange(const std::string& userName, const Bytes& eap, const Bytes& state,
                                    const std::string& callingStationId) {
  // Held for the whole exchange, waits included: with the defaults up to 3 sends of 1000 ms, about
  // 3 seconds, when no answer comes.
  std::lock_guard<std::mutex> guard(mLock);
  RadiusAnswer answer;
  // One identifier serves all sends of this request, so a late answer to the first send still
  // matches during the second. It wraps from 255 to 0.
  uint8_t identifier = ++mIdentifier;
  uint8_t authenticator[16];
  RAND_bytes(authenticator, sizeof authenticator);

  Bytes attrs;
  attribute(attrs, kUserName, reinterpret_cast<const uint8_t*>(userName.data()), std::min<size_t>(userName.size(), 253));
  // Every Access-Request names its NAS (RFC 2865 4.1).
  attribute(attrs, kNasIdentifier, reinterpret_cast<const uint8_t*>(kNasIdentifierText), std::strlen(kNasIdentifierText));
  uint8_t portType[4] = {0, 0, 0, 19};
  attribute(attrs, kNasPortType, portType, 4);
  attribute(attrs, kCallingStationId, reinterpret_cast<const uint8_t*>(callingStationId.data()), callingStationId.size());
  uint8_t mtu[4] = {0, 0, 0x05, 0x78};  // 1400
  attribute(attrs, kFramedMtu, mtu, 4);
  // A 600-byte EAP packet becomes three attributes of 253, 253 and 94 bytes; their order matters,
  // as the receiver joins them again.
  for (size_t i = 0; i < eap.size(); i += 253) attribute(attrs, kEapMessage, eap.data() + i, std::min<size_t>(253, eap.size() - i));
  if (!state.empty()) attribute(attrs, kState, state.data(), state.size());
  // Where the Message-Authenticator's value will lie in the packet: after the 20-byte header, the
  // attributes so far and its own type and length bytes.
  size_t maOffset = 20 + attrs.size() + 2;
  uint8_t zero[16] = {};
  attribute(attrs, kMessageAuthenticator, zero, 16);

  Bytes packet = {kAccessRequest, identifier, 0, 0};
  packet.insert(packet.end(), authenticator, authenticator + 16);
  packet.insert(packet.end(), attrs.begin(), attrs.end());
  if (packet.size() > 4096) {
    answer.code = RadiusAnswer::Code::Invalid;
    return answer;
  }
  // The length must be in place before the HMAC, which covers the whole packet with the
  // Message-Authenticator still zero. 300 bytes are written as 1, 44.
  packet[2] = static_cast<uint8_t>(packet.size() >> 8);
  packet[3] = static_cast<uint8_t>(packet.size());
  Bytes mac = hmacMd5(mSecret, packet);
  std::memcpy(packet.data() + maOffset, mac.data(), 16);

  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Without a socket the answer keeps its default code, NoAnswer.
  if (fd < 0) return answer;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(mPort);
  inet_pton(AF_INET, mAddress.c_str(), &to.sin_addr);

  Bytes reply;
  for (int attempt = 0; attempt < attempts && reply.empty(); ++attempt) {
    ::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // Counts sends, so a request repeated twice adds 3.
    ++mRequestsSent;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // Recomputed on each turn, so dropped datagrams use up this attempt's time and don't extend
      // it.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      uint8_t buffer[4096];
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      // Also catches a failed recv, whose -1 is below 20.
      if (n < 20 || buffer[1] != identifier) continue;
      size_t length = size_t(buffer[2]) << 8 | buffer[3];
      // The length field rules: bytes received beyond it are ignored, and a datagram shorter than
      // it claims is dropped.
      if (length < 20 || length > static_cast<size_t>(n)) continue;
      // Response Authenticator: MD5(code, id, length, request authenticator, attributes, secret).
      Bytes check(buffer, buffer + 4);
      check.insert(check.end(), authenticator, authenticator + 16);
      check.insert(check.end(), buffer + 20, buffer + length);
      check.insert(check.end(), mSecret.begin(), mSecret.end());
      if (CRYPTO_memcmp(md5(check).data(), buffer + 4, 16) != 0) continue;
      reply.assign(buffer, buffer + length);
      break;
    }
  }
  ::close(fd);
  if (reply.empty()) return answer;

  // A reply has arrived, so from here a malformed attribute yields Invalid and no longer NoAnswer.
  answer.code = RadiusAnswer::Code::Invalid;
  bool haveMA = false, maOk = false;
  for (size_t at = 20; at + 2 <= reply.size();) {
    uint8_t type = reply[at], length = reply[at + 1];
    // A length below 2 could not cover its own header, and 0 would keep the loop from advancing.
    if (length < 2 || at + length > reply.size()) return answer;
    const uint8_t* value = reply.data() + at + 2;
    size_t valueLength = length - 2u;
    if (type == kEapMessage) {
      answer.eap.insert(answer.eap.end(), value, value + valueLength);
    } else if (type == kState) {
      answer.state.assign(value, value + valueLength);
    } else if (type == kMessageAuthenticator && valueLength == 16) {
      haveMA = true;
      // The server computed this HMAC with the request authenticator in the header and zeros in
      // the attribute's value, so both are restored in a copy; `reply` stays intact for the
      // attributes still to come.
      Bytes copy = reply;
      std::memcpy(copy.data() + 4, authenticator, 16);
      std::memset(copy.data() + at + 2, 0, 16);
      maOk = CRYPTO_memcmp(hmacMd5(mSecret, copy).data(), value, 16) == 0;
    } else if (type == kVendorSpecific && valueLength >= 6) {
      uint32_t vendor = uint32_t(value[0]) << 24 | uint32_t(value[1]) << 16 | uint32_t(value[2]) << 8 | value[3];
      uint8_t vendorType = value[4], vendorLength = value[5];
      // The vendor length counts its own two header bytes but not the 4-byte vendor id. For a
      // 32-byte key it is 52, in a value of 56 bytes.
      if (vendor == kMicrosoft && vendorLength >= 2 && vendorLength <= valueLength - 4) {
        Bytes key;
        if ((vendorType == 16 || vendorType == 17) &&
            decryptMppe(value + 6, vendorLength - 2u, mSecret, authenticator, key)) {
          (vendorType == 16 ? answer.sendKey : answer.recvKey) = std::move(key);
        }
      }
    }
    at += length;
  }
  // EAP answers must carry a valid Message-Authenticator (RFC 3579 3.2).
  if (!haveMA || !maOk) {
    // Wiped before the reset below, which would drop the key bytes without clearing them.
    OPENSSL_cleanse(answer.sendKey.data(), answer.sendKey.size());
    OPENSSL_cleanse(answer.recvKey.data(), answer.recvKey.size());
    answer = RadiusAnswer();
    answer.code = RadiusAnswer::Code::Invalid;
    return answer;
  }
  // Reached only with both authenticators verified, so the packet code can now decide the result.
  switch (reply[0]) {
    case kAccessAccept: answer.code = RadiusAnswer::Code::Accept; break;
    case kAccessReject: answer.code = RadiusAnswer::Code::Reject; break;
    case kAccessChallenge: answer.code = RadiusAnswer::Code::Challenge; break;
    default: answer.code = RadiusAnswer::Code::Invalid; break;
  }
  return answer;
}

}  // namespace sim::wimax
