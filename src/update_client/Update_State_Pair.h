#pragma once
// The position of one of the update client's state machines: major 0 means idle.

#include <cstdint>

namespace update_client {

struct Update_State_Pair {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  bool operator==(const Update_State_Pair&) const = default;
};

}  // namespace update_client
