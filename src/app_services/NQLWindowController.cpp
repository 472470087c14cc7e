#include "app_services/NQLWindowController.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <future>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "app_services/Asking_Window.h"
#include "controller_api/Controller_Dialog_Services.h"
#include "controller_api/Controller_Skin_Window_Services.h"
#include "app_services/Resource_Path.h"
#include "app_services/NQLAlert.h"
#include "foundation/Bundle.h"
#include "foundation/ModalSession.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"

namespace app {

namespace {
constexpr const char* kLevelProperty = "airdeckWindowLevel";
}

int Get_Window_Level(const QWidget* window) {
  if (!window) return kNormalWindowLevel;
  const QVariant v = window->property(kLevelProperty);
  return v.isValid() ? v.toInt() : kNormalWindowLevel;
}

void Set_Window_Level(QWidget* window, int level) {
  if (!window) return;
  window->setProperty(kLevelProperty, level);
  const bool onTop = level > kNormalWindowLevel;
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  const bool visible = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (visible) window->show();
}

bool isTrue(const fnd::Value& value) {
  if (value.isNumber()) return value.toInteger() == 1;
  if (const std::string* s = value.string())
    for (const char* yes : {"Yes", "On", "True", "1"})
      if (fnd::equalsIgnoringCase(*s, yes)) return true;
  return false;
}

namespace {

// A window shown for the first time without a place of its own opens centred over the modal dialog
// that asked for it, else over the main window (else the active window), kept on the screen. A
// dialog (QDialog) places itself so.
void Place_Over_Asking_Window(QWidget* window) {
  if (!window || qobject_cast<QDialog*>(window) || window->testAttribute(Qt::WA_Moved)) return;
  QWidget* over = QApplication::activeModalWidget();
  if (!over || over == window || !over->isVisible()) over = nullptr;
  if (!over)
    if (auto* skin = Controller_Role<Controller_Skin_Window_Services>()) over = skin->Get_Current_Window();
  if (!over || !over->isVisible()) over = Asking_Window();
  if (over == window) over = nullptr;
  QScreen* screen = over && over->isVisible() ? over->screen() : window->screen();
  if (!screen) return;
  const QRect area = over && over->isVisible() ? over->frameGeometry() : screen->availableGeometry();
  QRect frame(QPoint(), window->size());
  frame.moveCenter(area.center());
  const QRect visible = screen->availableGeometry();
  frame.moveLeft(std::max(visible.left(), std::min(frame.left(), visible.right() - frame.width())));
  frame.moveTop(std::max(visible.top(), std::min(frame.top(), visible.bottom() - frame.height())));
  window->move(frame.topLeft());
  // A place equal to the one the window was made with (the screen's top-left corner, where a large
  // window over a main window near that corner is pulled) is no move to Qt, and the window would
  // open wherever the window manager puts new windows: the native window is told its place too.
  if (QWindow* handle = window->windowHandle()) handle->setFramePosition(frame.topLeft());
}

}  // namespace

// Tells the controller what happens to its window.
class NQLWindowController::Window_Watcher : public QObject {
 public:
  explicit Window_Watcher(NQLWindowController* owner) : owner_(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Close:
        // A dialog on the screen answers its close box by rejecting itself: its end is told once,
        // when it has finished (below).
        if (!(qobject_cast<QDialog*>(window) && window->isVisible())) owner_->windowWillClose();
        break;
      case QEvent::Show:
        if (!placed_) {
          placed_ = true;
          Place_Over_Asking_Window(window);
        }
        owner_->windowDidUpdate(window);
        break;
      case QEvent::WindowActivate:
      case QEvent::ZOrderChange:
      case QEvent::UpdateRequest:
        owner_->windowDidUpdate(window);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  NQLWindowController* owner_;
  bool placed_ = false;
};

NQLWindowController::NQLWindowController(std::string nibName) : nibName_(std::move(nibName)) {}

NQLWindowController::~NQLWindowController() {
  if (window_) {
    window_->removeEventFilter(watcher_);
    delete window_.data();
  }
  delete watcher_;
}

QWidget* NQLWindowController::loadWindow() {
  auto* dialog = new QDialog();
  dialog->setObjectName(QString::fromStdString(nibName_));
  return dialog;
}

QWidget* NQLWindowController::window() {
  if (!window_) {
    QWidget* w = loadWindow();
    if (!w) return nullptr;
    w->setProperty(kWindowControllerClassProperty, QString::fromStdString(Class_Name()));
    if (!watcher_) watcher_ = new Window_Watcher(this);
    w->installEventFilter(watcher_);
    // Escape, Cancel, OK and the close box all finish a dialog; Escape and the buttons hide it
    // without a close notification.
    if (auto* dialog = qobject_cast<QDialog*>(w))
      QObject::connect(dialog, &QDialog::finished, watcher_, [this] { windowWillClose(); });
    window_ = w;
  }
  return window_.data();
}

void NQLWindowController::showWindow() {
  if (QWidget* w = window()) {
    w->show();
    w->raise();
  }
}

void NQLWindowController::close() {
  if (window_) window_->close();
}

void NQLWindowController::setKeyState_forButton(const std::string& key, QAbstractButton* button) {
  if (!button) return;
  fnd::UserDefaults::standardUserDefaults().setString(key, button->isChecked() ? "Yes" : "No");
}

void NQLWindowController::setButtonState_forKey(QAbstractButton* button, const std::string& key) {
  if (!button) return;
  button->setChecked(isTrue(fnd::UserDefaults::standardUserDefaults().objectForKey(key)));
}

void NQLWindowController::makeTextFieldLookLikeURL(QWidget* field) {
  if (auto* label = qobject_cast<QLabel*>(field)) {
    const QString text = label->textFormat() == Qt::RichText ? label->text() : label->text().toHtmlEscaped();
    label->setTextFormat(Qt::RichText);
    label->setText("<span style=\"color:#0000ff; text-decoration:underline;\">" + text + "</span>");
  } else if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, Qt::blue);
    edit->setPalette(p);
    QFont f = edit->font();
    f.setUnderline(true);
    edit->setFont(f);
  }
}

