// The identity, EAP options and certificate dialogs of a WiMAX connection profile on Qt's offscreen
// platform: what they show of the profile, what OK writes into it and that Cancel writes nothing;
// the certificate dialog over a certificate store made with the openssl command line.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QStandardItemModel>
#include <filesystem>
#include <fstream>
#include <set>

#include "foundation/ModalSession.h"
#include "platform/CertificateStore.h"
#include "support/Subprocess.h"
#include "support/TempFolder.h"
#include "support/Window_Test_Support.h"
#include "wimax/NQLAuthConfigurationWindowController.h"
#include "wimax/NQLAuthIdentityWindowController.h"
#include "wimax/ZVCertificateSelectionWindowController.h"
#include "wimax/ZVCertificateStore.h"
#include "wimax/ZVCertificateView.h"

namespace wimax {
namespace {

using test::saveScreenshot;
using test::windowApp;

std::string text(QLineEdit* field) { return field->text().toStdString(); }

// Sends real key press events, one per character, so the field goes through its own editing code
// and emits textEdited as it does for a user. QLineEdit::setText would not emit that signal. The
// key code stays unknown because the text of the event is what gets inserted.
void type(QLineEdit* field, const std::string& keys) {
  for (char c : keys) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(field, &key);
  }
}

// Runs `action` on the dialog's window once its modal run is going.
void whenShown(const char* objectName, std::function<void(QWidget*)> action) {
  // Only queues the action, so it has to be called before the modal call, which blocks the test
  // until the dialog ends. The mode set includes the modal mode because the action must fire
  // inside that blocking run.
  fnd::RunLoop::main().performAfterDelay(
      0.0,
      [objectName, action] {
        // Top-level widgets include hidden windows, hence the visibility check. The loop returns
        // right after the action, since the action may close the window it was given.
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == objectName && w->isVisible()) return action(w);
        // No window matched. Without the abort the modal run would have nobody to press a button
        // and the test would hang instead of failing.
        ADD_FAILURE() << objectName << " was not shown";
        fnd::ModalSession::abort();
      },
      fnd::ModeSet::DefaultAndModal());
}

// --- identity -----------------------------------------------------------------------------------------

