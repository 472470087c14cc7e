/*
 * Carries out the launch drawer's skin operations on the window view and its current skin window.
 * Plain state changes are forwarded by key, while icon art changes first resolve the key to a
 * bitmap object and pass the view along for redrawing. Click actions and tooltip providers are
 * wrapped so that the drawer's code receives an item id instead of the view's own callback
 * arguments. Where a lookup is made here, a failed one gives false and leaves the skin unchanged.
 */
#include "main_window/Skinnable_View_Drawer_Surface.h"

#include <QImage>

#include "skin/Bitmap_Skin_Object.h"
#include "skin/Skin_Window_Multimode.h"
#include "skin/Skinnable_Window_View.h"

namespace main_window {

namespace {
// Gives null for an unknown key and also for an item that is not a bitmap, so the callers need a
// single test.
skin::Bitmap_Skin_Object* Bitmap(skin::Skinnable_Window_View& view, const std::string& key) {
  return dynamic_cast<skin::Bitmap_Skin_Object*>(view.Get_Item_Item_Via_Key(key).get());
}
}  // namespace

bool Skinnable_View_Drawer_Surface::Change_State_Via_Enum_For_Image_In_Panel(const std::string& key, std::uint32_t state) {
  return view.Change_State_Via_Enum_For_Image_In_Panel(key, state);
}

bool Skinnable_View_Drawer_Surface::Change_Hidden_Status_For_Image_In_Panel(const std::string& key, bool hide) {
  return view.Change_Hidden_Status_For_Image_In_Panel(key, hide);
}

bool Skinnable_View_Drawer_Surface::Set_Invisible_Status_For_Image_In_Panel(const std::string& key, bool hide) {
  return view.Set_Invisible_Status_For_Image_In_Panel(key, hide);
}

bool Skinnable_View_Drawer_Surface::Update_Textfield_In_Panel(const std::string& text, const std::string& key) {
  // The lookup comes first so that a missing item can be reported as false; the update itself
  // gives no result to pass on.
  if (!view.Get_Item_Item_Via_Key(key)) return false;
  view.Update_Textfield_In_Panel(text, key);
  return true;
}

bool Skinnable_View_Drawer_Surface::Connect_Target_In_Panel_With_Optional_Actions(
    std::function<void(const std::string&)> action, const std::string& key) {
  // An empty action removes the connection, and this happens before the item lookup, so the view
  // gets the request even for an unknown key.
  if (!action) return view.Disconnect_Target_In_Panel_With_Optional_Actions(key);
  auto item = view.Get_Item_Item_Via_Key(key);
  if (!item) return false;
  // The id is copied into the callback at this point, so a later click reports this id without
  // touching the item again.
  const std::string id = item->Get_Id_Name_Str();
  return view.Connect_Target_In_Panel_With_Optional_Actions(
      this, [action = std::move(action), id](void*) { action(id); }, key);
}

bool Skinnable_View_Drawer_Surface::Connect_Target_In_Panel_With_Active_Tooltip(
    std::function<std::optional<std::string>(const std::string&)> provider, const std::string& key) {
  if (!provider) return Disconnect_Target_In_Panel_With_Active_Tooltip(key);
  // Unlike the click action, nothing is captured about the item: the id is read from the item
  // passed in each time the provider is asked. The key therefore needs no lookup here, and the
  // view's result is returned.
  return view.Connect_Target_In_Panel_With_Active_Tooltip(
      this,
      [provider = std::move(provider)](const void*, skin::Skin_Item_Protocol& item) { return provider(item.Get_Id_Name_Str()); },
      key);
}

bool Skinnable_View_Drawer_Surface::Disconnect_Target_In_Panel_With_Active_Tooltip(const std::string& key) {
  return view.Disconnect_Target_In_Panel_With_Active_Tooltip(key);
}

bool Skinnable_View_Drawer_Surface::Hide_Subview_Window_Objects_In_Subpane(std::uint32_t subpane, bool hide) {
  // Subpanes belong to the current skin window; with none loaded the answer is false.
  skin::Skin_Window_Multimode* window = view.Current_Skin_Window();
  return window && window->Hide_Subview_Window_Objects_In_Subpane(subpane, hide);
}

bool Skinnable_View_Drawer_Surface::Is_Bitmap_Item(const std::string& key) { return Bitmap(view, key) != nullptr; }

bool Skinnable_View_Drawer_Surface::Unswap_Icon_Art(const std::string& key) {
  skin::Bitmap_Skin_Object* b = Bitmap(view, key);
  if (!b) return false;
  // The artwork path is put back before the image, so the redraw tied to the second call comes
  // after both. True means that a bitmap was found, not that its art had been swapped.
  b->Unswap_Artwork_Resource_Path(&view);
  b->Unswap_Image_And_Redraw_If_Needed(&view);
  return true;
}

bool Skinnable_View_Drawer_Surface::Reattach_Highlighted_Image_Using_Art_Name(const std::string& key,
                                                                             const std::string& art_Name) {
  skin::Bitmap_Skin_Object* b = Bitmap(view, key);
  if (!b) return false;
  b->Reattach_Highlighted_Image_Using_Art_Name(art_Name, &view);
  return true;
}

bool Skinnable_View_Drawer_Surface::Swap_Icon_Image_File(const std::string& key, const std::string& image_Path) {
  skin::Bitmap_Skin_Object* b = Bitmap(view, key);
  if (!b) return false;
  QImage image(QString::fromStdString(image_Path));
  // A file that is missing or cannot be decoded gives a null image; leaving here keeps the present
  // icon.
  if (image.isNull()) return false;
  skin::Skin_Rect rect = b->Get_Location_Rect();
  // The picture is stretched to fill the item's rectangle whatever its proportions: a 64 by 32
  // image in a 48 by 48 item becomes 48 by 48. Fractions are cut off, so a width of 48.9 also
  // gives 48.
  QImage scaled = image.scaled(static_cast<int>(rect.width), static_cast<int>(rect.height), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
  b->Swap_Image_And_Redraw_If_Needed(scaled, &view);
  return true;
}

void Skinnable_View_Drawer_Surface::Set_Redisplay_Needed() { view.update(); }

void Skinnable_View_Drawer_Surface::Force_Load_And_Attach_Of_All_Visible_Window_Items(const std::string& named_View) {
  view.Force_Load_And_Attach_Of_All_Visible_Window_Items(named_View);
}

}  // namespace main_window
