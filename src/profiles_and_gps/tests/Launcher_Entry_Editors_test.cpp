// The launcher entry editors on Qt's offscreen platform, driven as a user drives them: the list
// window over "Regular Applications" and "GPS Applications", the entry window (browsing an
// application and an icon through a stand-in open panel, dropping an image, test launch) and the
// details window. What reaches the settings is read back from the preferences file with plistlib.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <fstream>

#include "profiles_and_gps/windows/Image_Drop_View.h"
#include "foundation/RunLoop.h"
#include "profiles_and_gps/windows/Launcher_Entry.h"
#include "profiles_and_gps/windows/NQLGPSAppsDataSource.h"
#include "profiles_and_gps/windows/NQLAppConfigureWindowController.h"
#include "profiles_and_gps/windows/NQLGPSAppsWindowController.h"
#include "settings_and_logs/NQLSettings.h"
#include "support/Profile_Windows_Test_Support.h"
#include "support/Profiles_Test_Support.h"

namespace pgs {
namespace {

using namespace pgs_test;

constexpr const char* kRegular = "Regular Applications";

// Windows here are modal: the call that opens one returns when it closes. A test therefore queues
// its steps with whenShown() first and then makes the opening call or click, nested once more for
// a window opened from a window. Entries go in through Store() and are read back with Stored()
// from the file, so an edit that stayed in memory shows up as missing.
class LauncherEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    wimax::test::windowApp();
    Profiles_Window_Services::Install(services);
    savedPanel = NQLAppConfigureWindowController::openPanel();
    // openPanel() hands out the stored function itself, so assigning to it replaces the panel for
    // the whole process. The lambda holds `this`, so TearDown() has to put the old one back before
    // the fixture goes away. It notes folder and file types as "folder [a,b]" and answers with
    // whatever panel_Answer is at the time of the click.
    NQLAppConfigureWindowController::openPanel() = [this](const std::string& folder, const QStringList& types) {
      panels.push_back(folder + " [" + types.join(",").toStdString() + "]");
      return panel_Answer;
    };
  }
  void TearDown() override {
    NQLAppConfigureWindowController::openPanel() = savedPanel;
    Profiles_Window_Services::Install(nullptr);
  }

  void Store(const char* key, const fnd::Value::Array& entries) { sal::NQLSettings::changeDictionaryArray(entries, std::string(key)); }
  // The values come back as text with their stored type in front, such as "str:Notes" or "int:3",
  // so a number saved as a string would be noticed.
  std::vector<Plist_Profile> Stored(const char* key) { return Store_From_Plistlib(root.Preferences_File(), key); }

  // Opens the list window on `key`, runs `steps` and closes it (unless the steps did).
  void Run_List(const char* key, std::function<void(QWidget*)> steps) {
    // Registered before doModalForKey(), which blocks. Closing a window that is still visible is
    // what lets that call return, also when a failed ASSERT left the steps early.
    whenShown("NQLGPSApps", [steps](QWidget* w) {
      steps(w);
      if (w->isVisible()) w->close();
    });
    NQLGPSAppsWindowController::doModalForKey(key);
  }

  std::string Write_File(const std::string& name, const std::string& text) {
    const std::string path = root.Path() + "/" + name;
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // its path is returned.
    std::ofstream(path) << text;
    return path;
  }
  std::string Write_Image(const std::string& name, Qt::GlobalColor color) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    const std::string path = root.Path() + "/" + name;
    // QImage::save() picks the format from the suffix of the name.
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    return path;
  }

  Test_Controller controller;
  Private_Root root;
  std::shared_ptr<Recording_Window_Services> services = std::make_shared<Recording_Window_Services>();
  NQLAppConfigureWindowController::Open_Panel savedPanel;
  // Empty until a test sets it, and may be changed between two clicks to give the panel a
  // different answer.
  std::optional<std::string> panel_Answer;
  std::vector<std::string> panels;
};

// The name is put in last, so it wins over a name that `more` might carry.
fnd::Value Entry(const std::string& name, fnd::Value::Dictionary more = {}) {
  more[Launcher_Entry::kProfileName] = fnd::Value(name);
  return fnd::Value(std::move(more));
}

QTableWidget* Table(QWidget* w) { return child<QTableWidget>(w, "mGPSAppTable"); }
QPushButton* Button(QWidget* w, const char* name) { return child<QPushButton>(w, name); }

std::string Value_Of(const Plist_Profile& entry, const std::string& key) {
  auto it = entry.find(key);
  return it == entry.end() ? "<none>" : it->second;
}

