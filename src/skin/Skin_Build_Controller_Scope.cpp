/*
 * Each scope saves the thread's current state in itself and puts it back when it ends, so nested
 * scopes must end in reverse order, on the thread that began them.
 */
#include "skin/Skin_Build_Controller_Scope.h"

namespace skin {
namespace {

struct Scope_State {
  // Tells an open scope from none, since both pointers may be null inside one: with no controller
  // registered, the cast of null gives a null role.
  bool active = false;
  app::Controller_Services* controller = nullptr;
  app::Controller_Skin_Services* skin = nullptr;
};

thread_local Scope_State current;

}  // namespace

Skin_Build_Controller_Scope::Skin_Build_Controller_Scope()
    : saved_Active(current.active), saved_Controller(current.controller), saved_Skin(current.skin) {
  current.controller = app::tarvelCMAppDelegate();
  current.skin = dynamic_cast<app::Controller_Skin_Services*>(current.controller);
  current.active = true;
}

Skin_Build_Controller_Scope::~Skin_Build_Controller_Scope() {
  current.active = saved_Active;
  current.controller = saved_Controller;
  current.skin = saved_Skin;
}

app::Controller_Skin_Services* Build_Controller_Skin() {
  if (current.active && app::tarvelCMAppDelegate() == current.controller) return current.skin;
  return app::Controller_Skin();
}

}  // namespace skin