namespace {

// An icon file is read by the decoder its name's suffix names (Qt's own for a PNG); a file whose
// name names no decoder, or that the named one cannot read, by the one Qt finds in its contents.
// Left to find one itself from the start, Qt loads every image format plugin it has (the JPEG
// library among them) to ask each whether it reads the file, before its own PNG decoder.
void Read_As_Named(QImageReader& reader, const QString& file) {
  const QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix.isEmpty()) return;
  reader.setFormat(suffix.toLatin1());
  reader.setAutoDetectImageFormat(false);
}

QImage Read_Icon_File(const QString& file) {
  QImageReader named(file);
  Read_As_Named(named, file);
  if (QImage image = named.read(); !image.isNull()) return image;
  return QImageReader(file).read();
}

QSize Icon_File_Size(const QString& file) {
  QImageReader named(file);
  Read_As_Named(named, file);
  if (const QSize size = named.size(); size.isValid()) return size;
  return QImageReader(file).size();
}

// The path of the Info.plist's icon file through the resource lookup; nullopt when missing.
std::optional<std::string> Application_Icon_Path() {
  auto bundle = NS_Bundle_Approve::mainBundle();
  if (!bundle) return std::nullopt;
  const std::string name = bundle->infoDictionary()["CFBundleIconFile"].toString();
  if (name.empty()) return std::nullopt;
  return Controller_Resource_Path("", name);
}

}  // namespace

void NQLWindowController::setApplicationIcon(QLabel* view) {
  if (!view) return;
  auto path = Application_Icon_Path();
  if (!path) return;
  const QImage image = Read_Icon_File(QString::fromStdString(*path));
  if (image.isNull()) return;
  view->setPixmap(QPixmap::fromImage(image));
}

