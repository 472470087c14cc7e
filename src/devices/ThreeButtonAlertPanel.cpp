/*
 * Shows a modal warning box and turns the pressed button into a DeviceAlerts::Choice. Each answer
 * button stops the modal session with its own code, run waits for that code and then maps it to
 * the choice. The help button only passes its anchor to the controller, so the session goes on.
 * Without a QApplication the message is logged and the alternate choice returned.
 */
#include "devices/ThreeButtonAlertPanel.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "controller_api/Controller_Dialog_Services.h"
#include "controller_api/Controller_Services.h"
#include "foundation/ModalSession.h"

namespace devices {

namespace {
// These codes travel from the clicked button through ModalSession::stop to the switch at the end
// of run.
constexpr int kDefaultCode = 0;
constexpr int kAlternateCode = 1;
constexpr int kOtherCode = 2;
}  // namespace

DeviceAlerts::Choice ThreeButtonAlertPanel::run(const std::string& message, const std::string& info,
                                                const std::string& defaultButton, const std::string& alternateButton,
                                                const std::string& otherButton, const std::string& helpAnchor,
                                                const std::function<void(QMessageBox&)>& shown) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    app::Console_Log("NOTE : alert not shown (no display) : " + message + " : " + info);
    return DeviceAlerts::Choice::Alternate;
  }
  QMessageBox box;
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(QApplication::applicationDisplayName());
  box.setText(QString::fromStdString(message));
  box.setInformativeText(QString::fromStdString(info));
  QPushButton* first = box.addButton(QString::fromStdString(defaultButton), QMessageBox::AcceptRole);
  QPushButton* alternate = box.addButton(QString::fromStdString(alternateButton), QMessageBox::RejectRole);
  QPushButton* other = box.addButton(QString::fromStdString(otherButton), QMessageBox::ActionRole);
  // The help button by its title and role: the standard Help button takes its icon from the
  // desktop's icon theme, which on a desktop without one shows a broken image.
  QPushButton* help = box.addButton(QMessageBox::tr("Help"), QMessageBox::HelpRole);
  box.setDefaultButton(first);
  // Escape clicks the alternate button, so it ends the session with that button's code.
  box.setEscapeButton(alternate);
  // The buttons end the modal run; the box itself never closes on its own (help leaves it up).
  if (auto* buttons = box.findChild<QDialogButtonBox*>()) QObject::disconnect(buttons, nullptr, &box, nullptr);
  QObject::connect(first, &QPushButton::clicked, [] { fnd::ModalSession::stop(kDefaultCode); });
  QObject::connect(alternate, &QPushButton::clicked, [] { fnd::ModalSession::stop(kAlternateCode); });
  QObject::connect(other, &QPushButton::clicked, [] { fnd::ModalSession::stop(kOtherCode); });
  QObject::connect(help, &QPushButton::clicked, [helpAnchor] {
    if (auto* controller = app::Controller_Role<app::Controller_Dialog_Services>())
      controller->Open_Help_Page_For_Anchor_Suffix(helpAnchor);
  });
  // Queued because run blocks below: the callback fires once the modal loop handles events. The
  // captured references hold since this function stays in that loop.
  if (shown) QTimer::singleShot(0, &box, [&box, &shown] { shown(box); });
  int code = fnd::ModalSession::run(&box);
  box.hide();
  switch (code) {
    case kDefaultCode: return DeviceAlerts::Choice::Default;
    case kOtherCode: return DeviceAlerts::Choice::Other;
    // Any code other than the default and other ones counts as the cancelling answer.
    default: return DeviceAlerts::Choice::Alternate;
  }
}

}  // namespace devices
