// What the card that start-up identified is and what it can do. The card reports a model number,
// a firmware revision and (through its model) a build base; every decision that depends on the
// model is a field of Card_Capabilities, answered in one place from the identity.
#pragma once

#include <cstdint>

struct Card_Identity {
  uint8_t model = 153;        // the model number of the version reply
  uint16_t firmware = 0;      // the firmware revision of the version reply
  uint8_t build_base = 0;     // 0 for model 153, 1 for models 119, 172 and 238
  uint8_t subsys_id = 50;     // the DIAG subsystem of the card maker's commands
  uint32_t carrier = 0;       // 0 unknown, 1 Verizon Wireless, 2 Sprint
  uint32_t model_index = 0;   // index into the model-name table (0 unknown)
  char model_name[32] = {};
  int big_endian = 0;         // the card's byte order
};

struct Card_Capabilities {
  bool qsc_chipset;        // model 119: the QSC chipset (its GPS fix form, its extra log packets)
  bool second_generation;  // models 119 and 172: the OMA session event, the memory-card slot
  bool rssi;               // build base 1, and on model 238 only from firmware 134 on
  bool led_control;        // build base 1, and on model 238 only from firmware 139 on
  bool brisklane;          // model 119, and model 172 from firmware 124 on
  bool mass_storage;       // model 119, and model 172 but for Verizon Wireless
};

Card_Capabilities Capabilities_Of(const Card_Identity& identity);

// Sets the build base and the DIAG subsystem of the model and firmware a version reply gave.
void Identify_Model(Card_Identity& identity, uint8_t model, uint16_t firmware);