TEST(WiMAXIdentityDialog, ShowsTheAlternativeIdentityAndWritesBothOnOK) {
  windowApp();
  struct Case {
    const char* name;
    fnd::Value profile;
    const char* shownName;
    const char* shownRealm;
    fnd::Value afterOK;  // after typing "x" into the user name
  };
  // The alternative identity is shown when there is one, otherwise the plain one. OK writes the
  // shown text into both the plain and the .alt key, and keeps the former plain value under .orig
  // unless one is already there. In the first case "first" therefore survives as the user name's
  // original, while the realm, which had none, gets "@home.net". With no plain value beforehand,
  // as in the last case, no .orig key appears.
  const std::vector<Case> cases = {
      {"alternative identity and an earlier original",
       fnd::Value::dictionaryOf({{"identity.username", "alice"},
                                 {"identity.username.alt", "alice.alt"},
                                 {"identity.username.orig", "first"},
                                 {"identity.realm", "@home.net"},
                                 {"identity.realm.alt", "@alt.net"},
                                 {"Veldra Profile Name", "WiMAX"}}),
       "alice.alt", "@alt.net",
       fnd::Value::dictionaryOf({{"identity.username", "alice.altx"},
                                 {"identity.username.alt", "alice.altx"},
                                 {"identity.username.orig", "first"},
                                 {"identity.realm", "@alt.net"},
                                 {"identity.realm.alt", "@alt.net"},
                                 {"identity.realm.orig", "@home.net"},
                                 {"Veldra Profile Name", "WiMAX"}})},
      {"plain identity, first edit",
       fnd::Value::dictionaryOf({{"identity.username", "bob"}, {"identity.realm", "@carrier.example"}}), "bob",
       "@carrier.example",
       fnd::Value::dictionaryOf({{"identity.username", "bobx"},
                                 {"identity.username.alt", "bobx"},
                                 {"identity.username.orig", "bob"},
                                 {"identity.realm", "@carrier.example"},
                                 {"identity.realm.alt", "@carrier.example"},
                                 {"identity.realm.orig", "@carrier.example"}})},
      {"no identity yet", fnd::Value(fnd::Value::Dictionary{}), "", "",
       fnd::Value::dictionaryOf({{"identity.username", "x"},
                                 {"identity.username.alt", "x"},
                                 {"identity.realm", ""},
                                 {"identity.realm.alt", ""}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialog works on a copy through a pointer, so c.profile stays as the reference for the
    // comparison before OK.
    fnd::Value profile = c.profile;
    NQLAuthIdentityWindowController dialog;
    dialog.loadSettings(&profile);
    EXPECT_EQ(text(dialog.mUsername), c.shownName);
    EXPECT_EQ(text(dialog.mRealm), c.shownRealm);
    EXPECT_EQ(text(dialog.mFullIdentity), std::string(c.shownName) + c.shownRealm);
    // The key lands behind the loaded text, so "alice.alt" becomes "alice.altx".
    type(dialog.mUsername, "x");
    EXPECT_EQ(text(dialog.mFullIdentity), std::string(c.shownName) + "x" + c.shownRealm);
    EXPECT_EQ(profile, c.profile) << "nothing is written before OK";
    // Clicking the button covers its connection to the dialog as well as the storing itself.
    dialog.mOKButton->click();
    EXPECT_EQ(profile, c.afterOK);
    EXPECT_FALSE(dialog.window()->isVisible());
  }
}

// The profile has no realm, so the full identity starts as "ann" alone and grows by one character
// per key.
TEST(WiMAXIdentityDialog, EveryKeystrokeUpdatesTheFullIdentity) {
  windowApp();
  fnd::Value profile = fnd::Value::dictionaryOf({{"identity.username", "ann"}});
  NQLAuthIdentityWindowController dialog;
  dialog.loadSettings(&profile);
  std::vector<std::string> seen;
  for (char c : std::string("@isp")) {
    // One key per round, so that the intermediate texts are recorded. An update that happened only
    // at the end of the editing would leave the earlier entries wrong.
    type(dialog.mRealm, std::string(1, c));
    seen.push_back(text(dialog.mFullIdentity));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ann@", "ann@i", "ann@is", "ann@isp"}));
  saveScreenshot(dialog.window(), "wimax_identity_dialog");
  dialog.mCancelButton->click();
  // The realm typed above was visible in the dialog, yet Cancel adds no realm key, not even an
  // empty one.
  EXPECT_EQ(profile, fnd::Value::dictionaryOf({{"identity.username", "ann"}}));
}

TEST(WiMAXIdentityDialog, CopiesOnlyTheIdentityKeys) {
  const fnd::Value source = fnd::Value::dictionaryOf({{"identity.username", "u"},
                                                      {"identity.realm.orig", "r0"},
                                                      {"identity.username.alt", "ua"},
                                                      {"keychainCertPath", "not an identity key"}});
  // The destination holds one key that the source also has and one that it lacks, to tell
  // overwriting from clearing.
  fnd::Value destination = fnd::Value::dictionaryOf({{"identity.username", "old"}, {"identity.realm", "kept"}});
  NQLAuthIdentityWindowController::copyValuesFrom_To(source, destination);
  // "old" is replaced by "u", the two further identity keys are added, and "kept" stays because an
  // absent source key does not erase anything. The certificate path is left behind.
  EXPECT_EQ(destination, fnd::Value::dictionaryOf({{"identity.username", "u"},
                                                   {"identity.realm", "kept"},
                                                   {"identity.realm.orig", "r0"},
                                                   {"identity.username.alt", "ua"}}));
}

TEST(WiMAXIdentityDialog, ModalRunWritesTheCallersProfile) {
  windowApp();
  fnd::Value profile = fnd::Value::dictionaryOf({{"identity.username", "carl"}, {"identity.realm", "@a.net"}});
  // The static call creates the dialog itself, so the controls can be reached only through their
  // object names on the shown window.
  whenShown("NQLAuthIdent", [](QWidget* w) {
    auto* realm = w->findChild<QLineEdit*>("mRealm");
    // Plain setText is enough here, as OK stores what the field holds however it got there.
    realm->setText("@b.net");
    w->findChild<QPushButton*>("mOKButton")->click();
  });
  // OK and the close box below end the run with the same response, so the return value cannot tell
  // them apart. Only the contents of the profile do.
  EXPECT_EQ(NQLAuthIdentityWindowController::doModalWithProfile(profile), fnd::kModalResponseStop);
  EXPECT_EQ(profile["identity.realm"], fnd::Value("@b.net"));
  EXPECT_EQ(profile["identity.realm.orig"], fnd::Value("@a.net"));

  // The close box is a cancel.
  const fnd::Value before = profile;
  // The snapshot above was taken after the first run and so contains the .orig keys. An accidental
  // save would change the user name and show up in the comparison.
  whenShown("NQLAuthIdent", [](QWidget* w) {
    w->findChild<QLineEdit*>("mUsername")->setText("changed");
    w->close();
  });
  EXPECT_EQ(NQLAuthIdentityWindowController::doModalWithProfile(profile), fnd::kModalResponseStop);
  EXPECT_EQ(profile, before);
}

TEST(WiMAXIdentityDialog, EscapeCancelsAndEndsTheModalRun) {
  windowApp();
  fnd::Value profile = fnd::Value::dictionaryOf({{"identity.username", "dora"}});
  // Starts as true and is cleared only by the guard timer, so a run that Escape ends in time needs
  // no further bookkeeping.
  bool ended = true;
  std::shared_ptr<fnd::Timer> guard;
  // Capturing locals by reference works because the modal call below returns only after this
  // action has run, or has been given up, within the same function.
  whenShown("NQLAuthIdent", [&ended, &guard](QWidget* w) {
    w->findChild<QLineEdit*>("mUsername")->setText("changed");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the window rather than to the text field, so it is the window's own handling
    // of Escape that is exercised.
    QApplication::sendEvent(w, &escape);
    // A run that Escape failed to end is ended here, and counted as a failure. The time counts from
    // the key, not from the start of the run: on a loaded machine the dialog may take seconds to
    // show.
    guard = fnd::RunLoop::main().performAfterDelay(
        10.0,
        [&ended] {
          // With no modal run going there is nothing to abort, and the result stays as it was.
          if (fnd::ModalSession::depth() == 0) return;
          ended = false;
          fnd::ModalSession::abort();
        },
        fnd::ModeSet::DefaultAndModal());
  });
  NQLAuthIdentityWindowController::doModalWithProfile(profile);
  // Not left to fire in a later test of the same program.
  if (guard) guard->invalidate();
  // The unchanged profile alone would not prove the point, because a run aborted by the guard
  // might leave it unchanged too.
  EXPECT_TRUE(ended);
  EXPECT_EQ(profile, fnd::Value::dictionaryOf({{"identity.username", "dora"}}));
}

// --- EAP options --------------------------------------------------------------------------------------

TEST(WiMAXEapOptionsDialog, FlagsAreReadWithTheProfileTruthTest) {
  windowApp();
  struct Case {
    fnd::Value stored;
    bool checked;
  };
  // The truth test is neither a plain string comparison nor a test for non-zero. Letter case does
  // not matter for the words, a leading blank and sign are accepted (" +1"), and so is text after
  // the digit ("1st"), but "2" is false. The number 1 counts like the string.
  const std::vector<Case> cases = {{"Yes", true},  {"yes", true}, {"On", true},  {"TRUE", true}, {"1", true},
                                   {" +1", true},  {"1st", true}, {1, true},     {"No", false},  {"0", false},
                                   {"2", false},   {"", false},   {"off", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.description());
    fnd::Value profile =
        fnd::Value::dictionaryOf({{NQLAuthConfigurationWindowController::kVerifyServerCertificateKey, c.stored}});
    NQLAuthConfigurationWindowController dialog;
    // Called for its effect, the result being dropped, because the check box is touched on the
    // next line, before any settings are loaded.
    dialog.window();
    // Puts the box into the opposite state first. A load that ignored the key would leave it there
    // and fail, for the false values as well as for the true ones.
    dialog.mVerifyServerCert->setChecked(!c.checked);
    dialog.loadSettings(&profile);
    EXPECT_EQ(dialog.mVerifyServerCert->isChecked(), c.checked);
  }
}

TEST(WiMAXEapOptionsDialog, MissingKeysKeepTheLayoutAndOKStoresEveryControl) {
  windowApp();
  using D = NQLAuthConfigurationWindowController;
  // Two flags and the user name have stored values. The other flags and the server name have no
  // key, and the method type is a key this dialog has no control for.
  fnd::Value profile = fnd::Value::dictionaryOf({{D::kUseAnonymousForPhase1Key, "Yes"},
                                                 {D::kUseSessionResumptionKey, "No"},
                                                 {D::kAnonUsernameKey, "anonymous@carrier.example"},
                                                 {"NorquillEapMethod.Type", "21"}});
  D dialog;
  dialog.window();
  dialog.mAllowUsingCert->setChecked(true);  // as laid out
  // Stands for a text from the layout. It must be set before the load, since the test is whether
  // loading leaves it alone.
  dialog.mServerNameContains->setText("laid out");
  dialog.loadSettings(&profile);
  EXPECT_TRUE(dialog.mUseIdentity->isChecked());
  EXPECT_FALSE(dialog.mUseSessionResumption->isChecked());
  EXPECT_TRUE(dialog.mAllowUsingCert->isChecked()) << "no key: left as laid out";
  EXPECT_FALSE(dialog.mVerifyServerCert->isChecked());
  EXPECT_EQ(text(dialog.mName), "anonymous@carrier.example");
  EXPECT_EQ(text(dialog.mServerNameContains), "laid out");
  saveScreenshot(dialog.window(), "wimax_eap_options_dialog");

  // One change made after loading, to show that OK reads the controls and not the values that were
  // loaded.
  dialog.mCacheUsernameAndPassword->setChecked(true);
  dialog.mOKButton->click();
  // OK writes a key for each control, even where the profile had none: the untouched server
  // verification box becomes "No" and the text from the layout is stored as well. Check boxes are
  // stored as "Yes" or "No", and the method type passes through unchanged.
  EXPECT_EQ(profile, fnd::Value::dictionaryOf({{D::kUseAnonymousForPhase1Key, "Yes"},
                                               {D::kVerifyServerCertificateKey, "No"},
                                               {D::kAllowCertificateKey, "Yes"},
                                               {D::kUseSessionResumptionKey, "No"},
                                               {D::kSaveCredentialsKey, "Yes"},
                                               {D::kAnonUsernameKey, "anonymous@carrier.example"},
                                               {D::kServerMustContainKey, "laid out"},
                                               {"NorquillEapMethod.Type", "21"}}));
}

TEST(WiMAXEapOptionsDialog, CancelAndNoProfileWriteNothing) {
  windowApp();
  fnd::Value profile =
      fnd::Value::dictionaryOf({{NQLAuthConfigurationWindowController::kSaveCredentialsKey, "No"}});
  const fnd::Value before = profile;
  // The box is ticked before Cancel, so a dialog that saved on every way out would turn "No" into
  // "Yes".
  whenShown("NQLEapConfiguration", [](QWidget* w) {
    w->findChild<QCheckBox*>("mCacheUsernameAndPassword")->setChecked(true);
    w->findChild<QPushButton*>("mCancelButton")->click();
  });
  EXPECT_EQ(NQLAuthConfigurationWindowController::doModalWithProfile(profile), fnd::kModalResponseStop);
  EXPECT_EQ(profile, before);

  NQLAuthConfigurationWindowController orphan;
  // A null profile is accepted: the controls can still be used, and OK closes the window without
  // storing.
  orphan.loadSettings(nullptr);
  orphan.window();
  orphan.mUseIdentity->setChecked(true);
  orphan.clickOK();  // nothing to store into
  EXPECT_FALSE(orphan.window()->isVisible());
}

TEST(WiMAXEapOptionsDialog, ModalRunStoresTheOptions) {
  windowApp();
  // Starts from an empty dictionary, so each value checked below was created by OK.
  fnd::Value profile = fnd::Value(fnd::Value::Dictionary{});
  whenShown("NQLEapConfiguration", [](QWidget* w) {
    w->findChild<QCheckBox*>("mVerifyServerCert")->setChecked(true);
    w->findChild<QLineEdit*>("mServerNameContains")->setText("aaa.carrier.example");
    w->findChild<QPushButton*>("mOKButton")->click();
  });
  EXPECT_EQ(NQLAuthConfigurationWindowController::doModalWithProfile(profile), fnd::kModalResponseStop);
  EXPECT_EQ(profile[NQLAuthConfigurationWindowController::kVerifyServerCertificateKey], fnd::Value("Yes"));
  EXPECT_EQ(profile[NQLAuthConfigurationWindowController::kServerMustContainKey], fnd::Value("aaa.carrier.example"));
  // This box was not touched by the action; it is stored as "No" all the same.
  EXPECT_EQ(profile[NQLAuthConfigurationWindowController::kUseAnonymousForPhase1Key], fnd::Value("No"));
}

// --- certificate --------------------------------------------------------------------------------------

// Self-signed certificates and keys made once per process with the openssl command line, and kept
// in memory: the folder they were written to goes when they are read.
struct Identities {
  // The certificate is in DER form, while the key is the PEM text that openssl writes for -keyout.
  // The map key is the common name, which is also the label expected in the menu.
  struct Made {
    fnd::Bytes der, key;
  };
  std::map<std::string, Made> made;

  Identities() {
    const testsupport::TempFolder folder{"wimax-cert-dialog"};
    for (const char* name : {"Alice Laptop", "Bob Desktop", "Carol NoKey"}) {
      // Files are named by the number of entries made so far, "0", "1" and "2", which keeps the
      // blanks of the common names out of the paths. The number advances because each round ends
      // by adding an entry.
      const std::string base = folder.path() + "/" + std::to_string(made.size());
      testsupport::runProcess({"openssl", "req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", base + ".key",
                               "-outform", "DER", "-out", base + ".der", "-days", "365", "-subj",
                               std::string("/CN=") + name});
      // Must happen inside the constructor, since the temporary folder is a local and is removed
      // on return.
      made[name] = {read(base + ".der"), read(base + ".key")};
    }
  }
  // Binary mode keeps the DER bytes untouched. A file that cannot be opened gives an empty result
  // rather than an error.
  static fnd::Bytes read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return fnd::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A store folder with Alice and Bob as identities and Carol's certificate without its key.
  void fill(const std::string& storeFolder) const {
    // The certificates are added through the platform store, not through the ZVCertificateStore
    // under test, so the dialogs read a folder they did not write.
    platform::CertificateStore store(storeFolder);
    for (const auto& [name, m] : made) {
      ASSERT_TRUE(store.addCertificate(m.der).ok) << name;
      // Carol is stored without a key on purpose: the menu must leave her out, as only a
      // certificate with its private key can serve as an identity.
      if (name != "Carol NoKey") { ASSERT_TRUE(store.addPrivateKey(m.key).ok) << name; }
    }
  }
};

// Built at the first call, so a run of the other tests alone never starts openssl. The object is
// deliberately not deleted and stays valid until the process ends.
const Identities& identities() {
  static auto* made = new Identities();
  return *made;
}

// A set makes the comparison independent of the menu's order, but it also hides duplicates. A test
// about duplicates has to look at count() instead.
std::set<std::string> menuTitles(QComboBox* menu) {
  std::set<std::string> titles;
  for (int i = 0; i < menu->count(); ++i) titles.insert(menu->itemText(i).toStdString());
  return titles;
}

class WiMAXCertificateDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    windowApp();
    // Runs after the members are constructed, so the store object exists before its folder has any
    // content and must read the folder later, when asked.
    identities().fill(folder.path() + "/store");
  }
  // Has to stay declared before the store, whose initializer uses this folder's path. Each test
  // gets a new fixture and with it a folder of its own.
  testsupport::TempFolder folder{"wimax-cert-store"};
  ZVCertificateStore store{folder.path() + "/store"};
};

TEST_F(WiMAXCertificateDialog, ListsIdentitiesAndAppliesTheChoice) {
  fnd::Value profile = fnd::Value::dictionaryOf({{"attemptdevicecertfirst", "Yes"},
                                                 {"useKeychainCert", "No"},
                                                 {"keychainCertPath", "Bob Desktop"}});
  ZVCertificateSelectionWindowController dialog(&store);
  dialog.loadSettings(&profile);
  // Carol's certificate is in the folder too, and its absence here shows that certificates without
  // a key are filtered out.
  EXPECT_EQ(menuTitles(dialog.mCertMenu), (std::set<std::string>{"Alice Laptop", "Bob Desktop"}));
  EXPECT_TRUE(dialog.mCertMenu->isEnabled());
  EXPECT_EQ(dialog.mCertMenu->currentText(), "Bob Desktop");
  EXPECT_EQ(dialog.mCertView->subjectText(), "Bob Desktop");
  // The thumbprint is the SHA-1 digest of the whole DER certificate, so it is computed here from
  // the bytes in memory and not read back from the store.
  EXPECT_EQ(dialog.mCertView->thumbprintText(), HexPairs(platform::sha1Digest(identities().made.at("Bob Desktop").der)));
  EXPECT_TRUE(dialog.mLoadDeviceCertFirst->isChecked());
  EXPECT_FALSE(dialog.mSelectBackupCert->isChecked());
  saveScreenshot(dialog.window(), "wimax_certificate_dialog");

  // The user picks Alice: shown, and the store check box ticks itself.
  const int alice = dialog.mCertMenu->findText("Alice Laptop");
  // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex. The
  // signal is therefore emitted by hand, and both steps are needed to imitate a pick.
  dialog.mCertMenu->setCurrentIndex(alice);
  emit dialog.mCertMenu->activated(alice);
  EXPECT_EQ(dialog.mCertView->subjectText(), "Alice Laptop");
  EXPECT_TRUE(dialog.mSelectBackupCert->isChecked());
  saveScreenshot(dialog.window(), "wimax_certificate_dialog_chosen");
  EXPECT_EQ(profile["keychainCertPath"], fnd::Value("Bob Desktop")) << "nothing is written before OK";

  dialog.mOKButton->click();
  // "useKeychainCert" turns from "No" to "Yes" without the test touching its box, because picking
  // a certificate ticked it.
  EXPECT_EQ(profile, fnd::Value::dictionaryOf({{"attemptdevicecertfirst", "Yes"},
                                               {"useKeychainCert", "Yes"},
                                               {"keychainCertPath", "Alice Laptop"}}));
}

TEST_F(WiMAXCertificateDialog, EveryLabelOnceEvenWhenTheStoreListsItTwice) {
  fnd::Value profile = fnd::Value(fnd::Value::Dictionary{});
  {
    // The first dialog exists only to load the shared store once. It is gone before the second one
    // loads the same store again.
    ZVCertificateSelectionWindowController first(&store);
    first.loadSettings(&profile);
  }
  ZVCertificateSelectionWindowController second(&store);
  second.loadSettings(&profile);
  // Four entries for two labels: each of the two loads accounts for Alice and Bob. The list grows,
  // so removing duplicates is left to the filling of the menu.
  EXPECT_EQ(store.listCertificatesByLabel().size(), 4u);
  EXPECT_EQ(second.mCertMenu->count(), 2);
  // Without a stored choice the first item is selected and shown; OK takes it.
  EXPECT_EQ(second.mCertMenu->currentIndex(), 0);
  // The expected label is taken from the menu itself, so the test does not depend on which
  // identity comes first.
  EXPECT_EQ(second.mCertView->subjectText(), second.mCertMenu->itemText(0).toStdString());
  second.clickOK();
  EXPECT_EQ(profile["keychainCertPath"], fnd::Value(second.mCertMenu->itemText(0).toStdString()));
  EXPECT_EQ(profile["attemptdevicecertfirst"], fnd::Value("No"));
}

TEST_F(WiMAXCertificateDialog, ChoiceThatIsNoLongerInTheStoreIsKept) {
  fnd::Value profile = fnd::Value::dictionaryOf({{"keychainCertPath", "Removed Since"}, {"useKeychainCert", "Yes"}});
  ZVCertificateSelectionWindowController dialog(&store);
  dialog.loadSettings(&profile);
  // The stored label matches no item, so nothing is selected. Falling back to the first item would
  // silently replace the user's choice at the next OK.
  EXPECT_EQ(dialog.mCertMenu->currentIndex(), -1);
  EXPECT_FALSE(dialog.mCertView->hasCertificate());
  // With no selection OK leaves the path alone, although it does write the other settings.
  dialog.clickOK();
  EXPECT_EQ(profile["keychainCertPath"], fnd::Value("Removed Since"));
  EXPECT_EQ(profile["useKeychainCert"], fnd::Value("Yes"));
}

TEST_F(WiMAXCertificateDialog, EmptyStoreOffersNoCertificates) {
  // A sibling of the folder filled in SetUp, so none of those certificates can be found through
  // it.
  ZVCertificateStore empty(folder.path() + "/empty");
  fnd::Value profile = fnd::Value::dictionaryOf({{"useKeychainCert", "Yes"}});
  ZVCertificateSelectionWindowController dialog(&empty);
  dialog.loadSettings(&profile);
  // The single item is a placeholder and not a certificate. The assertion stops the test here
  // because item 0 is read next.
  ASSERT_EQ(dialog.mCertMenu->count(), 1);
  EXPECT_EQ(dialog.mCertMenu->itemText(0), "No Certificates Available");
  // Whether a single item is enabled cannot be asked of the combo box itself, only of its model,
  // which is a QStandardItemModel by default.
  auto* model = qobject_cast<QStandardItemModel*>(dialog.mCertMenu->model());
  ASSERT_TRUE(model);
  EXPECT_FALSE(model->item(0)->isEnabled());
  EXPECT_FALSE(dialog.mCertMenu->isEnabled());
  EXPECT_FALSE(dialog.mSelectBackupCert->isEnabled());
  EXPECT_FALSE(dialog.mCertView->hasCertificate());
  saveScreenshot(dialog.window(), "wimax_certificate_dialog_empty");
  dialog.clickOK();
  // The disabled check box still keeps its stored "Yes", and the placeholder text does not end up
  // as a certificate path.
  EXPECT_EQ(profile, fnd::Value::dictionaryOf({{"useKeychainCert", "Yes"}, {"attemptdevicecertfirst", "No"}}));
}

TEST_F(WiMAXCertificateDialog, ModalRunOverTheUsersStore) {
  // The modal call takes no store argument and works on the user's default folder, so the
  // identities must be there as well as in the fixture's folder.
  identities().fill(platform::CertificateStore::defaultFolder());
  fnd::Value profile = fnd::Value::dictionaryOf({{"keychainCertPath", "Alice Laptop"}});
  std::string shown;
  whenShown("ZVCertificateSelection", [&shown](QWidget* w) {
    auto* menu = w->findChild<QComboBox*>("mCertMenu");
    // Recorded before the selection changes and compared after the run, to show that the stored
    // choice was the one first displayed.
    shown = w->findChild<ZVCertificateView*>("mCertView")->subjectText();
    const int bob = menu->findText("Bob Desktop");
    menu->setCurrentIndex(bob);
    emit menu->activated(bob);
    w->findChild<QPushButton*>("mOKButton")->click();
  });
  EXPECT_EQ(ZVCertificateSelectionWindowController::doModalWithProfile(profile), fnd::kModalResponseStop);
  EXPECT_EQ(shown, "Alice Laptop");
  EXPECT_EQ(profile, fnd::Value::dictionaryOf({{"keychainCertPath", "Bob Desktop"},
                                               {"useKeychainCert", "Yes"},
                                               {"attemptdevicecertfirst", "No"}}));
}

TEST_F(WiMAXCertificateDialog, CancelWritesNothing) {
  fnd::Value profile = fnd::Value::dictionaryOf({{"keychainCertPath", "Bob Desktop"}});
  ZVCertificateSelectionWindowController dialog(&store);
  dialog.loadSettings(&profile);
  // Two edits follow, the device box and another certificate, and the second also ticks the store
  // box. None of them may reach the profile.
  dialog.mLoadDeviceCertFirst->setChecked(true);
  const int alice = dialog.mCertMenu->findText("Alice Laptop");
  dialog.mCertMenu->setCurrentIndex(alice);
  emit dialog.mCertMenu->activated(alice);
  dialog.mCancelButton->click();
  EXPECT_EQ(profile, fnd::Value::dictionaryOf({{"keychainCertPath", "Bob Desktop"}}));
  EXPECT_FALSE(dialog.window()->isVisible());
}

}  // namespace
}  // namespace wimax
