#pragma once
// The user-facing services the profile store and the GPS manager call: the file panels of the
// profile export and import, the workspace (open an address, start the default browser), the GPS
// consent, account verification and autonomous-mode warning windows, and the plain alert.
//
// One instance is installed for the program (Install): the program installs the GPS windows'
// (Gps_Windows_UI: the consent, verification and warning windows), and tests install fakes. Without an installed instance
// the default below answers:
//   file panels      Qt's file dialogs when a QApplication runs, else "cancelled"
//   Open_URL         xdg-open with the address as its one argument
//   Launch_Default_Browser  the desktop's handler of http addresses (xdg-mime), started without a
//                    page
//   consent          the stored consent "GPS Funcionality Agreed To" (no window to ask with)
//   verification     0 (nothing to verify without the window)
//   autonomous warning  a line on the system console
//   alert            NQLAlert (which, without a window system, writes it to the system console)
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pgs {

class Profiles_And_Gps_UI {
 public:
  virtual ~Profiles_And_Gps_UI() = default;

  // The installed instance, else the default one.
  static Profiles_And_Gps_UI& shared();
  // Installs `ui` (nullptr restores the default).
  static void Install(std::shared_ptr<Profiles_And_Gps_UI> ui);

  // Save panel for the file type "IEF", opened in the user's home folder with an empty file name.
  // The chosen path (ending ".IEF"), or nullopt when the user cancels or no file was given.
  virtual std::optional<std::string> Run_Save_Panel_For_IEF();
  // Open panel for the file type "IEF": one file, no folders, aliases resolved. nullopt when the
  // user cancels; otherwise the chosen paths, which may be empty.
  virtual std::optional<std::vector<std::string>> Run_Open_Panel_For_IEF();

  // Opens an address with the system's default handler; false when that could not be started.
  virtual bool Open_URL(const std::string& url);
  // Starts the default application for http addresses without a page.
  virtual bool Launch_Default_Browser();

  // `runModal_GPS_FUNC_PCA`: the GPS functionality consent; true when given.
  virtual bool runModal_GPS_FUNC_PCA();
  // `doModalQuendalAccountVerification`: the account verification window's result (1 abandons
  // an autonomous start).
  virtual int doModalQuendalAccountVerification();
  // `NQLAutonomouseModeWindowController sharedWindowController`: the autonomous mode warning,
  // shown unless the user switched it off.
  virtual void Show_Autonomous_Mode_Warning();
  // `NQLAlert displayAlert:withInfo:allowIgnore:NO allowCancel:NO`.
  virtual void displayAlert(const std::string& message, const std::string& info);
};

}  // namespace pgs