namespace {

// The icon's files: the Info.plist's one and its double-size twin beside it; none when missing.
std::vector<QString> Application_Icon_Files() {
  auto path = Application_Icon_Path();
  if (!path) return {};
  const QString one = QString::fromStdString(*path);
  QString two = one;
  if (const int dot = int(two.lastIndexOf('.')); dot > int(two.lastIndexOf('/'))) two.insert(dot, QStringLiteral("@2x"));
  return {one, two};
}

// A file of the icon, decoded.
struct Icon_Image {
  QString file;
  QImage image;
};

// The files that can be read, decoded, in their order, each in the form a picture of the screen
// takes (premultiplied when it has an alpha channel): the window that asks for them then has
// nothing left to convert.
std::vector<Icon_Image> Read_Application_Icon_Images(const std::vector<QString>& files) {
  std::vector<Icon_Image> images;
  for (const QString& file : files) {
    QImage image = Read_Icon_File(file);
    if (image.isNull()) continue;
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    images.push_back({file, std::move(image)});
  }
  return images;
}

// The application's icon as the windows get it: the sizes of its files, each file decoded when a
// window asks for a picture of the icon, and not kept. A window's icon is handed to the window
// system once, as the window is made; the decoded pictures would otherwise stay for the whole run.
// The pictures read ahead at the launch serve the asks until the event loop turns again: the main
// window's making asks for each size more than once, and each ask would decode the file anew.
class Application_Icon_Engine final : public QIconEngine {
 public:
  struct File {
    QString path;
    QSize size;
  };
  // `ahead`: the files' pictures read ahead, by file (a null image for a file not read ahead).
  Application_Icon_Engine(std::vector<File> files, std::vector<QImage> ahead)
      : files_(std::move(files)), ahead_(std::make_shared<Ahead>(Ahead{std::move(ahead)})) {}

  QIconEngine* clone() const override { return new Application_Icon_Engine(*this); }
  QString key() const override { return QStringLiteral("airdeck.applicationicon"); }
  bool isNull() override { return files_.empty(); }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const File& f : files_) sizes.push_back(f.size);
    return sizes;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const std::size_t at = Best_For(size);
    if (at == files_.size()) return {};
    const QSize own = files_[at].size;
    return own.width() > size.width() || own.height() > size.height() ? own.scaled(size, Qt::KeepAspectRatio) : own;
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const std::size_t at = Best_For(size);
    if (at == files_.size()) return {};
    QImage image = Ahead_Picture(at);
    if (image.isNull()) image = Read_Icon_File(files_[at].path);
    if (image.isNull()) return {};
    const QSize wanted = actualSize(size, mode, state);
    if (image.size() != wanted) image = image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap picture = QPixmap::fromImage(std::move(image));
    // Disabled and selected pictures as the style draws them for any icon.
    if (mode != QIcon::Normal && mode != QIcon::Active && QApplication::style()) {
      const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, picture, nullptr);
      if (!generated.isNull()) picture = generated;
    }
    return picture;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const QPixmap picture = pixmap(rect.size(), mode, state);
    if (picture.isNull()) return;
    QRect at(QPoint(), picture.size());
    at.moveCenter(rect.center());
    painter->drawPixmap(at, picture);
  }

 private:
  // The pictures read ahead, by file, shared with the engine's copies; all go together once the
  // event loop has turned after the first of them was asked for.
  struct Ahead {
    std::vector<QImage> pictures;
    bool release_Posted = false;
  };

  // The picture of file `at` read ahead, or a null image.
  QImage Ahead_Picture(std::size_t at) {
    if (at >= ahead_->pictures.size() || ahead_->pictures[at].isNull()) return {};
    QImage image = ahead_->pictures[at];
    if (!ahead_->release_Posted) {
      ahead_->release_Posted = true;
      if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, [ahead = std::weak_ptr<Ahead>(ahead_)] {
          if (auto held = ahead.lock()) held->pictures.clear();
        }, Qt::QueuedConnection);
      else
        ahead_->pictures.clear();
    }
    return image;
  }

  // The smallest file at least `size` in both directions, else the largest; files_.size() when
  // there is none.
  std::size_t Best_For(const QSize& size) const {
    std::size_t best = files_.size();
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const QSize f = files_[i].size;
      const bool covers = f.width() >= size.width() && f.height() >= size.height();
      if (best == files_.size()) {
        best = i;
        continue;
      }
      const QSize b = files_[best].size;
      const bool best_Covers = b.width() >= size.width() && b.height() >= size.height();
      const qint64 area = qint64(f.width()) * f.height(), best_Area = qint64(b.width()) * b.height();
      if (covers ? !best_Covers || area < best_Area : !best_Covers && area > best_Area) best = i;
    }
    return best;
  }

  std::vector<File> files_;
  std::shared_ptr<Ahead> ahead_;
};

// The read begun by beginReadingApplicationIcon (main thread only).
struct Application_Icon_Read {
  std::vector<QString> files;
  std::future<std::vector<Icon_Image>> images;
};
Application_Icon_Read& Pending_Application_Icon_Read() {
  static Application_Icon_Read read;
  return read;
}

}  // namespace

