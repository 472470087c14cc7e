#pragma once
// The controller's skin role while a skin tree is built. Building a tree asks for the role at
// nearly every item, and each app::Controller_Skin() is a cross-cast of the registered controller.
// While a Skin_Build_Controller_Scope lives on a thread, Build_Controller_Skin() on that thread
// answers the role found when the scope began, for as long as that same controller is the
// registered one; outside a scope, or once another controller (or none) is registered, it answers
// what app::Controller_Skin() answers. Scopes nest.

#include "controller_api/Controller_Skin_Services.h"

namespace skin {

class Skin_Build_Controller_Scope {
 public:
  Skin_Build_Controller_Scope();
  ~Skin_Build_Controller_Scope();
  Skin_Build_Controller_Scope(const Skin_Build_Controller_Scope&) = delete;
  Skin_Build_Controller_Scope& operator=(const Skin_Build_Controller_Scope&) = delete;

 private:
  bool saved_Active;
  app::Controller_Services* saved_Controller;
  app::Controller_Skin_Services* saved_Skin;
};

// app::Controller_Skin(), looked up once per scope.
app::Controller_Skin_Services* Build_Controller_Skin();

}  // namespace skin
