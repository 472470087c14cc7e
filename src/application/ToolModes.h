#pragma once
// The two hidden command-line tool modes of the airdeck executable. With three or more argument
// words (the program name is word 0) and word 1 exactly
//   "quietHarborTimberLanterns"  create-service mode: CreateService(word 3, word 2, flags from
//                                word 4: "SAVE.SERVICE" or "MOVE.SERVICE.TO.TOP"), report on
//                                standard output, exit status 0;
//   "zavovari"                   change-config mode: ChangeConfigMethod(word 2, word 3);
// the program runs that mode and ends. Anything else starts the application.
//
// Missing trailing words are never read: the create-service mode without a service key runs
// with an empty one (a new service), the change-config mode without a method fails.

#include <optional>

namespace application {

constexpr const char* kCreateServiceModeWord = "quietHarborTimberLanterns";
constexpr const char* kChangeConfigModeWord = "zavovari";
constexpr const char* kSaveServiceOption = "SAVE.SERVICE";
constexpr const char* kMoveServiceToTopOption = "MOVE.SERVICE.TO.TOP";

// The tool mode's exit status, or nullopt when the application is to start. Only argv[0] to
// argv[argc - 1] are read.
std::optional<int> runToolMode(int argc, char** argv);

}  // namespace application
