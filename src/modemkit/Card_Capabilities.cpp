// The one place that knows the card models by number.
#include "modemkit/Card_Capabilities.h"

namespace {
constexpr uint8_t kModelFirstGeneration = 153;
constexpr uint8_t kModelQSC = 119;
constexpr uint8_t kModelSecondGeneration = 172;
constexpr uint8_t kModel238 = 238;
}  // namespace

// The answer rests on the identity alone, so Identify_Model must run first, and the carrier and
// model_index, where they can be read, must be set before the call.
Card_Capabilities Capabilities_Of(const Card_Identity& id) {
  const bool second = id.model == kModelSecondGeneration || id.model == kModelQSC;
  Card_Capabilities c{};
  c.qsc_chipset = id.model == kModelQSC;
  c.second_generation = second;
  c.rssi = id.build_base == 1 && (second || id.firmware > 133);
  // At build base 1, model 238 is refused at firmware 138 and accepted at 139, while models 119
  // and 172 pass at any firmware.
  c.led_control = !(id.build_base == 0 || (id.build_base == 1 && id.model == kModel238 && id.firmware < 139));
  c.brisklane = id.build_base == 1 &&
                (id.model == kModelQSC || (id.model == kModelSecondGeneration && id.firmware > 123));
  c.mass_storage = id.model == kModelQSC || (id.model == kModelSecondGeneration && id.carrier != 1);

  const bool base0 = id.build_base == 0;
  const bool base1 = id.build_base == 1;
  const bool sprint = id.carrier == 2;
  c.build_nv_items = base1;
  c.receive_power_from_rssi = base1;
  c.mip_password_check = !base0;
  // Model 153 at firmware 120 shows how the edges differ: nv_backup and eri_write are true,
  // factory_restore is false, and ERI data goes out in one request.
  c.nv_backup = !(base0 && id.firmware <= 110);
  c.eri_write = !(base0 && id.firmware < 114);
  c.factory_restore = !(base0 && id.firmware < 126);
  c.eri_write_in_one_request = (base0 && id.firmware < 126) || (id.model_index == 1 && id.firmware <= 135);
  c.mip_temp_settings = sprint && !(base0 && id.firmware < 136);
  c.event_mask = !base1 && id.firmware >= 147;
  c.activation_dates = !(base0 && !sprint);
  return c;
}

// Leaves carrier and model_index alone; StartupLoader fills them afterwards from the device info.
void Identify_Model(Card_Identity& id, uint8_t model, uint16_t firmware) {
  id.firmware = firmware;
  id.model = model;
  id.subsys_id = 50;
  if (model == kModelFirstGeneration) {
    id.build_base = 0;
  } else if (model == kModelQSC || model == kModelSecondGeneration || model == kModel238) {
    id.build_base = 1;
    id.subsys_id = 250;
  }
}
