// NQLMiniBrowserWindowController (see NQLMiniBrowserWindowController.h).

#include "application/NQLMiniBrowserWindowController.h"

#include <QDialog>
#include <QLabel>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QCoreApplication>

#include "application/Desktop_Opener.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"

namespace application {

namespace {

// Shows local pages in a text browser and passes other addresses to the desktop's own browser.
// Pages from callers come through loadSettings and clicked links through anchorClicked; both end
// in Go_To, which decides where the page is shown. The shared pointer lives from the first
// sharedWindowController call until windowWillClose clears it, after which the controller deletes
// itself. Callers should therefore ask for the controller again rather than keep the pointer
// across a close.
NQLMiniBrowserWindowController* shared_Browser = nullptr;

// Pages the view shows itself: files (and the program's own resources).
bool Is_Local_Page(const QUrl& url) { return url.isLocalFile() || url.scheme() == QLatin1String("qrc"); }

// The controller's text of `key`, or `fallback` without one.
std::string Text(const std::string& key, const char* fallback) {
  std::string text = app::Controller_Text(key);
  return text.empty() || text == "#####" ? std::string(fallback) : text;
}

}  // namespace

NQLMiniBrowserWindowController::NQLMiniBrowserWindowController() : app::NQLWindowController(nibName()) {}

NQLMiniBrowserWindowController* NQLMiniBrowserWindowController::existing() { return shared_Browser; }

NQLMiniBrowserWindowController* NQLMiniBrowserWindowController::sharedWindowController(const std::optional<std::string>& url) {
  // Remembered before the pointer is filled, because afterwards a new controller could not be told
  // from an existing one. A new window is shown even when there is no page to load.
  const bool made = shared_Browser == nullptr;
  if (made) shared_Browser = new NQLMiniBrowserWindowController();
  NQLMiniBrowserWindowController* controller = shared_Browser;
  if (!controller->window()) return controller;
  controller->loadSettings(url);
  if (made) controller->showWindow();
  return controller;
}

QWidget* NQLMiniBrowserWindowController::loadWindow() {
  auto* dialog = new QDialog();
  dialog->setObjectName(QString::fromStdString(nibName()));
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  browser = new QTextBrowser(dialog);
  browser->setObjectName("browser");
  // Links are followed here: the program's own pages in place, web pages in the user's browser.
  browser->setOpenLinks(false);
  browser->setOpenExternalLinks(false);
  // With link opening turned off above, the view only reports the click. A relative link is
  // resolved against the current page first: "b.html" clicked in /help/a.html becomes
  // /help/b.html, which Go_To then recognises as local.
  QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [this](const QUrl& link) { Go_To(browser->source().resolved(link)); });
  QObject::connect(browser, &QTextBrowser::sourceChanged, browser, [this, dialog](const QUrl&) {
    const QString title = browser->documentTitle();
    // A page without a title leaves the window title as it was.
    if (!title.isEmpty()) dialog->setWindowTitle(title);
  });
  layout->addWidget(browser, 1);
  mStatus = new QLabel(dialog);
  mStatus->setObjectName("mStatus");
  mStatus->setContentsMargins(8, 4, 8, 4);
  mStatus->setWordWrap(true);
  mStatus->hide();
  layout->addWidget(mStatus);
  dialog->setWindowTitle(QString::fromStdString(Text("kMiniBrowserTitle", "Mini Browser")));
  dialog->resize(640, 520);
  return dialog;
}

void NQLMiniBrowserWindowController::loadSettings(const std::optional<std::string>& url) {
  if (!url || url->empty() || !window()) return;
  // Accepts what a user might type: an absolute path becomes a file URL and is shown in place,
  // while a bare host name gets a web scheme and goes to the user's browser.
  QUrl page = QUrl::fromUserInput(QString::fromStdString(*url));
  if (!page.isValid()) {
    app::Controller_Log("Mini browser : cannot read the address " + *url);
    return;
  }
  Go_To(page);
}

void NQLMiniBrowserWindowController::Go_To(const QUrl& url) {
  if (Is_Local_Page(url)) {
    // Clears the notice left by an earlier page that was handed over.
    mStatus->hide();
    browser->setSource(url);
    return;
  }
  // A web page (or a mail address): the user's own browser shows it.
  handed_To_Browser = url.toString().toStdString();
  app::Controller_Log(fnd::substitute("Launching URL with browser : %@", handed_To_Browser));
  // The address is recorded and logged before this attempt, so Handed_To_Browser returns it even
  // when opening fails.
  const bool opened = Desktop_Opener::Open(handed_To_Browser);
  const std::string line = opened ? Text("kMiniBrowserOpenedInBrowser", "%@ was opened in your web browser.")
                                  : Text("kMiniBrowserCannotOpen", "%@ cannot be shown here, and no web browser was found to open it.");
  mStatus->setText(QString::fromStdString(fnd::substitute(line, handed_To_Browser)));
  mStatus->show();
}

std::string NQLMiniBrowserWindowController::Current_Page() const {
  return browser ? browser->source().toString().toStdString() : std::string();
}

void NQLMiniBrowserWindowController::windowWillClose() {
  app::NQLWindowController::windowWillClose();
  // A repeated close notice stops here, since the pointer is already cleared; otherwise a second
  // deletion of the same object would be queued.
  if (shared_Browser != this) return;
  shared_Browser = nullptr;
  // The window is still closing: the controller (and with it the window) goes once that is done.
  QTimer::singleShot(0, QCoreApplication::instance(), [this] { delete this; });
}

}  // namespace application
