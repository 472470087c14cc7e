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
  uint32_t model_index = 0;   // index into the model-name table (0 unknown; 1 the first named model)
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

  // The build base's own NV items from 10000 on (activation control, the activation and
  // refurbishing dates) and its receive power from the RSSI command: build base 1.
  bool build_nv_items;
  bool receive_power_from_rssi;
  bool mip_password_check;        // build base 1
  // Commands that build base 0 has only from a firmware revision on.
  bool nv_backup;                 // build base 0 from firmware 111 on
  bool eri_write;                 // build base 0 from firmware 114 on
  bool factory_restore;           // build base 0 from firmware 126 on
  bool eri_write_in_one_request;  // build base 0 below firmware 126, the first named model up to 135
  bool mip_temp_settings;         // Sprint cards, on build base 0 from firmware 136 on
  bool event_mask;                // build base 0 from firmware 147 on (build base 1 has none)
  bool activation_dates;          // refused on build base 0 but for Sprint cards
};

// What the identified card can do; the card session fills its record with this once start-up has
// read the identity.
Card_Capabilities Capabilities_Of(const Card_Identity& identity);

// Sets the build base and the DIAG subsystem of the model and firmware a version reply gave.
void Identify_Model(Card_Identity& identity, uint8_t model, uint16_t firmware);
