/*
 * Compares the program's argument words with the two mode words and hands control to the matching
 * operation, whose result becomes the exit status; otherwise it returns nullopt and the
 * application starts.
 */
#include "application/ToolModes.h"

#include <cstring>

#include "application/ChangeConfigMethod.h"
#include "privhelper/CreateService.h"

namespace application {

std::optional<int> runToolMode(int argc, char** argv) {
  if (argc < 3 || !argv || !argv[1]) return std::nullopt;
  if (std::strcmp(argv[1], kCreateServiceModeWord) == 0) {
    const char* path = argv[2];
    const char* oldKey = argc > 3 && argv[3] ? argv[3] : "";
    const char* option = argc > 4 ? argv[4] : nullptr;
    // An unknown option word is not an error; both flags stay false.
    bool save = option && std::strcmp(option, kSaveServiceOption) == 0;
    bool move = option && std::strcmp(option, kMoveServiceToTopOption) == 0;
    return privhelper::CreateService(oldKey, path, save, move, nullptr);
  }
  if (std::strcmp(argv[1], kChangeConfigModeWord) == 0)
    return ChangeConfigMethod(argv[2], argc > 3 ? argv[3] : nullptr);
  return std::nullopt;
}

}  // namespace application
