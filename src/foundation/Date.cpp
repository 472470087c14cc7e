/*
 * Reads the system clock and rebases it from 1970 to 2001.
 */
#include "foundation/Date.h"

#include <chrono>

namespace fnd {

Date Date::now() {
  using namespace std::chrono;
  const double s = duration<double>(system_clock::now().time_since_epoch()).count();
  return Date::from1970(s);
}

}  // namespace fnd
