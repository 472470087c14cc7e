// Web view items over a recording web view: when the web view is made and what it loads, rounding
// of its frame, forced and unforced reloads, empty pages, file paths, the pages that may load,
// hiding and showing, release and detach.
#include "skin/Webkit_Skin_Object.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>
#include <fstream>

#include "support/Skin_Test_Host_View.h"
#include "support/Skin_Test_Support.h"
#include "support/WebView_Defaults.h"

using skin::Skin_Rect;
using skin::Webkit_Skin_Object;

namespace {

// Replaces the real web view with one that records calls, so that the tests can drive a
// Webkit_Skin_Object without a browser engine. The fixture installs a factory that builds the
// recorder when the item asks for a view; the item owns it, and the fixture keeps a bare pointer
// in last. Page requests go to the fixture's loads list, which therefore outlasts a released or
// replaced view, while the other effects are kept in the view itself. A test makes an item,
// attaches a page with a rect and a host view, then compares the recorded calls with the item's
// own state.
struct Recording_Web_View : skin::WebView_Defaults {
  explicit Recording_Web_View(Delegate& d, std::vector<std::string>* loads) : WebView_Defaults(d), loads(loads) {}
  void Load_Main_Frame_Request(const std::string& url) override { loads->push_back(url); }
  bool Can_Make_Text_Smaller() const override { return true; }
  void Make_Text_Smaller() override { ++smaller; }
  void Set_Background_Color(const QColor& c) override { background = c; }
  void Set_Allows_Scrolling(bool a) override { scrolling = a; }
  void Set_Needs_Display() override { ++redraws; }
  std::vector<std::string>* loads;
  int smaller = 0, redraws = 0;
  QColor background;
  bool scrolling = true;
};

class WebItems : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda reads can_Make at each call, so a test can make creation fail and later let it
    // succeed on the same item.
    skin::Set_Web_View_Factory([this](skin::WebView::Delegate& d) -> std::unique_ptr<skin::WebView> {
      if (!can_Make) return nullptr;
      auto v = std::make_unique<Recording_Web_View>(d, &loads);
      last = v.get();
      return v;
    });
    // Local pages are limited to the temporary bundle's resources, which PagesThatMayLoad relies
    // on.
    skin::Webkit_Skin_Object::Set_Permitted_Page_Folders(std::vector<std::string>{bundle.Resources()});
  }
  void TearDown() override {
    // The factory holds a pointer to this fixture and must not stay installed once the fixture is
    // gone.
    skin::Set_Web_View_Factory(nullptr);
    skin::Webkit_Skin_Object::Set_Permitted_Page_Folders(std::nullopt);
  }
  // Initialises an item but makes no web view yet; that waits for the first attach. The default
  // rect equals the one many tests attach with, so an equal rect does not by itself hold back the
  // first load.
  std::shared_ptr<Webkit_Skin_Object> Make(Skin_Rect rect = {0, 0, 300, 100}) {
    auto w = Webkit_Skin_Object::Create();
    Webkit_Skin_Object::Init in;
    in.id = "Theater.WebBrowser";
    in.location_Rect = rect;
    in.tool_Tip_Info = std::string("Today's news");
    EXPECT_TRUE(w->Initialize_Webkit_Skin_Object(in));
    return w;
  }
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  skintest::Test_Host_View view;
  std::vector<std::string> loads;
  // Not owned: valid only while the item still holds its web view, so it must not be followed
  // after a release.
  Recording_Web_View* last = nullptr;
  bool can_Make = true;
};

TEST_F(WebItems, FirstPageMakesTheViewWithARoundedFrame) {
  auto w = Make();
  w->Attach_Url_And_Redraw_If_Needed({10.4f, 20.6f, 300.5f, 99.5f}, "http://127.0.0.1/a.html", &view, false);
  ASSERT_TRUE(last);
  // Each value is rounded to the nearest whole number, halves upwards: 10.4 to 10, 20.6 to 21,
  // 300.5 to 301 and 99.5 to 100. The item caches the same rounded rect.
  EXPECT_EQ(last->Get_Frame(), (Skin_Rect{10, 21, 301, 100}));
  EXPECT_EQ(w->Get_Cached_Frame_Rect(), (Skin_Rect{10, 21, 301, 100}));
  // The text is made smaller by two steps when the view is set up.
  EXPECT_EQ(last->smaller, 2);
  EXPECT_EQ(last->background, QColor(Qt::black));
  EXPECT_EQ(last->Get_Host(), &view);
  EXPECT_EQ(loads, (std::vector<std::string>{"http://127.0.0.1/a.html"}));
  EXPECT_TRUE(w->Get_This_View_Already_Attached());
}

