#pragma once
// WebView: the web view of a web view item, a small interface so that the skin engine stays
// testable without a browser engine. The program's implementation is Skin_Web_Engine_View (Qt
// WebEngine, library skin_web_engine), which the application installs as the factory at start-up;
// tests install factories of their own (Set_Web_View_Factory). Without a factory no web view can
// be made (the item logs it and tries again at its next page).
//
// The view keeps its frame in the skin view's coordinates (origin bottom left) and is placed among
// the widgets of the host view it is added to. It reports what happens to its page to its
// delegate, the item, which also decides which pages may load at all.

#include <QColor>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "skin/Skin_Geometry.h"

namespace skin {

class Skin_Host_View;

class WebView {
 public:
  // What the web view tells its item (the frame-load, UI and resource-load delegate).
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // The main frame started loading a page.
    virtual void webView_didStartProvisionalLoadForMainFrame() = 0;
    virtual void webView_didReceiveTitle(const std::string& title) = 0;
    virtual void webView_didFinishLoadForFrame(bool ok) = 0;
    virtual void webView_didFailProvisionalLoadWithError(const std::string& error) = 0;
    // A resource request begins; the answer is its identifier.
    virtual std::uint32_t webView_identifierForInitialRequest() = 0;
    virtual void webView_resource_didFinishLoading() = 0;
    virtual void webView_resource_didFailLoadingWithError() = 0;
    // Whether the page at `url` may load (a page the user follows or a script opens).
    virtual bool webView_mayLoadUrl(const std::string& url) = 0;
  };

  explicit WebView(Delegate& d) : delegate(d) {}
  virtual ~WebView() = default;
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  void Set_Frame(Skin_Rect f) {
    frame = f;
    Apply_Frame();
  }
  Skin_Rect Get_Frame() const { return frame; }
  void Set_Hidden(bool h) {
    hidden = h;
    Apply_Visibility();
  }
  bool Is_Hidden() const { return hidden; }
  // Adds the view to `host`'s widgets; nullptr removes it from every view.
  void Add_To_Host(Skin_Host_View* h) {
    host = h;
    Apply_Host();
  }
  Skin_Host_View* Get_Host() const { return host; }

  // Loads `url` into the main frame.
  virtual void Load_Main_Frame_Request(const std::string& url) = 0;
  virtual bool Can_Make_Text_Smaller() const = 0;
  virtual void Make_Text_Smaller() = 0;
  virtual bool Responds_To_Set_Background_Color() const = 0;
  virtual void Set_Background_Color(const QColor& color) = 0;
  virtual void Set_Allows_Scrolling(bool allows) = 0;
  virtual void Set_Needs_Display() = 0;

 protected:
  virtual void Apply_Frame() = 0;
  virtual void Apply_Visibility() = 0;
  virtual void Apply_Host() = 0;
  Delegate& delegate;
  Skin_Rect frame;
  bool hidden = false;
  Skin_Host_View* host = nullptr;
};

// Makes the web views of web view items; nullptr when none can be made.
using Web_View_Factory = std::function<std::unique_ptr<WebView>(WebView::Delegate&)>;
// Replaces the factory (empty: none).
void Set_Web_View_Factory(Web_View_Factory factory);
std::unique_ptr<WebView> Make_Web_View(WebView::Delegate& delegate);

}  // namespace skin
