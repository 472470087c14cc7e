#pragma once
// NQLDownloaderWindowController: the modal window that writes a preferred roaming list (PRL form)
// or an enhanced roaming indicator file (ERI form) from a file into the current 3G device. The
// window reads the chosen file and hands its bytes (or, for a device that takes PRL files, its path)
// to the device controller, which writes it and resets the device; the device controller reports a
// PRL outcome to the main window, not to this one.
//
// States: no file (the "Update" button disabled) → file chosen ("Update", enabled) → written
// ("Done", also when the file could not be read) → closed. Without a current device "Update" does
// nothing. A process-wide flag tells whether such a window runs modally. Main thread only.

#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "app_services/NQLWindowController.h"

#include <QLabel>
#include <QPushButton>

namespace devices {
class DeviceController;
}

namespace update_content {

class NQLDownloaderWindowController : public app::NQLWindowController {
 public:
  NQLDownloaderWindowController();
  ~NQLDownloaderWindowController() override;
  std::string Class_Name() const override { return "NQLDownloaderWindowController"; }
  static std::string nibName() { return "NQLDownloader"; }

  // The menu's operations: each makes the window for `device`, runs it modally and answers when it
  // closes (nothing is returned).
  static void sharedPRLWindowController(std::shared_ptr<devices::DeviceController> device);
  static void sharedPRLWindowController(std::shared_ptr<devices::DeviceController> device, const std::string& updateFromPath);
  static void sharedERIWindowController(std::shared_ptr<devices::DeviceController> device);
  static bool isDownloaderWindowOpen();

  void setCurrentDeviceController(std::shared_ptr<devices::DeviceController> device) { mDevice = std::move(device); }
  void loadPRLStrings();
  void loadERIStrings();
  // `setFilePath:`: keeps the path, shows its last component, titles the button "Update", enables it.
  void setFilePath(const std::string& path);
  // `doBrowse:`: an open panel for one file (PRL form: only ".prl" files).
  void doBrowse();
  // What follows the open panel: `picked` is the confirmed file, nullopt when the panel was
  // cancelled (the earlier choice stays). In the PRL form a file without the ".prl" extension is
  // not taken.
  void Take_Browsed_File(const std::optional<std::string>& picked);
  void doOK();
  void doCancel();
  void windowWillClose() override;

  bool Is_PRL_Form() const { return mPRLDownloader; }
  const std::optional<std::string>& Get_Download_File_Path() const { return mDownloadFilePath; }
  QLabel* Get_Instructions() const { return mInstructions; }
  QLabel* Get_File_Type() const { return mFileType; }
  QLabel* Get_File_Name() const { return mFileName; }
  QPushButton* Get_OK_Button() const { return mOKButton; }
  QPushButton* Get_Cancel_Button() const { return mCancelButton; }

 protected:
  QWidget* loadWindow() override;

 private:
  static void Run(std::shared_ptr<devices::DeviceController> device, bool prl, const std::optional<std::string>& path);
  void Load_Strings(const char* title_Key, const char* text_Key, const char* type_Key);

  QPointer<QLabel> mLogoBanner, mInstructions, mFileType, mFileName;
  QPointer<QPushButton> mOKButton, mCancelButton;
  bool mPRLDownloader = true;
  std::optional<std::string> mDownloadFilePath;
  std::shared_ptr<devices::DeviceController> mDevice;
};

}  // namespace update_content