TEST_F(WebItems, ReloadsOnlyWhenForcedOrMoved) {
  auto w = Make();
  const Skin_Rect r{0, 0, 300, 100};
  w->Attach_Url_And_Redraw_If_Needed(r, "http://127.0.0.1/a.html", &view, false);
  w->Attach_Url_And_Redraw_If_Needed(r, "http://127.0.0.1/b.html", &view, false);
  EXPECT_EQ(loads.size(), 1u) << "another page, same rect, no force: nothing loads";
  w->Attach_Url_And_Redraw_If_Needed(r, "http://127.0.0.1/b.html", &view, true);
  EXPECT_EQ(loads.back(), "http://127.0.0.1/b.html");
  // Moving y from 0 to 10 is enough to load the new page without force.
  w->Attach_Url_And_Redraw_If_Needed({0, 10, 300, 100}, "http://127.0.0.1/c.html", &view, false);
  EXPECT_EQ(loads.back(), "http://127.0.0.1/c.html");
  EXPECT_EQ(last->Get_Frame(), (Skin_Rect{0, 10, 300, 100}));
  EXPECT_EQ(w->Get_Recent_Url_String(), "http://127.0.0.1/c.html");
}

TEST_F(WebItems, EmptyPageShowsTheViewWithoutTooltipAndNullReleasesIt) {
  auto w = Make();
  // Before a page is attached the tooltip is given; an empty page then suppresses it.
  EXPECT_EQ(w->Reveal_Tooltip(&view), "Today's news");
  w->Attach_Url_And_Redraw_If_Needed({0, 0, 300, 100}, "", &view, false);
  ASSERT_TRUE(w->Get_Web_View());
  EXPECT_TRUE(loads.empty());
  EXPECT_FALSE(w->Reveal_Tooltip(&view));
  // No value differs from an empty string: the empty string keeps a view and loads nothing, no
  // value makes the item give up its view.
  w->Attach_Url_And_Redraw_If_Needed({0, 0, 300, 100}, std::nullopt, &view, false);
  EXPECT_FALSE(w->Get_Web_View());
  EXPECT_FALSE(w->Get_This_View_Already_Attached());
}

TEST_F(WebItems, PagesThatMayLoad) {
  // This write also has to come before the symbolic link below, which needs the Pages folder to
  // exist.
  const std::string inside = bundle.Write("Pages/My Page.html", "<html><title>x</title></html>");
  const std::string outside_Dir = bundle.root + "/elsewhere";
  std::filesystem::create_directories(outside_Dir);
  std::ofstream(outside_Dir + "/x.html") << "x";
  std::filesystem::create_symlink(outside_Dir, bundle.Resources() + "/Pages/link");
  struct Case {
    std::string page;
    bool loads;
  };
  // The refused local pages lie outside the folder by their plain path, through a link, or through
  // ".." steps. The last two begin with the text of the resources folder, so comparing the start
  // of the string would not be enough to refuse them.
  const std::vector<Case> cases = {
      {"http://example.org/theatre", true},
      {"https://example.org/advert?x=1", true},
      {inside, true},  // a plain path with a blank: the file fallback
      {"file://" + inside, true},
      {"Pages/My Page.html", true},  // a partial path of the resources
      {outside_Dir + "/x.html", false},
      {bundle.Resources() + "/Pages/link/x.html", false},  // a link out of the folder
      {bundle.Resources() + "/Pages/../../elsewhere/x.html", false},
      {"ftp://example.org/x", false},
      {"javascript:alert(1)", false},
      {"/etc/passwd", false},
  };
  for (const auto& c : cases) {
    loads.clear();
    // A fresh item for each page, because an attached one would ignore a new page at the same rect
    // without force.
    auto w = Make();
    w->Attach_Url_And_Redraw_If_Needed({0, 0, 300, 100}, c.page, &view, false);
    // c.loads is the expectation, loads the list of recorded requests.
    EXPECT_EQ(loads.size(), c.loads ? 1u : 0u) << c.page;
    // Only the plain absolute path has its exact address checked: it must arrive as a file URL
    // with the blank encoded as %20.
    if (c.loads && !loads.empty() && c.page[0] == '/') {
      EXPECT_EQ(loads[0],
                QUrl::fromLocalFile(QString::fromStdString(c.page)).toString(QUrl::FullyEncoded).toStdString());
    }
  }
  EXPECT_TRUE(controller.Logged_Containing("page refused"));
  // Pages a link or a script opens are put to the same rule.
  auto w = Make();
  EXPECT_TRUE(w->webView_mayLoadUrl("https://example.org/next"));
  EXPECT_FALSE(w->webView_mayLoadUrl("file:///etc/passwd"));
}

