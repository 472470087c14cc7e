#pragma once
// The WiMAX code's two ways out to the application controller: one debug-log line (`Log_Error:module:`
// with an empty module) and a feature-file query (`Get_Feature:`). Both do nothing (nullopt) while
// there is no controller.

#include <optional>
#include <string>

#include "controller_api/Controller_Services.h"

namespace wimax {

inline void WM_Log(const std::string& line) { app::Controller_Log(line); }

inline std::optional<std::string> WM_Feature(const std::string& path) {
  if (app::Controller_Services* c = app::tarvelCMAppDelegate()) return c->Get_Feature(path);
  return std::nullopt;
}

}  // namespace wimax
