#pragma once
// The one way every module reaches the application controller (TarvelCMAppDelegate): the
// controller implements the role interfaces of this folder, registers itself with
// Set_Tarvel_CM_App_Delegate() when it is created (and clears it when it goes), and modules find it
// with tarvelCMAppDelegate(), which answers nullptr while no controller exists. Modules then behave
// as they do before start-up (lines to the debug log are dropped, and so on).
//
// Controller_Services is the core every controller offers: logging and localised texts, the
// settings-driven window and menu effects, and the registries with the device-history policy. A
// subsystem that needs more of the controller declares a role of its own in this folder and reaches
// it with Controller_Role<Role>(), which answers nullptr when there is no controller or when the
// controller does not take that role.
//
// Every operation of every role is pure virtual: the controller answers each one itself, and an
// operation whose work this build lacks says so through app::Not_Available_In_This_Build. Test
// fakes derive from the defaults classes of tests/support/Controller_Role_Defaults.h and implement
// only what they look at. Header-only on purpose: this
// folder sits below every subsystem and includes nothing but the foundation.

#include <atomic>

#include "controller_api/Controller_Logging_Services.h"
#include "controller_api/Controller_Registry_Services.h"
#include "controller_api/Controller_Window_Effects.h"

namespace app {

class Controller_Services : public Controller_Logging_Services,
                            public Controller_Window_Effects,
                            public Controller_Registry_Services {
 public:
  ~Controller_Services() override = default;
};

namespace detail {
inline std::atomic<Controller_Services*> g_controller{nullptr};
}

// The application delegate's `tarvelCMAppDelegate`: the controller, or nullptr.
inline Controller_Services* tarvelCMAppDelegate() { return detail::g_controller.load(std::memory_order_acquire); }
inline void Set_Tarvel_CM_App_Delegate(Controller_Services* controller) {
  detail::g_controller.store(controller, std::memory_order_release);
}

// The registered controller in one of its further roles, or nullptr.
template <typename Role>
Role* Controller_Role() {
  return dynamic_cast<Role*>(tarvelCMAppDelegate());
}

// `Log_Error:module:` with an empty module; dropped while there is no controller.
inline void Controller_Log(const std::string& line) {
  if (Controller_Services* c = tarvelCMAppDelegate()) c->Log_Error(line, "");
}
// `Log_Error:module:`; dropped while there is no controller.
inline void Controller_Log(const std::string& line, const std::string& module) {
  if (Controller_Services* c = tarvelCMAppDelegate()) c->Log_Error(line, module);
}

// `Get_Multilanguage_String:`; "#####" while there is no controller.
inline std::string Controller_Text(const std::string& key) {
  if (Controller_Services* c = tarvelCMAppDelegate()) return c->Get_Multilanguage_String(key);
  return "#####";
}

}  // namespace app
