#pragma once
// NQLAlert: the one way the application shows a message box. Every form answers 1 when the user
// chose the second (cancelling) button and 0 otherwise: the first button, or an alert the user
// silenced earlier, which is then not shown at all.
//
// Silenced alerts are remembered under the key "<message>:<informative text>" in the dictionary
// "Ignore Dictionary" of the application's own preferences domain, written through at once on
// every change. The alert runs modally (the run loop is in its modal-panel mode meanwhile, so only
// timers registered for that mode fire), or as a sheet on a parent window.
//
// Main thread only. Without a QApplication (tool modes) nothing can be shown: the alert is logged
// to the console and answers 0.

#include <optional>
#include <string>

#include "foundation/Value.h"

class QWidget;

namespace app {

class NQLAlert {
 public:
  NQLAlert() = delete;

  // `displayAlert:`: localised OK / Cancel, empty informative text, check box and second button.
  static int displayAlert(const std::string& message);
  // `displayAlert:withInfo:allowIgnore:allowCancel:` (localised "Button_OK" / "Button_Cancel").
  static int displayAlert_withInfo(const std::string& message, const std::string& info, bool allowIgnore,
                                   bool allowCancel);
  // `displayAlert:withInfo:allowIgnore:allowCancel:defaultButton:otherButton:`.
  static int displayAlert_withInfo(const std::string& message, const std::string& info, bool allowIgnore,
                                   bool allowCancel, const std::string& defaultButton, const std::string& otherButton);
  // `displayAlert:...:withAccessory:`: `accessory` (may be null) is shown inside the alert; the
  // alert does not take it over.
  static int displayAlert_withInfo(const std::string& message, const std::string& info, bool allowIgnore,
                                   bool allowCancel, const std::string& defaultButton, const std::string& otherButton,
                                   QWidget* accessory);
  // `displayDialogAlert:withInfo:allowIgnore:allowCancel:defaultButton:otherButton:`.
  static int displayDialogAlert(const std::string& message, const std::string& info, bool allowIgnore,
                                bool allowCancel, const std::string& defaultButton, const std::string& otherButton);
  // `displayAlertFromKey:withInfoFromKey:allowIgnore:allowCancel:`: the texts of two keys, with
  // every "%@" replaced by the application's executable name; a missing key or text gives an
  // empty text. Buttons "OK" and "Cancel".
  static int displayAlertFromKey(const std::optional<std::string>& messageKey,
                                 const std::optional<std::string>& infoKey, bool allowIgnore, bool allowCancel);
  // The general operation. `window` (may be null) is the parent for a sheet.
  static int displayAlert_asSheetOnWindow(const std::string& message, QWidget* window, const std::string& info,
                                          bool allowIgnore, bool allowCancel, const std::string& defaultButton,
                                          const std::string& otherButton, QWidget* accessory);

  // --- the do-not-show-again memory
  // The key of an alert: "%@:%@" with message and informative text.
  static std::string Ignore_Key(const std::string& message, const std::string& info);
  static bool isAlertIgnored(const std::string& key);
  // Reads the stored dictionary; true when one was stored.
  static bool loadIgnoreDictionary();
  static void saveIgnoreDictionary();
  // Forgets every silenced alert, in memory and in the preferences.
  static void resetIgnore();
  // The check box's action: state 1 silences the alert, anything else un-silences it; saved at once.
  static void changeIgnoreState(const std::string& message, const std::string& info, int state);

  // The preferences domain the memory lives in: the main bundle's identifier, else the standard
  // user defaults' domain.
  static std::string Preferences_Domain();
  static constexpr const char* kIgnoreDictionaryKey = "Ignore Dictionary";

  // Whether an alert runs as a sheet right now.
  static bool Sheet_Running();
};

// Receives the end of an alert sheet and ends the modal run with its code.
class NQLAlertModalDelegate {
 public:
  static NQLAlertModalDelegate& sharedDelegate();
  void alertSheetDidEnd(int returnCode);
  int returnCode() const { return mReturnCode; }

 private:
  NQLAlertModalDelegate() = default;
  int mReturnCode = 0;
};

// The window-controller class name an alert looks at to decide against a sheet: the progress and
// selection windows get an application-modal alert instead. Window controllers put it on their
// window as the property "NQLWindowControllerClass".
constexpr const char* kWindowControllerClassProperty = "NQLWindowControllerClass";

}  // namespace app