TEST_F(WebItems, HidingParksTheViewAndShowingRestoresItsFrame) {
  auto w = Make();
  w->Attach_Url_And_Redraw_If_Needed({10, 20, 300, 100}, "http://127.0.0.1/", &view, false);
  w->Set_Item_Hidden_Offscreen(true);
  w->Set_Invisible(true);
  EXPECT_TRUE(last->Is_Hidden());
  // Parking lowers y by 4000, from 20 to -3980, and leaves x and the size alone.
  EXPECT_EQ(last->Get_Frame(), (Skin_Rect{10, 20 - 4000, 300, 100}));
  w->Set_Invisible(false);
  w->Set_Item_Hidden_Offscreen(false);
  EXPECT_FALSE(last->Is_Hidden());
  EXPECT_EQ(last->Get_Frame(), (Skin_Rect{10, 20, 300, 100}));
  // Resizing with the window moves the view; a redraw request reaches it.
  w->Set_Resized_Location_Rect({20.5f, 40, 600, 200}, 1);
  // The resized rect is rounded as on attaching: 20.5 becomes 21.
  EXPECT_EQ(last->Get_Frame(), (Skin_Rect{21, 40, 600, 200}));
  w->Force_Update_Of_Visible_Window_Item();
  // A count of 1 also shows that attaching, hiding and resizing asked for no redraw of their own.
  EXPECT_EQ(last->redraws, 1);
  w->Set_Allow_Autoscrollbars(false);
  EXPECT_FALSE(last->scrolling);
}

TEST_F(WebItems, ResourceCountsRestartWithEveryPage) {
  auto w = Make();
  w->Attach_Url_And_Redraw_If_Needed({0, 0, 300, 100}, "http://127.0.0.1/", &view, false);
  // Identifiers are handed out by counting up from 1, and the same count is what
  // Get_Resource_Count reports; finished and failed resources are counted apart.
  EXPECT_EQ(w->webView_identifierForInitialRequest(), 1u);
  EXPECT_EQ(w->webView_identifierForInitialRequest(), 2u);
  w->webView_resource_didFinishLoading();
  w->webView_resource_didFailLoadingWithError();
  EXPECT_EQ(w->Get_Resource_Completed_Count(), 1u);
  EXPECT_EQ(w->Get_Resource_Failed_Count(), 1u);
  // The start of a new main page sets the counts back to 0.
  w->webView_didStartProvisionalLoadForMainFrame();
  EXPECT_EQ(w->Get_Resource_Count(), 0u);
  EXPECT_EQ(w->Get_Resource_Completed_Count(), 0u);
}

TEST_F(WebItems, NoWebViewIsTriedAgainAndDetachBlocksLoads) {
  can_Make = false;
  auto w = Make();
  w->Attach_Url_And_Redraw_If_Needed({0, 0, 300, 100}, "http://127.0.0.1/", &view, false);
  EXPECT_TRUE(controller.Logged("WEB KIT : Error creating Webview object : initWithFrame"));
  EXPECT_FALSE(w->Get_This_View_Already_Attached());
  can_Make = true;
  // The failed attempt did not count as attached, so the same page and rect load now without
  // force.
  w->Attach_Url_And_Redraw_If_Needed({0, 0, 300, 100}, "http://127.0.0.1/", &view, false);
  EXPECT_EQ(loads.size(), 1u);
  w->Force_Detach_Window_Item_From_Any_View();
  // Detaching takes the view from its host but keeps it alive, so last may still be read here.
  EXPECT_EQ(last->Get_Host(), nullptr);
  w->Attach_Url_And_Redraw_If_Needed({0, 0, 300, 100}, "http://127.0.0.1/other", &view, true);
  // Even a forced attach loads nothing after the detach; the one entry is from before it.
  EXPECT_EQ(loads.size(), 1u);
}

}  // namespace
