// The update client's headers come before any Qt header: Qt defines "slots" as a keyword.
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_GUI.h"

#include "update_content/windows/Update_Manager_Window_CCS_Select.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

#include "app_services/NQLAlert.h"
#include "controller_api/Controller_Dialog_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "update_content/windows/Update_Manager_Outline_Model.h"
#include "update_content/windows/Update_Window_Frame.h"
#include "update_content/windows/Update_Windows_Host.h"

namespace update_content {

namespace {

// One provider is shared by all windows. It lives inside the function so that it exists from the
// first call, whatever the order of static initialisation.
Update_Manager_Window_CCS_Select::Row_Provider& Provider() {
  static Update_Manager_Window_CCS_Select::Row_Provider provider;
  return provider;
}

// Null when the controller does not offer update services or has no manager, so callers test the
// result.
update_client::Update_Manager* Manager() {
  auto* services = app::Controller_Role<app::Controller_Update_Services>();
  return services ? services->Get_Update_Manager() : nullptr;
}

const std::string kSample_Details =
    "This is a test and shows multiple lines of descriptive text. These sentences can occupy three lines of text if "
    "needed.";

}  // namespace

// Affects windows prepared afterwards. Setting an empty provider returns row filling to the update
// client's own list.
void Update_Manager_Window_CCS_Select::Set_Row_Provider(Row_Provider provider) { Provider() = std::move(provider); }

Update_Manager_Window_CCS_Select::Update_Manager_Window_CCS_Select() : app::NQLWindowController(nibName()) {
  // Questions and notices go through these two function members, so replacing them changes how the
  // user is addressed without touching the closing logic. Answer 0 from the alert counts as yes.
  ask_User = [](const std::string& message, const std::string& info, const std::string& yes, const std::string& no) {
    return app::NQLAlert::displayAlert_withInfo(message, info, false, true, yes, no) == 0;
  };
  tell_User = [](const std::string& message, const std::string& info) {
    app::NQLAlert::displayAlert_withInfo(message, info, false, false);
  };
}

Update_Manager_Window_CCS_Select::~Update_Manager_Window_CCS_Select() {
  // The timer's callback holds a plain pointer to this object, so it has to be stopped before the
  // members go.
  if (update_Timer) update_Timer->invalidate();
  // The rows go before the window: nothing redraws them any more.
  root.Set_Root_Outline_View(nullptr);
}

// Builds the widgets, connects them, and then does the set-up that needs the finished window. Rows
// are not added here; that is left to Prepare_Window_To_Reveal.
QWidget* Update_Manager_Window_CCS_Select::loadWindow() {
  app::Controller_Log("Update_Manager_Window_CCS_Select - loadWindow");
  auto* window = new Update_Window_Frame();
  our_Window = window;
  window->setWindowTitle(QString::fromStdString(Update_Text("CCS_Select_Title", "Software Updates")));
  auto* layout = new QVBoxLayout(window);
  auto* top = new QHBoxLayout();
  logo_Icon = new QLabel(window);
  logo_Icon->setFixedSize(48, 48);
  logo_Icon->setScaledContents(true);
  top->addWidget(logo_Icon);
  information_String = new QLabel(QStringLiteral("Found 0 Updates."), window);
  QFont bold = information_String->font();
  bold.setBold(true);
  information_String->setFont(bold);
  top->addWidget(information_String, 1);
  layout->addLayout(top);
  outline_View = new QTreeView(window);
  // The model reads the root member of this object but belongs to the view, so it goes away
  // together with the view.
  model = new Update_Manager_Outline_Model(&root, outline_View);
  outline_View->setModel(model);
  outline_View->setItemDelegateForColumn(0, new Update_Manager_Cell_1_CCS_Select(outline_View));
  outline_View->setItemDelegateForColumn(3, new Update_Manager_Cell_4_CCS_Select(outline_View));
  // Rows are 20, 71 or 87 high; uniform heights would make the view apply the first row's height
  // to all of them.
  outline_View->setUniformRowHeights(false);
  // No editor is ever opened. Check box clicks still arrive, because the title delegate handles
  // them in editorEvent.
  outline_View->setEditTriggers(QAbstractItemView::NoEditTriggers);
  outline_View->setSelectionMode(QAbstractItemView::SingleSelection);
  outline_View->header()->setStretchLastSection(false);
  outline_View->header()->setSectionResizeMode(QHeaderView::Interactive);
  outline_View->header()->setSectionsClickable(false);
  outline_View->header()->setSectionsMovable(false);
  layout->addWidget(outline_View, 1);
  auto* buttons = new QHBoxLayout();
  details_Button = new QPushButton(QString::fromStdString(Update_Text("CCS_Select_Details", "Details")), window);
  buttons->addWidget(details_Button);
  buttons->addStretch();
  cancel_Button = new QPushButton(QString::fromStdString(Update_Text("Button_Cancel", "Cancel")), window);
  ok_Button = new QPushButton(QString::fromStdString(Update_Text("CCS_Select_Download", "Download")), window);
  ok_Button->setDefault(true);
  buttons->addWidget(cancel_Button);
  buttons->addWidget(ok_Button);
  layout->addLayout(buttons);
  // Using the window as context ends these connections when it is destroyed. The buttons only call
  // the methods, which decide by the state flags what a press means.
  QObject::connect(ok_Button, &QPushButton::clicked, window, [this] { Close_Window(); });
  QObject::connect(cancel_Button, &QPushButton::clicked, window, [this] { Cancel_From_Button(); });
  QObject::connect(details_Button, &QPushButton::clicked, window, [this] { Details_Button(); });
  // Item did expand or collapse: the last column is fitted now and once more on the next tick.
  auto refit = [this](const QModelIndex&) {
    if (outline_View) outline_View->resizeColumnToContents(Update_Manager_Outline_Model::kColumns - 1);
    // The flag asks the slow timer for the second pass.
    needs_Resize_Last_Column_Still = true;
  };
  QObject::connect(outline_View, &QTreeView::expanded, window, refit);
  QObject::connect(outline_View, &QTreeView::collapsed, window, refit);
  if (QCoreApplication* app = QCoreApplication::instance())
    QObject::connect(app, &QCoreApplication::aboutToQuit, window, [this] { Application_Will_Terminate(); });
  // The frame asks the first function whether a close is allowed and reports an accepted one
  // through the second. The first may question the user; the second only concludes what is still
  // open.
  window->should_Close = [this] { return windowShouldClose(); };
  window->will_Close = [this] { Window_Will_Close(); };
  window->resize(780, 600);

  // awakeFromNib
  root.Set_Root_Outline_View(this);
  // Without a manager the window is still built, and update_Manager_Support is left as it was.
  if (update_client::Update_Manager* manager = Manager()) {
    manager->Initialize_Update_Manager_If_Needed();
    update_Manager_Support = manager->Get_Update_Manager_Support();
  }
  if (Update_Windows_Host* host = Windows_Host()) host->Zap_Final_User_Message_For_CCS_User_Selection(false);
  app::Controller_Services* controller = app::tarvelCMAppDelegate();
  if (controller && controller->Get_Registry_Item_Management()) setApplicationIcon(logo_Icon);
  return window;
}

QWidget* Update_Manager_Window_CCS_Select::Get_Our_Window() const {
  // Answers null as soon as the session is concluded, even if the widget still exists, so callers
  // do not attach anything to a window that is on its way out.
  return is_Window_Possibly_Open && !stop_Session_Already_Triggerred ? our_Window.data() : nullptr;
}

// Loads the window, fills the rows, fits columns and window to them, and finally starts the timer.
// The order matters: widths are measured from the rows, and adding a row resets the model and
// would undo the expansion.
void Update_Manager_Window_CCS_Select::Prepare_Window_To_Reveal(bool reraise, std::uint32_t invisible_Update_Packages,
                                                               std::uint32_t visible_Update_Packages) {
  // Taken over before the early return, so a repeated call can still change this setting even
  // though the rows are not filled again.
  reraise_Main_Window_Level_At_Close = reraise;
  if (window_Data_Already_Prepared) return;
  if (!window()) {
    app::Controller_Log("Error loading Nib for Update_Manager_Window_CCS_Select? Returns nil for 'window'");
    return;
  }
  // Set only after the window has loaded, so a failed load can be tried again by a later call.
  window_Data_Already_Prepared = true;
  is_Window_Possibly_Open = true;
  cancel_Window_Is_Desired_For_OK = false;
  update_client::Update_Manager* manager = Manager();
  if (manager) {
    manager->Initialize_Update_Manager_If_Needed();
    update_Manager_Support = manager->Get_Update_Manager_Support();
  }
  bool filled = false;
  if (!use_Synthetic_Debug_Data) {
    // An installed provider takes precedence: when it answers false the update client's list is
    // not tried, and the sample rows are used.
    if (Provider()) filled = Provider()(*this);
    else if (update_client::Update_Manager_GUI* list = manager ? manager->Get_Update_Manager_GUI() : nullptr)
      filled = list->Add_Updates_To_User_Selection_Dialog_Listing(*this);
  }
  if (!filled) Add_Synthetic_Rows();
  // The number comes from the caller and is not counted from the rows.
  information_String->setText(QString::fromStdString(
      Replace_Zeros(Update_Text("Found 0 Updates.", "Found 0 Updates."), visible_Update_Packages)));
  // Columns: the title wide, size and status narrow, the bar fitted.
  QHeaderView* header = outline_View->header();
  // The same 70 that the progress delegate asks for as its width.
  header->setMinimumSectionSize(70);
  outline_View->setColumnWidth(1, 90);
  outline_View->setColumnWidth(2, 90);
  outline_View->setColumnWidth(3, 110);
  // The title column fits every row's title (at its depth, expanded or not), widened by 40, within
  // 400 to 550.
  int widest = 0;
  // Walks the whole tree through the model's indexes, not the view's visible rows, so titles in
  // folded branches are counted as well.
  std::function<void(Update_Manager_Node_CCS_Select&)> measure = [&](Update_Manager_Node_CCS_Select& node) {
    for (std::size_t i = 0; i < node.count(); ++i) {
      Update_Manager_Node_CCS_Select* child = node.childAtIndex(i);
      QStyleOptionViewItem option;
      option.font = outline_View->font();
      // The view indents a row once more than its level, as level 0 already stands to the right of
      // the expander. With an indentation of 20, a level 1 row adds 40.
      const int width = outline_View->itemDelegateForColumn(0)->sizeHint(option, model->Index_Of(child)).width() +
                        outline_View->indentation() * static_cast<int>(child->Get_Level_For_Item() + 1);
      widest = std::max(widest, width);
      measure(*child);
    }
  };
  measure(root);
  // A widest title of 300 gives 340 and is raised to 400; 450 gives 490; 600 gives 640 and is cut
  // to 550, where the delegate shortens the text with an ellipsis.
  outline_View->setColumnWidth(0, std::clamp(widest + 40, 400, 550));
  // The window shows every column side by side.
  int columns = 0;
  // With the widths set above the sum lies between 690 and 840.
  for (int c = 0; c < Update_Manager_Outline_Model::kColumns; ++c) columns += outline_View->columnWidth(c);
  // Room for the window's margins, the outline's frame and its vertical scroll bar.
  const int chrome = 2 * 12 + 2 * outline_View->frameWidth() + outline_View->verticalScrollBar()->sizeHint().width() + 8;
  // Only ever widens the window; a width that is already sufficient is kept.
  if (our_Window->width() < columns + chrome) our_Window->resize(columns + chrome, our_Window->height());
  // Opens the technologies only; deeper levels stay folded until all details are asked for.
  // Opening a row also runs the refit handler, so the last column may change from the 110 set
  // above.
  for (std::size_t i = 0; i < root.count(); ++i) outline_View->expand(model->Index_Of(root.childAtIndex(i)));
  model->Refresh_All();
  if (Update_Windows_Host* host = Windows_Host()) host->Zap_Final_User_Message_For_CCS_User_Selection(true);
  // Runs after the rows exist, since it visits each node's bar from the root down.
  root.Recursively_Set_All_Progressbars_From_Root(&root, kDownload_Phase_Ready);
  // An earlier timer is stopped first, so that two never tick for the same window.
  if (update_Timer) update_Timer->invalidate();
  update_Timer = fnd::Timer::scheduled(1.0, true, [this](fnd::Timer&) { Awake_From_Slow_Timer_Animation(); });
}

// Adds one row under the given parent, or at the top level when the parent is null. The tree takes
// ownership of the node; the returned pointer is borrowed and serves as parent for further rows.
Update_Manager_Node_CCS_Select* Update_Manager_Window_CCS_Select::Add_Top_Level_Node_Detailed(
    Update_Manager_Node_CCS_Select* parent, const std::string& column_1, const std::string& column_2,
    const std::string& column_3, const std::string& details_1, bool is_Required_Update, std::uint64_t anticipated_File_Size,
    const std::optional<std::string>& package_Identifier, const std::optional<std::string>& identifier,
    const std::optional<std::string>& source_Url, std::shared_ptr<Selection_Permission_Item> item_Details,
    const Package_Id* package_Set_Id, bool is_Header_Not_Detail) {
  auto node = std::make_unique<Update_Manager_Node_CCS_Select>();
  node->setValue("title", column_1);
  // Header rows have an empty size, whatever the caller passes.
  node->setValue("bytes", is_Header_Not_Detail ? std::string() : column_2);
  node->setValue("status", column_3);
  node->setValue("details", details_1);
  node->Set_Check_Box(true);
  node->Set_Progress_Bar(true);
  node->Set_Is_Required_Update(is_Required_Update);
  node->Set_Is_Header_Not_Detail(is_Header_Not_Detail);
  node->Set_Anticipated_File_Size(anticipated_File_Size);
  node->Set_Package_Identifier(package_Identifier);
  node->Set_Identifier(identifier);
  node->Set_Source_Url(source_Url);
  node->Store_Package_Set_Id(package_Set_Id);
  node->Set_Complete_Item(std::move(item_Details));
  Update_Manager_Node_CCS_Select* added;
  if (!parent) {
    if (!outline_View) app::Controller_Log("ERROR ! Add_Top_Level_Node_Detailed : outline_View still nil, ore recently set nil");
    root.Set_Root_Outline_View(this);
    // The second argument is the parent's level: -1 stands for the root, one below the 0 that
    // technology rows have.
    added = root.addChild(std::move(node), -1);
  } else {
    added = parent->addChild(std::move(node), static_cast<std::int32_t>(parent->Get_Level_For_Item()));
  }
  // The model exists only after the window was loaded; before that there is no view to inform.
  if (model) model->Rows_Changed();
  return added;
}

Update_Manager_Node_CCS_Select* Update_Manager_Window_CCS_Select::Add_Top_Level_Node(Update_Manager_Node_CCS_Select* parent,
                                                                                    const std::string& column_1,
                                                                                    const std::string& column_2,
                                                                                    const std::string& column_3,
                                                                                    const std::string& details_1) {
  // Everything added this way is a header that is not required, with no size, identifiers, source
  // or item details. Its column_2 text is therefore not kept.
  return Add_Top_Level_Node_Detailed(parent, column_1, column_2, column_3, details_1, false, 0, std::string(),
                                     std::string(), std::string(), nullptr, nullptr, true);
}

// Rows shown when no real list was filled in. The tree goes three levels deep, so all three row
// heights appear: 20 for "General Updates", 71 for "Coverage Maps" and 87 for "Background Art".
void Update_Manager_Window_CCS_Select::Add_Synthetic_Rows() {
  const std::string& a = kSample_Details;
  auto* firmware = Add_Top_Level_Node(nullptr, "Firmware Updates", "1.2 MBytes", "Ready", a);
  Add_Top_Level_Node(firmware, "Sierra Wireless Compass 597 EVDO Modem , Firmware = p2314500", "1.2 MBytes", "Ready", a);
  auto* general = Add_Top_Level_Node(nullptr, "General Updates", "3.4 MBytes", "Ready", a + " That is a lot of helpful information.");
  auto* maps = Add_Top_Level_Node(general, "Coverage Maps", "2.1 MBytes", "Ready", a + " This help is typically useful to display.");
  Add_Top_Level_Node(maps, "Background Art", "0.9 MBytes", "Ready", a);
  Add_Top_Level_Node(maps, "Documentation Update", "0.4 MBytes", "Ready", a + " Much of these details are useful.");
  auto* prl = Add_Top_Level_Node(nullptr, "PRL Updates", "12 KBytes", "Ready", a);
  Add_Top_Level_Node(prl, "Updated PRL version : 60711", "12 KBytes", "Ready", a);
}

// Searches depth first and compares the whole title exactly. With duplicate titles the first in
// tree order wins, a row being tested before its children; null means no match.
Update_Manager_Node_CCS_Select* Update_Manager_Window_CCS_Select::Find_Row(const std::string& title) {
  std::function<Update_Manager_Node_CCS_Select*(Update_Manager_Node_CCS_Select&)> find =
      [&](Update_Manager_Node_CCS_Select& node) -> Update_Manager_Node_CCS_Select* {
    for (std::size_t i = 0; i < node.count(); ++i) {
      Update_Manager_Node_CCS_Select* child = node.childAtIndex(i);
      if (child->keyValue("title") == title) return child;
      if (auto* found = find(*child)) return found;
    }
    return nullptr;
  };
  return find(root);
}

// ---- concluding

void Update_Manager_Window_CCS_Select::Conclude_Dialog_Close(std::uint32_t code) {
  // Concluding happens once. Buttons, the close box, a quit and the close notice can all lead
  // here, and whichever comes first decides the result.
  if (stop_Session_Already_Triggerred) return;
  // Set before the window is closed below, because closing it calls back into windowShouldClose
  // and Window_Will_Close; with the flag set the first asks nothing and the second does not
  // conclude again.
  stop_Session_Already_Triggerred = true;
  // Every code other than kResult_Closed_After_Downloads ends as a cancel.
  std::uint32_t result = kResult_Cancelled;
  bool closing = true;
  if (code == kResult_Closed_After_Downloads) {
    // The "OK" and "Download" presses send the same code, and this flag tells them apart. While it
    // is false the press starts the downloads and the window stays; once everything is over it
    // closes the window.
    if (close_Window_Without_Complaint) {
      result = kResult_Closed_After_Downloads;
    } else {
      result = kResult_Start_Downloads;
      closing = false;
      // Starting downloads is not the end of the session, so the guard is released again;
      // otherwise the later close or cancel would be ignored.
      stop_Session_Already_Triggerred = false;
      if (!user_Wants_Full_Abort) downloads_Started_Already = true;
      // Fixes the user's choice in every node before the bars are switched to waiting.
      root.Recursively_Set_All_Final_Selections_From_Root(&root);
      root.Recursively_Set_All_Progressbars_From_Root(&root, kDownload_Phase_Waiting);
    }
  }
  last_Result = result;
  // The host receives the result for a start as well as for a close, so it can be told twice
  // during one window's life.
  if (Update_Windows_Host* host = Windows_Host()) {
    host->Zap_Final_User_Message_For_CCS_User_Selection(false);
    host->Record_Final_User_Message_For_CCS_User_Selection(result);
  }
  if (closing) {
    window_Is_Autoclosing_Soon = false;
    // Stopped before closing so that no tick works on a window that is going away.
    if (update_Timer) update_Timer->invalidate();
    Close_Our_Window();
    if (reraise_Main_Window_Level_At_Close)
      if (auto* dialog = app::Controller_Dialog()) dialog->checkWindowFloatSetting();
  } else if (model) {
    // The window stays open here, so the changed bars and selections have to be redrawn.
    model->Refresh_All();
  }
}

void Update_Manager_Window_CCS_Select::Close_Our_Window() {
  // A window that was never shown or is already hidden is not closed again, but the flag below is
  // cleared in either case.
  if (our_Window && our_Window->isVisible()) our_Window->close();
  is_Window_Possibly_Open = false;
}

// The default button's action. Whether it starts downloads or closes the window is decided in
// Conclude_Dialog_Close.
void Update_Manager_Window_CCS_Select::Close_Window() { Conclude_Dialog_Close(kResult_Closed_After_Downloads); }

// Closes without a question and, unlike the cancel button, without marking the items as aborted.
void Update_Manager_Window_CCS_Select::Close_Window_Really() { Conclude_Dialog_Close(kResult_Cancelled); }

// Has three outcomes: a repeat after an abort is ignored, a cancel once all is over closes at
// once, and a cancel before that asks first and then leaves the window open to show what was
// aborted.
void Update_Manager_Window_CCS_Select::Cancel_From_Button() {
  if (stop_Session_Already_Triggerred) return;
  // After a full abort the window only shows the outcome: a second cancel (also one that arrives
  // once closing without complaint is allowed) is ignored, and "OK" closes.
  if (user_Wants_Full_Abort) {
    app::Controller_Log("Update_Manager_Window_CCS_Select - Cancel button hit : ignore duplicate request");
    return;
  }
  // Reached when the work ended without an abort, so there is nothing left to ask about.
  if (close_Window_Without_Complaint) {
    Mark_All_Abortable_Items_Aborted();
    Conclude_Dialog_Close(kResult_Cancelled);
    return;
  }
  // A "No" leaves downloads, rows and buttons untouched.
  if (!Verify_User_Modally_To_Abort_Downloads()) return;
  Mark_All_Abortable_Items_Aborted();
  // Folding first makes every branch open anew; opening a row that is already open does nothing
  // and would not refit the last column.
  Expand_All(false);
  Expand_All(true);
  // Keeps the toggle in Details_Button in step with what the tree now shows.
  is_Fully_Expanded = true;
  // Conclude_Dialog_Close has not run yet at this point. The following "OK" reaches it through
  // Close_Window and yields kResult_Closed_After_Downloads, not kResult_Cancelled.
  Set_Window_Controls_Aborted();
  // The outcome stays on show until the user presses "OK".
  Set_Close_Window_User_Safe(true);
}

void Update_Manager_Window_CCS_Select::Expand_All(bool expand) {
  if (!outline_View || !model) return;
  // Every technology with its children.
  std::function<void(Update_Manager_Node_CCS_Select&)> walk = [&](Update_Manager_Node_CCS_Select& node) {
    for (std::size_t i = 0; i < node.count(); ++i) {
      Update_Manager_Node_CCS_Select* child = node.childAtIndex(i);
      // Leaves have nothing to open, and skipping them also ends the recursion.
      if (!child->expandable()) continue;
      outline_View->setExpanded(model->Index_Of(child), expand);
      walk(*child);
    }
  };
  walk(root);
}

void Update_Manager_Window_CCS_Select::Details_Button() {
  // The flag follows this button and the abort, not rows opened by hand, so a press acts on the
  // last full change and not on what is visible.
  if (is_Fully_Expanded) {
    Expand_All(false);
  } else {
    Expand_All(false);
    Expand_All(true);
  }
  is_Fully_Expanded = !is_Fully_Expanded;
}

bool Update_Manager_Window_CCS_Select::windowShouldClose() {
  // Once concluded, a close passes without a question. Close_Our_Window depends on this when it
  // closes the window from within Conclude_Dialog_Close.
  if (stop_Session_Already_Triggerred) return true;
  // While downloads run the question is about stopping them; before that it is about skipping the
  // offered updates.
  const bool agreed =
      cancel_Window_Is_Desired_For_OK ? Verify_User_Modally_To_Abort_Downloads() : Verify_User_Modally_To_Cancel_Optional_Downloads();
  if (!agreed) return false;
  // Must precede the conclusion, so that the nodes hold their aborted state and final selections
  // when the host is given the result.
  Mark_All_Abortable_Items_Aborted();
  Conclude_Dialog_Close(kResult_Cancelled);
  return true;
}

void Update_Manager_Window_CCS_Select::Window_Will_Close() {
  // Catches a close that reached the window without being concluded first; the guard makes it
  // harmless after a normal close.
  if (!stop_Session_Already_Triggerred) Conclude_Dialog_Close(kResult_Cancelled);
  is_Window_Possibly_Open = false;
}

void Update_Manager_Window_CCS_Select::Application_Will_Terminate() {
  // A quit cannot be refused at this stage, so no question is asked and the session simply ends as
  // cancelled.
  if (stop_Session_Already_Triggerred) return;
  app::Controller_Log("Canceling Modal dialog. OS wants to quit this app");
  Conclude_Dialog_Close(kResult_Cancelled);
}

void Update_Manager_Window_CCS_Select::Workspace_Will_Power_Off() {
  // As with a quit, the session ends without asking; only the log text differs.
  if (stop_Session_Already_Triggerred) return;
  app::Controller_Log("Canceling Modal dialog. OS wants to quit this app and power down");
  Conclude_Dialog_Close(kResult_Cancelled);
}

// ---- the update client's side

void Update_Manager_Window_CCS_Select::Set_Cancel_Window_User_Safe(bool downloads_Running) {
  // Also selects the question that windowShouldClose asks, so it is stored even when the buttons
  // cannot be changed yet.
  cancel_Window_Is_Desired_For_OK = downloads_Running;
  // The buttons exist only after the window was loaded. Passing false changes the flag alone and
  // does not restore the earlier button texts.
  if (!downloads_Running || !app::tarvelCMAppDelegate() || !ok_Button) return;
  ok_Button->setText(QString::fromStdString(Update_Text("Button_OK", "OK")));
  // While downloads run only cancelling is possible; "OK" is enabled again by
  // Set_Close_Window_User_Safe or by an abort.
  ok_Button->setEnabled(false);
  cancel_Button->setEnabled(true);
}

void Update_Manager_Window_CCS_Select::Set_Close_Window_User_Safe(bool all_Over) {
  // From here on the default button closes instead of starting downloads, and neither of the two
  // verification questions is asked any more.
  close_Window_Without_Complaint = all_Over;
  if (!all_Over || !app::tarvelCMAppDelegate() || !ok_Button) return;
  ok_Button->setText(QString::fromStdString(Update_Text("Button_OK", "OK")));
  // The reverse of the running state: "OK" is now the only one of the two that can be pressed.
  ok_Button->setEnabled(true);
  cancel_Button->setEnabled(false);
}

void Update_Manager_Window_CCS_Select::Set_Window_Controls_Aborted() {
  if (!app::tarvelCMAppDelegate() || !ok_Button) return;
  ok_Button->setText(QString::fromStdString(Update_Text("Button_OK", "OK")));
  ok_Button->setEnabled(true);
  cancel_Button->setEnabled(false);
  // Besides the buttons handled in Set_Close_Window_User_Safe this also blocks the details button,
  // so the tree stays opened out as the abort left it.
  details_Button->setEnabled(false);
}

void Update_Manager_Window_CCS_Select::Update_Progress_Bar_Percentage(
    double percentage, std::uint64_t, bool is_Final_Call, bool was_Final_Call_Status_Good, std::uint32_t,
    std::uint64_t item_Serial_Number_Timestamp, Package_Id item_Package_Id, std::uint32_t item_Service_Id,
    bool has_Optional_Failure_Fields, std::uint32_t transfer_State, std::uint64_t total_Fail_Bytes_Received,
    const Transfer_Result_Flags* other_Result_Flags, bool user_Abort) {
  // Gathers the arguments into one report, so the recursive search can hand them from node to
  // node. The two unnamed parameters are not passed on.
  Progress_Report report;
  report.percentage = percentage;
  report.item_Serial_Number_Timestamp = item_Serial_Number_Timestamp;
  report.item_Service_Id = item_Service_Id;
  report.item_Package_Id = item_Package_Id;
  report.is_Final_Call = is_Final_Call;
  report.was_Final_Call_Status_Good = was_Final_Call_Status_Good;
  report.has_Optional_Failure_Fields = has_Optional_Failure_Fields;
  report.transfer_State = transfer_State;
  report.total_Fail_Bytes_Received = total_Fail_Bytes_Received;
  // A null pointer leaves the report's own default flags in place.
  if (other_Result_Flags) report.other_Result_Flags = *other_Result_Flags;
  report.user_Abort = user_Abort;
  root.Revise_One_Progressbar_Recursive_Hunt_From_Root(&root, report);
  // Redraws the whole tree for each report, because the search does not say which row it changed.
  if (model) model->Refresh_All();
}

void Update_Manager_Window_CCS_Select::Mark_All_Abortable_Items_Aborted() {
  // Set first: it makes further presses of the cancel button do nothing and keeps
  // downloads_Started_Already from being set later.
  user_Wants_Full_Abort = true;
  root.Recursively_Set_All_Progressbars_From_Root(&root, kDownload_Phase_Aborted);
  Update_Windows_Host* host = Windows_Host();
  // Without a host, declining is taken as allowed.
  const bool declined_Allowed = host ? host->Is_Product_Allowing_User_Declined_Updates() : true;
  // The last argument is true only if no download was started and the product lets users decline.
  // Cancelling in the middle of a download therefore passes false even where declining is allowed.
  root.Recursively_Set_Offsprings_Inclusion_Values_From_Root(&root, 0, !downloads_Started_Already && declined_Allowed);
  // Comes after the inclusion values were changed, so that the final selections are taken from the
  // new state.
  root.Recursively_Set_All_Final_Selections_From_Root(&root);
  if (model) model->Refresh_All();
}

void Update_Manager_Window_CCS_Select::Set_Window_Autoclose_Timer(double seconds) {
  window_Is_Autoclosing_Soon = true;
  window_Autoclose_Seconds = seconds;
  // Taken from the run loop's clock, which Needs_Autoclose_Window_Now reads as well; the two must
  // use the same clock for the difference to mean anything. A second call restarts the countdown.
  window_Autoclose_Time_Start = fnd::RunLoop::current().now();
}

// Only answers whether the time is up; closing is left to the caller. With 5 seconds set it is
// false after 4.9 and true from 5.0 on, and it stays true until the session is concluded or the
// window structures are deleted.
bool Update_Manager_Window_CCS_Select::Needs_Autoclose_Window_Now() {
  if (!window_Is_Autoclosing_Soon || !window_Autoclose_Time_Start) return false;
  if (fnd::RunLoop::current().now().since(*window_Autoclose_Time_Start) < window_Autoclose_Seconds) return false;
  app::Controller_Log("Note : Needs_Autoclose_Window_Now : closing");
  return true;
}

void Update_Manager_Window_CCS_Select::Delete_Window_Structures() {
  // Marks the session as concluded first, so the close below asks nothing, sends no result to the
  // host and leaves last_Result unchanged.
  stop_Session_Already_Triggerred = true;
  window_Is_Autoclosing_Soon = false;
  if (update_Timer) update_Timer->invalidate();
  Close_Our_Window();
  // Only forgets the window; Get_Our_Window answers null from now on.
  our_Window = nullptr;
}

bool Update_Manager_Window_CCS_Select::Verify_User_Modally_To_Abort_Downloads() {
  // Agrees without asking when everything is over or when there is no application controller.
  if (close_Window_Without_Complaint || !app::tarvelCMAppDelegate()) return true;
  return ask_User(Update_Text("CCS_Updates_Abort_Downlaods_Verify_1", "Stop the update downloads?"),
                  Update_Text("CCS_Updates_Abort_Downlaods_Verify_2",
                              "Updates that have not finished downloading will not be installed."),
                  Update_Text("Button_Yes", "Yes"), Update_Text("Button_No", "No"));
}

bool Update_Manager_Window_CCS_Select::Verify_User_Modally_To_Cancel_Optional_Downloads() {
  // The same shortcuts as for an abort; only the wording of the question differs.
  if (close_Window_Without_Complaint || !app::tarvelCMAppDelegate()) return true;
  return ask_User(Update_Text("CCS_Updates_Cancel_Optional_Downlaods_Verify_1", "Skip these updates?"),
                  Update_Text("CCS_Updates_Cancel_Optional_Downlaods_Verify_2",
                              "None of the optional updates will be downloaded now."),
                  Update_Text("Button_Yes", "Yes"), Update_Text("Button_No", "No"));
}

void Update_Manager_Window_CCS_Select::Awake_From_Slow_Timer_Animation() {
  // The marker is still set on entry only if an earlier tick did not reach its last line, for
  // instance because of an exception. Ticks then do no more work, and the second flag limits the
  // log to a single message.
  if (safety_Soft_Mutex_1_Reetry_Block == kTick_Running) {
    if (!safety_Soft_Mutex_1_Reetry_Block_Violated) {
      safety_Soft_Mutex_1_Reetry_Block_Violated = true;
      app::Controller_Log("============================");
      app::Controller_Log("SERIOUS ERROR! An uncaught exception was ignored in the Timer Callback 7. NSTimer is BLOCKED!");
      app::Controller_Log("============================");
    }
    return;
  }
  safety_Soft_Mutex_1_Reetry_Block = kTick_Running;
  // The second fitting of the last column, up to a second after a row was opened or folded, when
  // the view has settled its layout.
  if (needs_Resize_Last_Column_Still) {
    needs_Resize_Last_Column_Still = false;
    if (outline_View) outline_View->resizeColumnToContents(Update_Manager_Outline_Model::kColumns - 1);
  }
  // Has to be reached on every normal path; a return added above it would block all later ticks.
  safety_Soft_Mutex_1_Reetry_Block = kTick_Idle;
}

// ---- Selection_Outline

void Update_Manager_Window_CCS_Select::Reload_Data() {
  // Signals changed data and does not reset the model, so expansion, selection and scroll position
  // survive.
  if (model) model->Refresh_All();
}

void Update_Manager_Window_CCS_Select::Beep() {
  // The controller's own beep is preferred; Qt's serves when no dialog services are available.
  if (auto* dialog = app::Controller_Dialog()) dialog->Beep();
  else QApplication::beep();
}

void Update_Manager_Window_CCS_Select::Show_Mandatory_Alert() {
  // Uses the replaceable notice function, like the questions above, and has no answer to evaluate.
  tell_User(Update_Text("CCS_Updates_Is_Mandatory_1", "This update is required."),
            Update_Text("CCS_Updates_Is_Mandatory_2", "Required updates cannot be left out."));
}

bool Update_Manager_Window_CCS_Select::Permission_List_Exists() {
  // An installed provider counts as a list even before it has filled any rows. Otherwise the
  // update client must have both a manager and its list object.
  if (Provider()) return true;
  update_client::Update_Manager* manager = Manager();
  return manager && manager->Get_Update_Manager_GUI();
}

}  // namespace update_content
