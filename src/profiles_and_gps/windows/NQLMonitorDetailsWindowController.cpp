/*
 * Edits the launch and monitoring settings of one launcher entry in a modal dialog.
 * sharedWindowController takes a pointer to the caller's entry, copies the entry, fills the
 * controls from the copy and runs the dialog. OK collects the controls into the copy and assigns
 * it back through the pointer; Cancel drops both. Stored lower-case words are turned into titles
 * on the way in and back into words on the way out, so the two mappings must stay in step.
 */
#include "profiles_and_gps/windows/NQLMonitorDetailsWindowController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "profiles_and_gps/windows/Launcher_Entry.h"

namespace pgs {

namespace {

// Selects the item titled `title`, adding it when the pop-up has none.
void Select_Title(QComboBox* box, const QString& title) {
  // findText gives -1 when no item matches.
  int i = box->findText(title);
  if (i < 0) {
    box->addItem(title);
    i = box->count() - 1;
  }
  box->setCurrentIndex(i);
}

// Creates both widgets and links them one way: stepping rewrites the field, but typing does not
// move the stepper. After typing 30 beside a stepper at 5, one step up puts 6 into the field. The
// field's text is what doOK saves.
QHBoxLayout* Field_With_Stepper(QLineEdit*& field, QSpinBox*& stepper, const char* fieldName, const char* stepperName) {
  field = new QLineEdit();
  field->setObjectName(fieldName);
  stepper = new QSpinBox();
  stepper->setObjectName(stepperName);
  // The range limits only the stepper; the field accepts any text.
  stepper->setRange(0, 86400);
  auto* row = new QHBoxLayout();
  row->addWidget(field, 1);
  row->addWidget(stepper);
  QObject::connect(stepper, QOverload<int>::of(&QSpinBox::valueChanged),
                   [field](int value) { field->setText(QString::number(value)); });
  return row;
}

}  // namespace

NQLMonitorDetailsWindowController::NQLMonitorDetailsWindowController() : WiMAXDialogWindowController("NQLMonitorDetails") {}

QWidget* NQLMonitorDetailsWindowController::loadWindow() {
  QDialog* dialog = makeDialog("Launch Details");
  auto* outer = new QVBoxLayout(dialog);
  auto* form = new QFormLayout();
  mLaunchOptions = new QComboBox();
  mLaunchOptions->setObjectName("mLaunchOptions");
  // The first item of each pop-up is also what updateStaticValues selects when the entry lacks the
  // key.
  mLaunchOptions->addItems({"Auto", "Prompt", "Manual"});
  mMonitorOptions = new QComboBox();
  mMonitorOptions->setObjectName("mMonitorOptions");
  mMonitorOptions->addItems({"Manual"});
  form->addRow("Launch:", mLaunchOptions);
  form->addRow("When it quits:", mMonitorOptions);
  form->addRow("Delay (seconds):", Field_With_Stepper(mLaunchDelay, mDelayStepper, "mLaunchDelay", "mDelayStepper"));
  form->addRow("Check every (seconds):",
               Field_With_Stepper(mMonitorFrequencey, mMonitorStepper, "mMonitorFrequencey", "mMonitorStepper"));
  outer->addLayout(form);
  addCancelAndOKButtons(outer, mCancelButton, mOKButton, [this] { doCancel(); }, [this] { doOK(); });
  dialog->resize(360, 180);
  return dialog;
}

// `entry` must stay valid until the modal run ends, since doOK writes through it. The result is 0
// whether the user confirms, cancels or no window can be made.
int NQLMonitorDetailsWindowController::sharedWindowController(fnd::Value* entry) {
  NQLMonitorDetailsWindowController controller;
  if (!controller.window()) return 0;
  controller.setOriginalDictionary(entry);
  controller.updateStaticValues();
  controller.runModal();
  return 0;
}

void NQLMonitorDetailsWindowController::setOriginalDictionary(fnd::Value* entry) {
  // With a null entry the pointer stays null too, so the dialog shows defaults and OK has nothing
  // to write to.
  if (!entry) return;
  mOriginalDict = entry;
  mCurrentDict = *entry;
}

// Fills the controls from the working copy, so setOriginalDictionary has to run first.
void NQLMonitorDetailsWindowController::updateStaticValues() {
  window();
  const fnd::Value* launch = mCurrentDict.find(Launcher_Entry::kLaunchType);
  // A missing key selects the first item, while an unknown word is added to the pop-up as it
  // stands. doOK can then write that word back unchanged instead of replacing it with a known one.
  if (!launch) mLaunchOptions->setCurrentIndex(0);
  else if (launch->toString() == "auto") Select_Title(mLaunchOptions, "Auto");
  else if (launch->toString() == "prompt") Select_Title(mLaunchOptions, "Prompt");
  else if (launch->toString() == "manual") Select_Title(mLaunchOptions, "Manual");
  else Select_Title(mLaunchOptions, QString::fromStdString(launch->toString()));
  const fnd::Value* monitor = mCurrentDict.find(Launcher_Entry::kMonitorAction);
  if (!monitor) mMonitorOptions->setCurrentIndex(0);
  else if (monitor->toString() == "manual") Select_Title(mMonitorOptions, "Manual");
  else Select_Title(mMonitorOptions, QString::fromStdString(monitor->toString()));
  const fnd::Value* delay = mCurrentDict.find(Launcher_Entry::kConnectDelay);
  const fnd::Value* cycle = mCurrentDict.find(Launcher_Entry::kMonitorCycle);
  // The defaults 5 and 60 stand in for missing keys on screen, and OK then stores them in the
  // entry.
  const QString delayText = QString::fromStdString(delay ? delay->toString() : "5");
  const QString cycleText = QString::fromStdString(cycle ? cycle->toString() : "60");
  for (auto [stepper, text] : {std::pair{mDelayStepper, delayText}, std::pair{mMonitorStepper, cycleText}}) {
    // Blocking keeps the stepper from writing its own value into the field. A stored "100000"
    // leaves the stepper at its limit of 86400, yet the field shows 100000 and OK saves that.
    const QSignalBlocker block(stepper);
    stepper->setValue(text.toInt());
  }
  mLaunchDelay->setText(delayText);
  mMonitorFrequencey->setText(cycleText);
  // A built-in entry can be viewed but not changed. The two text fields become read-only instead
  // of disabled, so their text can still be selected and copied.
  if (Launcher_Entry::isReadOnly(mCurrentDict)) {
    mReadOnly = true;
    for (QWidget* w : std::initializer_list<QWidget*>{mLaunchOptions, mMonitorOptions, mDelayStepper, mMonitorStepper})
      w->setEnabled(false);
    mLaunchDelay->setReadOnly(true);
    mMonitorFrequencey->setReadOnly(true);
  }
}

void NQLMonitorDetailsWindowController::doOK() {
  // For a built-in entry, or without an entry, OK just closes the dialog.
  if (!mReadOnly && mOriginalDict) {
    const std::string launch = mLaunchOptions->currentText().toStdString();
    const std::string monitor = mMonitorOptions->currentText().toStdString();
    // Reverses the mapping of updateStaticValues: "Auto" becomes "auto", and a title outside the
    // known three is stored as it reads.
    mCurrentDict.set(Launcher_Entry::kLaunchType, launch == "Auto"     ? "auto"
                                                  : launch == "Prompt" ? "prompt"
                                                  : launch == "Manual" ? "manual"
                                                                       : launch);
    mCurrentDict.set(Launcher_Entry::kMonitorAction, monitor == "Manual" ? "manual" : monitor);
    // Both times are stored as the text in the fields, without a check for digits or range.
    mCurrentDict.set(Launcher_Entry::kConnectDelay, mLaunchDelay->text().toStdString());
    mCurrentDict.set(Launcher_Entry::kMonitorCycle, mMonitorFrequencey->text().toStdString());
    *mOriginalDict = mCurrentDict;
  }
  // Must follow the assignment above, because it clears the pointer and the copy that the
  // assignment uses.
  releaseDictionaries();
  close();
}

void NQLMonitorDetailsWindowController::doCancel() {
  // The caller's entry has not been touched up to here, so dropping the copy is all that undoing
  // takes.
  releaseDictionaries();
  close();
}

void NQLMonitorDetailsWindowController::releaseDictionaries() {
  // The dialog does not own the entry, so it only forgets the pointer. A later doOK would then
  // find null and write nothing.
  mOriginalDict = nullptr;
  mCurrentDict = fnd::Value();
}

}  // namespace pgs
