/*
 * Edits one launcher entry through a working copy, so nothing reaches the caller's list before OK.
 * The window is built first, then the entry is copied, then the fields are filled from the copy.
 * The browse and icon actions work in both directions: they change a key of the copy, write the
 * field texts into it, and refill the fields from it. OK writes the fields into the copy a last
 * time and hands it over, while Cancel just lets go of it. The pointers to the entry and the list
 * are borrowed from the caller.
 */
#include "profiles_and_gps/windows/NQLAppConfigureWindowController.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSettings>
#include <QVBoxLayout>

#include "app_services/Asking_Window.h"
#include "profiles_and_gps/windows/Launcher_Entry.h"
#include "profiles_and_gps/windows/Profiles_Window_Services.h"

namespace pgs {

namespace {

// The name the desktop shows for a file: a desktop entry's "Name", else the file name without
// its extension.
std::string Display_Name(const std::string& path) {
  // A desktop file that can't be read, or has no "Name", gives an empty name and falls through to
  // the file name. Only the last extension is cut there, so "tool.v2.bin" becomes "tool.v2".
  QFileInfo info(QString::fromStdString(path));
  if (info.suffix() == "desktop") {
    QSettings entry(QString::fromStdString(path), QSettings::IniFormat);
    const QString name = entry.value("Desktop Entry/Name").toString();
    if (!name.isEmpty()) return name.toStdString();
  }
  return info.completeBaseName().toStdString();
}

}  // namespace

NQLAppConfigureWindowController::Open_Panel& NQLAppConfigureWindowController::openPanel() {
  // One panel function serves the whole process. It is handed out by reference, so assigning to
  // the result replaces it for every later call. The types {"bmp", "png"} become the filter
  // "Images (*.bmp *.png)", and an empty list leaves the filter empty.
  static Open_Panel panel = [](const std::string& folder, const QStringList& types) -> std::optional<std::string> {
    QString filter;
    if (!types.isEmpty()) {
      QStringList patterns;
      for (const QString& t : types) patterns << "*." + t;
      filter = "Images (" + patterns.join(' ') + ")";
    }
    return app::Run_Open_Panel(folder, filter);
  };
  return panel;
}

NQLAppConfigureWindowController::NQLAppConfigureWindowController() : WiMAXDialogWindowController("NQLAppConfigure") {}

QWidget* NQLAppConfigureWindowController::loadWindow() {
  QDialog* dialog = makeDialog("Application");
  auto* outer = new QVBoxLayout(dialog);
  auto* top = new QHBoxLayout();
  auto* iconColumn = new QVBoxLayout();
  mAppIcon = new Image_Drop_View();
  mAppIcon->setObjectName("mAppIcon");
  mAppIcon->setFixedSize(72, 72);
  iconColumn->addWidget(mAppIcon);
  auto button = [](const char* title, const char* name) {
    auto* b = new QPushButton(title);
    b->setObjectName(name);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of them instead of OK.
    b->setAutoDefault(false);
    return b;
  };
  mBrowseIcon = button("Choose Icon…", "mBrowseIcon");
  mDefaultIcon = button("Default Icon", "mDefaultIcon");
  iconColumn->addWidget(mBrowseIcon);
  iconColumn->addWidget(mDefaultIcon);
  iconColumn->addStretch(1);
  top->addLayout(iconColumn);
  auto* form = new QFormLayout();
  auto line = [](const char* name) {
    auto* f = new QLineEdit();
    f->setObjectName(name);
    return f;
  };
  mProfileName = line("mProfileName");
  mFileName = line("mFileName");
  mParameters = line("mParameters");
  form->addRow("Name:", mProfileName);
  auto* appRow = new QHBoxLayout();
  appRow->addWidget(mFileName, 1);
  mBrowseApplication = button("Browse…", "mBrowseApplication");
  appRow->addWidget(mBrowseApplication);
  form->addRow("Application:", appRow);
  form->addRow("Parameters:", mParameters);
  mLaunchOnConnect = new QCheckBox("Launch when the connection is made");
  mLaunchOnConnect->setObjectName("mLaunchOnConnect");
  form->addRow(mLaunchOnConnect);
  top->addLayout(form, 1);
  outer->addLayout(top);

  mToolbarBox = new QGroupBox("Toolbar");
  mToolbarBox->setObjectName("mToolbarBox");
  auto* toolbar = new QFormLayout(mToolbarBox);
  mTooltip = line("mTooltip");
  mToolbarPosition = line("mToolbarPosition");
  mStepper = new QSpinBox();
  mStepper->setObjectName("mStepper");
  // The range limits the stepper alone. The text field beside it takes other numbers too, and it
  // is the text that gets saved.
  mStepper->setRange(0, 99);
  auto* positionRow = new QHBoxLayout();
  positionRow->addWidget(mToolbarPosition, 1);
  positionRow->addWidget(mStepper);
  toolbar->addRow("Tooltip:", mTooltip);
  toolbar->addRow("Position:", positionRow);
  outer->addWidget(mToolbarBox);

  auto* buttons = new QHBoxLayout();
  mHelpButton = button("?", "mHelpButton");
  mTestButton = button("Test", "mTestButton");
  buttons->addWidget(mHelpButton);
  buttons->addWidget(mTestButton);
  buttons->addStretch(1);
  mCancelButton = button("Cancel", "mCancelButton");
  mOkButton = button("OK", "mOkButton");
  mOkButton->setDefault(true);
  buttons->addWidget(mCancelButton);
  buttons->addWidget(mOkButton);
  outer->addLayout(buttons);

  QObject::connect(mBrowseApplication, &QPushButton::clicked, [this] { doBrowseApplication(); });
  QObject::connect(mBrowseIcon, &QPushButton::clicked, [this] { doBrowseIcon(); });
  QObject::connect(mDefaultIcon, &QPushButton::clicked, [this] { doDefaultIcon(); });
  QObject::connect(mTestButton, &QPushButton::clicked, [this] { doTestApplication(); });
  QObject::connect(mOkButton, &QPushButton::clicked, [this] { doOK(); });
  QObject::connect(mCancelButton, &QPushButton::clicked, [this] { doCancel(); });
  QObject::connect(mHelpButton, &QPushButton::clicked, [this] { performHelp(); });
  // The link runs one way: a step overwrites the position text, but typing a position does not
  // move the stepper.
  QObject::connect(mStepper, QOverload<int>::of(&QSpinBox::valueChanged),
                   [this](int value) { mToolbarPosition->setText(QString::number(value)); });
  // A dropped file is used by its path. An image without a file is first written as a PNG, because
  // the icon key holds a path, and if that fails the old icon stays. Only the icon key changes
  // here, so texts already typed in the fields are not disturbed.
  mAppIcon->imageDropped = [this](const QImage& image, const QString& file) {
    if (!mHasWorkingCopy) return;
    if (!file.isEmpty()) return setIcon(file.toStdString());
    if (auto stored = Launcher_Entry::Store_Icon_Image(image)) setIcon(*stored);
  };
  dialog->resize(480, 300);
  return dialog;
}

// The entry must be set before the fields are filled, since filling reads the working copy and
// takes the size of the list for a new entry's position. The result is 0 even when the window
// can't be made.
int NQLAppConfigureWindowController::sharedWindowController(fnd::Value* entry, fnd::Value::Array& list,
                                                             bool is_GPS_List) {
  NQLAppConfigureWindowController controller;
  if (!controller.window()) return 0;
  controller.setOriginalDictionary(entry, &list);
  controller.addProfileNameFieldNotification();
  controller.updateStaticValues();
  controller.setIsGpsItem(is_GPS_List);
  controller.runModal();
  return 0;
}

void NQLAppConfigureWindowController::setOriginalDictionary(fnd::Value* entry, fnd::Value::Array* list) {
  // Makes sure the window is loaded, because the lines below use its widgets.
  window();
  mAppArray = list;
  mOriginalDict = entry;
  // From here on edits go to this copy. A null entry starts as an empty dictionary, so the fields
  // of a new entry come up blank apart from the position.
  mCurrentDict = entry ? *entry : fnd::Value(fnd::Value::Dictionary{});
  mHasWorkingCopy = true;
  mReadOnly = Launcher_Entry::isReadOnly(mCurrentDict);
  // Locked text fields become read-only rather than disabled, so their text can still be selected
  // and copied. The controls without text to copy are disabled further down.
  for (QLineEdit* f : {mProfileName, mFileName, mParameters, mTooltip, mToolbarPosition}) f->setReadOnly(mReadOnly);
  mAppIcon->setEditable(!mReadOnly);
  for (QWidget* w : std::initializer_list<QWidget*>{mLaunchOnConnect, mStepper, mBrowseApplication, mBrowseIcon,
                                                    mDefaultIcon})
    w->setEnabled(!mReadOnly);
}

void NQLAppConfigureWindowController::addProfileNameFieldNotification() {
  mProfileNameFieldChanged = false;
  // textEdited reports typing but not setText, so a name filled in by code does not count as the
  // user's own. Each call adds another connection, so one call per window is enough.
  QObject::connect(mProfileName, &QLineEdit::textEdited, [this] { mProfileNameFieldChanged = true; });
}

// Overwrites the fields from the working copy. Text that has not been saved into the copy is lost,
// which is why the actions call saveValuesToDictionary first.
void NQLAppConfigureWindowController::updateStaticValues() {
  mAppIcon->setImage(Launcher_Entry::getCurrentIcon(mCurrentDict));
  mProfileName->setText(QString::fromStdString(Launcher_Entry::text(mCurrentDict, Launcher_Entry::kProfileName)));
  mProfileNameFieldChanged = false;
  mFileName->setText(QString::fromStdString(Launcher_Entry::text(mCurrentDict, Launcher_Entry::kApplicationName)));
  mParameters->setText(QString::fromStdString(Launcher_Entry::text(mCurrentDict, Launcher_Entry::kParams)));
  mLaunchOnConnect->setChecked(Launcher_Entry::text(mCurrentDict, Launcher_Entry::kLaunchType) == "auto");
  // isHidden tells whether the box itself was hidden, not whether it is on screen yet, so the
  // toolbar fields are filled before the dialog is first shown.
  if (!mToolbarBox->isHidden()) {
    mTooltip->setText(QString::fromStdString(Launcher_Entry::getTooltip(mCurrentDict)));
    // An entry without a position is offered the place after the last one: with 4 entries in the
    // list it gets 5.
    const long position = mCurrentDict.contains(Launcher_Entry::kBarPosition)
                              ? Launcher_Entry::getToolbarPosition(mCurrentDict)
                              : static_cast<long>(mAppArray ? mAppArray->size() : 0) + 1;
    // The stepper would otherwise send its own value to the text field. It cuts a stored 120 down
    // to 99, while the text is set to the full 120.
    const QSignalBlocker block(mStepper);
    mStepper->setValue(static_cast<int>(position));
    mToolbarPosition->setText(QString::number(position));
  }
}

// Covers the values that live in fields. The icon and the application path have no field of their
// own, so the actions put them into the copy directly. A position that is not a whole number is
// stored as 0.
void NQLAppConfigureWindowController::saveValuesIntoMutableDictionary(fnd::Value& entry) const {
  entry.set(Launcher_Entry::kProfileName, mProfileName->text().toStdString());
  entry.set(Launcher_Entry::kApplicationName, mFileName->text().toStdString());
  entry.set(Launcher_Entry::kParams, mParameters->text().toStdString());
  entry.set(Launcher_Entry::kBarPosition, fnd::Value(mToolbarPosition->text().toInt()));
  entry.set(Launcher_Entry::kBarTooltip, mTooltip->text().toStdString());
  entry.set(Launcher_Entry::kLaunchType, mLaunchOnConnect->isChecked() ? "auto" : "manual");
}

void NQLAppConfigureWindowController::saveValuesToDictionary() {
  if (!mReadOnly && mHasWorkingCopy) saveValuesIntoMutableDictionary(mCurrentDict);
}

void NQLAppConfigureWindowController::setIcon(const std::string& file) {
  // The image is loaded just to see that it can be read. A file that fails leaves the previous
  // icon in place.
  if (!mHasWorkingCopy || QImage(QString::fromStdString(file)).isNull()) return;
  mCurrentDict.set(Launcher_Entry::kIcon, file);
}

void NQLAppConfigureWindowController::doBrowseApplication() {
  const auto path = openPanel()(kApplicationsFolder, {});
  if (!path || path->empty()) return;
  const std::string name = Display_Name(*path);
  // A name the user typed is kept unless the field is empty now; any other name is replaced by the
  // application's.
  if (!mProfileNameFieldChanged || mProfileName->text().isEmpty()) mProfileName->setText(QString::fromStdString(name));
  mTooltip->setText(QString::fromStdString(name));
  mFileName->setText(QFileInfo(QString::fromStdString(*path)).fileName());
  mCurrentDict.set(Launcher_Entry::kApplicationPath, *path);
  saveValuesToDictionary();
  // updateStaticValues clears the mark for a typed name, so it is kept aside and put back. Without
  // this a second browse would overwrite the user's name.
  const bool typed = mProfileNameFieldChanged;
  updateStaticValues();
  mProfileNameFieldChanged = typed;
}

void NQLAppConfigureWindowController::doTestApplication() {
  if (!mCurrentDict.contains(Launcher_Entry::kApplicationPath)) return;
  // The test runs on a second copy holding the current field texts, so trying an entry does not
  // save anything into the working copy. Without an application path there is nothing to launch.
  fnd::Value copy = mCurrentDict;
  saveValuesIntoMutableDictionary(copy);
  if (Profiles_Window_Services* services = Profiles_Window_Services::shared())
    services->Track_App_Or_Url_Launch_From_Dictionary(copy, false, 1, isGpsItem);
}

void NQLAppConfigureWindowController::doBrowseIcon() {
  const auto path = openPanel()(std::string(), {"bmp", "icns", "jpg", "png", "gif", "tiff"});
  if (!path) return;
  setIcon(*path);
  // Typed texts go into the copy before the refill, or choosing an icon would discard them.
  saveValuesToDictionary();
  updateStaticValues();
}

void NQLAppConfigureWindowController::doDefaultIcon() {
  // With the key gone, the refill shows the image that getCurrentIcon finds through the
  // application path.
  mCurrentDict.erase(Launcher_Entry::kIcon);
  saveValuesToDictionary();
  updateStaticValues();
}

void NQLAppConfigureWindowController::doOK() {
  if (mHasWorkingCopy && !mReadOnly) {
    saveValuesIntoMutableDictionary(mCurrentDict);
    // Assigning through the pointer keeps the entry at its place in the list. Appending may move
    // the list's storage, so pointers to its elements must not be used afterwards.
    if (mOriginalDict) *mOriginalDict = mCurrentDict;
    else if (mAppArray) mAppArray->push_back(mCurrentDict);
  }
  releaseDictionaries();
  close();
}

void NQLAppConfigureWindowController::doCancel() {
  releaseDictionaries();
  close();
}

// Drops the borrowed pointers without deleting anything. Afterwards setIcon and
// saveValuesToDictionary do nothing, because there is no working copy.
void NQLAppConfigureWindowController::releaseDictionaries() {
  mOriginalDict = nullptr;
  mCurrentDict = fnd::Value();
  mHasWorkingCopy = false;
  mAppArray = nullptr;
}

}  // namespace pgs
