/*
 * Exposes the simulated chip through the C access API: each call goes straight to the one
 * SimulatedChip instance, which does the work and supplies the result, so no state is kept here.
 */
#include "sim/wimaxapi/WiMaxApi.h"

#include "sim/wimaxapi/SimulatedChip.h"

using sim::wimax::SimulatedChip;

extern "C" {

int32_t OpenWiMAXDevice(void) { return SimulatedChip::instance().apiOpen(); }

int32_t RegisterCallback(int32_t handle, WiMAXCallback callback, void* context) {
  return SimulatedChip::instance().apiRegister(handle, callback, context);
}

int32_t SendWiMAXMessage(int32_t handle, const void* message, uint32_t length) {
  return SimulatedChip::instance().apiSend(handle, message, length);
}

int32_t CloseWiMAXDevice(void) { return SimulatedChip::instance().apiClose(); }

}  // extern "C"
