// The update client's headers come before any Qt header: Qt defines "slots" as a keyword.
#include "update_client/Update_Manager.h"

#include "update_content/windows/Update_Manager_Dialog_CCS_Accept.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controller_api/Controller_Registry_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/ModalSession.h"
#include "update_content/windows/Update_Window_Frame.h"

namespace update_content {

Update_Manager_Dialog_CCS_Accept::Update_Manager_Dialog_CCS_Accept() : app::NQLWindowController(nibName()) {}

// Answers nullptr before the window is loaded and for a row other than 0 or 1.
QRadioButton* Update_Manager_Dialog_CCS_Accept::Get_Choice(int row) const {
  return choice_Radio_Buttons ? qobject_cast<QRadioButton*>(choice_Radio_Buttons->button(row)) : nullptr;
}

QWidget* Update_Manager_Dialog_CCS_Accept::loadWindow() {
  auto* window = new Update_Window_Frame();
  our_Window = window;
  window->setWindowTitle(QString::fromStdString(Update_Text("CCS_Accept_Title", "Updates Available")));
  auto* layout = new QHBoxLayout(window);
  logo_Icon = new QLabel(window);
  logo_Icon->setFixedSize(64, 64);
  logo_Icon->setScaledContents(true);
  layout->addWidget(logo_Icon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout();
  // Stands until awakeFromNib puts in the real count; it remains if the registry cannot be
  // reached.
  information_String = new QLabel(QStringLiteral("Found 0 Updates."), window);
  QFont bold = information_String->font();
  bold.setBold(true);
  information_String->setFont(bold);
  column->addWidget(information_String);
  choice_Radio_Buttons = new QButtonGroup(window);
  auto* automatic = new QRadioButton(
      QString::fromStdString(Update_Text("CCS_Accept_Automatic", "Automatic installation (recommended)")), window);
  automatic_Install_Information_String = new QLabel(
      QString::fromStdString(Update_Text("CCS_Accept_Automatic_Info",
                                         "Every update found is downloaded and installed for you.")),
      window);
  auto* custom = new QRadioButton(QString::fromStdString(Update_Text("CCS_Accept_Custom", "Custom installation")), window);
  custom_Install_Information_String = new QLabel(
      QString::fromStdString(Update_Text("CCS_Accept_Custom_Info",
                                         "You choose which of the optional updates are downloaded and installed.")),
      window);
  // The button ids are the row numbers that Conclude_Dialog_Close adds to 2000, so they must stay
  // in step with kResult_Automatic and kResult_Custom.
  choice_Radio_Buttons->addButton(automatic, 0);
  choice_Radio_Buttons->addButton(custom, 1);
  for (QLabel* info : {automatic_Install_Information_String.data(), custom_Install_Information_String.data()}) {
    info->setWordWrap(true);
    info->setIndent(22);
    info->setMinimumWidth(340);
  }
  column->addWidget(automatic);
  column->addWidget(automatic_Install_Information_String);
  column->addWidget(custom);
  column->addWidget(custom_Install_Information_String);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  cancel_Button = new QPushButton(QString::fromStdString(Update_Text("Button_Cancel", "Cancel")), window);
  confirm_Button = new QPushButton(QString::fromStdString(Update_Text("CCS_Accept_Continue", "Continue")), window);
  confirm_Button->setDefault(true);
  buttons->addWidget(cancel_Button);
  buttons->addWidget(confirm_Button);
  column->addLayout(buttons);
  layout->addLayout(column, 1);
  QObject::connect(confirm_Button, &QPushButton::clicked, window, [this] { Close_Window(); });
  QObject::connect(cancel_Button, &QPushButton::clicked, window, [this] { Cancel_From_Button(); });
  // Both hooks lead to the same conclusion as the cancel button when nothing was chosen yet, so
  // closing the window by its frame also ends the modal run.
  window->should_Close = [this] { return windowShouldClose(); };
  window->will_Close = [this] { Window_Will_Close(); };
  window->resize(480, 220);
  // Comes last because it fills in the labels and radio buttons made above.
  awakeFromNib();
  return window;
}

// Returns early without a registry, leaving neither row checked; a confirm then still counts as
// row 0.
void Update_Manager_Dialog_CCS_Accept::awakeFromNib() {
  if (!our_Window) return;
  auto* registry = app::tarvelCMAppDelegate();
  if (!registry || !registry->Get_Registry_Item_Management()) return;
  // The count is read while the window loads, so Set_Visible_Update_Packages must be called before
  // that; a later change does not show.
  information_String->setText(QString::fromStdString(
      Replace_Zeros(Update_Text("Found 0 Updates.", "Found 0 Updates."), visible_Update_Packages)));
  setApplicationIcon(logo_Icon);
  if (choice_Radio_Buttons) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while both rows are cleared and restored before row 0 is checked.
    choice_Radio_Buttons->setExclusive(false);
    for (QAbstractButton* b : choice_Radio_Buttons->buttons()) b->setChecked(false);
    choice_Radio_Buttons->setExclusive(true);
    if (QAbstractButton* first = choice_Radio_Buttons->button(0)) first->setChecked(true);
  }
  // With this skin the custom row cannot be picked, so a confirm gives 2000. Its description is
  // greyed to match, and the automatic row gets a different explanation.
  if (registry->Is_Skin_Choice_Kestrel_Canada()) {
    if (QAbstractButton* custom = choice_Radio_Buttons ? choice_Radio_Buttons->button(1) : nullptr)
      custom->setEnabled(false);
    QPalette palette = custom_Install_Information_String->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
    custom_Install_Information_String->setPalette(palette);
    automatic_Install_Information_String->setText(
        QString::fromStdString(Update_Text("kUpdateAutomaticInstallInfo", "Updates are installed automatically.")));
  }
}

void Update_Manager_Dialog_CCS_Accept::Close_Window() {
  if (!stop_Session_Already_Triggerred) Conclude_Dialog_Close(1);
}

void Update_Manager_Dialog_CCS_Accept::Cancel_From_Button() {
  if (!stop_Session_Already_Triggerred) Conclude_Dialog_Close(0);
}

void Update_Manager_Dialog_CCS_Accept::Conclude_Dialog_Close(std::uint32_t code) {
  // Runs ahead of the repeat check, so a direct second call still reaches the manager. The callers
  // in this class test the flag first and do not get that far.
  if (auto* services = app::Controller_Role<app::Controller_Update_Services>())
    if (update_client::Update_Manager* manager = services->Get_Update_Manager()) manager->Initialize_Update_Manager_If_Needed();
  if (stop_Session_Already_Triggerred) return;
  // Set before the modal run is stopped, so a close that follows finds the dialog concluded and
  // cannot replace the answer with a cancel.
  stop_Session_Already_Triggerred = true;
  int code_Out = kResult_Cancel;
  // A confirm with row 1 checked gives 2000 + 1 = 2001. With no row checked, checkedId() is -1,
  // which is raised to 0 and gives 2000.
  if (code != 0) code_Out = choice_Radio_Buttons ? 2000 + std::max(0, choice_Radio_Buttons->checkedId()) : 1;
  result = code_Out;
  fnd::ModalSession::stop(code_Out);
}

// The first click on the close box concludes as cancelled but answers false, because nobody has
// acknowledged yet. The window goes away when Delete_Window_Structures closes it again with the
// flag set.
bool Update_Manager_Dialog_CCS_Accept::windowShouldClose() {
  if (!stop_Session_Already_Triggerred) Conclude_Dialog_Close(0);
  return stop_Session_Acknowledged;
}

void Update_Manager_Dialog_CCS_Accept::Window_Will_Close() {
  if (!stop_Session_Already_Triggerred) Conclude_Dialog_Close(0);
  our_Window = nullptr;
}

// The flag must be set before close(), since windowShouldClose would otherwise refuse and the
// window would stay open.
void Update_Manager_Dialog_CCS_Accept::Delete_Window_Structures() {
  stop_Session_Acknowledged = true;
  if (our_Window) our_Window->close();
  our_Window = nullptr;
}

int Update_Manager_Dialog_CCS_Accept::Run_Dialog() {
  QWidget* w = window();
  if (!w) {
    app::Controller_Log("Error loading Nib for document (CCS_Accept)!");
    return kResult_Cancel;
  }
  // A dialog concluded before this point has already made its stop call, so a new modal run would
  // have nothing to end it. The stored result is used instead, which also means that one instance
  // asks the user once.
  const int code = result ? *result : fnd::ModalSession::run(w);
  Set_Stop_Session_Acknowledged(true);
  Delete_Window_Structures();
  // The stored result wins over the code of the modal run. If the run ended without a conclusion,
  // a negative code such as -1 becomes 0, a cancel.
  const int answer = result.value_or(code < 0 ? kResult_Cancel : code);
  if (answer == kResult_Cancel) app::Controller_Log("User cancelled CCS updates");
  return answer;
}

}  // namespace update_content
