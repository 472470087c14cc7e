/*
 * Runs a modal dialog that sends a PRL or ERI file to a device. The shared entry points all go
 * through Run, which builds a controller on the stack, loads the texts for its mode and blocks
 * until the window closes. A path given by the caller or picked by browsing is kept in
 * mDownloadFilePath and enables the OK button. That button's title is the dialog's state: doOK
 * sends the file under "Update", changes the title to "Done", and closes the window on the next
 * press.
 */
#include "update_content/windows/NQLDownloaderWindowController.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "app_services/Asking_Window.h"
#include "app_services/Resource_Path.h"
#include "devices/DeviceController.h"
#include "foundation/Bundle.h"
#include "foundation/Bytes.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "update_content/windows/Update_Window_Frame.h"

namespace update_content {

namespace {

// True while Run is executing, so the open state can be asked without an instance.
bool g_downloader_Open = false;
// These two titles are compared in doOK as well as shown, so the text set on the button and the
// text compared must stay identical; translating only the label would stop the button from
// working.
constexpr const char* kUpdate = "Update";
constexpr const char* kDone = "Done";

// "/a/b.prl" gives "b.prl"; a path without a slash is returned whole, and one ending in a slash
// gives an empty string.
std::string Last_Component(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The "InfoPlist" table of the redirected bundle, "No translation" when it lacks the key.
std::string Info_Text(const std::string& key) {
  // An empty optional from the redirected bundle falls through to the main bundle, and the plain
  // literal is the answer when there is no main bundle either.
  if (app::Resource_Path* redirect = app::NS_Bundle_Approve::Redirect_Bundle())
    if (auto text = redirect->localizedStringForKey(key, "No translation", std::string("InfoPlist"))) return *text;
  if (auto bundle = app::NS_Bundle_Approve::mainBundle()) return bundle->localizedStringForKey(key, "No translation", "InfoPlist");
  return "No translation";
}

}  // namespace

NQLDownloaderWindowController::NQLDownloaderWindowController() : app::NQLWindowController(nibName()) {}
NQLDownloaderWindowController::~NQLDownloaderWindowController() = default;

bool NQLDownloaderWindowController::isDownloaderWindowOpen() { return g_downloader_Open; }

// The window is made first because the text and path setters skip widgets that do not exist yet.
// The controller is a local object, so it lives exactly as long as this call, and runModal has to
// return before it is destroyed.
void NQLDownloaderWindowController::Run(std::shared_ptr<devices::DeviceController> device, bool prl,
                                        const std::optional<std::string>& path) {
  g_downloader_Open = true;
  NQLDownloaderWindowController controller;
  controller.window();
  controller.setCurrentDeviceController(std::move(device));
  if (prl) controller.loadPRLStrings();
  else controller.loadERIStrings();
  if (path) controller.setFilePath(*path);
  controller.runModal();
  g_downloader_Open = false;
}

void NQLDownloaderWindowController::sharedPRLWindowController(std::shared_ptr<devices::DeviceController> device) {
  Run(std::move(device), true, std::nullopt);
}

// Starts with the file already chosen, so the update button is enabled when the dialog appears.
void NQLDownloaderWindowController::sharedPRLWindowController(std::shared_ptr<devices::DeviceController> device,
                                                              const std::string& updateFromPath) {
  Run(std::move(device), true, updateFromPath);
}

void NQLDownloaderWindowController::sharedERIWindowController(std::shared_ptr<devices::DeviceController> device) {
  Run(std::move(device), false, std::nullopt);
}

QWidget* NQLDownloaderWindowController::loadWindow() {
  auto* window = new Update_Window_Frame();
  auto* layout = new QHBoxLayout(window);
  mLogoBanner = new QLabel(window);
  mLogoBanner->setFixedWidth(90);
  mLogoBanner->setScaledContents(true);
  layout->addWidget(mLogoBanner);
  auto* column = new QVBoxLayout();
  mInstructions = new QLabel(window);
  mInstructions->setWordWrap(true);
  mInstructions->setMinimumWidth(340);
  column->addWidget(mInstructions);
  auto* file = new QHBoxLayout();
  mFileType = new QLabel(window);
  QFont bold = mFileType->font();
  bold.setBold(true);
  mFileType->setFont(bold);
  file->addWidget(mFileType);
  mFileName = new QLabel(window);
  mFileName->setMinimumWidth(180);
  file->addWidget(mFileName, 1);
  auto* browse = new QPushButton(QStringLiteral("Browse\u2026"), window);
  file->addWidget(browse);
  column->addLayout(file);
  column->addStretch();
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  mCancelButton = new QPushButton(QString::fromStdString(Update_Text("Button_Cancel", "Cancel")), window);
  mOKButton = new QPushButton(QString::fromLatin1(kUpdate), window);
  // Nothing can be sent until setFilePath or Take_Browsed_File has stored a path and enabled the
  // button.
  mOKButton->setEnabled(false);
  mOKButton->setDefault(true);
  buttons->addWidget(mCancelButton);
  buttons->addWidget(mOKButton);
  column->addLayout(buttons);
  layout->addLayout(column, 1);
  // The lambdas hold the controller, while the window as context ends the connections when it is
  // destroyed.
  QObject::connect(browse, &QPushButton::clicked, window, [this] { doBrowse(); });
  QObject::connect(mOKButton, &QPushButton::clicked, window, [this] { doOK(); });
  QObject::connect(mCancelButton, &QPushButton::clicked, window, [this] { doCancel(); });
  window->resize(500, 220);
  // windowDidLoad: the banner, when it can be loaded; without it the texts take its place.
  mLogoBanner->setVisible(false);
  if (auto path = app::Controller_Resource_Path("", "VerticalBanner.png")) {
    QPixmap banner(QString::fromStdString(*path));
    // QPixmap reports a file it cannot read or decode as a null pixmap, so the label then stays
    // hidden.
    if (!banner.isNull()) {
      mLogoBanner->setPixmap(banner);
      mLogoBanner->setVisible(true);
    }
  }
  return window;
}

void NQLDownloaderWindowController::Load_Strings(const char* title_Key, const char* text_Key, const char* type_Key) {
  if (QWidget* w = window()) w->setWindowTitle(QString::fromStdString(Info_Text(title_Key)));
  if (mInstructions) mInstructions->setText(QString::fromStdString(Info_Text(text_Key)));
  if (mFileType) mFileType->setText(QString::fromStdString(Info_Text(type_Key)));
}

// The mode flag set here also decides the browse filter, the suffix test and which device call
// doOK makes.
void NQLDownloaderWindowController::loadPRLStrings() {
  mPRLDownloader = true;
  Load_Strings("PRL_Window_Title", "PRL_Downloader_Text", "PRL_File_Type");
}

void NQLDownloaderWindowController::loadERIStrings() {
  mPRLDownloader = false;
  Load_Strings("ERI_Window_Title", "ERI_Downloader_Text", "ERI_File_Type");
}

// Takes the caller's path as it is, without the suffix test that browsed files go through.
void NQLDownloaderWindowController::setFilePath(const std::string& path) {
  mDownloadFilePath = path;
  if (mFileName) mFileName->setText(QString::fromStdString(Last_Component(path)));
  if (mOKButton) {
    mOKButton->setText(QString::fromLatin1(kUpdate));
    mOKButton->setEnabled(true);
  }
}

void NQLDownloaderWindowController::doBrowse() {
  // An empty filter is passed in ERI mode, where no suffix is required.
  const QString filter = mPRLDownloader ? QStringLiteral("PRL files (*.prl)") : QString();
  // canonicalFilePath resolves symbolic links and is empty for a file that does not exist, which
  // Take_Browsed_File then ignores. The suffix test therefore sees the link's target: a link
  // "current.prl" to "list.txt" is turned down in PRL mode.
  const std::optional<std::string> picked = app::Run_Open_Panel("", filter);
  Take_Browsed_File(picked ? std::optional<std::string>(QFileInfo(QString::fromStdString(*picked)).canonicalFilePath().toStdString())
                           : std::nullopt);
}

// A cancelled panel or a file that is turned down leaves the earlier choice and the button as they
// were.
void NQLDownloaderWindowController::Take_Browsed_File(const std::optional<std::string>& picked) {
  if (!picked || picked->empty()) return;
  // Only the part after the last dot counts, in either case: "a.b.PRL" passes, "list.prl.txt" does
  // not.
  if (mPRLDownloader && !fnd::equalsIgnoringCase(QFileInfo(QString::fromStdString(*picked)).suffix().toStdString(), "prl"))
    return;
  mDownloadFilePath = *picked;
  if (mFileName) mFileName->setText(QString::fromStdString(Last_Component(*picked)));
  if (mOKButton) {
    // Setting the title back from "Done" lets the same dialog send another file.
    mOKButton->setText(QString::fromLatin1(kUpdate));
    mOKButton->setEnabled(true);
  }
}

// Works in two presses, told apart by the button's title. Without a device a press under "Update"
// matches neither branch and does nothing.
void NQLDownloaderWindowController::doOK() {
  if (!mOKButton) return;
  const std::string title = mOKButton->text().toStdString();
  if (title == kUpdate && mDevice) {
    mOKButton->setEnabled(false);
    mOKButton->setEnabled(true);
    fnd::Bytes bytes;
    // The file is read at the press, not when it was chosen, so its contents at this moment count.
    if (mDownloadFilePath && fnd::files::readFile(*mDownloadFilePath, bytes)) {
      if (mPRLDownloader) {
        // A device that takes a file gets the path and does its own reading; otherwise it gets the
        // bytes read above.
        if (mDevice->supportsWritePRLWithFile()) mDevice->writePRLWithFile(*mDownloadFilePath);
        else mDevice->writePRL(bytes.data(), bytes.size());
      } else {
        mDevice->writeERI(bytes.data(), bytes.size());
      }
    }
    mOKButton->setText(QString::fromLatin1(kDone));
  } else if (title == kDone) {
    close();
  }
}

void NQLDownloaderWindowController::doCancel() { close(); }

// Stopping the modal loop lets runModal return, after which Run clears the open flag and the
// controller is destroyed.
void NQLDownloaderWindowController::windowWillClose() {
  stopModal();
  mDownloadFilePath.reset();
}

}  // namespace update_content
