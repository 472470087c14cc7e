// ZVArchiverWindowController (see ZVArchiverWindowController.h).

#include "application/ZVArchiverWindowController.h"

#include <zip.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "application/Desktop_Opener.h"
#include "foundation/RunLoop.h"

namespace application {

namespace {

// Created by sharedWindowController() and deleted by releaseShared(); the destructor clears it, so
// it does not outlive the object it points to.
ZVArchiverWindowController* shared_Controller = nullptr;

// The entry and display name of a path: "/home/kim/a.log" gives "a.log".
std::string File_Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// libzip asks this while it writes; a non-zero answer stops the writing.
int Cancel_Requested(zip_t*, void* state) { return static_cast<std::atomic<bool>*>(state)->load() ? 1 : 0; }

}  // namespace

// One packing run on its worker thread. The files are read whole before they are added, so that
// a log written to while the archive is made goes in as it stood and cannot fail the archive.
struct ZVArchiverWindowController::Packing {
  // Set on the main thread and read by the worker, both between files and through libzip's
  // callback, hence atomic.
  std::atomic<bool> cancel{false};
  std::thread worker;
  // Guards the results that the worker hands over at the end of Run().
  std::mutex mu;
  std::vector<std::string> skipped;
  bool written = false;

  // Runs on the worker thread. Files are only queued in the archive by the loop; libzip reads
  // their data and writes the archive in zip_close(). When the archive cannot be opened, the
  // results keep their initial values.
  void Run(const std::string& archive, const std::vector<std::string>& files, const std::optional<std::string>& password) {
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return;
    zip_register_cancel_callback_with_state(zip, Cancel_Requested, nullptr, &cancel);
    // libzip does not copy these buffers and reads them as late as zip_close(), so they must live
    // until then. Each string sits behind its own pointer because a growing vector would otherwise
    // move the strings, and the characters of a short one would change address.
    std::vector<std::unique_ptr<std::string>> contents;
    std::vector<std::string> missing;
    for (const std::string& path : files) {
      if (cancel) break;
      std::error_code ec;
      std::ifstream in(path, std::ios::binary);
      // With the error code the check does not throw; a folder or a missing path ends up among the
      // skipped files.
      if (!std::filesystem::is_regular_file(path, ec) || !in) {
        missing.push_back(path);
        continue;
      }
      auto data = std::make_unique<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      zip_source_t* source = zip_source_buffer(zip, data->data(), data->size(), 0);
      // Entries carry the bare file name, so two files of the same name share one entry and the
      // later one wins: "/a/log.txt" followed by "/b/log.txt" leaves the second one's data.
      zip_int64_t index = source ? zip_file_add(zip, File_Name(path).c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
      if (index < 0) {
        // The archive takes over the source only when the add succeeds; after a failure it still
        // belongs to this code.
        if (source) zip_source_free(source);
        missing.push_back(path);
        continue;
      }
      if (password) zip_file_set_encryption(zip, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, password->c_str());
      contents.push_back(std::move(data));
    }
    // A cancelled run skips zip_close(), and a cancel that arrives during it makes it fail through
    // the callback. Only a successful close frees the handle, so in both other cases zip_discard()
    // has to.
    bool ok = !cancel && zip_close(zip) == 0;
    if (!ok) zip_discard(zip);
    std::lock_guard<std::mutex> lock(mu);
    skipped = std::move(missing);
    written = ok;
  }
};

ZVArchiverWindowController::ZVArchiverWindowController() : app::NQLWindowController(nibName()) {}

// The worker is joined here because its lambda also holds the Packing: were that the last
// reference, the Packing would be destroyed on its own thread while still joinable, and
// std::thread ends the program then.
ZVArchiverWindowController::~ZVArchiverWindowController() {
  Invalidate_Timer();
  if (mArchiverTask) {
    mArchiverTask->cancel = true;
    if (mArchiverTask->worker.joinable()) mArchiverTask->worker.join();
  }
  if (shared_Controller == this) shared_Controller = nullptr;
}

ZVArchiverWindowController* ZVArchiverWindowController::sharedWindowController(fnd::RunLoop& loop) {
  if (!shared_Controller) shared_Controller = new ZVArchiverWindowController();
  if (!shared_Controller->mLoop) shared_Controller->mLoop = &loop;
  shared_Controller->showWindow();
  return shared_Controller;
}

ZVArchiverWindowController* ZVArchiverWindowController::existing() { return shared_Controller; }

void ZVArchiverWindowController::releaseShared() { delete shared_Controller; }

QWidget* ZVArchiverWindowController::loadWindow() {
  auto* dialog = new QDialog();
  dialog->setObjectName(QString::fromStdString(nibName()));
  dialog->setWindowTitle(QStringLiteral("Diagnostics"));
  auto* layout = new QVBoxLayout(dialog);
  auto* top = new QHBoxLayout();
  auto* icon = new QLabel(dialog);
  icon->setFixedSize(64, 64);
  icon->setScaledContents(true);
  setApplicationIcon(icon);
  top->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  mMainMessage = new QLabel(QStringLiteral("Diagnostics Archive"), dialog);
  mMainMessage->setObjectName("mMainMessage");
  QFont bold = mMainMessage->font();
  bold.setBold(true);
  mMainMessage->setFont(bold);
  mPrimaryMessage = new QLabel(dialog);
  mPrimaryMessage->setObjectName("mPrimaryMessage");
  mPrimaryMessage->setWordWrap(true);
  mSecondaryMessage = new QLabel(dialog);
  mSecondaryMessage->setObjectName("mSecondaryMessage");
  mSecondaryMessage->setWordWrap(true);
  mProgressBar = new QProgressBar(dialog);
  mProgressBar->setObjectName("mProgressBar");
  mProgressBar->setTextVisible(false);
  texts->addWidget(mMainMessage);
  texts->addWidget(mPrimaryMessage);
  texts->addWidget(mProgressBar);
  texts->addWidget(mSecondaryMessage);
  top->addLayout(texts, 1);
  layout->addLayout(top);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  // The button has no action yet; createArchiveWithName() connects it through Set_Button().
  mControlButton = new QPushButton(QStringLiteral("Cancel"), dialog);
  mControlButton->setObjectName("mControlButton");
  buttons->addWidget(mControlButton);
  layout->addLayout(buttons);
  dialog->resize(460, 150);
  return dialog;
}

void ZVArchiverWindowController::Set_Button(const char* title, void (ZVArchiverWindowController::*action)()) {
  if (!mControlButton) return;
  mControlButton->setText(QString::fromUtf8(title));
  // Drops whatever was connected to the click before; otherwise a click on OK would also run
  // cancelArchiving().
  QObject::disconnect(mControlButton, &QPushButton::clicked, nullptr, nullptr);
  QObject::connect(mControlButton, &QPushButton::clicked, mControlButton, [this, action] { (this->*action)(); });
}

void ZVArchiverWindowController::createArchiveWithName(const std::string& path, const std::vector<std::string>& files) {
  createArchiveWithName(path, files, std::nullopt);
}

void ZVArchiverWindowController::createArchiveWithName(const std::string& path, const std::vector<std::string>& files,
                                                       const std::optional<std::string>& password) {
  QWidget* w = window();
  // One archive at a time: a call during a running one is ignored and leaves its name and skipped
  // files as they are.
  if (!w || mArchiverTask) return;
  // The 30 s timer of an archive finished earlier would otherwise close the window in the middle
  // of this run.
  Invalidate_Timer();
  mArchiveName = path;
  mSkipped.clear();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    // With a free area of 1920 x 1040 at the origin the centre is (959, 519), so a 460 x 150
    // window goes to (729, 444).
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
  }
  mPrimaryMessage->setText(QString::fromStdString("Creating " + File_Name(path)));
  mSecondaryMessage->clear();
  setIndeterminateProgressBar(true);
  startAnimationProgressBar();
  Set_Button("Cancel", &ZVArchiverWindowController::cancelArchiving);
  mControlButton->setDefault(false);

