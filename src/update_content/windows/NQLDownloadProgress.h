#pragma once
// NQLDownloadProgress: the progress window of one file download (category, server file name,
// expected size, file date, bar, cancel button). A thin view: the controller fills its texts, shows,
// places and closes it and feeds its bar; the window keeps which transfer it shows and turns the
// user's cancel into one abort request for exactly that transfer.
//
// Idle until Initialize_Progress; valid for that one transfer from then; aborted after the first
// cancel (a second press does nothing). One shared instance, made on first request and kept for the
// life of the program. Main thread only.

#include <QPointer>
#include <cstdint>
#include <string>

#include "app_services/NQLWindowController.h"
#include "update_content/windows/Update_Text_Field.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace update_content {

class NQLDownloadProgress : public app::NQLWindowController {
 public:
  NQLDownloadProgress();
  std::string Class_Name() const override { return "NQLDownloadProgress"; }
  static std::string nibName() { return "NQLDownloadProgress"; }
  static NQLDownloadProgress& sharedWindowController();

  // `Initialize_Progress:`: valid for the transfer `identifier`, no abort issued.
  void Initialize_Progress(std::uint64_t identifier);
  // `updateProgressBar:` (percent, 0 to 100); nothing without a bar.
  void updateProgressBar(float percent);
  // The bar as indeterminate (the controller shows an unknown size so).
  void setIndeterminateProgressBar(bool indeterminate);
  // `doCancel:`: one abort request for the remembered transfer while valid and not yet aborted;
  // nothing without a controller.
  void doCancel();

  Update_Text_Field* Get_Download_Item_String() const { return m_Download_Category_Type; }
  Update_Text_Field* Get_Current_Server_Filename() const { return m_Current_Server_Filename; }
  QLabel* Get_File_Size() const { return m_File_Size; }
  QLabel* Get_File_Update_Date() const { return m_File_Update_Date; }
  QProgressBar* Get_Progress_Bar() const { return mProgressBar; }
  QPushButton* Get_Cancel_Button() const { return mCancelButton; }

  bool Get_Progress_Is_Valid() const { return progress_Is_Valid; }
  bool Get_Abort_Issued() const { return abort_Issued; }
  std::uint64_t Get_Semi_Unique_Identifier() const { return semi_Unique_Identifier; }

 protected:
  QWidget* loadWindow() override;

 private:
  QPointer<QLabel> mLogoIcon, m_File_Size, m_File_Update_Date;
  QPointer<Update_Text_Field> m_Download_Category_Type, m_Current_Server_Filename;
  QPointer<QProgressBar> mProgressBar;
  QPointer<QPushButton> mCancelButton;
  bool progress_Is_Valid = false;
  bool abort_Issued = false;
  std::uint64_t semi_Unique_Identifier = 0;
};

}  // namespace update_content