TEST_F(LauncherEditors, AddsAnEntryWithABrowsedApplicationAndSavesItOnOK) {
  Store(kRegular, {Entry("Mail", {{"Read Only", "true"}}), Entry("Notes")});
  // The editor should take the name and tooltip from the Name line, and the file name from the
  // path.
  const std::string desktop = Write_File("calc.desktop", "[Desktop Entry]\nName=Calculator\nExec=calc\n");
  panel_Answer = desktop;
  Run_List(kRegular, [&](QWidget* w) {
    EXPECT_EQ(w->windowTitle().toStdString(), "Application Launcher");
    EXPECT_EQ(Table(w)->rowCount(), 2);
    // Nothing is selected yet, so there is nothing to edit.
    EXPECT_FALSE(Button(w, "mEditButton")->isEnabled());
    screenshot(w, "launcher_list_window");
    // Queued before the click on Add further down, since that click does not return until the
    // entry window is closed.
    whenShown("NQLAppConfigure", [&](QWidget* entry) {
      // A new entry is offered the place after the last one.
      EXPECT_EQ(child<QLineEdit>(entry, "mToolbarPosition")->text().toStdString(), "3");
      click(Button(entry, "mBrowseApplication"));
      EXPECT_EQ(child<QLineEdit>(entry, "mProfileName")->text().toStdString(), "Calculator");
      EXPECT_EQ(child<QLineEdit>(entry, "mFileName")->text().toStdString(), "calc.desktop");
      EXPECT_EQ(child<QLineEdit>(entry, "mTooltip")->text().toStdString(), "Calculator");
      typeInto(child<QLineEdit>(entry, "mParameters"), "--quiet");
      // This box decides the launch type: ticked it is stored as "auto", left alone as "manual".
      // The list shows it as the check mark in column 2.
      click(child<QCheckBox>(entry, "mLaunchOnConnect"));
      screenshot(entry, "launcher_entry_window");
      click(Button(entry, "mOkButton"));
    });
    click(Button(w, "mAddButton"));
    // ASSERT leaves just this lambda; Run_List() then closes the window, so the test goes on to
    // its end.
    ASSERT_EQ(Table(w)->rowCount(), 3);
    EXPECT_EQ(Table(w)->item(2, 1)->text().toStdString(), "Calculator");
    EXPECT_EQ(Table(w)->item(2, 2)->checkState(), Qt::Checked);
    // Nothing reaches the settings before OK or Apply.
    EXPECT_EQ(Stored(kRegular).size(), 2u);
    click(Button(w, "mOKButton"));
  });
  // The empty brackets mean that no file types were asked for when browsing an application, in
  // contrast to the icon panel.
  EXPECT_EQ(panels, (std::vector<std::string>{std::string(NQLAppConfigureWindowController::kApplicationsFolder) + " []"}));
  const auto stored = Stored(kRegular);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(Value_Of(stored[2], "GPS Localized Profile Name"), "str:Calculator");
  EXPECT_EQ(Value_Of(stored[2], "GPS Application Name"), "str:calc.desktop");
  EXPECT_EQ(Value_Of(stored[2], "GPS Application Path"), "str:" + desktop);
  EXPECT_EQ(Value_Of(stored[2], "GPS Params"), "str:--quiet");
  // The position is saved as a number, although it was shown as text in a line edit.
  EXPECT_EQ(Value_Of(stored[2], "GPS Application Bar Position"), "int:3");
  EXPECT_EQ(Value_Of(stored[2], "GPS Application Bar Tooltip"), "str:Calculator");
  EXPECT_EQ(Value_Of(stored[2], "GPS Launch Type"), "str:auto");
  // Saving the regular list reports one swap, "apps"; the GPS list reports "gps" instead.
  EXPECT_EQ(services->swaps, (std::vector<std::string>{"apps"}));
}

