// The one place that knows the card models by number.
#include "modemkit/Card_Capabilities.h"

namespace {
constexpr uint8_t kModelFirstGeneration = 153;
constexpr uint8_t kModelQSC = 119;
constexpr uint8_t kModelSecondGeneration = 172;
constexpr uint8_t kModel238 = 238;
}  // namespace

Card_Capabilities Capabilities_Of(const Card_Identity& id) {
  const bool second = id.model == kModelSecondGeneration || id.model == kModelQSC;
  Card_Capabilities c{};
  c.qsc_chipset = id.model == kModelQSC;
  c.second_generation = second;
  c.rssi = id.build_base == 1 && (second || id.firmware > 133);
  c.led_control = !(id.build_base == 0 || (id.build_base == 1 && id.model == kModel238 && id.firmware < 139));
  c.brisklane = id.build_base == 1 &&
                (id.model == kModelQSC || (id.model == kModelSecondGeneration && id.firmware > 123));
  c.mass_storage = id.model == kModelQSC || (id.model == kModelSecondGeneration && id.carrier != 1);
  return c;
}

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
