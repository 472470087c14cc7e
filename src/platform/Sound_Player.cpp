// The desktop sound player on libcanberra.

#include "platform/Sound_Player.h"

#include <canberra.h>

namespace platform {

namespace {

class Canberra_Sound_Player : public Sound_Player {
 public:
  ~Canberra_Sound_Player() override {
    if (context) ca_context_destroy(context);
  }

  bool Play_File(const std::string& path, std::string* reason) override {
    int result = Open();
    // Each sound gets its own id, so a new one does not cut the one playing short.
    if (result == CA_SUCCESS)
      result = ca_context_play(context, ++next_Id, CA_PROP_MEDIA_FILENAME, path.c_str(), CA_PROP_EVENT_DESCRIPTION,
                               "airdeck event sound", nullptr);
    if (result == CA_SUCCESS) return true;
    if (reason) *reason = ca_strerror(result);
    return false;
  }

 private:
  // Makes and opens the context on first use (the sound server is looked for then).
  int Open() {
    if (opened) return CA_SUCCESS;
    int result = context ? CA_SUCCESS : ca_context_create(&context);
    if (result == CA_SUCCESS) result = ca_context_open(context);
    opened = result == CA_SUCCESS;
    return result;
  }

  ca_context* context = nullptr;
  bool opened = false;
  std::uint32_t next_Id = 0;
};

}  // namespace

std::unique_ptr<Sound_Player> Sound_Player::Make_System_Player() { return std::make_unique<Canberra_Sound_Player>(); }

}  // namespace platform
