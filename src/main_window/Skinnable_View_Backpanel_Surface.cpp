/*
 * Carries out the back panel's skin operations on the window view, turning counts and
 * out-parameters into bools and optionals on the way. Calls take one of two routes: most go to the
 * view with the item key, while questions about a bitmap or text object fetch the item and cast it
 * to its concrete type. On the second route a missing key and an item of the wrong kind look alike
 * and give false, nullopt or no action. No item is kept between calls, so a key is resolved again
 * in each call.
 */
#include "main_window/Skinnable_View_Backpanel_Surface.h"

#include "skin/Bitmap_Skin_Object.h"
#include "skin/Skinnable_Window_View.h"
#include "skin/Text_Skin_Object.h"

namespace main_window {

bool Skinnable_View_Backpanel_Surface::Change_State_Via_Enum_For_Image_In_Panel(const std::string& key,
                                                                                std::uint32_t state) {
  return view.Change_State_Via_Enum_For_Image_In_Panel(key, state);
}

bool Skinnable_View_Backpanel_Surface::Change_State_Via_Enum_For_Visible_Image_In_Panel(const std::string& key,
                                                                                        std::uint32_t state) {
  return view.Change_State_Via_Enum_For_Visible_Image_In_Panel(key, state);
}

bool Skinnable_View_Backpanel_Surface::Change_Hidden_Status_For_Image_In_Panel(const std::string& key, bool hide) {
  return view.Change_Hidden_Status_For_Image_In_Panel(key, hide);
}

bool Skinnable_View_Backpanel_Surface::Change_Hidden_Status_Via_Partial_End_Key(const std::string& partial, bool hide) {
  // The view's result is compared with zero, so true means at least one item and the exact number
  // is dropped.
  return view.Change_Hidden_Status_Via_Partial_End_Key(partial, hide) > 0;
}

bool Skinnable_View_Backpanel_Surface::Is_Visible_Image_In_Panel(const std::string& key) {
  // The local keeps the item alive while its raw pointer is cast and then passed to the view. The
  // order of the tests matters: existence first, then bitmap type, then visibility.
  auto item = view.Get_Item_Item_Via_Key(key);
  return item && dynamic_cast<skin::Bitmap_Skin_Object*>(item.get()) && view.Is_Visible_Image_In_Panel(item.get());
}

std::optional<std::string> Skinnable_View_Backpanel_Surface::Get_Visible_Key_Via_Partial_End_Key(
    const std::string& partial) {
  return view.Get_Visible_Key_Via_Partial_End_Key(partial);
}

std::optional<std::uint32_t> Skinnable_View_Backpanel_Surface::Get_Total_Abstract_States_For_Image_In_Panel(
    const std::string& key) {
  std::uint32_t count = 0;
  // Failure is reported as nullopt, so a returned 0 is a real count and not a sign of a missing
  // image.
  if (!view.Get_Total_Abstract_States_For_Image_In_Panel(key, &count)) return std::nullopt;
  return count;
}

std::optional<std::uint32_t> Skinnable_View_Backpanel_Surface::Get_Current_Abstract_State_For_Image_In_Panel(
    const std::string& key) {
  auto* b = dynamic_cast<skin::Bitmap_Skin_Object*>(view.Get_Item_Item_Via_Key(key).get());
  // The cast gives null for a missing key as well as for an item that is not a bitmap, so one test
  // covers both.
  if (!b) return std::nullopt;
  return b->Get_Current_Abstract_State_Enum();
}

bool Skinnable_View_Backpanel_Surface::Determine_Proven_Reverse_Order_Powerbars(const std::string& key, bool* highest,
                                                                               bool* lowest) {
  // Both flags are cleared before the lookup so that the early return below leaves them defined.
  // Either pointer may be null here, and it is passed on to the bitmap as it is.
  if (highest) *highest = false;
  if (lowest) *lowest = false;
  auto* b = dynamic_cast<skin::Bitmap_Skin_Object*>(view.Get_Item_Item_Via_Key(key).get());
  if (!b) return false;
  return b->Determine_Proven_Reverse_Order_Powerbars(highest, lowest);
}

bool Skinnable_View_Backpanel_Surface::Connect_Target_In_Panel_With_Optional_Actions(std::function<void()> action,
                                                                                    const std::string& key) {
  // An empty action means disconnect. Without this branch an empty std::function would be stored
  // and would throw when the item is clicked.
  if (!action) return view.Disconnect_Target_In_Panel_With_Optional_Actions(key);
  // The view's callback carries an untyped argument that the panel's action has no use for, so the
  // lambda drops it. The action is moved into the lambda and lives as long as the view holds that.
  return view.Connect_Target_In_Panel_With_Optional_Actions(
      this, [action = std::move(action)](void*) { action(); }, key);
}

bool Skinnable_View_Backpanel_Surface::Item_Exists(const std::string& key) {
  return view.Get_Item_Item_Via_Key(key) != nullptr;
}

bool Skinnable_View_Backpanel_Surface::Change_Hidden_Status_For_Item_Grouping(const std::string& group, bool hide) {
  return view.Change_Hidden_Status_For_Item_Grouping(group, true, hide);
}

bool Skinnable_View_Backpanel_Surface::Update_Textfield_In_Panel(const std::string& text, const std::string& key) {
  // The view's call gives nothing to report, so true means only that the text was passed on, not
  // that the key exists; Item_Exists answers that. The two text updates below follow the same
  // rule.
  view.Update_Textfield_In_Panel(text, key);
  return true;
}

bool Skinnable_View_Backpanel_Surface::Update_Visible_Textfield_In_Panel(const std::string& text,
                                                                         const std::string& key, bool only_Visibles) {
  view.Update_Visible_Textfield_In_Panel(text, key, only_Visibles, false, false);
  return true;
}

bool Skinnable_View_Backpanel_Surface::Update_Best_Expected_Visible_Textfield_In_Panel(const std::string& text,
                                                                                       const std::string& key,
                                                                                       const std::string& alternate) {
  view.Update_Best_Expected_Visible_Textfield_In_Panel(text, key, alternate);
  return true;
}

bool Skinnable_View_Backpanel_Surface::Is_Text_Key_Invisible(const std::string& key) {
  return view.Is_Text_Key_Invisible(key);
}

void Skinnable_View_Backpanel_Surface::Schedule_Text_To_Flash_Periodically(const std::string& key, bool flash) {
  // A key that is missing or names something other than a text item is ignored without notice.
  if (auto* t = dynamic_cast<skin::Text_Skin_Object*>(view.Get_Item_Item_Via_Key(key).get()))
    t->Schedule_Text_To_Flash_Periodically(flash);
}

void Skinnable_View_Backpanel_Surface::Force_Redraw_Of_All_Visible_Text_Strings() {
  view.Force_Redraw_Of_All_Visible_Text_Strings(true);
}

}  // namespace main_window
