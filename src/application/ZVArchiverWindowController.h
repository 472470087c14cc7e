#pragma once
// ZVArchiverWindowController: packs files into a zip archive (entries without their folders) on a
// worker thread and shows the progress in a small window: "Creating <name>" with a moving bar and
// a Cancel button while packing; "Created <name>", "The diagnostics file was saved to your
// Desktop.", a full bar and an OK button when done. OK, or 30 s without an answer, shows the archive
// in the file manager and closes the window. Cancel stops the packing and closes the window; what
// was written so far stays.
//
// One shared instance; main thread only (the worker reports back through the main thread).

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_services/NQLWindowController.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace fnd {
class RunLoop;
class Timer;
}  // namespace fnd

namespace application {

class ZVArchiverWindowController : public app::NQLWindowController {
 public:
  ZVArchiverWindowController();
  ~ZVArchiverWindowController() override;
  std::string Class_Name() const override { return "ZVArchiverWindowController"; }
  static std::string nibName() { return "ZVArchiverWindow"; }

  // The shared controller (made on first use), its window loaded and shown; its timers run on
  // `loop` (the first caller's loop is kept).
  static ZVArchiverWindowController* sharedWindowController(fnd::RunLoop& loop);
  // The shared controller when one was made, else nullptr.
  static ZVArchiverWindowController* existing();
  // Ends the shared controller (its window, a running archive, its timer on the loop it was made
  // with); the next sharedWindowController() makes a new one. The program's objects release it with
  // the loop they share.
  static void releaseShared();

  void createArchiveWithName(const std::string& path, const std::vector<std::string>& files);
  // With a password the entries are enciphered (AES-256).
  void createArchiveWithName(const std::string& path, const std::vector<std::string>& files,
                             const std::optional<std::string>& password);
  void doneArchiving();
  void cancelArchiving();
  void closeWindow();
  void timesUp();

  void updateProgressBar(float value);
  void setIndeterminateProgressBar(bool indeterminate);
  void startAnimationProgressBar();
  void stopAnimationProgressBar();

  bool isArchiving() const { return mArchiverTask != nullptr; }
  const std::string& archiveName() const { return mArchiveName; }
  // The files the last packing could not add (missing or unreadable ones are skipped).
  const std::vector<std::string>& skippedFiles() const { return mSkipped; }
  void windowWillClose() override;

  QPushButton* mControlButton = nullptr;
  QLabel* mMainMessage = nullptr;
  QLabel* mPrimaryMessage = nullptr;
  QLabel* mSecondaryMessage = nullptr;
  QProgressBar* mProgressBar = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  struct Packing;
  void Set_Button(const char* title, void (ZVArchiverWindowController::*action)());
  void Invalidate_Timer();

  fnd::RunLoop* mLoop = nullptr;
  std::shared_ptr<fnd::Timer> mWindowTimer;
  std::shared_ptr<Packing> mArchiverTask;
  std::string mArchiveName;
  std::vector<std::string> mSkipped;
  bool mAnimating = false;
};

}  // namespace application
