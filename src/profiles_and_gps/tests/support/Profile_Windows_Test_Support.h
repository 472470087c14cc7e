#pragma once
// Helpers of the tests of the profile windows on Qt's offscreen platform: acting on a modal window
// once its run is going, typing and clicking as a user, the store as plistlib reads it from the
// preferences file, and recording fakes of the window services and the device.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include <QLabel>
#include <QTest>
#include <fstream>
#include <sstream>

#include "foundation/ModalSession.h"
#include "foundation/RunLoop.h"
#include "support/Profiles_Window_Services_Defaults.h"
#include "support/Subprocess.h"
#include "wimax/tests/support/Window_Test_Support.h"

namespace pgs_test {

// The named child of `window` (fails the test when missing).
template <typename T>
T* child(QWidget* window, const char* name) {
  T* w = window ? window->findChild<T*>(name) : nullptr;
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// One stored profile as plistlib reads it: leaf path inside the profile ("Veldra Profile Name",
// "centerfrequency/0") to "type:value".
using Plist_Profile = std::map<std::string, std::string>;

namespace detail {
// `watching`, when given, ends the look-out quietly once it has expired.
inline void Look_For(const std::string& objectName, std::function<void(QWidget*)> action, int passesLeft,
                     std::weak_ptr<const bool> watching = {}, bool watched = false) {
  fnd::RunLoop::main().performAfterDelay(
      0.0,
      [objectName, action, passesLeft, watching, watched] {
        if (watched && watching.expired()) return;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName().toStdString() == objectName && w->isVisible()) return action(w);
        if (passesLeft > 0) return detail::Look_For(objectName, action, passesLeft - 1, watching, watched);
        if (watched) return;
        ADD_FAILURE() << objectName << " was not shown";
        fnd::ModalSession::abort();
      },
      fnd::ModeSet::DefaultAndModal());
}
}  // namespace detail

// Runs `action` on the visible top-level window named `objectName` as soon as it is shown (a modal
// run of it is going); checks again on later passes of the run loop until it appears. A window
// that never appears fails the test and ends the innermost modal run.
inline void whenShown(const std::string& objectName, std::function<void(QWidget*)> action) {
  detail::Look_For(objectName, std::move(action), 200);
}

// For a window that may or may not be shown: runs `action` on it if it is shown while `watching`
// lives; once `watching` has expired (or the passes are over) the look-out ends without a word.
inline void ifShown(const std::string& objectName, std::function<void(QWidget*)> action,
                    const std::shared_ptr<const bool>& watching) {
  detail::Look_For(objectName, std::move(action), 200, watching, true);
}

// A mouse click on a button, a check box or a radio button.
inline void click(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString() << " is disabled";
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Selects the field's text and types `text` over it, key by key.
inline void typeInto(QLineEdit* field, const std::string& text) {
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->selectAll();
  if (text.empty()) QTest::keyClick(field, Qt::Key_Backspace);
  else QTest::keyClicks(field, QString::fromStdString(text));
}

// Clicks on `row` of the table (selecting it).
inline void clickRow(QTableWidget* table, int row) {
  ASSERT_NE(table, nullptr);
  ASSERT_LT(row, table->rowCount());
  const QRect rect = table->visualRect(table->model()->index(row, table->columnCount() - 1));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Double-clicks `row` of the table.
inline void doubleClickRow(QTableWidget* table, int row, int column = 0) {
  ASSERT_NE(table, nullptr);
  ASSERT_LT(row, table->rowCount());
  const QRect rect = table->visualRect(table->model()->index(row, column));
  // A double click is a press, release, double-click press and release at one place.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Edits the cell as a user: starts the in-place editor, types `text` over its content, presses Return.
inline void editCell(QTableWidget* table, int row, int column, const std::string& text) {
  ASSERT_NE(table, nullptr);
  ASSERT_LT(row, table->rowCount());
  table->setCurrentCell(row, column);
  table->editItem(table->item(row, column));
  QLineEdit* editor = nullptr;  // closed editors linger, hidden, until deleted
  for (QLineEdit* e : table->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr) << "no in-place editor";
  editor->selectAll();
  QTest::keyClicks(editor, QString::fromStdString(text));
  QTest::keyClick(editor, Qt::Key_Return);
  // The view takes the text and closes the editor in a queued call.
  QApplication::processEvents();
}

// Dismisses the alert that is up (its first button) after recording its message and text.
inline void dismissAlert(QWidget* alert, std::vector<std::string>& seen) {
  auto* message = alert->findChild<QLabel*>("NQLAlert_Message");
  auto* info = alert->findChild<QLabel*>("NQLAlert_Info");
  seen.push_back((message ? message->text().toStdString() : "?") + " | " + (info ? info->text().toStdString() : "?"));
  auto* ok = alert->findChild<QAbstractButton*>("NQLAlert_First_Button");
  if (ok) QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, ok->rect().center());
  else fnd::ModalSession::stop();
}

// The list of dictionaries under `key` (the profile store unless told) in `preferencesFile`, read
// with Python's plistlib.
inline std::vector<Plist_Profile> Store_From_Plistlib(const std::string& preferencesFile,
                                                       const std::string& key = "airdeck Profiles") {
  const char* dir = std::getenv("AIRDECK_TEST_SUPPORT");
  auto run = testsupport::runProcess(
      {"python3", std::string(dir ? dir : "tests/support") + "/plist_oracle.py", "flat", preferencesFile});
  std::vector<Plist_Profile> profiles;
  if (!run.ok()) {
    ADD_FAILURE() << "plistlib refused " << preferencesFile << ": " << run.err;
    return profiles;
  }
  const std::string prefix = "/" + key + "/";
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string rest = line.substr(prefix.size());
    const size_t slash = rest.find('/');
    const size_t index = std::stoul(rest.substr(0, slash));
    const std::string leaf = rest.substr(slash + 1);
    const size_t eq = leaf.find('=');
    if (profiles.size() <= index) profiles.resize(index + 1);
    profiles[index][leaf.substr(0, eq)] = leaf.substr(eq + 1);
  }
  return profiles;
}

// The names of those profiles, in order.
inline std::vector<std::string> Names_From_Plistlib(const std::string& preferencesFile) {
  std::vector<std::string> names;
  for (const auto& p : Store_From_Plistlib(preferencesFile)) {
    auto it = p.find("Veldra Profile Name");
    names.push_back(it == p.end() ? "<none>" : it->second.substr(it->second.find(':') + 1));
  }
  return names;
}

// The file's bytes.
inline std::string File_Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Saves a screenshot of `window` as <build>/screenshots/<name>.png.
inline void screenshot(QWidget* window, const std::string& name) { wimax::test::saveScreenshot(window, name); }

class Recording_Window_Services : public Profiles_Window_Services_Defaults {
 public:
  bool Has_Window_Backpanel() override { return backpanel; }
  bool connectWithProfile(const fnd::Value& profile, bool userInvoked, const std::string& technology) override {
    connects.push_back(profile["Veldra Profile Name"].toString() + " / " + technology +
                       (userInvoked ? " / user" : " / auto"));
    return connect_Starts;
  }
  void checkAutoConnectTimer(double seconds) override { auto_Connect_Timers.push_back(seconds); }
  void refreshService() override { ++service_Refreshes; }
  void Change_State_Via_Enum_For_All_Service_Panels() override { ++panel_Refreshes; }
  void Swap_Programmable_Apps_Icons_If_User_Defined() override { swaps.push_back("apps"); }
  void Swap_Programmable_Gps_Icons_If_User_Defined() override { swaps.push_back("gps"); }
  void Track_App_Or_Url_Launch_From_Dictionary(const fnd::Value& entry, bool valid, long index, bool gps) override {
    launches.push_back(entry);
    launch_Index = index;
    launch_Valid = valid;
    launch_Gps = gps;
  }

  bool backpanel = true;
  bool connect_Starts = true;
  std::vector<std::string> connects;
  std::vector<double> auto_Connect_Timers;
  int service_Refreshes = 0;
  int panel_Refreshes = 0;
  std::vector<std::string> swaps;
  std::vector<fnd::Value> launches;
  long launch_Index = -1;
  bool launch_Valid = true;
  bool launch_Gps = false;
};

class Fake_Device : public Profiles_Window_Device_Defaults {
 public:
  std::optional<std::string> getHardwareCatagory() const override { return hardware; }
  bool isSDKStarted() const override { return sdk; }
  bool hasSignal() const override { return signal; }
  bool isConnected() const override { return connected; }
  bool isLocked() const override { return locked; }

  std::optional<std::string> hardware = "CDMA Devices";
  bool sdk = true, signal = true, connected = false, locked = false;
};

}  // namespace pgs_test
