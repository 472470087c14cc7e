#pragma once
// NQLMiniBrowserWindowController: the small browser window, one shared window made on first use.
// Each call loads the given page into it; the window is shown only when it was just made, so a
// page loaded into an open browser does not bring it forward. Closing the window forgets it: the
// next call makes a new one.
//
// The view is a text browser: it shows the program's own pages (files, such as the bundle's help
// book) and follows links between them in place. Pages on the web cannot be shown in it; they, and
// links to them, are handed to the user's web browser, and the window says so.
//
// Main thread only.

#include <optional>
#include <string>

#include "app_services/NQLWindowController.h"

class QLabel;
class QTextBrowser;
class QUrl;

namespace application {

class NQLMiniBrowserWindowController : public app::NQLWindowController {
 public:
  NQLMiniBrowserWindowController();
  std::string Class_Name() const override { return "NQLMiniBrowserWindowController"; }
  static std::string nibName() { return "NQLMiniBrowser"; }

  // `sharedWindowController:`: the shared controller (made, and its window shown, on first use)
  // with `url` loaded; nothing is loaded for nullopt or an empty text.
  static NQLMiniBrowserWindowController* sharedWindowController(const std::optional<std::string>& url);
  // The shared controller, or nullptr when there is none.
  static NQLMiniBrowserWindowController* existing();

  // `loadSettings:`: loads `url` into the view (nothing for nullopt or an empty text).
  void loadSettings(const std::optional<std::string>& url);
  // Ends a modal run and forgets the shared controller (deleted once the close has finished).
  void windowWillClose() override;

  // The page the view shows (empty before the first page), and the last page handed to the
  // user's web browser.
  std::string Current_Page() const;
  const std::string& Handed_To_Browser() const { return handed_To_Browser; }

  QTextBrowser* browser = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  // Shows a page of the program's own in the view, or hands a web page to the user's browser.
  void Go_To(const QUrl& url);
  QLabel* mStatus = nullptr;
  std::string handed_To_Browser;
};

}  // namespace application
