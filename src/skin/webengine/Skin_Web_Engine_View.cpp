/*
 * Wraps a QWebEngineView as the web view of skin items and turns the engine's signals, requests
 * and navigations into calls on the item's delegate. Make checks the application and environment,
 * then the constructor wires up a hidden view without a parent. It appears only once Apply_Host
 * places it in a host's container. The delegate is held by reference throughout, so it must
 * outlive the view.
 */
#include "skin/webengine/Skin_Web_Engine_View.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "skin/Skin_Host_View.h"

namespace skin {
namespace {

// Counts the resource requests of one page for its item.
class Request_Counter : public QWebEngineUrlRequestInterceptor {
 public:
  Request_Counter(WebView::Delegate& d, QObject* parent) : QWebEngineUrlRequestInterceptor(parent), delegate(d) {}
  // Leaves the request info untouched, so the request proceeds; this only counts.
  void interceptRequest(QWebEngineUrlRequestInfo&) override { delegate.webView_identifierForInitialRequest(); }

 private:
  WebView::Delegate& delegate;
};

// The page: navigations are put to the item; a request for a new window loads in this page.
class Item_Page : public QWebEnginePage {
 public:
  Item_Page(WebView::Delegate& d, QObject* parent) : QWebEnginePage(parent), delegate(d) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    // Navigations of frames inside the page are accepted here without asking the delegate.
    if (!isMainFrame) return true;
    // The delegate sees the percent-encoded form: a space in a file name arrives as %20.
    return delegate.webView_mayLoadUrl(url.toString(QUrl::FullyEncoded).toStdString());
  }
  // The engine loads the new window's target into whichever page is returned here.
  QWebEnginePage* createWindow(WebWindowType) override { return this; }

 private:
  WebView::Delegate& delegate;
};

}  // namespace

void Use_Web_Engine_For_Web_View_Items() { Set_Web_View_Factory(&Skin_Web_Engine_View::Make); }

std::unique_ptr<WebView> Skin_Web_Engine_View::Make(WebView::Delegate& delegate) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  // A non-empty value already in the environment is kept, whatever it says.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<WebView>(new Skin_Web_Engine_View(delegate));
}

Skin_Web_Engine_View::Skin_Web_Engine_View(WebView::Delegate& d) : WebView(d) {
  view = new QWebEngineView();
  // The page is a child of the view and the counter a child of the page, so deleting the view
  // frees all three.
  auto* page = new Item_Page(d, view);
  page->setUrlRequestInterceptor(new Request_Counter(d, page));
  view->setPage(page);
  view->setFocusPolicy(Qt::NoFocus);
  view->setContextMenuPolicy(Qt::NoContextMenu);
  QObject::connect(page, &QWebEnginePage::loadStarted, view, [&d] { d.webView_didStartProvisionalLoadForMainFrame(); });
  QObject::connect(page, &QWebEnginePage::titleChanged, view,
                   [&d](const QString& t) { d.webView_didReceiveTitle(t.toStdString()); });
  QObject::connect(page, &QWebEnginePage::loadFinished, view, [&d](bool ok) {
    if (ok)
      d.webView_resource_didFinishLoading();
    else
      d.webView_resource_didFailLoadingWithError();
    // Comes after the resource's own result, for success and failure alike.
    d.webView_didFinishLoadForFrame(ok);
  });
  view->hide();
}

Skin_Web_Engine_View::~Skin_Web_Engine_View() {
  // A container destroyed earlier takes its child view with it; the QPointer is then null, which
  // prevents a second delete.
  if (view) delete view.data();
}

void Skin_Web_Engine_View::Load_Main_Frame_Request(const std::string& url) {
  // Strict parsing makes malformed text an invalid URL instead of repairing it.
  if (view) view->setUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

// 0.25 is the engine's smallest zoom factor. From 1.0, seven steps reach about 0.279; an eighth
// would give 0.233, so the answer becomes false.
bool Skin_Web_Engine_View::Can_Make_Text_Smaller() const { return view && view->zoomFactor() / 1.2 >= 0.25; }

void Skin_Web_Engine_View::Make_Text_Smaller() {
  if (view) view->setZoomFactor(view->zoomFactor() / 1.2);
}

void Skin_Web_Engine_View::Set_Background_Color(const QColor& color) {
  if (view) view->page()->setBackgroundColor(color);
}

void Skin_Web_Engine_View::Set_Allows_Scrolling(bool allows) {
  if (view) view->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, allows);
}

void Skin_Web_Engine_View::Set_Needs_Display() {
  if (view) view->update();
}

void Skin_Web_Engine_View::Apply_Frame() {
  // Without a host there is no coordinate conversion, so the frame waits until Apply_Host calls
  // this again.
  if (view && host) view->setGeometry(host->To_Widget_Rect(frame).toRect());
}

void Skin_Web_Engine_View::Apply_Visibility() {
  // A widget shown without a parent would open as a window of its own.
  if (view) view->setVisible(!hidden && view->parentWidget());
}

void Skin_Web_Engine_View::Apply_Host() {
  if (!view) return;
  QWidget* container = host ? host->Subview_Container() : nullptr;
  // Changing the parent hides a widget and resets its position, so it is done only for a different
  // container, and frame and visibility are applied again afterwards.
  if (view->parentWidget() != container) view->setParent(container);
  Apply_Frame();
  Apply_Visibility();
}

}  // namespace skin
