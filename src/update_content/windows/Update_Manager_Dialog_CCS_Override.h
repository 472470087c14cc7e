#pragma once
// Update_Manager_Dialog_CCS_Override: the small modal dialog that chooses which configuration (CCS)
// server the update client asks: row 0 none (the normal behaviour), row 1 the test (QA) server,
// row 2 the edition's own server, row 3 a URL typed by hand. The choice is kept in the eternal
// machine-wide registry (so it survives reinstallation), the chosen base URL goes to the top of
// the CCS history, and the cached CCS reply is moved to the Trash so that the next check starts
// fresh from the new server.
//
// The choice is applied once, when the dialog closes by any means (the close button, the close
// box); the modal run then stops with 2000 plus the row (1 without radio rows) and the window stays
// until the caller acknowledges. Closing on the row it opened with (and, for row 3, the same text)
// stores nothing and trashes nothing. Main thread only.

#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app_services/NQLWindowController.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace update_content {

class Update_Manager_Dialog_CCS_Override : public app::NQLWindowController {
 public:
  Update_Manager_Dialog_CCS_Override();
  std::string Class_Name() const override { return "Update_Manager_Dialog_CCS_Override"; }
  static std::string nibName() { return "CCS_Override"; }

  // The URL each row stands for: row 1 the QA server, row 2 the edition's server (below).
  static std::string QA_Server_URL();
  static std::string Edition_Server_URL();

  // The close button's action: applies the choice unless that already happened.
  void Close_Window();
  void Conclude_Dialog_Close();
  bool windowShouldClose();
  // The base's close notice comes before the close box is answered; this dialog acts only on a
  // close that was accepted (Window_Will_Close).
  void windowWillClose() override {}
  // `windowWillClose:`: concludes when not yet concluded; forgets the window.
  void Window_Will_Close();
  void Set_Stop_Session_Acknowledged(bool acknowledged) { stop_Session_Acknowledged = acknowledged; }
  void Delete_Window_Structures();
  QWidget* Get_Our_Window() { return our_Window; }

  // The controller's use: shows the dialog modally until the choice is applied, acknowledges and
  // closes it; answers the stop code.
  int Run_Dialog();

  // For the caller and tests.
  std::optional<int> Get_Result() const { return result; }
  int Get_Selected_Row() const;
  void Select_Row(int row);
  std::uint32_t Get_Original_Selection() const { return original_Selection; }
  QLineEdit* Get_Url_Override_Field() const { return url_Override_Field; }
  QLabel* Get_Url_Override_Date() const { return url_Override_Date; }
  QRadioButton* Get_Row(int row) const;

 protected:
  QWidget* loadWindow() override;

 private:
  void awakeFromNib();
  std::string Row_URL(int row) const;

  QPointer<QWidget> our_Window;
  QPointer<QButtonGroup> url_Radio_Buttons;
  QPointer<QLineEdit> url_Override_Field;
  QPointer<QLabel> url_Override_Date;
  QPointer<QPushButton> close_Button;
  bool stop_Session_Already_Triggerred = false;
  bool stop_Session_Acknowledged = false;
  std::uint32_t original_Selection = 0;
  std::optional<std::string> original_Text;
  std::optional<int> result;
};

}  // namespace update_content
