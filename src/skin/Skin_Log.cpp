/*
 * Each line goes first to the observer, when one is set, then to the app's log.
 */
#include "skin/Skin_Log.h"

#include "controller_api/Controller_Services.h"

namespace skin {
namespace {
// Built on first use, so logging during another file's static initialisation finds it constructed.
std::function<void(Skin_Log_Channel, const std::string&)>& observer() {
  static std::function<void(Skin_Log_Channel, const std::string&)> o;
  return o;
}
}  // namespace

void Log_Debug(const std::string& line) {
  if (auto& o = observer()) o(Skin_Log_Channel::Debug, line);
  app::Controller_Log(line);
}

void Log_Console(const std::string& line) {
  if (auto& o = observer()) o(Skin_Log_Channel::Console, line);
  app::Console_Log(line);
}

void Set_Skin_Log_Observer(std::function<void(Skin_Log_Channel, const std::string&)> o) { observer() = std::move(o); }

}  // namespace skin
