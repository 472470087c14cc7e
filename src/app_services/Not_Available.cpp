// The missing-work helper: one log line, and a notice for the user when an action led there.

#include "app_services/Not_Available.h"

#include <QApplication>
#include <QMessageBox>

#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"

namespace app {

std::string Not_Available_Line(const std::string& what, const std::string& name) {
  return what + " not available in this build : " + name;
}

void Not_Available_In_This_Build(const std::string& what, const std::string& name, bool user_Action) {
  Controller_Log(Not_Available_Line(what, name));
  if (!user_Action || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  std::string text = Controller_Text("k_Not_Available_In_This_Build");
  if (text.empty() || text == "#####" || text.find("%@") == std::string::npos)
    text = "%@ is not available in this build.";
  // Not modal: the notice must not hold the timers or the caller's work up.
  auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationDisplayName(),
                              QString::fromStdString(fnd::substitute(text, name)), QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("Not_Available_Notice"));
  box->show();
}

}  // namespace app