TEST_F(LauncherEditors, BrowsingKeepsANameTheUserTyped) {
  const std::string desktop = Write_File("maps.desktop", "[Desktop Entry]\nName=Maps\n");
  panel_Answer = desktop;
  struct Case {
    const char* typed;  // nullptr: the field is left untouched
    const char* name;
  };
  // A typed name is kept. A field left untouched or emptied counts as free and takes the Name from
  // the chosen file.
  for (const Case& c : {Case{"My Maps", "My Maps"}, Case{nullptr, "Maps"}, Case{"", "Maps"}}) {
    SCOPED_TRACE(c.typed ? c.typed : "untouched");
    fnd::Value::Array list;
    whenShown("NQLAppConfigure", [&](QWidget* entry) {
      if (c.typed) typeInto(child<QLineEdit>(entry, "mProfileName"), c.typed);
      click(Button(entry, "mBrowseApplication"));
      EXPECT_EQ(child<QLineEdit>(entry, "mProfileName")->text().toStdString(), c.name);
      click(Button(entry, "mOkButton"));
    });
    // Opened directly without the list window: no entry, the list to add to, and true for a new
    // entry. The call blocks until OK, after which the list has its one element.
    NQLAppConfigureWindowController::sharedWindowController(nullptr, list, true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0][Launcher_Entry::kProfileName].toString(), c.name);
    EXPECT_EQ(list[0][Launcher_Entry::kLaunchType].toString(), "manual");
  }
}

TEST_F(LauncherEditors, CancelAndRemoveReachTheSettingsOnlyThroughApplyOrOK) {
  Store(kRegular, {Entry("Mail", {{"Read Only", "true"}}), Entry("Notes"), Entry("Web")});
  // The whole file is kept for comparison, so that any write on Cancel would show, even one with
  // the same entries in it.
  const std::string before = File_Bytes(root.Preferences_File());
  Run_List(kRegular, [&](QWidget* w) {
    clickRow(Table(w), 0);
    // A read-only entry may be opened and its details looked at, but not removed; the next row,
    // without the flag, may be.
    EXPECT_TRUE(Button(w, "mEditButton")->isEnabled());
    EXPECT_TRUE(Button(w, "mDetailsButton")->isEnabled());
    EXPECT_FALSE(Button(w, "mRemoveButton")->isEnabled());
    clickRow(Table(w), 1);
    EXPECT_TRUE(Button(w, "mRemoveButton")->isEnabled());
    click(Button(w, "mRemoveButton"));
    // The row is gone from the table while the file still has it; Cancel then throws the change
    // away.
    EXPECT_EQ(Table(w)->rowCount(), 2);
    click(Button(w, "mCancelButton"));
  });
  EXPECT_EQ(File_Bytes(root.Preferences_File()), before);
  EXPECT_TRUE(services->swaps.empty());

  // The second run starts from three entries again, as the first one was cancelled.
  Run_List(kRegular, [&](QWidget* w) {
    clickRow(Table(w), 2);
    click(Button(w, "mRemoveButton"));
    click(Button(w, "mApplyButton"));
    // Apply saves and keeps the window open. Run_List() closes it afterwards without OK, and the
    // removal stays.
    EXPECT_TRUE(w->isVisible());
  });
  const auto stored = Stored(kRegular);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(Value_Of(stored[1], "GPS Localized Profile Name"), "str:Notes");
}

