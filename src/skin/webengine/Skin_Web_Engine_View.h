#pragma once
// Skin_Web_Engine_View: the web view of web view items, a Qt WebEngine view. Links open in the
// view itself (a page that asks for a new window loads in place), every navigation is put to the
// item first (pages that may not load are refused), and the view takes no focus of its own.
//
// Qt WebEngine needs the application attribute Qt::AA_ShareOpenGLContexts before the application
// object is made. As root, Chromium's sandbox cannot run: the view then switches it off
// (QTWEBENGINE_DISABLE_SANDBOX) before the engine starts.
//
// It lives in its own library (skin_web_engine): Qt WebEngine brings the browser engine into every
// program that links it, so only the application links it and installs it as the factory of web
// view items (Use_Web_Engine_For_Web_View_Items) at start-up.

#include <QPointer>
#include <memory>

#include "skin/WebView.h"

class QWebEngineView;

namespace skin {

// Makes Skin_Web_Engine_View the web view of every web view item made from now on.
void Use_Web_Engine_For_Web_View_Items();

class Skin_Web_Engine_View : public WebView {
 public:
  // nullptr without a GUI application.
  static std::unique_ptr<WebView> Make(WebView::Delegate& delegate);
  ~Skin_Web_Engine_View() override;

  void Load_Main_Frame_Request(const std::string& url) override;
  bool Can_Make_Text_Smaller() const override;
  void Make_Text_Smaller() override;
  // The page takes a background colour.
  bool Responds_To_Set_Background_Color() const override { return true; }
  void Set_Background_Color(const QColor& color) override;
  void Set_Allows_Scrolling(bool allows) override;
  void Set_Needs_Display() override;
  QWebEngineView* Get_Engine_View() const { return view.data(); }

 protected:
  void Apply_Frame() override;
  void Apply_Visibility() override;
  void Apply_Host() override;

 private:
  explicit Skin_Web_Engine_View(WebView::Delegate& delegate);
  QPointer<QWebEngineView> view;
};

}  // namespace skin
