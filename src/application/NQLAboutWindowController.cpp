// NQLAboutWindowController (see NQLAboutWindowController.h).

#include "application/NQLAboutWindowController.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controller_api/Controller_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"

namespace application {

namespace {

// Builds the about box in code and fills it from the main bundle's Info.plist and from the Facts
// the caller passes. sharedWindowController makes the controller once, has the window built,
// stores the facts, fills the labels and then shows the window. That order matters: populateFields
// writes to labels created in loadWindow and reads the stored facts. This pointer keeps the
// controller for later calls.
NQLAboutWindowController* shared_About = nullptr;

// The edition's built-in support address and e-mail, used when the Info.plist has none.
constexpr const char* kDefault_Support_Host = "www.ostrowave.example/support";
constexpr const char* kDefault_Support_Email = "support@ostrowave.example";

// Gives an empty text both without a main bundle and when the key holds no string, so callers test
// for empty to choose their fallback.
std::string Info_Text(const std::string& key) {
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  const std::string* text = bundle ? bundle->infoDictionary()[key].string() : nullptr;
  return text ? *text : std::string();
}

}  // namespace

NQLAboutWindowController::NQLAboutWindowController(std::string nib) : app::NQLWindowController(std::move(nib)) {}

std::string NQLAboutWindowController::nibName() {
  std::string nib = Info_Text("ZV_AboutNib");
  return nib.empty() ? "NQLAbout" : nib;
}

NQLAboutWindowController* NQLAboutWindowController::sharedWindowController(const Facts& facts) {
  // The nib name is read only here, on the first call; later calls reuse the window and refresh
  // its contents.
  if (!shared_About) shared_About = new NQLAboutWindowController(nibName());
  shared_About->window();
  shared_About->mFacts = facts;
  shared_About->populateFields();
  shared_About->showWindow();
  return shared_About;
}

QWidget* NQLAboutWindowController::loadWindow() {
  auto* dialog = new QDialog();
  dialog->setObjectName(QString::fromStdString(windowNibName()));
  auto* layout = new QHBoxLayout(dialog);
  mLogoIcon = new QLabel(dialog);
  mLogoIcon->setObjectName("mLogoIcon");
  mLogoIcon->setFixedSize(96, 96);
  mLogoIcon->setScaledContents(true);
  layout->addWidget(mLogoIcon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout();
  auto* form = new QFormLayout();
  auto field = [dialog](const char* name) {
    auto* label = new QLabel(dialog);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
  };
  mAppVersion = field("mAppVersion");
  mSerialNumber = field("mSerialNumber");
  // This label gets no row in the form below but is still a child of the dialog, so it would be
  // drawn over the other contents if populateFields did not hide it.
  mWiMaxLocationDBVersion = field("mWiMaxLocationDBVersion");
  mSIMPhoneNumber = field("mSIMPhoneNumber");
  mSIMSerialNumber = field("mSIMSerialNumber");
  mEmail = field("mEmail");
  form->addRow("Version:", mAppVersion);
  form->addRow("Serial Number:", mSerialNumber);
  form->addRow("SIM Phone Number:", mSIMPhoneNumber);
  form->addRow("SIM Serial Number:", mSIMSerialNumber);
  form->addRow("Technical Support:", mEmail);
  column->addLayout(form);
  mURL = new QLabel(dialog);
  mURL->setObjectName("mURL");
  mURL->setCursor(Qt::PointingHandCursor);
  mURLButton = new QPushButton("Visit Us", dialog);
  mURLButton->setObjectName("mURLButton");
  QObject::connect(mURLButton, &QPushButton::clicked, mURLButton, [this] { performURLClick(); });
  auto* link_Row = new QHBoxLayout();
  link_Row->addWidget(mURL, 1);
  link_Row->addWidget(mURLButton);
  column->addLayout(link_Row);
  mCopyright = field("mCopyright");
  mCopyright->setWordWrap(true);
  column->addWidget(mCopyright);
  layout->addLayout(column, 1);
  dialog->resize(480, 220);
  return dialog;
}

void NQLAboutWindowController::populateFields() {
  // Without a window the label pointers below may still be null.
  if (!window()) return;
  setApplicationIcon(mLogoIcon);
  mSerialNumber->setText(QString::fromStdString(mFacts.serial_Number));
  const std::string version = Info_Text("CFBundleShortVersionString");
  mAppVersion->setText(QString::fromStdString(version.empty() ? Info_Text("CFBundleVersion") : version));
  mWiMaxLocationDBVersion->hide();
  const std::string copyright = Info_Text("NSHumanReadableCopyright");
  mCopyright->setText(QString::fromStdString(copyright.empty() ? "\u00A9 " + Info_Text("ZV_FullVendorName") : copyright));
  // The window title: "About" and the application's name.
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  std::string name;
  if (bundle) {
    const fnd::Value& info = bundle->infoDictionary();
    // Only the presence of LSHasLocalizedDisplayName counts, not its value: with the key there the
    // name is CFBundleName, otherwise it is CFBundleExecutable.
    name = !info["LSHasLocalizedDisplayName"].isNull() ? info["CFBundleName"].toString() : info["CFBundleExecutable"].toString();
  }
  if (!name.empty()) {
    // An empty text and "#####" both count as no text. With the name "Demo" the fallback gives the
    // title "About Demo".
    std::string about = app::Controller_Text("kAbout");
    if (about.empty() || about == "#####") about = "About";
    window()->setWindowTitle(QString::fromStdString(about + " " + name));
  }
  std::string host = Info_Text("ZV_AboutHelpURL");
  // The scheme is put in front here, so the Info.plist value has to be given without one.
  mURL->setText(QString::fromStdString("http://" + (host.empty() ? std::string(kDefault_Support_Host) : host)));
  makeTextFieldLookLikeURL(mURL);
  std::string email = Info_Text("ZV_SupportEmail");
  mEmail->setText(QString::fromStdString(email.empty() ? kDefault_Support_Email : email));
  // The SIM rows (label and field) stay hidden.
  for (QLabel* sim : {mSIMPhoneNumber, mSIMSerialNumber}) {
    // Hiding the field leaves its caption visible, because the form layout keeps the caption as a
    // separate widget; it is looked up and hidden too.
    sim->hide();
    if (auto* form = window()->findChild<QFormLayout*>())
      if (QWidget* label = form->labelForField(sim)) label->hide();
  }
}

void NQLAboutWindowController::performURLClick() {
  if (mFacts.open_Support_Page) mFacts.open_Support_Page();
}

std::string NQLAboutWindowController::formatPhoneNumber(const std::string& number) {
  // Eleven characters are the least from which ten remain after the first is dropped:
  // "15550100123" gives "5550100123", while a ten-character number comes back whole. Characters
  // past the eleventh are cut off.
  if (number.size() < 11) return number;
  return number.substr(1, 10);
}

}  // namespace application
