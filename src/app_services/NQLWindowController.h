#pragma once
// NQLWindowController: the base of every dialog window controller. It gives the dialogs one modal
// protocol that cooperates with the floating main window, one help button, the device the dialog
// works on, and small helpers for check boxes, link-like fields, the application icon and digit
// strings.
//
// A subclass names its window description (`nibName`) and builds its window in loadWindow(). The
// window carries the property "NQLWindowControllerClass" with Class_Name(), which alerts look at.
//
// Window levels follow the system's keys: normal 0, floating 3; a modally run dialog is kept one
// level above normal. On this platform a level above normal keeps the window on top.

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Value.h"

namespace app {

constexpr int kNormalWindowLevel = 0;
constexpr int kFloatingWindowLevel = 3;

// The level of a window (kNormalWindowLevel unless set).
int Get_Window_Level(const QWidget* window);
// Sets the level: the window stays on top above the normal level. A visible window is shown again
// after the change.
void Set_Window_Level(QWidget* window, int level);

// What a dialog needs to know of the device it works on.
class Dialog_Device {
 public:
  virtual ~Dialog_Device() = default;
  // `getHardwareCatagory`: the hardware category, or nullopt when the device reports none.
  virtual std::optional<std::string> getHardwareCatagory() const = 0;
};

// The string truth test of the settings: an integer value 1 (or YES), or the text "Yes", "On",
// "True" or "1" regardless of case.
bool isTrue(const fnd::Value& value);

class NQLWindowController {
 public:
  explicit NQLWindowController(std::string nibName);
  virtual ~NQLWindowController();
  NQLWindowController(const NQLWindowController&) = delete;
  NQLWindowController& operator=(const NQLWindowController&) = delete;

  // The controller's class name as the windows and alerts know it.
  virtual std::string Class_Name() const { return "NQLWindowController"; }
  const std::string& windowNibName() const { return nibName_; }
  // The window, built on first use.
  QWidget* window();
  bool isWindowLoaded() const { return window_ != nullptr; }
  void showWindow();
  void close();

  // --- check boxes and user defaults
  // Stores "Yes" under `key` when the button is on, else "No".
  virtual void setKeyState_forButton(const std::string& key, QAbstractButton* button);
  // Turns the button on exactly when the stored value of `key` is true by the truth test.
  virtual void setButtonState_forKey(QAbstractButton* button, const std::string& key);

  // Blue, single-underlined text over the whole value (QLabel or QLineEdit).
  static void makeTextFieldLookLikeURL(QWidget* field);
  // The application's icon (Info.plist "CFBundleIconFile", through the resource lookup); nothing
  // for a null view, a missing name or an unreadable image.
  static void setApplicationIcon(QLabel* view);
  // That icon with every size the bundle has of it ("name.png", "name@2x.png"); null when missing.
  static QIcon applicationIcon();
  // Starts decoding that icon's files on a thread of their own, early in the launch; the next
  // applicationIcon() takes those images when it finds the same files, and reads them itself
  // otherwise.
  static void beginReadingApplicationIcon();

  // --- help
  virtual std::optional<std::string> getHelpAnchor() const { return std::nullopt; }
  // The help button's action: the page for the anchor, else the general help.
  virtual void performHelp();

  // --- device
  virtual void setCurrentDevice(std::shared_ptr<Dialog_Device> device);
  const std::shared_ptr<Dialog_Device>& currentDevice() const { return mCurrentDevice; }
  const std::optional<std::string>& currentDeviceHardware() const { return mCurrentDeviceHardware; }

  // Copies the digits of `input` (NUL-terminated) to `output`, at most 11, NUL-terminated; the
  // output holds at least 12 bytes.
  static void stripDigitsFrom_storeResultTo(const char* input, char* output);
  static std::string stripDigitsFrom(const std::string& input);

  // --- modal protocol
  void setModalFlag() { mModal = true; }
  bool isModal() const { return mModal; }
  // Closing the window by any means ends a modal run of it.
  virtual void windowWillClose();
  // Only for a dialog that was run modally: end the modal run, then re-apply the user's
  // floating-window setting to the main window.
  virtual void stopModal();
  virtual void abortModal();
  // Puts the main window on the normal level, marks the dialog modal and runs its window modally;
  // answers the run's code. A dialog whose window cannot be built is logged and answers
  // fnd::kModalResponseAbort at once, changing nothing.
  virtual int runModal();
  // While modal, keeps `window` (when it is this dialog's) one level above normal.
  virtual void windowDidUpdate(QWidget* window);

 protected:
  // Builds the window; the base builds an empty dialog.
  virtual QWidget* loadWindow();

  std::shared_ptr<Dialog_Device> mCurrentDevice;
  std::optional<std::string> mCurrentDeviceHardware;
  bool mModal = false;

 private:
  class Window_Watcher;
  std::string nibName_;
  QPointer<QWidget> window_;
  Window_Watcher* watcher_ = nullptr;
};

}  // namespace app
