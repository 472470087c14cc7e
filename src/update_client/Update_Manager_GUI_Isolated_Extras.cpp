// Update_Manager_GUI (Isolated_Extras): asking the user. The permission step chooses between the
// selection route (the accept dialog, then the non-modal selection window, both through the
// controller) and the separate route (one alert per technology, in a fixed order); the wait polls
// the selection window's final button; the listing fills the selection window; and the alert texts
// are built here (size texts, the repairs of questions the server words itself).
#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Check_Services.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_GUI.h"
#include "update_client/Update_Manager_Support.h"
#include "update_content/Selection_Listing.h"

namespace update_client {

namespace {

void Log(const std::string& line) { app::Controller_Log(line); }
std::string Text(const std::string& key) { return app::Controller_Text(key); }

// The technologies of the separate route after the software offer (orders 2 to 9), with their key
// families and whether the server words the question itself.
struct Asked_Technology {
  Update_Technology_Type technology;
  const char* keys;
  bool server_Question;
};
// The row order is the order in which the alerts appear. keys is only a prefix: Ask_Technology
// appends "1" for the question, "2" for the lead-in to a description and "3" or "4" for the
// closing, so a new row needs those texts under its own prefix.
constexpr Asked_Technology kAsked[] = {
    {k_Update_General_Updates, "CCS_General_Updates_Available_", false},
    {k_Update_Firmware_Update, "CCS_Firmware_Updates_Available_", false},
    {k_Update_PRL_Update, "CCS_Prl_Updates_Available_", false},
    {k_Update_Feature_File_Update, "CCS_Feature_File_Updates_Available_", false},
    {k_Update_Tidewell_Update, "CCS_Location_Updates_Available_", true},
    {k_Update_Broadband_Networks_Update, "CCS_Broadband_Networks_Updates_Available_", true},
    {k_Update_Preferred_Networks_Update, "CCS_Preferred_Networks_Updates_Available_", true},
    {k_Update_Wimax_Profiles_Update, "CCS_Wimax_Profiles_Updates_Available_", true},
};

// Every occurrence of the text of `from_Key` replaced by the text of `to_Key` (literal, case
// sensitive); the number of replacements. Nothing without both texts.
int Replace_Key_Texts(std::string* text, const char* from_Key, const char* to_Key) {
  if (!text || text->empty()) return 0;
  const std::string from = Text(from_Key);
  const std::string to = Text(to_Key);
  // An empty search text would match at every position and the loop below would not end; an empty
  // replacement would cut words out of the question. Either one leaves the text as it is and
  // counts 0.
  if (from.empty() || to.empty()) return 0;
  int replaced = 0;
  // The search resumes behind the inserted text, so a replacement that contains the search text is
  // not found again. Replacing "a" by "aa" in "aba" gives "aabaa" and 2; resuming at the insertion
  // itself would loop for ever.
  for (std::size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
    ++replaced;
  }
  return replaced;
}

// A component row's title: its identifier; a server that gives none still leaves the row a name,
// the file the row downloads (else its package's identifier).
std::string Component_Row_Title(const update_content::Standard_Item_Contents& contents) {
  if (contents.identifier && !contents.identifier->empty()) return *contents.identifier;
  if (contents.source_Url) {
    // Query and fragment go first, because they may hold a slash that would mislead the search for
    // the last one. "host/a/pack.bin?x=/1" becomes "host/a/pack.bin" and then "pack.bin". Without
    // any slash rfind gives npos, and npos + 1 is 0, which keeps the whole text. An address ending
    // in a slash leaves nothing, and the package identifier is used.
    std::string file = contents.source_Url->substr(0, contents.source_Url->find_first_of("?#"));
    file = file.substr(file.rfind('/') + 1);
    if (!file.empty()) return file;
  }
  return contents.package_Identifier.value_or("");
}

}  // namespace

// Automatic needs both the timer flag and update mode 0. Without a manager or engine the answer is
// false, so the check counts as one the user started and questions may be shown.
bool Update_Manager_GUI::Is_Automatic_Check() {
  Update_Manager_Support* engine = update_Manager ? update_Manager->Get_Update_Manager_Support() : nullptr;
  return engine && engine->Get_Suppress_All_Dialogs_Is_From_Timer() && engine->Get_Update_Mode() == 0;
}

// The callers in the separate route read 0 as acceptance, so without a presenter each question
// there counts as accepted. A presenter has to return something other than 0 for a refusal.
int Update_Manager_GUI::Alert(const std::string& message, const std::string& info, bool allow_Cancel) {
  return alert_Presenter ? alert_Presenter(message, info, allow_Cancel) : 0;
}

// ---- A. the permission step

void Update_Manager_GUI::Get_Permission_To_Download_If_Needed(bool* permission, std::uint32_t invisible_Update_Packages,
                                                              std::uint32_t visible_Update_Packages, bool* something_Was_Old,
                                                              bool* user_Has_Non_Modal_List, bool* user_Wants_Cancel) {
  // The three local flags reach the caller only through done(), so each exit has to call it.
  // user_Wants_Cancel is the exception: it is written directly, cleared here and set only when the
  // accept dialog reports a cancel.
  bool granted = false, old = false, non_Modal = false;
  if (user_Wants_Cancel) *user_Wants_Cancel = false;
  app::Controller_Update_Check_Services* controller = Controller();
  const bool automatic = Is_Automatic_Check();
  const bool window_Allowed = !automatic && !(controller && controller->Get_Enable_Alternative_CCS_Window_Until_Quit());
  auto done = [&] {
    if (permission) *permission = granted;
    if (something_Was_Old) *something_Was_Old = old;
    if (user_Has_Non_Modal_List) *user_Has_Non_Modal_List = non_Modal;
  };
  // With nothing visible there is nothing to ask about: the packages are granted without a dialog,
  // in automatic and manual checks alike.
  if (invisible_Update_Packages > 0 && visible_Update_Packages == 0) {
    granted = old = true;
    return done();
  }
  // The selection route needs uninstalled downloads, a manager and a check that is neither
  // automatic nor bound to the alternative window. When one of these is lacking, the technologies
  // are asked about one by one instead.
  if (!Has_Uninstalled_Downloads() || !window_Allowed || !update_Manager) {
    Get_Permission_To_Download_If_Needed_Separate_Dialogs(&granted, &old);
    return done();
  }
  // skip means "leave out the selection window". It starts true, so without a controller the code
  // falls through to the grant at the end.
  bool skip = true, cancel = false;
  if (!controller) {
    skip = true;
  } else if (controller->Is_Product_Allowing_Skip_CCS_Expert_Window_List()) {
    // Here the accept dialog is what gets left out: with skip false the code goes straight to the
    // selection window.
    skip = false;
  } else {
    controller->Reveal_Window_For_CCS_User_Accept(&skip, invisible_Update_Packages, visible_Update_Packages, &cancel);
  }
  if (cancel) {
    if (user_Wants_Cancel) *user_Wants_Cancel = true;
    granted = old = false;
    return done();
  }
  if (controller && !skip) {
    non_Modal = true;
    // The window is not modal, so the user has not chosen yet when this call returns. Its two
    // answers are therefore not used; permission is granted provisionally, and
    // user_Has_Non_Modal_List tells the caller that the choice is still to come through
    // Wait_Permission_To_Download.
    bool process = false, was_Old = false;
    controller->Reveal_Window_For_CCS_User_Selection(update_Manager, invisible_Update_Packages, visible_Update_Packages,
                                                     &process, &was_Old);
    granted = old = true;
    return done();
  }
  // The accept dialog was passed without a cancel and asked for no selection window, or there is
  // no controller: everything is granted as it stands.
  granted = old = true;
  done();
}

// ---- B. waiting for the selection window

bool Update_Manager_GUI::Wait_Permission_To_Download(bool* download_Wanted, bool* something_Needs_Update,
                                                     bool* user_Cancelled_Optional_Stuff) {
  // The return value says whether the waiting is over, not what the user chose. The outputs are
  // preset on each call, also when it returns false, so they mean nothing until it returns true. A
  // cancel is visible only in user_Cancelled_Optional_Stuff; download_Wanted and
  // something_Needs_Update stay true for each button.
  if (download_Wanted) *download_Wanted = true;
  if (something_Needs_Update) *something_Needs_Update = true;
  if (user_Cancelled_Optional_Stuff) *user_Cancelled_Optional_Stuff = true;
  app::Controller_Update_Check_Services* controller = Controller();
  if (!controller) return true;
  bool active = false, ready = false;
  std::int32_t button = 0;
  controller->Get_Window_For_CCS_User_Selection_Info(&active, &ready, &button);
  // No final button yet: the caller has to poll again.
  if (!ready) return false;
  switch (button) {
    case 3001:
      Log("Wait_Permission_To_Download : User clicked OK");
      if (user_Cancelled_Optional_Stuff) *user_Cancelled_Optional_Stuff = false;
      break;
    case 3010:
      Log("Wait_Permission_To_Download : User clicked Download");
      if (user_Cancelled_Optional_Stuff) *user_Cancelled_Optional_Stuff = false;
      break;
    case 3000: Log("Wait_Permission_To_Download : User cancelled"); break;
    // These two end the wait without a log line and, like an unknown button, leave the cancelled
    // flag set. Only 3001 and 3010 clear it.
    case 2000:
    case 2001: break;
    default: Log("Wait_Permission_To_Download : missing case"); break;
  }
  return true;
}

// ---- C. the separate route

void Update_Manager_GUI::Get_Permission_To_Download_If_Needed_Separate_Dialogs(bool* permission, bool* something_Was_Old) {
  bool granted = false, old = false;
  auto done = [&] {
    if (permission) *permission = granted;
    if (something_Was_Old) *something_Was_Old = old;
  };
  if (!update_Manager || !Controller()) {
    app::Console_Log("SERIOUS WARNING : Serious error : Get_Permission_To_Download_If_Needed_Separate_Dialogs : Missing "
                     "main_Delegate for update_Manager");
    return done();
  }
  const bool automatic = Is_Automatic_Check();

  fnd::Value description;
  std::uint64_t size = 0;
  bool mandatory = false, silent = false;
  std::optional<std::string> first;
  // The software offer comes first because its grant makes the other questions needless. If it is
  // absent or refused, the loop below still asks about the rest.
  if (Is_Technology_Update_Available(k_Update_Software_Update, &description, &size, &mandatory, &silent, &first)) {
    old = true;
    // The size test stands before the automatic and alert branches, so an offer of 0 bytes shows
    // no alert here, even in a check the user started.
    if (size == 0) {
      granted = true;
      Log("CCS XML : *** Automatically accepting Full Software update URL for now, user will be asked after page proven "
          "reachable. (Was 0 byte CCS file)");
    } else if (automatic) {
      granted = true;
    } else if (Alert(Text("CCS_Updates_Available_1"), Text("CCS_Updates_Available_2"), true) == 0) {
      granted = true;
    } else if (mandatory) {
      // A refused mandatory offer gets a second alert without a cancel button. Its answer is
      // ignored and the offer is granted anyway.
      Alert(Text("CCS_Large_Update_Cannot_Be_Ignored_1"), Text("CCS_Large_Update_Cannot_Be_Ignored_2"), false);
      granted = true;
    } else {
      // granted stays false here, so the route goes on to the other technologies. The purge keeps
      // the refused software entries from being migrated by a later grant.
      Purge_Entire_List_Because_Technology_Undesired(k_Update_Software_Update);
    }
    // A granted software offer ends the route: the engine migrates every pending entry.
    if (granted) return done();
  }

  for (const Asked_Technology& asked : kAsked) {
    // This query only asks whether something is pending, so technologies without an offer do not
    // set old. Ask_Technology repeats it to get the details.
    if (!Is_Technology_Update_Available(asked.technology, nullptr, nullptr, nullptr, nullptr, nullptr)) continue;
    old = true;
    // One accepted technology is enough for permission. If firmware is accepted and PRL refused,
    // the result is true, and PRL stays out because Ask_Technology has purged its entries.
    if (Ask_Technology(asked.technology, asked.keys, asked.server_Question, automatic)) granted = true;
  }
  done();
}

bool Update_Manager_GUI::Ask_Technology(Update_Technology_Type technology, const char* keys, bool server_Question,
                                        bool automatic) {
  fnd::Value description;
  std::uint64_t size = 0;
  bool mandatory = false, silent = false;
  std::optional<std::string> first;
  if (!Is_Technology_Update_Available(technology, &description, &size, &mandatory, &silent, &first)) return false;
  // Silent offers are granted before a text is built, whatever the other flags say.
  if (silent) return true;
  const std::string family = keys;
  std::string message, info;
  // A server question of 4 characters or fewer is taken as no question, and the built-in texts of
  // the family are used instead.
  if (server_Question && first && first->size() > 4) {
    message = *first;
    // Both repairs search literally, so the mandatory one works on the text as the spacing change
    // left it. Swapping them can change what is found.
    Adjust_Query_Spacing_For_Looks(&message);
    if (mandatory) Adjust_Incorrect_Query_For_Mandatory_Flag(&message);
    Set_String_Size_Description(&info, size);
  } else {
    message = Text(family + "1");
    // A mandatory firmware offer, for example, asks with CCS_Firmware_Updates_Available_1 and
    // closes with CCS_Firmware_Updates_Available_4; an optional one closes with ..._3.
    const std::string closing = Text(family + (mandatory ? "4" : "3"));
    const std::optional<std::string> short_Description = Update_Manager::Extract_Best_Short_Description(description);
    if (short_Description && short_Description->size() > 6) {
      info = Text(family + "2") + *short_Description;
      // The size is given in kilobytes however large it is: 5242880 bytes read " ; Size = 5120
      // Kilobytes". Exactly 512000 bytes get no size here, while Set_String_Size_Description does
      // name them.
      if (size > 512000) info += " ; Size = " + std::to_string(static_cast<std::int32_t>(size / 1024)) + " Kilobytes";
      info += "\r\r" + closing;
    } else {
      info = closing;
    }
  }
  // Automatic checks grant without an alert, but only after the texts are built, so the log lines
  // of the mandatory repair are written for them too.
  if (automatic) return true;
  if (mandatory) {
    Alert(message, info, false);
    return true;
  }
  if (Alert(message, info, true) == 0) return true;
  // The refused entries must leave the list, since another technology's grant makes the overall
  // permission true and pending entries would go along with it.
  Purge_Entire_List_Because_Technology_Undesired(technology);
  return false;
}

// ---- D. texts

void Update_Manager_GUI::Set_String_Size_Description(std::string* text, std::uint64_t total_Bytes) {
  if (!text) return;
  // The text is appended to, not replaced. Each unit starts at twice its size, so small figures
  // keep their precision: 1572864 bytes read "Size = 1536 Kilobytes", 3145728 read "Size = 3.0
  // Megabytes" and 3221225472 read "Size = 3.0 Gigabytes". Below 512000 bytes nothing is added,
  // which leaves an empty info text empty.
  if (total_Bytes >= 2147483648ull)
    *text += fmt::format("Size = {:.1f} Gigabytes", static_cast<float>(total_Bytes / 1073741824.0));
  else if (total_Bytes >= 2097152ull)
    *text += fmt::format("Size = {:.1f} Megabytes", static_cast<float>(total_Bytes / 1048576.0));
  else if (total_Bytes >= 512000ull)
    *text += "Size = " + std::to_string(total_Bytes / 1024) + " Kilobytes";
}

void Update_Manager_GUI::Adjust_Query_Spacing_For_Looks(std::string* question) {
  Replace_Key_Texts(question, "CCS_Prompt_Spacing_Adjust_1", "CCS_Prompt_Spacing_Adjust_2");
}

void Update_Manager_GUI::Adjust_Incorrect_Query_For_Mandatory_Flag(std::string* question) {
  // The number of replacements shows whether the server's wording needed the repair; the warnings
  // are logged only if it did.
  if (Replace_Key_Texts(question, "CCS_Incorrect_Buggy_Prompt_Safety_Repair_1", "CCS_Incorrect_Buggy_Prompt_Safety_Repair_2") == 0)
    return;
  Log("CCS XML : WARNING : CCS server sent poor grammar for a MANDATORY update package and the language had to be repaired !");
  Log("CCS XML : WARNING : CCS server asked '" + Text("CCS_Incorrect_Buggy_Prompt_Safety_Repair_1") + "' but really meant '" +
      Text("CCS_Incorrect_Buggy_Prompt_Safety_Repair_2") + "' !  Fixed.");
}

// ---- E and F. the selection window's listing

bool Update_Manager_GUI::Determine_Technology_Uses_Header_Line(Update_Technology_Type technology) {
  switch (technology) {
    case 1: case 5: case 9: case 11: case 20: return false;
    default: return true;
  }
}

// The five technologies without a header line are all in this list, so a technology that is not
// atomic always has a header. Technology 2 is the one with both: a header and rows named after the
// technology beneath it. Changing one list means checking the other, because the listing relies on
// the pair to find a parent for each row.
bool Update_Manager_GUI::Determine_Technology_Is_Always_Unique_Atomic(Update_Technology_Type technology) {
  switch (technology) {
    case 1: case 2: case 5: case 9: case 11: case 20: return true;
    default: return false;
  }
}

bool Update_Manager_GUI::Add_Updates_To_User_Selection_Dialog_Listing(update_content::Selection_Listing& dialog) {
  if (!update_List_Array) return true;
  // Rows may be added while walking; the entries themselves do not change.
  const Items entries = *update_List_Array;
  for (const std::shared_ptr<Item>& item : entries) {
    if (!item->Is_Live()) continue;
    bool wanted = false, showable = false;
    std::uint32_t total = 0, offset = 0;
    // The number of components is known only after the first query, hence the test at the end.
    // With a total of 3 the offsets 0, 1 and 2 are tested; with 0 the loop stops after one probe.
    do {
      Test_Component(*item, offset, &total, &wanted, &showable);
      ++offset;
    } while (offset < total);
    if (!wanted) continue;
    bool visible = false;
    Add_Items_To_User_Selection_List(item, dialog, &visible);
  }
  return true;
}

void Update_Manager_GUI::Add_Items_To_User_Selection_List(const std::shared_ptr<Item>& item,
                                                          update_content::Selection_Listing& dialog,
                                                          bool* something_Visible_In_List) {
  using Node = update_content::Update_Manager_Node_CCS_Select;
  if (something_Visible_In_List) *something_Visible_In_List = false;
  if (!item || !update_Manager) return;
  const Update_Technology_Type technology = item->Get_Service_ID();
  const bool uses_Header = Determine_Technology_Uses_Header_Line(technology);
  const bool atomic = Determine_Technology_Is_Always_Unique_Atomic(technology);
  const bool one_Url = update_Manager->Determine_Technology_Always_One_Url(technology);
  const std::string name = update_Manager->Copy_Update_User_Descriptive_String(technology);
  Node* header = nullptr;
  Node* group = nullptr;
  // A start value meant to match no package, so a component that arrives before the first of its
  // package is treated as out of order.
  std::uint32_t last_Group_Main = 99999;
  std::uint32_t total = 0, offset = 0;
  do {
    // The offset advances before anything can skip the component: continue in a do loop jumps to
    // the condition, and a later increment would repeat the same component for ever.
    const std::uint32_t at = offset++;
    fnd::Value description;
    std::optional<std::string> package_Identifier, last_Update;
    bool all_Silent = false, required = false;
    // A failed query can also end the walk: the count is set to 0 before the library is asked, so
    // a lost library leaves total at 0.
    if (!item->Get_Package_Identifier_From_Opaque_Details(at, &total, &description, &package_Identifier, &last_Update,
                                                          &all_Silent, &required) ||
        all_Silent)
      continue;
    update_content::Standard_Item_Contents contents;
    std::uint32_t ignored = 0;
    if (!item->Get_Item_Details_From_From_Opaque_Details(at, &ignored, &contents)) continue;
    const std::string size_Text = update_Manager->Get_CCS_List_Size_Description(contents.expected_File_Size);
    // Forced components get no row, and they are skipped before the header is made. Required ones
    // are listed, with their flag passed on to the row.
    if (contents.forced_Update) continue;
    // The header is made at the first component that is really shown, so a technology with only
    // silent or forced components leaves no empty heading.
    if (uses_Header && !header) {
      header = dialog.Add_Top_Level_Node(nullptr, name, "0 Bytes", "Ready", "");
      if (!header) {
        if (something_Visible_In_List) *something_Visible_In_List = true;
        continue;
      }
    }
    Node* parent = header;
    bool group_Due = false;
    // Components are expected package by package, each beginning with offset 0. For main/offset
    // pairs 1/0, 1/1, 2/0 the first opens a group, the second joins it and the third opens
    // another. Technologies with a single address skip this, and their rows hang directly under
    // the header.
    if (!one_Url) {
      if (contents.package_ID_Number.offset == 0) {
        group_Due = true;
      } else if ((uses_Header && !group) || contents.package_ID_Number.main != last_Group_Main) {
        Log("CCS : Error in sort order of groups");
        group_Due = true;
      } else {
        parent = group;
      }
    }
    if (group_Due && !atomic) {
      const std::string title = uses_Header ? contents.package_Identifier.value_or("") : name;
      // The group is an extra row above the component that opened it; that component still gets
      // its own row below.
      group = dialog.Add_Top_Level_Node(parent, title, size_Text, "Ready",
                                        Update_Manager::Extract_Best_Semi_Short_Description(description).value_or(""));
      parent = group;
      if (contents.package_ID_Number.offset == 0) last_Group_Main = contents.package_ID_Number.main;
    }
    // An atomic technology without a header has no parent, and its row stands at the top level.
    // For the others a missing parent means that a header or group could not be made.
    if (parent || atomic) {
      const update_content::Package_Id package = contents.package_ID_Number;
      dialog.Add_Top_Level_Node_Detailed(parent, atomic ? name : Component_Row_Title(contents), size_Text, "Ready",
                                         contents.user_Description_Str.value_or(""), contents.is_Required_Update,
                                         contents.expected_File_Size, contents.package_Identifier, contents.identifier,
                                         contents.source_Url, item, &package, false);
    } else {
      Log("CCS : Error in allocating a new node (ram?)");
    }
    if (something_Visible_In_List) *something_Visible_In_List = true;
  } while (offset < total);
}

}  // namespace update_client
