// The updates-found dialog: the count in its information text, the codes of confirm, custom, cancel
// and close box, one conclusion however often it is asked, and the window that stays until the
// controller acknowledges; shown offscreen in each state.

// The update client's headers (through the test support) come before any Qt header.
#include "support/Update_Windows_Test_Support.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "app_services/tests/support/Alert_Driver.h"
#include "update_content/windows/Update_Manager_Dialog_CCS_Accept.h"
#include "wimax/tests/support/Window_Test_Support.h"

namespace update_content::test {
namespace {

using Dialog = Update_Manager_Dialog_CCS_Accept;

struct Accept_Dialog : ::testing::Test {
  Accept_Dialog() { app::testing::gui(); }
  // A dialog as the controller makes it: counts first, then the window.
  std::unique_ptr<Dialog> Make(std::uint32_t visible) {
    auto dialog = std::make_unique<Dialog>();
    dialog->Set_Visible_Update_Packages(visible);
    dialog->Set_Invisible_Update_Packages(2);
    EXPECT_NE(dialog->window(), nullptr);
    return dialog;
  }
  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  Windows_Controller controller;
};

TEST_F(Accept_Dialog, TheInformationTextCarriesTheVisibleCount) {
  for (std::uint32_t count : {3u, 10u, 12u}) {
    auto dialog = Make(count);
    EXPECT_EQ(dialog->Get_Information_String()->text().toStdString(), "Found " + std::to_string(count) + " Updates.");
    EXPECT_TRUE(dialog->Get_Choice(0)->isChecked());
    EXPECT_FALSE(dialog->Get_Choice(1)->isChecked());
  }
  // Before the controller is fully started the dialog keeps its layout's own text.
  controller.started = false;
  EXPECT_EQ(Make(5)->Get_Information_String()->text().toStdString(), "Found 0 Updates.");
}

TEST_F(Accept_Dialog, EachWayOutEndsWithItsCode) {
  struct Case {
    const char* name;
    std::function<void(Dialog&)> act;
    int code;
  } cases[] = {
      {"confirm untouched", [](Dialog& d) { d.Get_Confirm_Button()->click(); }, 2000},
      {"custom then confirm", [](Dialog& d) { d.Get_Choice(1)->click(); d.Get_Confirm_Button()->click(); }, 2001},
      {"custom then cancel", [](Dialog& d) { d.Get_Choice(1)->click(); d.Get_Cancel_Button()->click(); }, 0},
      {"close box", [](Dialog& d) { d.window()->close(); }, 0},
      {"confirm twice then cancel", [](Dialog& d) {
         d.Get_Confirm_Button()->click();
         d.Get_Confirm_Button()->click();
         d.Get_Cancel_Button()->click();
       }, 2000},
  };
  for (const Case& c : cases) {
    auto dialog = Make(4);
    c.act(*dialog);
    EXPECT_EQ(dialog->Get_Result(), std::optional<int>(c.code)) << c.name;
  }
}

TEST_F(Accept_Dialog, TheWindowStaysUntilTheControllerAcknowledges) {
  auto dialog = Make(3);
  dialog->window()->show();
  EXPECT_FALSE(dialog->window()->close());
  EXPECT_TRUE(dialog->window()->isVisible());
  EXPECT_EQ(dialog->Get_Result(), std::optional<int>(0));
  dialog->Set_Stop_Session_Acknowledged(true);
  dialog->Delete_Window_Structures();
  EXPECT_EQ(dialog->Get_Our_Window(), nullptr);
}

TEST_F(Accept_Dialog, TheModalRunStopsOnceWithTheCode) {
  for (bool custom : {false, true}) {
    auto dialog = Make(7);
    QTimer act;
    act.setSingleShot(true);
    QObject::connect(&act, &QTimer::timeout, [&] {
      if (custom) dialog->Get_Choice(1)->click();
      wimax::test::saveScreenshot(dialog->window(), custom ? "update_accept_custom" : "update_accept_automatic");
      dialog->Get_Confirm_Button()->click();
      dialog->Get_Confirm_Button()->click();  // a second press does not stop an outer run
    });
    act.start(0);
    EXPECT_EQ(dialog->Run_Dialog(), custom ? 2001 : 2000);
    EXPECT_EQ(fnd::ModalSession::depth(), 0);
  }
}

TEST_F(Accept_Dialog, KestrelCanadaOffersNoCustomInstallation) {
  controller.kestrel = true;
  auto dialog = Make(2);
  EXPECT_FALSE(dialog->Get_Choice(1)->isEnabled());
  wimax::test::saveScreenshot(dialog->window(), "update_accept_custom_disabled");
  dialog->Get_Cancel_Button()->click();
  EXPECT_EQ(dialog->Get_Result(), std::optional<int>(0));
}

}  // namespace
}  // namespace update_content::test