  auto packing = std::make_shared<Packing>();
  mArchiverTask = packing;
  QPointer<QWidget> receiver(w);
  // The lambda copies the path, the list and the password, as the caller's references may be gone
  // while the worker still reads.
  packing->worker = std::thread([packing, path, files, password, receiver, this] {
    packing->Run(path, files, password);
    if (packing->cancel) return;
    // Back on the main thread; the window is the receiver, so nothing arrives once it is gone.
    QMetaObject::invokeMethod(
        receiver.data(),
        [this, packing] {
          // A report may still be queued when its run is cancelled and another started. It then
          // finds a different task, or none, and must not finish the new run.
          if (mArchiverTask == packing) doneArchiving();
        },
        Qt::QueuedConnection);
  });
  w->show();
  w->raise();
}

void ZVArchiverWindowController::doneArchiving() {
  if (!mArchiverTask) return;
  // Moving the task out makes isArchiving() false, so a new archive can be started from here on.
  // The join is short, as the worker has nothing left to do after posting its report.
  std::shared_ptr<Packing> packing = std::move(mArchiverTask);
  if (packing->worker.joinable()) packing->worker.join();
  {
    std::lock_guard<std::mutex> lock(packing->mu);
    mSkipped = packing->skipped;
  }
  mPrimaryMessage->setText(QString::fromStdString("Created " + File_Name(mArchiveName)));
  mSecondaryMessage->setText(QStringLiteral("The diagnostics file was saved to your Desktop."));
  stopAnimationProgressBar();
  // The range has to be restored before the value is set, because updateProgressBar() scales by
  // the maximum and the busy bar's maximum is 0.
  setIndeterminateProgressBar(false);
  mProgressBar->setMaximum(1000);
  updateProgressBar(1.0f);
  Set_Button("OK", &ZVArchiverWindowController::closeWindow);
  mControlButton->setDefault(true);
  Invalidate_Timer();
  // Fires once. The loop is known only after sharedWindowController(); without one the window
  // waits for the button.
  if (mLoop) mWindowTimer = mLoop->scheduleTimer(30.0, false, [this](fnd::Timer&) { timesUp(); });
}

void ZVArchiverWindowController::cancelArchiving() {
  // Taking the task away first turns a report already queued into a no-op. The join then blocks
  // the main thread until the worker sees the flag, at the latest after the file it is reading.
  if (std::shared_ptr<Packing> packing = std::move(mArchiverTask)) {
    packing->cancel = true;
    if (packing->worker.joinable()) packing->worker.join();
  }
  close();
}

void ZVArchiverWindowController::closeWindow() {
  Desktop_Opener::Reveal_In_File_Manager(mArchiveName);
  Invalidate_Timer();
  close();
}

void ZVArchiverWindowController::timesUp() {
  // The one-shot timer has already fired, so it is dropped without being invalidated.
  mWindowTimer.reset();
  Desktop_Opener::Reveal_In_File_Manager(mArchiveName);
  close();
}

void ZVArchiverWindowController::windowWillClose() {
  Invalidate_Timer();
  app::NQLWindowController::windowWillClose();
}

// May be called repeatedly: after the first call the pointer is empty and nothing happens.
void ZVArchiverWindowController::Invalidate_Timer() {
  if (mWindowTimer) mWindowTimer->invalidate();
  mWindowTimer.reset();
}

void ZVArchiverWindowController::updateProgressBar(float value) {
  if (!mProgressBar) return;
  // A fraction from 0 to 1: 0.25 with a maximum of 1000 sets 250.
  mProgressBar->setValue(static_cast<int>(value * static_cast<float>(mProgressBar->maximum())));
}

void ZVArchiverWindowController::setIndeterminateProgressBar(bool indeterminate) {
  if (!mProgressBar) return;
  // A range of 0..0 is Qt's busy bar.
  if (indeterminate) mProgressBar->setRange(0, 0);
  else mProgressBar->setRange(0, 1000);
}

void ZVArchiverWindowController::startAnimationProgressBar() {
  if (mProgressBar) mAnimating = true;
}

void ZVArchiverWindowController::stopAnimationProgressBar() {
  if (mProgressBar) mAnimating = false;
}

}  // namespace application