TEST_F(LauncherEditors, EditsAnEntryAndItsDetailsAndLeavesBuiltInEntriesAlone) {
  // The first entry stands for a built-in one through its "Read Only" key; the second can be
  // changed and has nothing but a name and a position.
  Store("GPS Applications", {Entry("Built in", {{"Read Only", "true"}, {"GPS Launch Type", "auto"}}),
                             Entry("Tracker", {{"GPS Application Bar Position", fnd::Value(7)}})});
  Run_List("GPS Applications", [&](QWidget* w) {
    EXPECT_EQ(w->windowTitle().toStdString(), "GPS");
    // The built-in entry: locked fields, OK writes nothing.
    clickRow(Table(w), 0);
    whenShown("NQLAppConfigure", [](QWidget* entry) {
      EXPECT_TRUE(child<QLineEdit>(entry, "mProfileName")->isReadOnly());
      EXPECT_FALSE(child<QCheckBox>(entry, "mLaunchOnConnect")->isEnabled());
      EXPECT_FALSE(child<QPushButton>(entry, "mBrowseApplication")->isEnabled());
      EXPECT_FALSE(child<Image_Drop_View>(entry, "mAppIcon")->isEditable());
      // OK works on a locked entry too, but must not write the fields back; the full comparison at
      // the end would catch an added key.
      click(child<QPushButton>(entry, "mOkButton"));
    });
    // A double click on a row opens the same entry window as the Edit button.
    doubleClickRow(Table(w), 0, 1);
    whenShown("NQLMonitorDetails", [](QWidget* details) {
      EXPECT_EQ(child<QComboBox>(details, "mLaunchOptions")->currentText().toStdString(), "Auto");
      EXPECT_FALSE(child<QComboBox>(details, "mLaunchOptions")->isEnabled());
      EXPECT_TRUE(child<QLineEdit>(details, "mLaunchDelay")->isReadOnly());
      click(child<QPushButton>(details, "mOKButton"));
    });
    click(Button(w, "mDetailsButton"));

    clickRow(Table(w), 1);
    whenShown("NQLAppConfigure", [](QWidget* entry) {
      EXPECT_EQ(child<QLineEdit>(entry, "mToolbarPosition")->text().toStdString(), "7");
      typeInto(child<QLineEdit>(entry, "mParameters"), "Main Street 1");
      click(child<QPushButton>(entry, "mOkButton"));
    });
    click(Button(w, "mEditButton"));
    whenShown("NQLMonitorDetails", [](QWidget* details) {
      screenshot(details, "launcher_details_window");
      auto* launch = child<QComboBox>(details, "mLaunchOptions");
      // The entry window's OK stored "manual"; the entry has no delay or cycle yet.
      EXPECT_EQ(launch->currentText().toStdString(), "Manual");
      // 5 and 60 are what the window offers when the entry has no value of its own. The delay is
      // changed to 10 below, while the 60 is stored as shown once OK is clicked.
      EXPECT_EQ(child<QLineEdit>(details, "mLaunchDelay")->text().toStdString(), "5");
      EXPECT_EQ(child<QLineEdit>(details, "mMonitorFrequencey")->text().toStdString(), "60");
      launch->setFocus();
      // One step up from "Manual" chooses the entry stored as "prompt". The box needs the focus
      // before it gets the key.
      QTest::keyClick(launch, Qt::Key_Up);
      typeInto(child<QLineEdit>(details, "mLaunchDelay"), "10");
      click(child<QPushButton>(details, "mOKButton"));
    });
    click(Button(w, "mDetailsButton"));
    click(Button(w, "mOKButton"));
  });
  const auto stored = Stored("GPS Applications");
  ASSERT_EQ(stored.size(), 2u);
  // The map is compared as a whole, so neither a changed value nor an extra key in the built-in
  // entry would pass.
  EXPECT_EQ(stored[0], (Plist_Profile{{"GPS Localized Profile Name", "str:Built in"},
                                      {"Read Only", "str:true"},
                                      {"GPS Launch Type", "str:auto"}}));
  EXPECT_EQ(Value_Of(stored[1], "GPS Params"), "str:Main Street 1");
  EXPECT_EQ(Value_Of(stored[1], "GPS Application Bar Position"), "int:7");
  EXPECT_EQ(Value_Of(stored[1], "GPS Launch Type"), "str:prompt");
  EXPECT_EQ(Value_Of(stored[1], "GPS Monitor Action"), "str:manual");
  EXPECT_EQ(Value_Of(stored[1], "GPS Connect Delay"), "str:10");
  EXPECT_EQ(Value_Of(stored[1], "GPS Monitor Cycle"), "str:60");
  EXPECT_EQ(services->swaps, (std::vector<std::string>{"gps"}));
}

