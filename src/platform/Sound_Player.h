#pragma once
// Sound_Player: plays a sound file once through the desktop's sound service (libcanberra, which
// uses PulseAudio or ALSA), in place of the system's sound objects. Where there is no sound output
// (no audio device, no sound server) a play fails with the reason, and nothing is heard.
//
// Main thread only.

#include <memory>
#include <string>

namespace platform {

class Sound_Player {
 public:
  virtual ~Sound_Player() = default;

  // Starts playing the file once and returns at once; false, with the reason in `reason`
  // (optional), when it cannot be played.
  virtual bool Play_File(const std::string& path, std::string* reason) = 0;

  // The player of the desktop's sound service.
  static std::unique_ptr<Sound_Player> Make_System_Player();
};

}  // namespace platform
