/*
 * Shows modal alerts with one or two buttons and remembers which ones the user does not want to
 * see again. The display forms all lead to displayAlert_asSheetOnWindow, which checks that memory,
 * builds an Alert_Panel, runs it in a modal session and translates the ending code into the
 * caller's answer. Buttons, Escape and closing meet in the panel's end(), whose callback stops the
 * session. The memory is a dictionary loaded on demand, keyed by the alert's texts and written
 * back at each change.
 */
#include "app_services/NQLAlert.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "app_services/Asking_Window.h"
#include "controller_api/Controller_Dialog_Services.h"
#include "app_services/Resource_Path.h"
#include "foundation/Bundle.h"
#include "foundation/ModalSession.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"

namespace app {
namespace {

// The return codes of a finished alert run.
constexpr int kAlertDefaultReturn = 1;    // the first button
// These codes stay inside the modal run; callers get the opposite numbers, 0 for the first button
// and 1 for the second.
constexpr int kAlertAlternateReturn = 0;  // the second button

// Empty means not loaded yet, which is different from a loaded dictionary without entries.
std::optional<fnd::Value::Dictionary> gAlertsToIgnore;
// True while a sheet's modal session runs; an alert raised during that time opens as a plain
// dialog.
bool gSheetRunning = false;

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A text as the alert shows it: a carriage return (alone or before a line feed) breaks the line, as
// it does in the alert texts the update server and the string tables write.
QString Shown_Text(const std::string& s) {
  QString text = qs(s);
  // The pair has to be replaced first, or "a\r\nb" would become "a\n\nb" and show a blank line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// The alert window: message, informative text, optional accessory, optional check box, one or two
// buttons. Clicking a button or closing the window ends the alert through `finish`.
class Alert_Panel : public QDialog {
 public:
  Alert_Panel(const std::string& message, const std::string& info, bool allowIgnore, bool allowCancel,
              const std::string& defaultButton, const std::string& otherButton, QWidget* accessory,
              std::function<void(int)> finish)
      : finish_(std::move(finish)), hasSecond_(allowCancel) {
    setObjectName("NQLAlert");
    setWindowTitle(QApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(this);
    auto* messageLabel = new QLabel(this);
    messageLabel->setObjectName("NQLAlert_Message");
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);
    QFont bold = messageLabel->font();
    bold.setBold(true);
    messageLabel->setFont(bold);
    messageLabel->setText(Shown_Text(message));
    layout->addWidget(messageLabel);
    auto* infoLabel = new QLabel(this);
    infoLabel->setObjectName("NQLAlert_Info");
    infoLabel->setTextFormat(Qt::PlainText);  // shown literally, never read as a format or markup
    infoLabel->setWordWrap(true);
    infoLabel->setText(Shown_Text(info));
    layout->addWidget(infoLabel);
    if (accessory) {
      // Noted before addWidget, which makes the panel the accessory's parent; the destructor needs
      // the earlier parent to undo that.
      accessoryParent_ = accessory->parentWidget();
      accessory_ = accessory;
      layout->addWidget(accessory);
    }
    if (allowIgnore) {
      auto* box = new QCheckBox(qs(Controller_Text("kDoNotShowThisMsgAgain")), this);
      box->setObjectName("NQLAlert_Ignore_Check_Box");
      QFont small = box->font();
      // Fonts sized in pixels report a point size of -1 and are left as they are; a 13 point font
      // becomes 11 point.
      if (small.pointSizeF() > 0) small.setPointSizeF(small.pointSizeF() * 11.0 / 13.0);
      box->setFont(small);
      // The choice is stored as soon as the box is toggled, whichever button ends the alert later.
      // The lambda copies the original texts, not the ones with converted line breaks, because the
      // key is made from the originals.
      QObject::connect(box, &QCheckBox::toggled, box, [message, info](bool on) {
        NQLAlert::changeIgnoreState(message, info, on ? 1 : 0);
      });
      layout->addWidget(box);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (allowCancel) {
      auto* second = new QPushButton(qs(otherButton), this);
      second->setObjectName("NQLAlert_Second_Button");
      // In a dialog, an auto-default button takes over the Return key when it has the focus;
      // switching this off leaves Return to the first button.
      second->setAutoDefault(false);
      QObject::connect(second, &QPushButton::clicked, this, [this] { end(kAlertAlternateReturn); });
      buttons->addWidget(second);
    }
    auto* first = new QPushButton(qs(defaultButton), this);
    first->setObjectName("NQLAlert_First_Button");
    first->setDefault(true);
    QObject::connect(first, &QPushButton::clicked, this, [this] { end(kAlertDefaultReturn); });
    buttons->addWidget(first);
    layout->addLayout(buttons);
  }

  ~Alert_Panel() override {
    // The accessory belongs to the caller: hand it back before the panel's children go.
    if (accessory_) {
      accessory_->hide();
      accessory_->setParent(accessoryParent_);
    }
  }

  void end(int code) {
    // Only the first ending counts. The flag is set before hide() and the callback, so an ending
    // triggered from within them is ignored.
    if (ended_) return;
    ended_ = true;
    hide();
    if (finish_) finish_(code);
  }

 protected:
  // Escape or closing the window: the second button when there is one, else the first.
  void reject() override { end(hasSecond_ ? kAlertAlternateReturn : kAlertDefaultReturn); }
  void closeEvent(QCloseEvent* event) override {
    // For a visible dialog, Qt's handler calls reject(), which already ends the alert; the call
    // below then does nothing, and it covers the case where reject() was not called.
    QDialog::closeEvent(event);
    end(hasSecond_ ? kAlertAlternateReturn : kAlertDefaultReturn);
  }

 private:
  std::function<void(int)> finish_;
  bool hasSecond_;
  bool ended_ = false;
  // Both pointers clear themselves when their widget is destroyed: an accessory that is gone is
  // skipped in the destructor, and one whose former parent is gone is left without a parent.
  QPointer<QWidget> accessory_;
  QPointer<QWidget> accessoryParent_;
};

// Recognises the window by the controller class name kept as a property on its top-level window,
// so any child widget may be passed in. Alerts for these windows do not open as sheets.
bool isProgressOrSelectionWindow(QWidget* window) {
  QWidget* top = window ? window->window() : nullptr;
  if (!top) return false;
  const QString cls = top->property(kWindowControllerClassProperty).toString();
  return cls == "NQLDownloadProgress" || cls == "Update_Manager_Window_CCS_Select" ||
         cls == "NQLProgressSoftwareUpdate";
}

}  // namespace

// ---- display forms ----------------------------------------------------------------------------

int NQLAlert::displayAlert(const std::string& message) {
  return displayAlert_withInfo(message, "", true, true);
}

int NQLAlert::displayAlert_withInfo(const std::string& message, const std::string& info, bool allowIgnore,
                                    bool allowCancel) {
  return displayAlert_asSheetOnWindow(message, nullptr, info, allowIgnore, allowCancel, Controller_Text("Button_OK"),
                                      Controller_Text("Button_Cancel"), nullptr);
}

int NQLAlert::displayAlert_withInfo(const std::string& message, const std::string& info, bool allowIgnore,
                                    bool allowCancel, const std::string& defaultButton,
                                    const std::string& otherButton) {
  return displayAlert_asSheetOnWindow(message, nullptr, info, allowIgnore, allowCancel, defaultButton, otherButton,
                                      nullptr);
}

int NQLAlert::displayAlert_withInfo(const std::string& message, const std::string& info, bool allowIgnore,
                                    bool allowCancel, const std::string& defaultButton,
                                    const std::string& otherButton, QWidget* accessory) {
  return displayAlert_asSheetOnWindow(message, nullptr, info, allowIgnore, allowCancel, defaultButton, otherButton,
                                      accessory);
}

int NQLAlert::displayDialogAlert(const std::string& message, const std::string& info, bool allowIgnore,
                                 bool allowCancel, const std::string& defaultButton, const std::string& otherButton) {
  return displayAlert_asSheetOnWindow(message, nullptr, info, allowIgnore, allowCancel, defaultButton, otherButton,
                                      nullptr);
}

int NQLAlert::displayAlertFromKey(const std::optional<std::string>& messageKey,
                                  const std::optional<std::string>& infoKey, bool allowIgnore, bool allowCancel) {
  std::string executable;
  if (auto bundle = NS_Bundle_Approve::mainBundle()) executable = bundle->infoDictionary()["CFBundleExecutable"].toString();
  auto textOf = [&](const std::optional<std::string>& key) -> std::string {
    if (!key) return {};
    std::string text = Controller_Text(*key);
    // "#####" is the mark for a missing text; an empty text is shown in its place. In a text that
    // was found, "%@" becomes the executable's name, so "Quit %@" with an executable "Demo" reads
    // "Quit Demo".
    if (text == "#####") return {};
    fnd::replaceAll(text, "%@", executable);
    return text;
  };
  return displayAlert_asSheetOnWindow(textOf(messageKey), nullptr, textOf(infoKey), allowIgnore, allowCancel, "OK",
                                      "Cancel", nullptr);
}

int NQLAlert::displayAlert_asSheetOnWindow(const std::string& message, QWidget* window, const std::string& info,
                                           bool allowIgnore, bool allowCancel, const std::string& defaultButton,
                                           const std::string& otherButton, QWidget* accessory) {
  // An ignored alert answers like the first button. Alerts shown without the check box skip this
  // test and appear even if their key is stored.
  if (allowIgnore && isAlertIgnored(Ignore_Key(message, info))) return 0;

  // Without a widget application no window can be created, so the text goes to the console and the
  // first button's answer is returned.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    Console_Log("NOTE : alert not shown (no display) : " + message + " : " + info);
    return 0;
  }

  const bool asSheet = window && !isProgressOrSelectionWindow(window) && !gSheetRunning;
  int code = kAlertDefaultReturn;
  // Stays empty unless the panel itself ended, which tells a button or close apart from a session
  // stopped elsewhere.
  std::optional<int> ended;
  // The callback writes to a local variable by reference, so the panel must not outlive this call.
  auto finish = [&ended, asSheet](int c) {
    ended = c;
    if (asSheet) NQLAlertModalDelegate::sharedDelegate().alertSheetDidEnd(c);
    else fnd::ModalSession::stop(c);
  };
  auto panel = std::make_unique<Alert_Panel>(message, info, allowIgnore, allowCancel, defaultButton, otherButton,
                                             accessory, finish);
  // The panel gets a parent further down, and Qt deletes children together with their parent. The
  // guard becomes null in that case, and the release() below then keeps the unique_ptr from
  // deleting the panel a second time.
  QPointer<Alert_Panel> guard(panel.get());

  Controller_Dialog_Services* controller = Controller_Dialog();
  bool lowered = false;
  if (controller) {
    controller->Close_Splash_Screen_If_Visible();
    // The result is kept so that the window state is reset at the end only if it was lowered here.
    lowered = controller->Get_Main_Window_Floating_Window_State_Lower_Temporary();
  }

  // The alert belongs to the window that asks: it opens above that window, never behind it.
  if (asSheet) panel->setParent(window->window(), Qt::Sheet);
  Belong_To(panel.get(), window ? window->window() : Asking_Window());

  if (asSheet) {
    gSheetRunning = true;
    fnd::ModalSession::run(panel.get());
    // If the session ended without the panel's callback, this is still the code of an earlier
    // sheet; the test of `ended` below replaces it.
    code = NQLAlertModalDelegate::sharedDelegate().returnCode();
    gSheetRunning = false;
  } else {
    code = fnd::ModalSession::run(panel.get());
  }
  // A run that ended some other way (aborted, the program quitting) counts as the first button.
  if (!ended) code = kAlertDefaultReturn;
  // The parent window may have taken the panel with it when it went away meanwhile.
  Alert_Panel* raw = panel.release();
  if (guard) {
    raw->hide();
    delete raw;
  }

  // The controller is fetched again because the modal run processes events, and it may be gone by
  // now.
  if (lowered && (controller = Controller_Dialog())) controller->Reset_Main_Window_Floating_Window_State(true);
  // The first button's code 1 becomes 0, and the second button's code 0 becomes 1.
  return code == kAlertAlternateReturn ? 1 : 0;
}

// ---- the do-not-show-again memory -------------------------------------------------------------

std::string NQLAlert::Ignore_Key(const std::string& message, const std::string& info) {
  // "Disk full" with "Free some space" gives "Disk full:Free some space". The key depends on the
  // wording, so a changed or differently translated text counts as a new alert.
  return message + ":" + info;
}

std::string NQLAlert::Preferences_Domain() {
  // The bundle identifier takes precedence; the standard defaults' domain serves when there is no
  // bundle or its identifier is empty.
  if (auto bundle = NS_Bundle_Approve::mainBundle()) {
    std::string id = bundle->bundleIdentifier();
    if (!id.empty()) return id;
  }
  return fnd::UserDefaults::standardUserDefaults().domain();
}

bool NQLAlert::loadIgnoreDictionary() {
  // Cleared first, so that a failed load leaves the memory empty and the callers start a new
  // dictionary.
  gAlertsToIgnore.reset();
  fnd::Value stored = fnd::UserDefaults::valueForKeyInDomain(kIgnoreDictionaryKey, Preferences_Domain());
  if (const auto* d = stored.dictionary()) {
    gAlertsToIgnore = *d;
    return true;
  }
  return false;
}

bool NQLAlert::isAlertIgnored(const std::string& key) {
  if (!gAlertsToIgnore && !loadIgnoreDictionary()) gAlertsToIgnore.emplace();
  // Only the presence of the key matters; the stored value is not looked at.
  return gAlertsToIgnore->count(key) != 0;
}

void NQLAlert::saveIgnoreDictionary() {
  fnd::Value value = gAlertsToIgnore ? fnd::Value(*gAlertsToIgnore) : fnd::Value();
  fnd::Status st = fnd::UserDefaults::setValueForKeyInDomain(kIgnoreDictionaryKey, std::move(value),
                                                             Preferences_Domain());
  if (!st) Controller_Log("ERROR : NQLAlert : cannot save the ignored alerts : " + st.message);
}

void NQLAlert::resetIgnore() {
  fnd::Status st = fnd::UserDefaults::setValueForKeyInDomain(kIgnoreDictionaryKey, fnd::Value(), Preferences_Domain());
  if (!st) Controller_Log("ERROR : NQLAlert : cannot reset the ignored alerts : " + st.message);
  // The copy in memory is dropped even if the write failed, so the next query reads the
  // preferences again.
  gAlertsToIgnore.reset();
}

void NQLAlert::changeIgnoreState(const std::string& message, const std::string& info, int state) {
  if (!gAlertsToIgnore && !loadIgnoreDictionary()) gAlertsToIgnore.emplace();
  const std::string key = Ignore_Key(message, info);
  // State 1 adds the entry and any other state removes it; erasing a key that is not there changes
  // nothing.
  if (state == 1) (*gAlertsToIgnore)[key] = fnd::Value("Ignore");
  else gAlertsToIgnore->erase(key);
  saveIgnoreDictionary();
}

bool NQLAlert::Sheet_Running() { return gSheetRunning; }

// ---- sheet delegate ----------------------------------------------------------------------------

NQLAlertModalDelegate& NQLAlertModalDelegate::sharedDelegate() {
  // Created on first use and never deleted, so the reference stays valid until the process ends.
  static NQLAlertModalDelegate* shared = new NQLAlertModalDelegate();
  return *shared;
}

// Called by the panel's callback while the sheet's session is still running, so the code is in
// place when displayAlert_asSheetOnWindow asks for it.
void NQLAlertModalDelegate::alertSheetDidEnd(int returnCode) {
  fnd::ModalSession::stop(returnCode);
  mReturnCode = returnCode;
}

}  // namespace app