void NQLWindowController::beginReadingApplicationIcon() {
  Application_Icon_Read& pending = Pending_Application_Icon_Read();
  if (pending.images.valid()) return;
  std::vector<QString> files = Application_Icon_Files();
  if (files.empty()) return;
  try {
    pending.images = std::async(std::launch::async, [files] { return Read_Application_Icon_Images(files); });
    pending.files = std::move(files);
  } catch (const std::system_error&) {
    // No thread to spare: applicationIcon() reads the files when it is asked.
  }
}

QIcon NQLWindowController::applicationIcon() {
  const std::vector<QString> files = Application_Icon_Files();
  Application_Icon_Read& pending = Pending_Application_Icon_Read();
  std::vector<Application_Icon_Engine::File> icon_Files;
  std::vector<QImage> ahead;
  if (pending.images.valid()) {
    std::vector<Icon_Image> read = pending.images.get();
    if (pending.files == files)
      for (Icon_Image& image : read) {
        icon_Files.push_back({std::move(image.file), image.image.size()});
        ahead.push_back(std::move(image.image));
      }
  }
  if (pending.files != files || icon_Files.empty()) {
    icon_Files.clear();
    ahead.clear();
    // Only the files' headers are read here: each picture is decoded when a window asks for it.
    for (const QString& file : files)
      if (const QSize size = Icon_File_Size(file); size.isValid() && !size.isEmpty()) icon_Files.push_back({file, size});
  }
  pending.files.clear();
  if (icon_Files.empty()) return QIcon();
  return QIcon(new Application_Icon_Engine(std::move(icon_Files), std::move(ahead)));
}

void NQLWindowController::performHelp() {
  Controller_Dialog_Services* controller = Controller_Dialog();
  if (!controller) return;
  if (auto anchor = getHelpAnchor()) controller->Open_Help_Page_For_Anchor_Suffix(*anchor);
  else controller->showHelp();
}

void NQLWindowController::setCurrentDevice(std::shared_ptr<Dialog_Device> device) {
  mCurrentDevice = std::move(device);
  mCurrentDeviceHardware.reset();
  if (mCurrentDevice) mCurrentDeviceHardware = mCurrentDevice->getHardwareCatagory().value_or("Unknown");
}

void NQLWindowController::stripDigitsFrom_storeResultTo(const char* input, char* output) {
  if (!output) return;
  size_t n = 0;
  for (const char* p = input; p && *p && n < 11; ++p)
    if (*p >= '0' && *p <= '9') output[n++] = *p;
  output[n] = '\0';
}

std::string NQLWindowController::stripDigitsFrom(const std::string& input) {
  char out[12];
  stripDigitsFrom_storeResultTo(input.c_str(), out);
  return out;
}

void NQLWindowController::windowWillClose() { stopModal(); }

void NQLWindowController::stopModal() {
  if (!mModal) return;
  fnd::ModalSession::stop();
  if (Controller_Dialog_Services* controller = Controller_Dialog()) controller->checkWindowFloatSetting();
}

void NQLWindowController::abortModal() {
  if (!mModal) return;
  fnd::ModalSession::abort();
  if (Controller_Dialog_Services* controller = Controller_Dialog()) controller->checkWindowFloatSetting();
}

int NQLWindowController::runModal() {
  // A dialog whose window could not be built has nothing to run: a modal run without a window
  // would never end, so the main window is left as it is and the run is reported aborted.
  QWidget* w = window();
  if (!w) {
    Controller_Log(fnd::substitute("Error loading Nib for document (%@)!", nibName_));
    return fnd::kModalResponseAbort;
  }
  if (Controller_Services* controller = tarvelCMAppDelegate())
    controller->Set_Current_Window_Level(Window_Level::Normal);
  setModalFlag();
  Set_Window_Level(w, kNormalWindowLevel + 1);
  return fnd::ModalSession::run(w);
}

void NQLWindowController::windowDidUpdate(QWidget* window) {
  if (!mModal || !window || window != window_.data()) return;
  if (Get_Window_Level(window) != kNormalWindowLevel + 1) Set_Window_Level(window, kNormalWindowLevel + 1);
}

}  // namespace app
