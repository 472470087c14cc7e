#pragma once
// NQLProgressSoftwareUpdate: the progress window of the update check as a whole and of the firmware
// updater (category, server file name, a bar that may be indeterminate, one primary button). The
// primary button cancels the transfer (one abort request) until the controller, after a successful
// end, switches it to closing the window (Set_Ignore_Cancel_Close_Instead).
//
// States: idle; valid (after Initialize_Progress); aborted (after the first cancel); close-instead.
// A new Initialize_Progress closes a window still open for an earlier transfer, drops its pending
// automatic close and empties and stills the bar, so the caller's following show brings up a fresh
// window. One shared instance.
// Main thread only.

#include <QPointer>
#include <cstdint>
#include <string>

#include "app_services/NQLWindowController.h"
#include "update_content/windows/Update_Text_Field.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace update_content {

class NQLProgressSoftwareUpdate : public app::NQLWindowController {
 public:
  NQLProgressSoftwareUpdate();
  std::string Class_Name() const override { return "NQLProgressSoftwareUpdate"; }
  static std::string nibName() { return "NQLProgressSoftwareUpdate"; }
  static NQLProgressSoftwareUpdate& sharedWindowController();
  // The shared instance when it has been made, else nullptr.
  static NQLProgressSoftwareUpdate* sharedWindowControllerIfMade();

  void Initialize_Progress(std::uint64_t identifier);
  void updateProgressBar(float percent);
  void setIndeterminateProgressBar(bool indeterminate);
  void startAnimationProgressBar();
  void stopAnimationProgressBar();
  void Set_Ignore_Cancel_Close_Instead(bool close_Instead) { ignore_Cancel_Close_Instead = close_Instead; }
  // `doCancel:`: the primary button's action.
  void doCancel();

  Update_Text_Field* Get_Download_Item_String() const { return m_Download_Category_Type; }
  Update_Text_Field* Get_Current_Server_Filename() const { return m_Current_Server_Filename; }
  QPushButton* Get_Primary_Button() const { return m_Primary_Button; }
  QProgressBar* Get_Progress_Bar() const { return mProgressBar; }

  bool Get_Progress_Is_Valid() const { return progress_Is_Valid; }
  bool Get_Abort_Issued() const { return abort_Issued; }
  bool Get_Ignore_Cancel_Close_Instead() const { return ignore_Cancel_Close_Instead; }
  bool Get_Animating() const { return animating; }
  std::uint64_t Get_Semi_Unique_Identifier() const { return semi_Unique_Identifier; }

 protected:
  QWidget* loadWindow() override;

 private:
  void Apply_Bar_Range();

  QPointer<QLabel> mLogoIcon;
  QPointer<Update_Text_Field> m_Download_Category_Type, m_Current_Server_Filename;
  QPointer<QProgressBar> mProgressBar;
  QPointer<QPushButton> m_Primary_Button;
  bool progress_Is_Valid = false;
  bool abort_Issued = false;
  bool ignore_Cancel_Close_Instead = false;
  bool indeterminate = false;
  bool animating = false;
  std::uint64_t semi_Unique_Identifier = 0;
};

}  // namespace update_content
