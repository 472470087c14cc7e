// The desktop sound player: a file that cannot be played (missing, or no sound output on this
// machine) is refused with a reason instead of failing silently or blocking.

#include <gtest/gtest.h>

#include "platform/Sound_Player.h"

namespace {

TEST(SoundPlayer, AFileThatCannotBePlayedIsRefusedWithAReason) {
  std::unique_ptr<platform::Sound_Player> player = platform::Sound_Player::Make_System_Player();
  std::string reason;
  EXPECT_FALSE(player->Play_File("/nonexistent/airdeck/none.wav", &reason));
  EXPECT_FALSE(reason.empty());
  // A second refusal works the same (the player stays usable), and the reason is optional.
  EXPECT_FALSE(player->Play_File("/nonexistent/airdeck/none.wav", nullptr));
}

}  // namespace
