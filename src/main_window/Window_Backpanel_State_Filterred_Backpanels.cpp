// Window_Backpanel: the filtered status texts, connection times and connect-button states. Texts
// and states pushed per technology go to the fields and buttons of the panel that shows; the last
// text per technology is kept so that only changes are drawn.
#include <strings.h>

#include "controller_api/Controller_Main_Window_Services.h"
#include "main_window/Window_Backpanel.h"

namespace main_window {

namespace {
// Ignores letter case, so a status that differs from the stored one only in case does not count as
// a change.
bool Same_Text(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The same status field exists once in each subgrouping of the panel. Texts are offered to every
// key of a table, so the caller need not know which subgrouping is showing.
const char* const kCellModemStatusKeys[] = {
    "scrollingtext:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwifi::connectedwifi:gprs Status",
    "scrollingtext:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwimax::connectedwimax:gprs Status",
    "scrollingtext:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal::normal:gprs Status",
};
const char* const kWifiStatusKeys[] = {
    "scrollingtext:GV==_wifi grouping:GR$$_wifi subgrouping:GV==_connectedgprs::connectedgprs:wifi Status",
    "scrollingtext:GV==_wifi grouping:GR$$_wifi subgrouping:GV==_connectedwimax::connectedwimax:wifi Status",
    "scrollingtext:GV==_wifi grouping:GR$$_wifi subgrouping:GV==_normal::normal:wifi Status",
};
// Each key here is made of two adjacent string literals, so the table has six entries. A comma
// inside a pair would split it into two keys that match nothing. There are two entries per
// subgrouping because the GPRS radio state is also part of the key.
const char* const kWimaxStatusKeys[] = {
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedgprs:GR$$_GPRSRadioState:GV==_off:"
    "GR$$_wimaxRadioState:GV==_on::on:wimaxui Status",
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedgprs:GR$$_GPRSRadioState:GV==_on::on:"
    "wimaxui Status",
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedwifi:GR$$_GPRSRadioState:GV==_off:"
    "GR$$_wimaxRadioState:GV==_on::on:wimaxui Status",
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedwifi:GR$$_GPRSRadioState:GV==_on::on:"
    "wimaxui Status",
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_off:"
    "GR$$_wimaxRadioState:GV==_on::on:wimaxui Status",
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_on::on:"
    "wimaxui Status",
};

// The main key lies in the normal subgrouping and the alternate in the one for the other
// technology being connected. Both are passed together so that the surface can pick between them.
constexpr const char* kWimaxTimeMain = "text:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:cdma grouping:wimaxui Time";
constexpr const char* kWimaxTimeAlternate =
    "text:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedgprs:cdma grouping:wimaxui Time";
constexpr const char* kGprsTimeMain = "text:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal:cdma grouping:gprs Time";
constexpr const char* kGprsTimeAlternate =
    "text:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwimax:cdma grouping:gprs Time";

// Shared by the remapping and the initial default, so a later "Disconnecting..." for the same
// technology compares equal to the default already stored.
constexpr const char* kDisconnectingText = "Disconnecting from Network";
}  // namespace

// ------------------------------------------------------------------------------ entry points

void Window_Backpanel::Update_Connection_Status_Text_For_Precise_Technology(const std::string& text, int technology) {
  // Three routes: the 2_28_Tarvel edition drops the text, Ostrowave sends it through the
  // per-technology filter, and other editions write one big text field, which refuses technology
  // 4.
  auto& e = Editions();
  if (e.Is_Skin_Choice_Product_2_28_Tarvel()) return;
  if (e.Is_Skin_Choice_Product_Ostrowave()) {
    Update_Connection_Status_Text_For_Precise_Tech(technology, text);
    return;
  }
  if (technology != 4) Update_Textfield_Cdma_Big_State(text);
}

void Window_Backpanel::Update_Connection_Time_Text_For_Precise_Technology(const std::string& text, int technology) {
  if (Editions().Is_Skin_Choice_Product_Ostrowave()) Update_Connection_Time_Text_For_Precise_Tech(technology, text);
}

// A message for the hidden technology is dropped before the caches are touched, so it cannot later
// make a real change look like a repeat.
void Window_Backpanel::Set_New_Connect_State_For_Cached_Gui(std::uint32_t state, int technology) {
  if (Should_Block_Message_To_Hidden_Technology(technology)) return;
  Set_New_Connect_State_For_Cached_Gui_Unblocked(state, technology);
}

// Folds the many connect states into the few that the panel handles; the tests rely on rising
// limits. For example 3 gives 2, 8 to 11 give 5, 12 to 15 give 7 and 99 gives 6, while an unlisted
// value such as 16 falls back to 1.
std::uint32_t Window_Backpanel::Panel_Connection_Status_For_Connect_State(std::uint32_t v) {
  if (v <= 2) return 1;
  if (v == 3) return 2;
  if (v <= 6) return 3;
  if (v == 7) return 4;
  if (v <= 11) return 5;
  if (v <= 15) return 7;
  if (v == 99) return 6;
  return 1;
}

void Window_Backpanel::Set_New_Connect_State_For_Cached_Gui_Unblocked(std::uint32_t v, int t) {
  if (t <= 0) return;
  std::uint32_t s = Panel_Connection_Status_For_Connect_State(v);
  // The caches hold technologies 1 to 6 at index t - 1. A higher number has no slot and compares
  // against 1, so status 1 is skipped for it and any other status goes through.
  std::uint32_t stored_Status = t <= 6 ? cached_Connection_States[t - 1] : 1;
  std::uint32_t stored_Button = t <= 6 ? cached_Connect_Button_States[t - 1] : 1;
  // Both caches must agree, because the button can be set apart from the status, as
  // Initialize_Connection_Button_For_States_Filterred does. A match on the status alone could
  // leave the button out of date.
  bool same = stored_Status == s && stored_Button == s;
  // Statuses 5 and 7 are sent on even when unchanged, and are stored before the panel update so
  // that it runs with the new value in the cache. Other statuses are stored afterwards, so the
  // update still finds the old one.
  if (s == 5 || s == 7) {
    Set_Service_Technology_State(t, s);
    Update_Multi_Technology_Panel_Connection_States(t, s);
    return;
  }
  if (same) return;
  Update_Multi_Technology_Panel_Connection_States(t, s);
  Set_Service_Technology_State(t, s);
}

// Pushes status 4 to the technology whose pane is up, unless a Wimax scan seems to be running or
// the edition is not one of the three tested. The status cache is not written here, so a later
// regular report of status 4 still counts as a change.
void Window_Backpanel::Inform_GUI_Skin_Enterring_Disconnect_State() {
  if (mDeviceManager && mDeviceManager->Is_Wimax_Technology_Probably_Scanning()) return;
  auto& e = Editions();
  bool tarvel_228 = e.Is_Skin_Choice_Product_2_28_Tarvel();
  if (!tarvel_228 && !e.Is_Skin_Choice_Product_Dravon() && !e.Is_Skin_Choice_Product_Ostrowave()) return;
  if (tarvel_228) {
    // Cleared before the update below, which reads these phases when it rearranges the panel.
    cached_Attachment_Phase_States = {};
    Log("Finally disconnecting : Flush_Cached_Status_For_Disconnection");
  }
  Update_Multi_Technology_Panel_Connection_States(is_Showing_Wimax_Control_Pane ? 1 : 2, 4);
}

// Fixes the flags for an update that comes from outside and may swap panels. The reorganized
// result is dropped; only Refresh_Cached_Device_States_And_Reorg_Views acts on it.
void Window_Backpanel::Update_Multi_Technology_Panel_Connection_States(int technology, std::uint32_t status) {
  bool reorganized = false;
  Update_Panel_Connection_States(technology, status, false, true, &reorganized, true, true);
}

// Technology 0 has no slot here and is ignored, as is anything above 6.
void Window_Backpanel::Set_Service_Technology_State(int technology, std::uint32_t state) {
  if (technology < 1 || technology > 6) return;
  cached_Connection_States[technology - 1] = state;
}

// The grouping is settled first, because the button step looks for whichever connect button is
// visible. The dial items, the switch button and the redraw follow, so they work on the final
// arrangement.
void Window_Backpanel::Update_Panel_Connection_States(int t, std::uint32_t s, bool ignore_Service_Technology,
                                                      bool swap_Required, bool* items_Reorganized,
                                                      bool ignore_0_States, bool from_External) {
  // 1.
  Display_Wimax_Or_WWAN_Grouping_Items_Filterred(is_Showing_Wimax_Control_Pane, swap_Required, items_Reorganized,
                                                 ignore_0_States, from_External);
  // 2.
  if (!ignore_Service_Technology) {
    // Technology 0 means the sender did not name one, so the more active side is chosen while its
    // phase is still low: up to 0 for 4G, up to 1 for 3G. The signed casts let values with the top
    // bit set count as below those limits. If neither fits, t stays 0 and no connect button is
    // redrawn.
    if (t == 0) {
      bool more_4G = Determine_4G_More_Active_Than_3G_Using_Panel_View(true, nullptr);
      if (more_4G && static_cast<std::int32_t>(cached_Attachment_Phase_States[0]) <= 0)
        t = 1;
      else if (!more_4G && static_cast<std::int32_t>(cached_Attachment_Phase_States[1]) <= 1)
        t = 2;
    }
    Set_Connection_Button_For_States_Filterred(t, s);
  }
  // 3.
  bool ignore_W = false, ignore_M = false;
  Hide_Unwanted_Dial_State_Items(cached_Attachment_Phase_States, &ignore_W, &ignore_M);
  Set_Switch_Button_For_States();
  if (skin_Surface) skin_Surface->Force_Redraw_Of_All_Visible_Text_Strings();
}

void Window_Backpanel::Refresh_Cached_Device_States_And_Reorg_Views(bool ignore_0_States) {
  // Taken before the update, because the phases can change during it and the code below needs to
  // see which ones have just reached 5.
  std::uint32_t old_W = cached_Attachment_Phase_States[0], old_M = cached_Attachment_Phase_States[1];
  bool reorganized = false;
  // The status 6 has no effect here, since the next argument turns off the button step that would
  // use it.
  Update_Panel_Connection_States(0, 6, true, false, &reorganized, ignore_0_States, false);
  if (!reorganized) return;
  // Only a phase that newly reached 5 resets its button; one that was already 5 is left alone.
  // Index 1 belongs to technology 2 and index 0 to technology 1, so a move from 3 to 5 at index 1
  // resets the button of technology 2.
  if (old_M != 5 && cached_Attachment_Phase_States[1] == 5) Initialize_Connection_Button_For_States_Filterred(2, 5);
  if (old_W != 5 && cached_Attachment_Phase_States[0] == 5) Initialize_Connection_Button_For_States_Filterred(1, 5);
}

// ---------------------------------------------------------------------------- connect buttons

void Window_Backpanel::Set_Connection_Button_For_States_Filterred(int technology, std::uint32_t state) {
  // A blocked technology leaves the button cache as it was too, because the cache is written in
  // the unblocked method.
  if (Should_Block_Message_To_Hidden_Technology(technology)) return;
  Set_Unblocked_Connection_Button_For_States_Filterred(technology, state);
}

// Acts only for state 5: the button returns to state 1 and its action is bound to a user connect
// again, so picture and action change together.
void Window_Backpanel::Initialize_Connection_Button_For_States_Filterred(int technology, std::uint32_t state) {
  if (state != 5) return;
  Set_Connection_Button_For_States_Filterred(technology, 1);
  Connect_Action_And_Target_For_Connect_Button_Grouping(nullptr, devices::Connect_Button_Action::UserConnect,
                                                        technology);
}

void Window_Backpanel::Set_Unblocked_Connection_Button_For_States_Filterred(int t, std::uint32_t v) {
  auto& e = Editions();
  // 1.
  std::uint32_t art = Get_Remapped_Connection_Button_For_Filterred(t, v);
  // 2.
  bool invisible_Edition =
      e.Is_Skin_Choice_Wants_Invisible_Wimax_Connect_For_Idle() && e.Is_Skin_Choice_Lacks_Invisible_Connect_Artwork();
  // The button stays hidden only while every condition holds: Wimax pane up, phase above 1, an
  // edition that wants a hidden button but has no artwork for it, state 5 or 6, and a scan in
  // progress. The pointer test must come before the scan query.
  bool keep_Invisible = is_Showing_Wimax_Control_Pane && cached_Attachment_Phase_States[0] > 1 && invisible_Edition &&
                        (v == 5 || v == 6) && mDeviceManager && mDeviceManager->Is_Wimax_Technology_Probably_Scanning();
  // 3.
  if (invisible_Edition && !keep_Invisible && change_State_Via_Enum_For_GPRS_Connect_Recent_Key) {
    // Brings back the button remembered as hidden, if the current skin still has it and it is not
    // visible already. The key is forgotten either way, so this happens once per remembered key.
    if (skin_Surface && skin_Surface->Item_Exists(*change_State_Via_Enum_For_GPRS_Connect_Recent_Key) &&
        !skin_Surface->Is_Visible_Image_In_Panel(*change_State_Via_Enum_For_GPRS_Connect_Recent_Key))
      skin_Surface->Change_Hidden_Status_For_Image_In_Panel(*change_State_Via_Enum_For_GPRS_Connect_Recent_Key, false);
    change_State_Via_Enum_For_GPRS_Connect_Recent_Key.reset();
  }
  // 4.
  if (t >= 1 && t <= 6) cached_Connect_Button_States[t - 1] = v;
  // The cache above is filled even without a surface. It holds v, not the remapped art, because
  // Set_New_Connect_State_For_Cached_Gui_Unblocked compares it with unmapped statuses.
  if (!skin_Surface) return;
  Backpanel_Skin_Surface& sk = *skin_Surface;
  // 5.
  if (t == 1 && is_Showing_Wimax_Control_Pane) {
    if (keep_Invisible) {
      // The search is by key ending, so the hiding does not depend on which subgrouping is
      // showing. In the dual pane the other connect button is hidden as well.
      sk.Change_Hidden_Status_Via_Partial_End_Key(":wimaxui Connect", true);
      if (is_Showing_Wimax_Dual_Control_Pane) sk.Change_Hidden_Status_Via_Partial_End_Key(":gprs Connect", true);
    } else {
      // Prefers the Wimax button and falls back to the GPRS one only in the dual pane. If neither
      // is visible, nothing is drawn.
      auto key = sk.Get_Visible_Key_Via_Partial_End_Key(":wimaxui Connect");
      if (!key && is_Showing_Wimax_Dual_Control_Pane) key = sk.Get_Visible_Key_Via_Partial_End_Key(":gprs Connect");
      if (key) sk.Change_State_Via_Enum_For_Visible_Image_In_Panel(*key, art);
    }
  }
  // 6.
  if (t == 2 && !Is_Probably_Showing_4G_Panel_Items())
    if (auto key = sk.Get_Visible_Key_Via_Partial_End_Key(":gprs Connect"))
      sk.Change_State_Via_Enum_For_Visible_Image_In_Panel(*key, art);
}

// ------------------------------------------------------------------------------- status texts

std::string Window_Backpanel::Remap_Stock_Message_State_String_For_Filterred(const std::string& m, int t) {
  // "Disconnecting..." is replaced for technologies 1 and 2, but "Disconnected" only for
  // technology 2. For technology 1 "Disconnected" therefore passes through unchanged.
  if (Same_Text(m, "Disconnecting...") && (t == 1 || t == 2)) return kDisconnectingText;
  if (t == 2 && Same_Text(m, "Disconnected")) return kDisconnectingText;
  return m;
}

// The first key that is not invisible wins, in the order cell modem, Wimax, wifi. The order
// matters only if fields of several panels show at once.
std::optional<std::string> Window_Backpanel::Get_Visible_Connection_Status_Text_Key() {
  if (!skin_Surface) return std::nullopt;
  for (const char* k : kCellModemStatusKeys)
    if (!skin_Surface->Is_Text_Key_Invisible(k)) return std::string(k);
  for (const char* k : kWimaxStatusKeys)
    if (!skin_Surface->Is_Text_Key_Invisible(k)) return std::string(k);
  for (const char* k : kWifiStatusKeys)
    if (!skin_Surface->Is_Text_Key_Invisible(k)) return std::string(k);
  return std::nullopt;
}

// Asking also stores: a new message goes into the cache straight away, so the same call repeated
// gives true and then false. Slot 0 is valid here, unlike in the connect state caches. The old
// text is copied out before it can be overwritten.
bool Window_Backpanel::Determine_Status_Changing(int t, const std::optional<std::string>& message,
                                                 std::optional<std::string>* old_Status) {
  if (t < 0 || t > 6) return false;
  std::optional<std::string>& cached = cached_Device_State_Strings[t];
  if (old_Status) *old_Status = cached;
  // Without a message this is a pure query for whether any text is stored, and the cache is left
  // alone.
  if (!message) return cached.has_value();
  if (!cached) {
    cached = *message;
    return true;
  }
  if (Same_Text(*cached, *message)) return false;
  cached = *message;
  return true;
}

// Filled slots get two spaces instead of being emptied, so the next real text differs and counts
// as a change. Slots that have held no text stay empty.
void Window_Backpanel::Erase_Cached_Status_Strings() {
  for (auto& c : cached_Device_State_Strings)
    if (c) *c = "  ";
}

// Remaps the text, decides whether anything changed, rearranges the panel if so, and then writes
// the text. Writing comes last so that it reaches the fields of the panel now showing. It happens
// even for an unchanged text; only the rearranging and the forced redraw depend on a change.
void Window_Backpanel::Update_Connection_Status_Text_For_Precise_Tech(int t, const std::string& text) {
  // 1.
  std::string m = Remap_Stock_Message_State_String_For_Filterred(text, t);
  // 2.
  bool changed = Determine_Status_Changing(t, m, nullptr);
  // The device states are examined only when the text is the same, since a changed text already
  // leads to the refresh.
  if (!changed && Detect_If_Has_New_Device_States(true)) changed = true;
  // 3.
  if (changed) {
    // Blanks this technology's fields before the panels move, so old text does not linger in a
    // field that is about to be hidden. Technology 0 has no table, so nothing is blanked for it.
    Store_Connection_Status_Text_For_Precise_Tech(t, "   ", true);
    auto before = Get_Visible_Connection_Status_Text_Key();
    Refresh_Cached_Device_States_And_Reorg_Views(true);
    auto after = Get_Visible_Connection_Status_Text_Key();
    // Two missing keys count as the same, one missing key as different. If another field is now
    // visible, the cached texts are wiped, so the next message for a technology with stored text
    // counts as new even if its words are unchanged.
    bool same_Key = before.has_value() == after.has_value() && (!before || Same_Text(*before, *after));
    if (!same_Key) Erase_Cached_Status_Strings();
  }
  // 4.
  if (t == 0) {
    // Uses the phases as they stand after the refresh above, with the same limits as
    // Update_Panel_Connection_States. Here an unnamed technology that fits neither side is dropped
    // rather than passed on.
    bool more_4G = Determine_4G_More_Active_Than_3G_Using_Panel_View(true, nullptr);
    if (more_4G && static_cast<std::int32_t>(cached_Attachment_Phase_States[0]) <= 0)
      t = 1;
    else if (!more_4G && static_cast<std::int32_t>(cached_Attachment_Phase_States[1]) <= 1)
      t = 2;
    else
      return;
  }
  // 5.
  Store_Connection_Status_Text_For_Precise_Tech(t, m, false);
  // 6.
  if (changed && skin_Surface) skin_Surface->Force_Redraw_Of_All_Visible_Text_Strings();
}

void Window_Backpanel::Store_Connection_Status_Text_For_Precise_Tech(int t, const std::string& message,
                                                                     bool zap_Invisibles) {
  if (!skin_Surface) return;
  // The surface receives the opposite of zap_Invisibles, so a blanking call passes false and a
  // normal text passes true. Only technologies 1, 2 and 4 have a key table.
  auto write = [&](const char* const* keys, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) skin_Surface->Update_Visible_Textfield_In_Panel(message, keys[i], !zap_Invisibles);
  };
  if (t == 2) write(kCellModemStatusKeys, std::size(kCellModemStatusKeys));
  else if (t == 4) write(kWifiStatusKeys, std::size(kWifiStatusKeys));
  else if (t == 1) write(kWimaxStatusKeys, std::size(kWimaxStatusKeys));
}

void Window_Backpanel::Set_Initial_Default_Status_String_If_Blank(std::uint32_t code, int t) {
  if (code != 220 || !skin_Surface) return;
  // The field is checked before the status comparison because that comparison writes the cache.
  // Otherwise a missing field would leave a text stored that was not drawn, and a later attempt
  // would be taken for a repeat.
  auto key = Get_Visible_Connection_Status_Text_Key();
  if (!key || !skin_Surface->Item_Exists(*key)) return;
  if (!Determine_Status_Changing(t, std::string(kDisconnectingText), nullptr)) return;
  Store_Connection_Status_Text_For_Precise_Tech(t, kDisconnectingText, false);
  skin_Surface->Force_Redraw_Of_All_Visible_Text_Strings();
}

// ------------------------------------------------------------------------------ connection time

void Window_Backpanel::Update_Connection_Time_Text_For_Precise_Tech(int t, const std::string& text) {
  if (!skin_Surface) return;
  // An empty text and a single space both mean clearing, which is the one kind of update a hidden
  // panel accepts below.
  bool blank = text.empty() || text == " ";
  bool on_4G = is_Showing_Wimax_Control_Pane;
  switch (t) {
    case 0:
      // Without a named technology the time is only ever cleared, and just for the pane in front
      // while its phase is at or below 0. A higher phase keeps the time on screen.
      if (on_4G && static_cast<std::int32_t>(cached_Attachment_Phase_States[0]) <= 0)
        skin_Surface->Update_Best_Expected_Visible_Textfield_In_Panel("", kWimaxTimeMain, kWimaxTimeAlternate);
      else if (!on_4G && static_cast<std::int32_t>(cached_Attachment_Phase_States[1]) <= 0)
        skin_Surface->Update_Best_Expected_Visible_Textfield_In_Panel("", kGprsTimeMain, kGprsTimeAlternate);
      break;
    case 1:
      // The showing panel takes any time, while the hidden one takes only a blank, written to both
      // of its keys. With the Wimax pane off, "00:12:05" for technology 1 is ignored but " "
      // clears both fields, so no old time appears when the pane returns.
      if (on_4G) {
        skin_Surface->Update_Best_Expected_Visible_Textfield_In_Panel(text, kWimaxTimeMain, kWimaxTimeAlternate);
      } else if (blank) {
        skin_Surface->Update_Visible_Textfield_In_Panel(text, kWimaxTimeMain, true);
        skin_Surface->Update_Visible_Textfield_In_Panel(text, kWimaxTimeAlternate, true);
      }
      break;
    case 2:
      // Mirrors technology 1 with the test reversed: the GPRS time is written in full only while
      // the Wimax pane is off.
      if (!on_4G) {
        skin_Surface->Update_Best_Expected_Visible_Textfield_In_Panel(text, kGprsTimeMain, kGprsTimeAlternate);
      } else if (blank) {
        skin_Surface->Update_Visible_Textfield_In_Panel(text, kGprsTimeMain, true);
        skin_Surface->Update_Visible_Textfield_In_Panel(text, kGprsTimeAlternate, true);
      }
      break;
    default:
      break;
  }
}

// ----------------------------------------------------------------------------------- meter keys

std::optional<std::string> Window_Backpanel::Copy_Filterred_Visible_Signal_Meter_Key(bool* highest_Disabled, int t,
                                                                                     bool* reverse, bool* lowest_Disabled) {
  // Cleared before the first return, so callers that pass pointers read defined values even when
  // no meter is found.
  if (highest_Disabled) *highest_Disabled = false;
  if (reverse) *reverse = false;
  if (lowest_Disabled) *lowest_Disabled = false;
  if (!skin_Surface) return std::nullopt;
  std::optional<std::string> key;
  bool has_Wimax = false, has_Wwan = false;
  Get_Cached_Technology_Existence(&has_Wimax, &has_Wwan);
  if (t == 1) {
    if (is_Showing_Wimax_Control_Pane) key = skin_Surface->Get_Visible_Key_Via_Partial_End_Key(":wimaxui Signal_Strength");
  } else if (t == 2) {
    // Technology 2 uses its own meter if a WWAN device exists and its panel can show, alone or in
    // the dual pane. With no Wimax device but the Wimax pane up, it borrows the Wimax meter. If
    // both devices exist and only the Wimax pane shows, there is no key.
    if (has_Wwan && (!is_Showing_Wimax_Control_Pane || is_Showing_Wimax_Dual_Control_Pane))
      key = skin_Surface->Get_Visible_Key_Via_Partial_End_Key(":gprs Signal_Strength");
    else if (!has_Wimax && is_Showing_Wimax_Control_Pane)
      key = skin_Surface->Get_Visible_Key_Via_Partial_End_Key(":wimaxui Signal_Strength");
  }
  if (!key) return std::nullopt;
  bool h = false, l = false;
  // The picture order is asked for the key actually found, since a borrowed meter may be arranged
  // differently. Change_State_For_Signal_Strength uses the three flags to turn a level into a
  // picture number.
  bool r = skin_Surface->Determine_Proven_Reverse_Order_Powerbars(*key, &h, &l);
  if (highest_Disabled) *highest_Disabled = h;
  if (lowest_Disabled) *lowest_Disabled = l;
  if (reverse) *reverse = r;
  return key;
}

}  // namespace main_window
