// A started modemkit on a simulated card, with the protocol's seconds shortened.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "modemkit/Diag_Commands.h"
#include "modemkit/Diag_Dispatcher.h"
#include "modemkit/Diag_Loader.h"
#include "modemkit/Modemkit.h"
#include "modemkit/Network_Info.h"
#include "modemkit/NV_Items.h"
#include "sim/card/Sim_Card.h"

namespace mktest {

// Milliseconds per protocol second in tests: long enough for a loaded machine to answer, short
// enough for time-outs to pass quickly.
inline constexpr uint32_t kUnitMs = 250;

// Records every callback raised.
struct Callback_Log {
  struct Entry {
    uint16_t type;
    uint16_t code;
    uint32_t value;
    std::vector<uint8_t> data;
    std::vector<uint16_t> pns;  // type 18
  };
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Entry> entries;

  static Callback_Log& instance();
  static void record(Modemkit_Callback_Record* r);
  void clear();
  std::vector<Entry> of_type(uint16_t type);
  bool wait_for(uint16_t type, size_t count, int timeout_ms);
};

// Registers the recording callback for every registrable type.
void register_all_callbacks();
void clear_all_callbacks();

int start_on(const std::string& path);
// Shuts the loader down (if started) and waits until its reader has ended.
void stop_and_wait();

class CardTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Sets the card's identity before start-up.
  virtual void configure(sim::Card_State&) {}
  void start();

  std::unique_ptr<sim::Sim_Card> card;
};

// A started model 172 card (firmware 140, "FLUXS720") whose start-up requests are cleared: the card
// the command and NV item tests talk to.
class StartedCardTest : public CardTest {
 protected:
  void configure(sim::Card_State& s) override {
    s.model = 172;
    s.firmware = 140;
    s.model_name = "FLUXS720";
  }
  void SetUp() override {
    CardTest::SetUp();
    start();
    card->clear_requests();
  }
};

}  // namespace mktest
