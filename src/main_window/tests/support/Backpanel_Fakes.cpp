/*
 * Carries out the panel's skin requests as lookups and edits in one map of items. Operations on a
 * full key need an exact match and an item of the right kind, bitmap or text, and return false or
 * nullopt otherwise. Operations on a partial key or group scan the whole map without regard to
 * case. The table of main window items has to be added before the panel addresses them, because no
 * lookup creates an item.
 */
#include "Backpanel_Fakes.h"

#include <strings.h>

#include <algorithm>

namespace main_window::testing {

namespace {
// Characters are cast to unsigned char because tolower is undefined for negative values. An empty
// part is found in any non-empty string.
bool Contains_Ignoring_Case(const std::string& s, const std::string& part) {
  auto it = std::search(s.begin(), s.end(), part.begin(), part.end(),
                        [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
  return it != s.end();
}
bool Ends_With_Ignoring_Case(const std::string& s, const std::string& end) {
  // The length test comes first so that the pointer never starts before the string's beginning.
  return s.size() >= end.size() && strcasecmp(s.c_str() + s.size() - end.size(), end.c_str()) == 0;
}
}  // namespace

// Composes keys from a technology prefix, a subgroup and an item name. They must match the panel's
// keys character for character, since Find compares exactly.
void Fake_Skin_Surface::Add_Ostrowave_Main_Window_Items() {
  const std::string wimax = "GV==_wimaxui grouping:GR$$_wimax subgrouping:";
  const std::string gprs = "GV==_gprs grouping:GR$$_gprs subgrouping:";
  const std::string wifi = "GV==_wifi grouping:GR$$_wifi subgrouping:";
  // Three subgroups with two texts and two buttons each make twelve items. The radio-off text key
  // carries an extra wimaxRadioState part that the radio-off button key lacks.
  for (const char* sub : {"GV==_connectedgprs:", "GV==_connectedwifi:", "GV==_normal:"}) {
    std::string base = wimax + sub;
    Add_Text("scrollingtext:" + base + "GR$$_GPRSRadioState:GV==_off:GR$$_wimaxRadioState:GV==_on::on:wimaxui Status");
    Add_Text("scrollingtext:" + base + "GR$$_GPRSRadioState:GV==_on::on:wimaxui Status");
    Add_Bitmap("imagebutton:" + base + "GR$$_GPRSRadioState:GV==_off::off:wimaxui Connect", 14);
    Add_Bitmap("imagebutton:" + base + "GR$$_GPRSRadioState:GV==_on::on:wimaxui Connect", 14);
  }
  Add_Bitmap("image:" + wimax + "GV==_normal:GR$$_GPRSRadioState:GV==_on::on:wimaxui Signal_Strength", 6);
  Add_Bitmap("image:" + wimax + "GV==_connectedgprs:GR$$_GPRSRadioState:GV==_on::on:gprs Signal_Strength", 6);
  // Here the subgroup name appears twice, so "normal" yields "GV==_normal::normal:", as in
  // keys::kGprsStatusNormal.
  for (const char* sub : {"connectedwifi", "connectedwimax", "normal"}) {
    std::string base = gprs + "GV==_" + sub + "::" + sub + ":";
    Add_Text("scrollingtext:" + base + "gprs Status");
    Add_Bitmap("imagebutton:" + base + "gprs Connect", 14);
    Add_Text("scrollingtext:" + wifi + "GV==_" + sub + "::" + sub + ":wifi Status");
  }
  // Added on its own because the loop above has no connectedgprs subgroup.
  Add_Text("scrollingtext:" + wifi + "GV==_connectedgprs::connectedgprs:wifi Status");
  Add_Bitmap("image:" + gprs + "GV==_normal::normal:gprs Signal_Strength", 6);
  Add_Bitmap(keys::kNodeviceConnect, 14);
  // The starting text is set directly, so text_Writes stays 0 until the panel writes.
  Add_Text(keys::kNodeviceText).text = "No device";
  for (const auto& k : {keys::kWimaxTimeMain, keys::kWimaxTimeAlternate, keys::kGprsTimeMain, keys::kGprsTimeAlternate})
    Add_Text(k);
  Add_Text("text:" + gprs + "GV==_connectedwimax:cdma grouping:roamingtext");
  Add_Text("text:" + gprs + "GV==_normal:cdma grouping:roamingtext");
  for (const auto& k : {keys::kWimaxTab, keys::kGprsTabTop, keys::kGprsTabBottom, keys::kTopTabBackground,
                        keys::kBottomTabBackground})
    Add_Bitmap(k, 8);
  for (const auto& k : {keys::kBytesReceived, keys::kBytesSent, keys::kBytesTotal}) Add_Text(k);
  Add_Text("text:cdma grouping:GPRS SignalValue");
  for (const char* k : {"imagebutton:cdma grouping:myaccount", "imagebutton:cdma grouping:fuelguage",
                        "imagebutton:cdma grouping:Close", "imagebutton:cdma grouping:Minimize",
                        "imagebutton:cdma grouping:Maximize", "image:cdma grouping:GPRS timeicon",
                        "image:cdma grouping:GPRS connectionicon", "image:cdma grouping:GPRS receivedicon",
                        "image:cdma grouping:GPRS senticon", "image:cdma grouping:GPRS totalicon",
                        "imagebutton:cdma grouping:AutoConnect"})
    Add_Bitmap(k, 4);
}

// Returns bitmaps and texts alike, in the map's sorted key order, so results can be compared as a
// list.
std::vector<std::string> Fake_Skin_Surface::Visible_Keys_Ending_In(const std::string& partial) {
  std::vector<std::string> out;
  for (auto& [k, i] : items)
    if (!i.hidden && Ends_With_Ignoring_Case(k, partial)) out.push_back(k);
  return out;
}

// Works on hidden items too and does not compare the state with the item's count, so a test sees
// exactly the number sent.
bool Fake_Skin_Surface::Change_State_Via_Enum_For_Image_In_Panel(const std::string& key, std::uint32_t state) {
  Fake_Item* i = Find(key);
  if (!i || !i->bitmap) return false;
  i->state = state;
  return true;
}
// A false result may mean missing, a text item or hidden; in each case the old state stays.
bool Fake_Skin_Surface::Change_State_Via_Enum_For_Visible_Image_In_Panel(const std::string& key, std::uint32_t state) {
  Fake_Item* i = Find(key);
  if (!i || !i->bitmap || i->hidden) return false;
  i->state = state;
  return true;
}
bool Fake_Skin_Surface::Change_Hidden_Status_For_Image_In_Panel(const std::string& key, bool hide) {
  Fake_Item* i = Find(key);
  if (!i || !i->bitmap) return false;
  i->hidden = hide;
  return true;
}
bool Fake_Skin_Surface::Change_Hidden_Status_Via_Partial_End_Key(const std::string& partial, bool hide) {
  bool any = false;
  for (auto& [k, i] : items)
    if (i.bitmap && Ends_With_Ignoring_Case(k, partial)) i.hidden = hide, any = true;
  return any;
}
bool Fake_Skin_Surface::Is_Visible_Image_In_Panel(const std::string& key) {
  Fake_Item* i = Find(key);
  return i && i->bitmap && !i->hidden;
}
// With several visible matches the first in sorted key order wins, so hiding that one makes the
// next call return another key.
std::optional<std::string> Fake_Skin_Surface::Get_Visible_Key_Via_Partial_End_Key(const std::string& partial) {
  for (auto& [k, i] : items)
    if (i.bitmap && !i.hidden && Ends_With_Ignoring_Case(k, partial)) return k;
  return std::nullopt;
}
std::optional<std::uint32_t> Fake_Skin_Surface::Get_Total_Abstract_States_For_Image_In_Panel(const std::string& key) {
  Fake_Item* i = Find(key);
  if (!i || !i->bitmap) return std::nullopt;
  return i->states;
}
std::optional<std::uint32_t> Fake_Skin_Surface::Get_Current_Abstract_State_For_Image_In_Panel(const std::string& key) {
  Fake_Item* i = Find(key);
  if (!i || !i->bitmap) return std::nullopt;
  return i->state;
}
// Either output pointer may be null. Those given are always written, with false for a missing or
// text item, so the caller never keeps an old value.
bool Fake_Skin_Surface::Determine_Proven_Reverse_Order_Powerbars(const std::string& key, bool* highest, bool* lowest) {
  Fake_Item* i = Find(key);
  bool bitmap = i && i->bitmap;
  if (highest) *highest = bitmap && i->highest_Disabled;
  if (lowest) *lowest = bitmap && i->lowest_Disabled;
  return bitmap && i->reverse;
}
bool Fake_Skin_Surface::Connect_Target_In_Panel_With_Optional_Actions(std::function<void()> action,
                                                                      const std::string& key) {
  Fake_Item* i = Find(key);
  if (!i || !i->bitmap) return false;
  // Replaces any earlier action and does not run it; a test simulates the click by calling the
  // stored function.
  i->action = std::move(action);
  return true;
}
// Matches anywhere in the key and reports true even if nothing matched. The group must be
// specific: a bare "gprs" would also hit wimax items through "GPRSRadioState".
bool Fake_Skin_Surface::Change_Hidden_Status_For_Item_Grouping(const std::string& group, bool hide) {
  for (auto& [k, i] : items)
    if (Contains_Ignoring_Case(k, group)) i.hidden = hide;
  return true;
}
bool Fake_Skin_Surface::Update_Textfield_In_Panel(const std::string& text, const std::string& key) {
  Fake_Item* i = Find(key);
  if (!i || i->bitmap) return false;
  i->text = text;
  ++i->text_Writes;
  return true;
}
// With only_Visibles false this behaves like Update_Textfield_In_Panel.
bool Fake_Skin_Surface::Update_Visible_Textfield_In_Panel(const std::string& text, const std::string& key,
                                                          bool only_Visibles) {
  Fake_Item* i = Find(key);
  if (!i || i->bitmap || (only_Visibles && i->hidden)) return false;
  i->text = text;
  ++i->text_Writes;
  return true;
}
// Prefers the main key, then the alternate, whichever is visible first. If neither is, the text
// goes to the main key even while hidden, and the result is false only if that is no text item.
bool Fake_Skin_Surface::Update_Best_Expected_Visible_Textfield_In_Panel(const std::string& text, const std::string& key,
                                                                        const std::string& alternate) {
  if (!Is_Text_Key_Invisible(key)) return Update_Textfield_In_Panel(text, key);
  if (!Is_Text_Key_Invisible(alternate)) return Update_Textfield_In_Panel(text, alternate);
  return Update_Textfield_In_Panel(text, key);
}
// Missing items and bitmaps count as invisible, which makes the fallback above skip them.
bool Fake_Skin_Surface::Is_Text_Key_Invisible(const std::string& key) {
  Fake_Item* i = Find(key);
  return !i || i->bitmap || i->hidden;
}

bool Fake_Controller::Logged(const std::string& line) const { return Count_Logged(line) > 0; }
// Compares whole lines, so a partial message counts as zero.
int Fake_Controller::Count_Logged(const std::string& line) const {
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

}  // namespace main_window::testing
