#pragma once
// Update_Manager_Dialog_CCS_Accept: the small modal dialog shown when the update client has updates
// to offer. It says how many were found and offers automatic installation (row 0, preselected) or a
// custom installation (row 1, which opens the update selection window). It ends with a code:
//   0     cancelled (cancel button or close box)
//   2000  automatic installation;  2001 custom installation
//   1     confirmed without a radio group (treated as automatic)
// The first confirm, cancel or close concludes the dialog (later ones are ignored) and stops the
// modal run with the code; the window then stays until the caller acknowledges the result
// (Set_Stop_Session_Acknowledged, Delete_Window_Structures). Main thread only.

#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>

#include "app_services/NQLWindowController.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace update_content {

class Update_Manager_Dialog_CCS_Accept : public app::NQLWindowController {
 public:
  static constexpr int kResult_Cancel = 0;
  static constexpr int kResult_Automatic = 2000;
  static constexpr int kResult_Custom = 2001;

  Update_Manager_Dialog_CCS_Accept();
  std::string Class_Name() const override { return "Update_Manager_Dialog_CCS_Accept"; }
  static std::string nibName() { return "CCS_Accept"; }

  void Set_Visible_Update_Packages(std::uint32_t count) { visible_Update_Packages = count; }
  void Set_Invisible_Update_Packages(std::uint32_t count) { invisible_Update_Packages = count; }

  // The confirm button's action.
  void Close_Window();
  // The cancel button's action.
  void Cancel_From_Button();
  // Concludes once: 0 for a cancel, else 2000 plus the selected row (1 without radio group); stops
  // the modal run with that code.
  void Conclude_Dialog_Close(std::uint32_t code);
  // The close box: concludes as cancelled when not yet concluded; the window closes only once the
  // caller acknowledged.
  bool windowShouldClose();
  // The base's close notice comes before the close box is answered; this dialog acts only on a
  // close that was accepted (Window_Will_Close).
  void windowWillClose() override {}
  // `windowWillClose:`: concludes when not yet concluded; forgets the window.
  void Window_Will_Close();
  void Set_Stop_Session_Acknowledged(bool acknowledged) { stop_Session_Acknowledged = acknowledged; }
  void Delete_Window_Structures();
  QWidget* Get_Our_Window() { return our_Window; }

  // The controller's use of the dialog: shows it modally until it concludes, acknowledges and
  // closes it; answers the code (0 also when the window cannot be made).
  int Run_Dialog();

  std::optional<int> Get_Result() const { return result; }
  bool Get_Stop_Session_Already_Triggerred() const { return stop_Session_Already_Triggerred; }
  QLabel* Get_Information_String() const { return information_String; }
  QRadioButton* Get_Choice(int row) const;
  QPushButton* Get_Confirm_Button() const { return confirm_Button; }
  QPushButton* Get_Cancel_Button() const { return cancel_Button; }

 protected:
  QWidget* loadWindow() override;

 private:
  void awakeFromNib();

  QPointer<QWidget> our_Window;
  QPointer<QButtonGroup> choice_Radio_Buttons;
  QPointer<QLabel> logo_Icon, information_String, custom_Install_Information_String,
      automatic_Install_Information_String;
  QPointer<QPushButton> confirm_Button, cancel_Button;
  bool stop_Session_Already_Triggerred = false;
  bool stop_Session_Acknowledged = false;
  std::uint32_t visible_Update_Packages = 0;
  std::uint32_t invisible_Update_Packages = 0;
  std::optional<int> result;
};

}  // namespace update_content
