// NQLPrompt (see NQLPrompt.h).

#include "application/NQLPrompt.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace application {

namespace {
// Asks the user for one line of text in a modal dialog and returns it to the caller.
// doModalWithString keeps both the prompt and the answer on its stack: setupWindowWithString
// stores the answer's address, doEntry writes through it, and closing the window ends the modal
// run so that the answer can be returned. The hook held here is shared by all prompts and stays
// set until it is replaced.
std::function<void(NQLPrompt&)>& Shown_Hook() {
  static std::function<void(NQLPrompt&)> hook;
  return hook;
}
}  // namespace

void NQLPrompt::Set_Shown_Hook(std::function<void(NQLPrompt&)> hook) { Shown_Hook() = std::move(hook); }

std::optional<std::string> NQLPrompt::doModalWithString(const std::string& field_List) {
  NQLPrompt prompt;
  std::optional<std::string> answer;
  if (!prompt.window()) return std::nullopt;
  prompt.setupWindowWithString(field_List, &answer);
  // The zero timer cannot fire until runModal spins the event loop, so the hook finds the prompt
  // already running. With the window as context, the call is dropped if the window is gone first.
  if (Shown_Hook()) QTimer::singleShot(0, prompt.window(), [&prompt] { Shown_Hook()(prompt); });
  prompt.runModal();
  return answer;
}

QWidget* NQLPrompt::loadWindow() {
  auto* dialog = new QDialog();
  dialog->setObjectName(QString::fromStdString(nibName()));
  dialog->setWindowTitle(QStringLiteral("Enter a value"));
  auto* layout = new QHBoxLayout(dialog);
  mLogoIcon = new QLabel(dialog);
  mLogoIcon->setFixedSize(64, 64);
  mLogoIcon->setScaledContents(true);
  layout->addWidget(mLogoIcon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout();
  mPrompt = new QLabel(QStringLiteral("Please enter a value:"), dialog);
  mPrompt->setObjectName("mPrompt");
  mPrompt->setWordWrap(true);
  mEntry = new QLineEdit(dialog);
  mEntry->setObjectName("mEntry");
  column->addWidget(mPrompt);
  column->addWidget(mEntry);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  mCancelButton = new QPushButton(QStringLiteral("Cancel"), dialog);
  mOKButton = new QPushButton(QStringLiteral("OK"), dialog);
  mOKButton->setDefault(true);
  buttons->addWidget(mCancelButton);
  buttons->addWidget(mOKButton);
  column->addLayout(buttons);
  layout->addLayout(column, 1);
  QObject::connect(mOKButton, &QPushButton::clicked, mOKButton, [this] { doEntry(); });
  QObject::connect(mCancelButton, &QPushButton::clicked, mCancelButton, [this] { doCancel(); });
  dialog->resize(420, 130);
  return dialog;
}

void NQLPrompt::setupWindowWithString(const std::string& field_List, std::optional<std::string>* answer) {
  setApplicationIcon(mLogoIcon);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    // Quotes do not protect a comma, and empty parts are kept: "a,,b" gives three parts, and an
    // empty list gives one empty part.
    std::size_t comma = field_List.find(',', start);
    parts.push_back(field_List.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() > 4) {
    // Takes off one character at each end: "Name" with its quotes has 6 characters, so 4 are kept
    // from index 1. The size checks below keep the subtraction from wrapping around.
    auto unquoted = [](const std::string& part) { return part.substr(1, part.size() - 2); };
    if (parts[0].size() > 4) window()->setWindowTitle(QString::fromStdString(unquoted(parts[0])));
    if (parts[1].size() > 4) mPrompt->setText(QString::fromStdString(unquoted(parts[1])));
  }
  mStringPtr = answer;
}

void NQLPrompt::doEntry() {
  // Written before the close that ends the modal run. An empty entry still counts as an answer, an
  // empty text rather than nullopt.
  if (mStringPtr) *mStringPtr = mEntry->text().toStdString();
  close();
}

void NQLPrompt::doCancel() { close(); }

}  // namespace application
