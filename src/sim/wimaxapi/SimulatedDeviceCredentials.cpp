/*
 * Answers the chip's security get requests from an in-memory table of certificate and key bytes.
 * install() hooks onSecurity() into the chip, the setters fill the table, and a request looks its
 * data item up there. One mutex guards the table and the request counts.
 */
#include "sim/wimaxapi/SimulatedDeviceCredentials.h"

namespace sim::wimax {

std::shared_ptr<SimulatedDeviceCredentials> SimulatedDeviceCredentials::install(SimulatedChip& chip) {
  std::shared_ptr<SimulatedDeviceCredentials> c(new SimulatedDeviceCredentials());
  std::weak_ptr<SimulatedDeviceCredentials> weak = c;
  // The handler holds a weak pointer, so it does not keep the object alive; once the owners drop
  // it, requests go unanswered.
  chip.setHandler(kTypeSecurity, [weak](SimulatedChip&, const Message& m) -> std::vector<Message> {
    if (auto self = weak.lock()) return self->onSecurity(m);
    return {};
  });
  return c;
}

void SimulatedDeviceCredentials::setCertificate(int slot, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(mLock);
  // Slot 1 is item 4; any other slot number lands in item 8.
  mItems[slot == 1 ? 4u : 8u] = std::move(bytes);
}

void SimulatedDeviceCredentials::setPrivateKey(int slot, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(mLock);
  mItems[slot == 1 ? 6u : 10u] = std::move(bytes);
}

int SimulatedDeviceCredentials::requestsOf(uint32_t item) const {
  std::lock_guard<std::mutex> lock(mLock);
  auto it = mRequests.find(item);
  return it == mRequests.end() ? 0 : it->second;
}

std::vector<Message> SimulatedDeviceCredentials::onSecurity(const Message& m) {
  if (m.subtype != 2 || m.payload.size() < 4) return {};
  uint32_t item = getU32(m.payload.data());
  if (item < 3 || item > 10) return {};
  std::lock_guard<std::mutex> lock(mLock);
  ++mRequests[item];
  bool lengthItem = item % 2 == 1;
  // An odd item asks for the size of the item after it: with 300 bytes in item 6, item 5 is
  // answered with data length 2 and the value 300 at offset 9. An item never set answers as empty.
  uint32_t dataItem = lengthItem ? item + 1 : item;
  auto it = mItems.find(dataItem);
  std::vector<uint8_t> data = it == mItems.end() ? std::vector<uint8_t>() : it->second;
  std::vector<uint8_t> payload(9, 0);
  putU32(payload, 0, item);
  if (lengthItem) {
    putU32(payload, 4, 2);
    payload.resize(11, 0);
    putU16(payload, 9, static_cast<uint16_t>(data.size()));
  } else {
    putU32(payload, 4, static_cast<uint32_t>(data.size()));
    payload.insert(payload.end(), data.begin(), data.end());
  }
  return {{kTypeSecurity, 2, payload}};
}

}  // namespace sim::wimax