TEST_F(LauncherEditors, ReordersByDraggingAndSavesAtOnce) {
  enum Where { Above, Onto, Past_The_End };
  struct Case {
    const char* name;
    int dragged;
    int row;
    Where where;
    std::vector<std::string> order;
  };
  // `dragged` and `row` count in the original order, and the dragged entry ends up at the target
  // row's index: A dropped onto row 2 gives B, C, A, D, E. A drop below the last row moves the
  // entry to the end.
  const std::vector<Case> cases = {
      {"first onto the third row", 0, 2, Onto, {"B", "C", "A", "D", "E"}},
      {"second past the last row", 1, 4, Past_The_End, {"A", "C", "D", "E", "B"}},
      {"last above the first", 4, 0, Above, {"E", "A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored again for each case, because the case before has already saved its new order.
    Store(kRegular, {Entry("A"), Entry("B"), Entry("C"), Entry("D"), Entry("E")});
    Run_List(kRegular, [&](QWidget* w) {
      QTableWidget* table = Table(w);
      const QRect rect = table->visualRect(table->model()->index(c.row, 0));
      // One pixel below the top edge counts as above the row, the middle as onto it, and 20 pixels
      // under the last row lies in the empty part of the table.
      const int y = c.where == Above ? rect.top() + 1 : c.where == Onto ? rect.center().y() : rect.bottom() + 20;
      // Holds the dragged row in the form the table itself would give out. Both events below only
      // point at it, so it has to live until the drop is done.
      auto data = NQLGPSAppsWindowController::writeRows({c.dragged});
      const QPoint at(table->viewport()->width() / 2, y);
      // A drop is preceded by an enter event, as in a real drag, so that the table can accept the
      // data first.
      QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(table->viewport(), &enter);
      QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(table->viewport(), &drop);
      click(Button(w, "mCancelButton"));  // the reorder is already saved
    });
    std::vector<std::string> names;
    // The first four characters are the "str:" prefix.
    for (const auto& e : Stored(kRegular)) names.push_back(Value_Of(e, "GPS Localized Profile Name").substr(4));
    EXPECT_EQ(names, c.order);
  }
}

// One entry goes through three visits to the entry window, each continuing from what the last one
// stored: an icon picked from a file, a dropped image, and the return to the default.
TEST_F(LauncherEditors, TakesAnIconFromTheIconPanelOrADropAndGoesBackToTheDefault) {
  const std::string red = Write_Image("red.png", Qt::red);
  const std::string broken = Write_File("broken.png", "not an image");
  fnd::Value::Array list{Entry("Viewer", {{"GPS Application Path", "/usr/bin/viewer"}})};
  whenShown("NQLAppConfigure", [&](QWidget* entry) {
    // An unreadable file is chosen first and the good one after it; the broken pick must not get
    // in the way of the second.
    panel_Answer = broken;
    click(Button(entry, "mBrowseIcon"));
    panel_Answer = red;
    click(Button(entry, "mBrowseIcon"));
    EXPECT_FALSE(child<Image_Drop_View>(entry, "mAppIcon")->pixmap().isNull());
    screenshot(entry, "launcher_entry_window_icon");
    // The test launch goes to the drawer with the fields as they stand.
    typeInto(child<QLineEdit>(entry, "mParameters"), "--view");
    // The launch happens before OK, so the parameters it carries come from the fields and not from
    // the stored entry.
    click(Button(entry, "mTestButton"));
    click(Button(entry, "mOkButton"));
  });
  // Editing in place: the first argument points into the list that is also passed, and false says
  // the entry is not new.
  NQLAppConfigureWindowController::sharedWindowController(&list[0], list, false);
  EXPECT_EQ(list[0][Launcher_Entry::kIcon].toString(), red);
  EXPECT_EQ(panels.back(), " [bmp,icns,jpg,png,gif,tiff]");
  ASSERT_EQ(services->launches.size(), 1u);
  EXPECT_EQ(services->launches[0][Launcher_Entry::kParams].toString(), "--view");
  EXPECT_EQ(services->launch_Index, 1);
  EXPECT_FALSE(services->launch_Valid);
  EXPECT_FALSE(services->launch_Gps);

  // A dropped image without a file is kept in the user's launcher icon folder.
  whenShown("NQLAppConfigure", [&](QWidget* entry) {
    auto* view = child<Image_Drop_View>(entry, "mAppIcon");
    QImage blue(24, 24, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    QMimeData data;
    // Only pixels are put on the drag and no file name, so the editor has to make a file of its
    // own to store a path.
    data.setImageData(blue);
    const QPoint at = view->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The view is highlighted while an acceptable drag is over it and goes back to normal with the
    // drop.
    EXPECT_TRUE(view->isHighlighted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    EXPECT_FALSE(view->isHighlighted());
    // Text is not an image.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &refused);
    EXPECT_FALSE(refused.isAccepted());
    click(Button(entry, "mOkButton"));
  });
  NQLAppConfigureWindowController::sharedWindowController(&list[0], list, false);
  // Loading the image from the stored path proves that it was written to disk. The blue pixel and
  // the 24 x 24 size show that it was kept unscaled.
  const QImage stored(QString::fromStdString(list[0][Launcher_Entry::kIcon].toString()));
  ASSERT_FALSE(stored.isNull());
  EXPECT_EQ(stored.pixelColor(3, 3), QColor(Qt::blue));
  EXPECT_EQ(Launcher_Entry::getCurrentIcon(list[0]).size(), QSize(24, 24));

  whenShown("NQLAppConfigure", [&](QWidget* entry) {
    click(Button(entry, "mDefaultIcon"));
    click(Button(entry, "mOkButton"));
  });
  NQLAppConfigureWindowController::sharedWindowController(&list[0], list, false);
  // Going back to the default removes the key and does not store an empty path.
  EXPECT_FALSE(list[0].contains(Launcher_Entry::kIcon));
}

// An empty entry answers 0, an empty tooltip and a null icon. An icon path with no file behind it
// also gives a null icon, so callers have one case to check.
TEST(LauncherEntry, AccessorsAnswerWithTheirDefaults) {
  const fnd::Value empty = fnd::Value(fnd::Value::Dictionary{});
  EXPECT_EQ(Launcher_Entry::getToolbarPosition(empty), 0);
  EXPECT_EQ(Launcher_Entry::getTooltip(empty), "");
  EXPECT_TRUE(Launcher_Entry::getCurrentIcon(empty).isNull());
  const fnd::Value entry = fnd::Value::dictionaryOf(
      {{"GPS Application Bar Position", fnd::Value(4)}, {"GPS Application Bar Tooltip", "Maps"}, {"GPS Icon", "/no/such.png"}});
  EXPECT_EQ(Launcher_Entry::getToolbarPosition(entry), 4);
  EXPECT_EQ(Launcher_Entry::getTooltip(entry), "Maps");
  EXPECT_TRUE(Launcher_Entry::getCurrentIcon(entry).isNull());
}

}  // namespace
}  // namespace pgs

namespace pgs {
namespace {

using namespace pgs_test;

TEST(GPSAppsDataSource, OffersEveryGPSEntryButTheFirstAndKeepsTheSearchTerm) {
  Test_Controller controller;
  Private_Root root;
  // A shared instance: the list, the search term and the selected index carry over from one step
  // of this test to the next.
  NQLGPSAppsDataSource& source = NQLGPSAppsDataSource::sharedInstance();
  struct Case {
    const char* name;
    fnd::Value::Array list;
    std::vector<std::string> items;
  };
  auto entry = [](fnd::Value::Dictionary d) { return fnd::Value(std::move(d)); };
  // The first entry is skipped, so one entry offers nothing. The label is the first name that is
  // not empty: the second entry has an empty profile name and shows its localized name, the third
  // has an empty application name and falls through to its tooltip.
  const std::vector<Case> cases = {
      {"no list", {}, {}},
      {"one entry", {entry({{"GPS Profile Name", "First"}})}, {}},
      {"three entries",
       {entry({{"GPS Profile Name", "First"}}),
        entry({{"GPS Profile Name", ""}, {"GPS Localized Profile Name", "Maps"}, {"GPS Params", "pizza"}}),
        entry({{"GPS Application Name", ""}, {"GPS Application Bar Tooltip", "Tip"}})},
       {"Maps", "Tip"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sal::NQLSettings::changeDictionaryArray(c.list, std::string("GPS Applications"));
    // The items are loaded when the list is about to open, so this must follow the change of the
    // settings and precede the reads.
    source.comboBoxWillPopUp();
    ASSERT_EQ(source.numberOfItemsInComboBox(), static_cast<long>(c.items.size()));
    for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(source.comboBox_objectValueForItemAtIndex(static_cast<long>(i)), c.items[i]);
    // An index one past the end is answered with "Empty" and not with an error. For the first two
    // cases that is index 0.
    EXPECT_EQ(source.comboBox_objectValueForItemAtIndex(static_cast<long>(c.items.size())), "Empty");
  }
  // Choosing "Maps" puts its parameters into the combo box on the next pass of the run loop.
  source.fieldHasBeenChanged("typed");
  std::string comboText = "typed";
  // Works on the three entries left by the last case. The callback holds comboText by reference
  // and runs later, so the variable must outlive the run loop pass below.
  source.comboBoxSelectionDidChange(0, [&](const std::string& text) { comboText = text; });
  EXPECT_EQ(source.getSearchTerm(), "pizza");
  // Row 0 of the combo box is entry 1 of the stored list, because the first entry is not offered.
  EXPECT_EQ(source.getSelectedIndex(), 1);
  // The term is already set, but the box keeps its old text until the run loop has had its turn.
  EXPECT_EQ(comboText, "typed");
  fnd::RunLoop::main().runMode(fnd::Mode::Default(), fnd::Date::now());
  EXPECT_EQ(comboText, "pizza");
  // Typing afterwards forgets the choice.
  source.fieldHasBeenChanged("coffee");
  // 0 means no choice; it cannot be confused with a chosen entry, whose index starts at 1.
  EXPECT_EQ(source.getSelectedIndex(), 0);
  EXPECT_EQ(source.getSearchTerm(), "coffee");
}

}  // namespace
}  // namespace pgs
