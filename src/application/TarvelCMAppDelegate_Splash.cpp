// TarvelCMAppDelegate: the splash at start-up and its timed closing.

#include "application/Splash_Screen.h"
#include "application/TarvelCMAppDelegate.h"
#include "foundation/UserDefaults.h"

namespace application {

// Start-up step I4: the first splash picture found in the resources; a "tg", "tr" or "tb" name
// means the picture is drawn on a green, red or blue key colour.
void TarvelCMAppDelegate::Load_Splash_Screen() {
  std::optional<std::string> path = parts.Find_Splash_Image();
  if (!path) {
    Console("SERIOUS WARNING : Image file missing from main bundle: ");
    return;
  }
  std::optional<Splash_Screen::Key_Color> chroma = Splash_Screen::Chroma_Color_For_Splash_File(*path);
  // Must come before the invocation, which does nothing while the displayed-once flag is set.
  Initialize_Splash_Screen();
  Invoke_Splash_Screen_With_Chroma(path, chroma.has_value(), chroma);
}

void TarvelCMAppDelegate::Initialize_Splash_Screen() {
  splash_Screen_Displayed_Once = false;
  splash_Screen_Possibly_Closeable = false;
  splash_Screen_Window.reset();
}

void TarvelCMAppDelegate::Invoke_Splash_Screen(const std::optional<std::string>& image) {
  Invoke_Splash_Screen_With_Chroma(image, false, std::nullopt);
}

void TarvelCMAppDelegate::Invoke_Splash_Screen_With_Chroma(const std::optional<std::string>& image, bool chroma_Used,
                                                           std::optional<skin::Skin_Cached_Chromakey::Key_Color> chroma_Color) {
  if (splash_Screen_Displayed_Once) return;
  // Set before the checks, so a missing picture or a disabled splash also uses up the single
  // attempt until Initialize_Splash_Screen resets it.
  splash_Screen_Displayed_Once = true;
  if (!image || image->empty()) {
    Console("SERIOUS WARNING : Can't locate image file: splash_mac.png");
    return;
  }
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  // The splash needs an explicit nonzero setting: a missing key counts as off, just like 0.
  if (!defaults.hasKey("Enable Splash") || defaults.integerForKey("Enable Splash") == 0) return;
  splash_Screen_Window = std::make_unique<Splash_Screen>([this](const std::string& line) { Console(line); });
  // Raised only once a window object exists; both closing methods return at once without it.
  splash_Screen_Possibly_Closeable = true;
  splash_Screen_Window->Setup_Splash_Screen_Without_NIB(*image, chroma_Used, chroma_Color);
}

void TarvelCMAppDelegate::Close_Splash_Screen_When_Ready() {
  if (!splash_Screen_Possibly_Closeable) return;
  // The counter is tested before it is raised: at 0 and 1 the call only counts, and at 2 it closes
  // the splash. This gives the picture some calls' time on screen.
  if (splash_Screen_Timer_Watchdog_Loops >= 2 && splash_Screen_Timer_Watchdog_Loops <= 999) Close_Splash_Screen();
  ++splash_Screen_Timer_Watchdog_Loops;
}

void TarvelCMAppDelegate::Close_Splash_Screen() {
  if (!splash_Screen_Possibly_Closeable) return;
  // Cleared before the window is closed, so a repeated call has no effect. The window object
  // itself is kept until Initialize_Splash_Screen drops it or a new splash replaces it.
  splash_Screen_Possibly_Closeable = false;
  if (splash_Screen_Window) splash_Screen_Window->close_Splash();
}

void TarvelCMAppDelegate::Close_Splash_Screen_If_Visible() { Close_Splash_Screen(); }

}  // namespace application
