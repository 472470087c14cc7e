/*
 * Checks how a card's identity is turned into the set of operations the library offers for it.
 * Identify_Model writes model, firmware, build base and subsystem into a Card_Identity, a test
 * adds the carrier or model index where these matter, and Capabilities_Of derives the flags from
 * the result. No card, real or simulated, takes part. Many table rows sit in pairs on both sides
 * of a firmware threshold, so a limit moved by one fails a row.
 */
#include "modemkit/Card_Capabilities.h"

#include <gtest/gtest.h>

namespace {

// One table row: the identity first, then the expected flags. Rows are filled by position, so a
// flag added here must go into the same place in every row.
struct Capability_Case {
  uint8_t model;
  uint16_t firmware;
  bool qsc, second_generation, rssi, led, brisklane;
};

}  // namespace

// Every model decision of the library from the identity start-up reads, at the firmware edges.
TEST(CardCapabilities, EachModelAndFirmwareEdge) {
  // The pairs mark the limits: brisklane starts at 124 on model 172, while on model 238 RSSI
  // starts at 134 and LED control at 139.
  const Capability_Case cases[] = {
      {153, 200, false, false, false, false, false},  // build base 0: no RSSI command, no LED control
      {119, 100, true, true, true, true, true},
      {172, 123, false, true, true, true, false},
      {172, 124, false, true, true, true, true},
      {238, 133, false, false, false, false, false},
      {238, 134, false, false, true, false, false},
      {238, 138, false, false, true, false, false},
      {238, 139, false, false, true, true, false},
      {99, 300, false, false, false, false, false},  // an unknown model keeps build base 0
  };
  for (const auto& c : cases) {
    Card_Identity id;
    Identify_Model(id, c.model, c.firmware);
    const Card_Capabilities caps = Capabilities_Of(id);
    // Names the failing row. to_string prints the uint8_t model as a number, where streaming it
    // directly would print a character.
    const std::string what = "model " + std::to_string(c.model) + " firmware " + std::to_string(c.firmware);
    EXPECT_EQ(caps.qsc_chipset, c.qsc) << what;
    EXPECT_EQ(caps.second_generation, c.second_generation) << what;
    EXPECT_EQ(caps.rssi, c.rssi) << what;
    EXPECT_EQ(caps.led_control, c.led) << what;
    EXPECT_EQ(caps.brisklane, c.brisklane) << what;
  }
}

// Mass storage hangs on the carrier as well: model 172 of Verizon Wireless has none.
TEST(CardCapabilities, MassStorageByModelAndCarrier) {
  // Carrier 1 takes mass storage from model 172 but not from model 119, so neither field decides
  // alone.
  const struct {
    uint8_t model;
    uint32_t carrier;
    bool mass_storage;
  } cases[] = {{119, 1, true}, {172, 0, true}, {172, 1, false}, {172, 2, true}, {238, 2, false}, {153, 2, false}};
  for (const auto& c : cases) {
    Card_Identity id;
    Identify_Model(id, c.model, 140);
    id.carrier = c.carrier;
    EXPECT_EQ(Capabilities_Of(id).mass_storage, c.mass_storage) << int(c.model) << " carrier " << c.carrier;
  }
}

// One identity is reused through all the calls on purpose, because what an unknown model leaves
// untouched only shows on an identity that was filled before.
TEST(CardCapabilities, IdentificationSetsBuildBaseAndSubsystem) {
  Card_Identity id;
  Identify_Model(id, 172, 140);
  EXPECT_EQ(id.model, 172);
  EXPECT_EQ(id.firmware, 140);
  EXPECT_EQ(id.build_base, 1);
  EXPECT_EQ(id.subsys_id, 250);
  Identify_Model(id, 153, 120);
  EXPECT_EQ(id.build_base, 0);
  EXPECT_EQ(id.subsys_id, 50);
  // A model of neither family keeps the build base it had and the card maker's first subsystem.
  Identify_Model(id, 238, 120);
  // Model 153 had set the build base to 0, so the 1 seen below can only stem from the call for
  // 238. The subsystem is 50 here, not the 250 of model 172.
  Identify_Model(id, 99, 120);
  EXPECT_EQ(id.build_base, 1);
  EXPECT_EQ(id.subsys_id, 50);
}

// The card maker's commands that hang on the build base, the firmware revision and the carrier.
TEST(CardCapabilities, CommandsAtTheirFirmwareEdges) {
  struct Case {
    uint8_t model;
    uint16_t firmware;
    uint32_t carrier;
    // Matters in the row for model 172 at firmware 135, where index 1 goes with the single-request
    // ERI write; at 136 the same index no longer has it.
    uint32_t model_index;
    // The flags are independent: at firmware 110 eri_one_request is true although eri_write is
    // still false, so eri_write has to be asked first. build_items stands for three capabilities
    // that change together in these rows.
    bool nv_backup, eri_write, factory_restore, eri_one_request, mip_temp, event_mask, dates, build_items;
  } cases[] = {
      {153, 110, 2, 0, false, false, false, true, false, false, true, false},
      {153, 111, 2, 0, true, false, false, true, false, false, true, false},
      {153, 114, 2, 0, true, true, false, true, false, false, true, false},
      {153, 126, 2, 0, true, true, true, false, false, false, true, false},
      {153, 136, 2, 0, true, true, true, false, true, false, true, false},
      {153, 136, 1, 0, true, true, true, false, false, false, false, false},
      {153, 147, 0, 0, true, true, true, false, false, true, false, false},
      {172, 100, 2, 0, true, true, true, false, true, false, true, true},
      {172, 135, 1, 1, true, true, true, true, false, false, true, true},
      {172, 136, 1, 1, true, true, true, false, false, false, true, true},
      {172, 150, 0, 0, true, true, true, false, false, false, true, true},
  };
  for (const auto& c : cases) {
    Card_Identity id;
    Identify_Model(id, c.model, c.firmware);
    id.carrier = c.carrier;
    id.model_index = c.model_index;
    const Card_Capabilities caps = Capabilities_Of(id);
    const std::string what = "model " + std::to_string(c.model) + " firmware " + std::to_string(c.firmware) +
                             " carrier " + std::to_string(c.carrier);
    EXPECT_EQ(caps.nv_backup, c.nv_backup) << what;
    EXPECT_EQ(caps.eri_write, c.eri_write) << what;
    EXPECT_EQ(caps.factory_restore, c.factory_restore) << what;
    EXPECT_EQ(caps.eri_write_in_one_request, c.eri_one_request) << what;
    EXPECT_EQ(caps.mip_temp_settings, c.mip_temp) << what;
    EXPECT_EQ(caps.event_mask, c.event_mask) << what;
    EXPECT_EQ(caps.activation_dates, c.dates) << what;
    EXPECT_EQ(caps.build_nv_items, c.build_items) << what;
    EXPECT_EQ(caps.receive_power_from_rssi, c.build_items) << what;
    EXPECT_EQ(caps.mip_password_check, c.build_items) << what;
  }
}
