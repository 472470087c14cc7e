#pragma once
// Where the system's power messages come from and where the answer to a sleep request goes: the
// platform layer that System_Sleep_Stages registers with. On Linux it is logind
// (Logind_Power_Source); tests give a fake or logind's mock on a private bus.
//
// Messages use the values of Power_Message (TarvelCMAppDelegate.h); the argument identifies the
// request to answer. Main thread only.

#include <cstdint>
#include <functional>

namespace application {

class Power_Source {
 public:
  using Deliver = std::function<void(std::uint32_t message, std::uint32_t argument)>;
  virtual ~Power_Source() = default;
  // Starts delivering messages to `deliver` on the main thread; false when the system refused.
  virtual bool Register(Deliver deliver) = 0;
  virtual void Deregister() = 0;
  // Lets the system go on with the power change of `argument` (permitted) or asks it not to.
  virtual bool Allow_Power_Change(std::uint32_t argument) = 0;
  virtual bool Cancel_Power_Change(std::uint32_t argument) = 0;
};

}  // namespace application
