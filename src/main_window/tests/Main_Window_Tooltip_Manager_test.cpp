// The tooltip manager: skinned tooltips built from the skin's "TipPopup.xml", their filmstrip
// states and texts set by name while they show, the marquee of wide texts, and the missing cases.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "main_window/NQLToolTipManager.h"
#include "support/Skin_Window_Test_Support.h"

namespace main_window {
namespace {

const char* kTips = R"(<?xml version="1.0"?>
<skin>
  <window id="WWAN tooltip" w="50" h="20"/>
  <window id="WWAN Tooltip" w="150" h="60">
    <image id="Bars" x="4" y="4" w="20" h="20" file="bars.png"/>
    <text id="RE.ConnectionStatus" x="30" y="4" w="100" h="16" size="14" face="Helvetica" initialtext="-"/>
    <scrollingtext id="Carrier1" x="30" y="24" w="40" h="16" size="14" face="Helvetica" initialtext="-"/>
  </window>
</skin>)";

struct Tip_Controller : skintest::Fake_Controller {
  void Log_Error(const std::string& message, const std::string&) override { debug.push_back(message); }
};

struct Tooltips : ::testing::Test {
  void SetUp() override {
    skintest::Qt_App();
    bundle.Write("Defaults_Encrypted/Skins/Default/SkinTip/TipPopup.xml", kTips);
    bundle.Write_Image("Defaults_Encrypted/Skins/Velm1/SkinTip/bars.png",
                       skintest::Filmstrip(20, 20, {Qt::red, Qt::green, Qt::blue}));
  }
  // A built view, released by the test.
  std::unique_ptr<QWidget> Build(const std::string& key) { return std::unique_ptr<QWidget>(manager.loadViewFromXML(key)); }
  QWidget* Strip() {
    return manager.Get_Tooltip_Views().at("Bars")->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  }

  skintest::Manual_Main_Clock clock;
  skintest::Temp_Bundle bundle;
  Tip_Controller controller;
  NQLToolTipManager manager;
};

TEST_F(Tooltips, KeyNamesTheWindowElementExactlyAndTheViewHasItsSizePlusFour) {
  auto view = Build("$$WWAN Tooltip");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->size(), QSize(154, 64));
  EXPECT_EQ(manager.currentToolTipViewName(), "$$WWAN Tooltip");
  EXPECT_TRUE(manager.Is_Tooltip_Visible());
  EXPECT_TRUE(manager.Is_Scroll_Timer_Running());
  EXPECT_TRUE(controller.Logged("Building Custom View For $$WWAN Tooltip"));
  EXPECT_TRUE(controller.Logged("First Custom ToolTip: Loading XML"));
  EXPECT_FALSE(Build("$$Missing"));
  auto other = Build("$$WWAN tooltip");  // another window: the letter case counts
  ASSERT_TRUE(other);
  EXPECT_EQ(other->size(), QSize(54, 24));
}

TEST_F(Tooltips, FilmstripStatesAreClampedToTheStrip) {
  auto view = Build("$$WWAN Tooltip");
  ASSERT_TRUE(view && Strip());
  // y of the strip in the view (downwards): slice n shows at −20 × n.
  const std::pair<int, int> cases[] = {{0, 0}, {2, -40}, {7, -40}, {-1, 0}, {1, -20}};
  for (auto [state, y] : cases) {
    manager.setState_In_Tooltip(state, "Bars");
    EXPECT_EQ(Strip()->y(), y) << state;
  }
  manager.setState_In_Tooltip(1, "No Such View");  // ignored
  manager.closeTooltip("$$WWAN Tooltip");
  manager.setState_In_Tooltip(0, "Bars");  // not showing: ignored
  EXPECT_EQ(Strip()->y(), -20);
}

TEST_F(Tooltips, TextsAreFoundByTheLastKeyPartOrThatNameWithOne) {
  auto view = Build("$$WWAN Tooltip");
  ASSERT_TRUE(view);
  manager.Update_Textfield_In_Tooltip("Connected", "text:RE.Area:RE.ConnectionStatus");
  auto* status = qobject_cast<QLabel*>(manager.Get_Tooltip_Views().at("RE.ConnectionStatus").data());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text(), "Connected");
  manager.Update_Textfield_In_Tooltip("A carrier with a long name", "scrollingtext:Top:Carrier");
  auto* scroll = qobject_cast<QScrollArea*>(manager.Get_Tooltip_Views().at("Carrier1").data());
  ASSERT_TRUE(scroll);
  auto* field = qobject_cast<QLabel*>(scroll->widget());
  EXPECT_EQ(field->text(), "A carrier with a long name");
  EXPECT_EQ(field->width(), field->fontMetrics().horizontalAdvance(field->text()) + 10);
}

TEST_F(Tooltips, MarqueeScrollsWideTextsToTheEndAndBackEverySixSeconds) {
  auto view = Build("$$WWAN Tooltip");
  ASSERT_TRUE(view);
  manager.Update_Textfield_In_Tooltip("A carrier with a very long name indeed", "Carrier");
  auto* scroll = qobject_cast<QScrollArea*>(manager.Get_Tooltip_Views().at("Carrier1").data());
  QScrollBar* bar = scroll->horizontalScrollBar();
  // Phase from the clock: the manual clock starts at the reference date (phase 0).
  clock.Advance(1.5);  // a quarter of the period: half way out
  const int half = bar->value();
  clock.Advance(1.5);  // the far end
  const int end = bar->value();
  EXPECT_GT(end, 0);
  EXPECT_NEAR(half, end / 2, 2);
  clock.Advance(3.0);  // back at the start
  EXPECT_LT(bar->value(), end / 10);  // within the last timer step of the start
  // A closed tooltip stops the marquee; another key does not close it.
  manager.closeTooltip("$$Other");
  EXPECT_TRUE(manager.Is_Tooltip_Visible());
  manager.closeTooltip("$$WWAN Tooltip");
  EXPECT_FALSE(manager.Is_Scroll_Timer_Running());
}

TEST_F(Tooltips, ChosenSkinWithoutATooltipFileHasNoCustomTooltipsAndTheDefaultIsNotTried) {
  controller.skin_Choice = 2;
  EXPECT_FALSE(Build("$$WWAN Tooltip"));
  bundle.Write("Defaults_Encrypted/Skins/Velm2/SkinTip/TipPopup.xml", kTips);
  EXPECT_TRUE(Build("$$WWAN Tooltip"));  // tried again at the next request
}

}  // namespace
}  // namespace main_window
