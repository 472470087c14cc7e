// The controller's skin role while a tree is built: looked up once per scope, and still the role of
// whichever controller is registered when that changes during the scope.
#include <gtest/gtest.h>

#include "skin/Skin_Build_Controller_Scope.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "support/Skin_Test_Support.h"

namespace {

// A controller that does not take the skin role.
struct Plain_Controller : app::Controller_Services_Defaults {};

app::Controller_Skin_Services* Role_Of(skintest::Fake_Controller& c) { return &c; }

TEST(SkinBuildControllerScope, FollowsTheRegisteredController) {
  EXPECT_EQ(skin::Build_Controller_Skin(), nullptr);
  skintest::Fake_Controller first;
  Plain_Controller plain;
  {
    skin::Skin_Build_Controller_Scope scope;
    EXPECT_EQ(skin::Build_Controller_Skin(), Role_Of(first));
    app::Set_Tarvel_CM_App_Delegate(&plain);
    EXPECT_EQ(skin::Build_Controller_Skin(), nullptr);
    {
      skin::Skin_Build_Controller_Scope inner;
      EXPECT_EQ(skin::Build_Controller_Skin(), nullptr);
      app::Set_Tarvel_CM_App_Delegate(&first);
      EXPECT_EQ(skin::Build_Controller_Skin(), Role_Of(first));
    }
    EXPECT_EQ(skin::Build_Controller_Skin(), Role_Of(first));
    {
      skintest::Fake_Controller second;  // registers itself, and clears the registration when it goes
      EXPECT_EQ(skin::Build_Controller_Skin(), Role_Of(second));
    }
    EXPECT_EQ(skin::Build_Controller_Skin(), nullptr);
    app::Set_Tarvel_CM_App_Delegate(&first);
  }
  EXPECT_EQ(skin::Build_Controller_Skin(), app::Controller_Skin());
  EXPECT_EQ(skin::Build_Controller_Skin(), Role_Of(first));
}

}  // namespace
