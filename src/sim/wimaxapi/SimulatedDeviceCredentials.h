#pragma once
// The certificates and keys stored in the simulated modem, read by the host over the chip's
// security messages: a get request 34/2 (+0 the 32-bit item) is answered with 34/2: +0 the item,
// +4 the 32-bit data length, from +9 the data; for the length items (3, 5, 7, 9) the data is the
// 16-bit length of the matching data item (4, 6, 8, 10: certificate 1, key 1, certificate 2,
// key 2). Items outside 3-10 are not answered.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/wimaxapi/SimulatedChip.h"

namespace sim::wimax {

class SimulatedDeviceCredentials {
 public:
  static std::shared_ptr<SimulatedDeviceCredentials> install(SimulatedChip& chip);

  void setCertificate(int slot, std::vector<uint8_t> bytes);
  void setPrivateKey(int slot, std::vector<uint8_t> bytes);
  int requestsOf(uint32_t item) const;

 private:
  SimulatedDeviceCredentials() = default;
  std::vector<Message> onSecurity(const Message& m);

  mutable std::mutex mLock;
  std::map<uint32_t, std::vector<uint8_t>> mItems;  // data items 4, 6, 8, 10
  std::map<uint32_t, int> mRequests;
};

}  // namespace sim::wimax
