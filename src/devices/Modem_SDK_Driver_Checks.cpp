#include "devices/Modem_SDK_Driver_Checks.h"

#include "devices/Device_USB_Verification.h"

namespace devices {

bool Modem_SDK_Driver_Checks::Detect_Minimum_Compatible_Corlind_Driver() { return Detect_Minimum_Compatible_Driver(0) != 0; }

bool Modem_SDK_Driver_Checks::Detect_Minimum_Compatible_Sierra_Driver() { return Detect_Minimum_Compatible_Driver(1) != 0; }

}  // namespace devices
