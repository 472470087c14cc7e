#pragma once
// Skin_Window_Multimode: the item tree of one window description (one size of the main window). It
// keeps the parsed description, the window's geometry and backdrop art, and every skin item of the
// description in two collections: the keyed item dictionary (item key → item) and the hit-region
// list (every item in attach order). Both own the items; an item belongs to exactly one tree.
//
// Item keys (`Skin_Item_Key`): kind + ":" + tech-filter segments + grouping segments + group key +
// ":" + id, with ":2" appended when the key is already taken (a third item with the same key
// replaces the second in the dictionary; all stay in the hit-region list).
//   kind      "image", "imagebutton", "animatedimage", "groupingbutton" (the element's name),
//             "text" / "scrollingtext", "skinbrowser", "UIPanel" / "container"; hardwired texts
//             are "text" items with "hardwired:" before their group key
//   segments  "TF$$_<techfilter>:" (editions with tech filters) and "GR$$_<grouping id>:" /
//             "GV==_<state name>:" (editions with grouping segments), outermost first
//   group key given by the walk: "cdma grouping" for the window, the panel name for panels,
//             grouping name + ":" + state name inside grouping states
//
// The walks (Skin_Window_Multimode_Walks.cpp) hand each element of the description to the
// construction operation of its kind (Skin_Window_Multimode_Construction.cpp), which makes the item,
// converts its rect into view coordinates (y' = pane height − y − h, plus the drawer offsets) and
// registers it under its key. A walk never stops at a bad item: it logs, goes on, and answers false
// at the end.
//
// Once built, the loader aligns the slider panels, and the views and the main window work on the
// tree through its run-time operations (Skin_Window_Multimode_Runtime.cpp): finding items by key,
// hiding and showing groups, default hidden states, the global offset, attaching items to a view
// and detaching them, redraw, and the hit test in z-order.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "app_services/XML_Scan.h"
#include "skin/Skin_Cached_Chromakey.h"
#include "skin/Skin_Element_Xml.h"
#include "skin/Skin_Geometry.h"
#include "skin/Skin_Item_Protocol.h"

namespace skin {

class Interface_Skin_Loading;
class Bitmap_Skin_Object;
class Skin_Host_View;

class Skin_Window_Multimode {
 public:
  using Node = app::XML_Scan::Ref;
  using Item = std::shared_ptr<Skin_Item_Protocol>;

  // `init`: nullptr without the controller.
  static std::shared_ptr<Skin_Window_Multimode> Create();
  ~Skin_Window_Multimode();

  // --- set-up (by the loader)
  void Set_Interface_Skin_Loading(Interface_Skin_Loading* loader) { interface_Skin_Loading = loader; }
  Interface_Skin_Loading* Get_Interface_Skin_Loading() const { return interface_Skin_Loading; }
  // Theme, mode size, window name and folder ("/" + folder becomes `file_XML_Sub_Path`).
  void Set_Key_Size_Name_And_Theme(std::uint32_t theme, std::uint32_t size_For_Key, const std::string& window_Name,
                                   const std::string& file_XML_Sub_Path);
  // Parses the description; true when it has a "skin" element with XML text. Keeps the "window"
  // "MultiMode Panel" element (nullptr when absent).
  bool Set_Raw_XML_Data_And_Build_Tree(const fnd::Bytes& data);
  // The same for a description already parsed (parsed trees are never changed, so one parse can
  // serve several trees); a null `parsed` is a description that did not parse.
  bool Set_Parsed_XML_And_Build_Tree(const app::XML_Scan::Ref& parsed);
  // Loads the backdrop art (resolved through the resource lookup); true when it loaded.
  bool Set_Window_Backdrop_File_Path_And_Preflight(const std::string& path);
  // Starts decoding that art on the loader's art cache workers (no effect without a loader), so a
  // later Set_Window_Backdrop_File_Path_And_Preflight finds it decoded.
  void Prefetch_Window_Backdrop(const std::string& path);

  // --- accessors
  const std::vector<Item>& Get_Window_Hit_Region_Items() const { return window_Hit_Region_Items; }
  const std::map<std::string, Item>& Get_Window_Items_Keyed() const { return window_Items_Keyed; }
  // The item stored under `key`, or nullptr (no redirect).
  Item Get_Window_Item_By_Key(const std::string& key) const;
  // The item under `key`, or under its redirect when the edition allows redirected names.
  Item Get_Window_Items_By_Key_And_Redirect(const std::string& key) const;
  // The backdrop art. Through the skin load's cache it is decoded the first time it is asked for
  // (the preflight only sizes it), so the load goes on while it is decoded; null when it turns out
  // unreadable then.
  const QImage& Get_Window_Backdrop_Art_Image() const;
  const std::string& Get_Window_Backdrop_Art_File() const { return window_Backdrop_Art_File; }
  Skin_Rect Get_Encompasing_Window_Rect() const { return encompasing_Window_Rect; }
  void Set_Encompasing_Window_Rect(Skin_Rect r) { encompasing_Window_Rect = r; }
  Skin_Size Get_Encompasing_Window_Size() const { return encompasing_Window_Rect.size(); }
  Skin_Rect Get_Encompasing_GPS_Window_Rect() const { return encompasing_GPS_Window_Rect; }
  void Set_Encompasing_GPS_Window_Rect(Skin_Rect r) { encompasing_GPS_Window_Rect = r; }
  Skin_Rect Get_Encompasing_Apps_Window_Rect() const { return encompasing_Apps_Window_Rect; }
  void Set_Encompasing_Apps_Window_Rect(Skin_Rect r) { encompasing_Apps_Window_Rect = r; }
  float Get_Encompasing_Window_Collapsed_Height_Deviance() const { return encompasing_Window_Collapsed_Height_Deviance; }
  void Set_Encompasing_Window_Collapsed_Height_Deviance(float d) { encompasing_Window_Collapsed_Height_Deviance = d; }
  bool Get_Encompasing_Window_Rect_Is_Footer_Slider() const { return encompasing_Window_Rect_Is_Footer_Slider; }
  void Set_Encompasing_Window_Rect_Is_Footer_Slider(bool v) { encompasing_Window_Rect_Is_Footer_Slider = v; }
  const std::string& Get_File_XML_Sub_Path() const { return file_XML_Sub_Path; }
  const std::string& Get_Identifier_Root_Name() const { return identifier_Root_Name; }
  std::uint32_t Get_Mode_Size() const { return mode_Size; }
  std::uint32_t Get_Skin_Theme() const { return skin_Theme; }
  const Node& Get_Tree_Main() const { return tree_Main; }
  const Node& Get_Our_Window_XML_Root() const { return our_Window_XML_Root; }

  // --- keys
  std::string Concatenate_Tech_Filters(const std::string& key, const Node& optional_Node);
  std::string Concatenate_Grouping_States(const std::string& key, const Node& optional_Node);
  std::string Concatenate_Grouping_States_Honoring_Alias_Extranames(const std::string& key, const Node& optional_Node,
                                                                   bool honor_Alias_Extranames);
  // The grouping history stack: group keys ("grouping name:state name") of the groupings being
  // walked, innermost last.
  void Push_Grouping_On_History_Stack(const std::string& group);
  void Pop_Grouping_Off_History_Stack(const std::optional<std::string>& expected);
  // The state part of the entry `depth` from the top when its grouping part equals
  // `expected_Group` (letter case ignored; none matches an empty grouping part); nullopt for an
  // entry naming another grouping or holding two ":".
  std::optional<std::string> Extract_Grouping_From_History_Stack(std::uint32_t depth,
                                                                 const std::optional<std::string>& expected_Group) const;
  const std::vector<std::string>& Get_Current_XML_Parser_Alias_Path() const { return current_XML_Parser_Alias_Path; }

  // --- lookups
  // The "Skin_Redirect" value for a key (editions with redirected names), nullopt for none.
  std::optional<std::string> Get_Redirected_String(const std::string& key) const;
  // The art remap of `art_Name` for the current state (see the description's "skin_Remappings").
  bool Lookup_Resource_Path_Override(const std::string& art_Name, const std::optional<std::string>& default_File_Subpath,
                                     const std::optional<std::string>& default_File_Partial_Path,
                                     bool default_File_Path_Is_Absolute, std::uint32_t current_Highlight_State,
                                     std::optional<std::string>* new_File_Subpath,
                                     std::optional<std::string>* new_File_Name, bool* new_File_Path_Is_Absolute,
                                     const void* invoker);
  bool Determine_File_Paths_Equal(const std::optional<std::string>& default_File_Subpath,
                                  const std::optional<std::string>& default_File_Partial_Path,
                                  bool default_File_Path_Is_Absolute, const std::optional<std::string>& new_File_Subpath,
                                  const std::optional<std::string>& new_File_Name, bool new_File_Path_Is_Absolute);

  // --- walks
  bool Attach_Main_Window_Objects_To_Main_Dictionary(std::uint32_t mode_Size, std::uint32_t skin_Theme);
  bool Attach_UIPanel_Objects_To_Main_Dictionary(std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                                 const std::string& named_Drawer_Panel, bool slider_Is_Container);
  bool Attach_Arbitrary_UIPanel_Objects_To_Main_Dictionary(std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                                           const std::optional<std::vector<std::string>>& panels_To_Ignore,
                                                           bool slider_Is_Container);
  bool Attach_UIPanel_Window_Objects_To_Main_Dictionary(std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                                        const std::string& named_Drawer_Panel,
                                                        const std::string& named_Drawer_Expected_Background,
                                                        float offset_X, float offset_Y, bool slider_Is_Container);
  bool Attach_UIPanel_Window_Or_Panel_Objects_To_Main_Dictionary(
      bool slider_Is_Container, std::uint32_t skin_Theme, bool is_Genuine_Dropdown_Drawer,
      const std::optional<std::string>& named_Drawer_Panel, const std::optional<std::string>& named_Drawer_Expected_Background,
      float offset_X, float offset_Y, const std::optional<std::vector<std::string>>& panels_To_Ignore);
  bool Attach_Objects_To_Main_Dictionary_Recursively(std::uint32_t mode_Size, std::uint32_t skin_Theme, const Node& parent,
                                                     Skin_Rect encompassing_Pane_Rect,
                                                     std::uint32_t encompassing_Pane_Z_Order,
                                                     const std::string& expected_Item_Name, float offset_X,
                                                     float offset_Y, const std::string& optional_Group_Key_ID);

  // --- construction
  bool Attach_Self_Objects_To_Main_Dictionary(std::uint32_t mode_Size, std::uint32_t skin_Theme);
  bool Attach_UIPanel_Window_Objects_For_Ostrowave(std::uint32_t mode_Size, std::uint32_t skin_Theme);
  bool Attach_UIPanel_Window_Objects_For_Tarvel(std::uint32_t mode_Size, std::uint32_t skin_Theme);
  bool Attach_UIPanel_Window_Objects_For_Arbitrary(std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                                   bool slider_Is_Container);
  bool Attach_Bitmap_To_Panel_Dictionary(const Node& e, std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                         const std::string& optional_Group_Key_ID, std::uint32_t type_Of_Item,
                                         bool possibly_Mouse_Clickable, Skin_Rect encompassing_Pane_Rect,
                                         std::uint32_t encompassing_Pane_Z_Order, float offset_X, float offset_Y);
  struct Universal_Bitmap {
    Skin_Element_Xml detailed_Xml;
    Node xml_Node_To_Copy;
    std::uint32_t type_Of_Item = 5, mode_Size = 0, window_Skin_Theme = 0;
    bool mouse_Hover_Interactive = false, mouse_Press_Interactive = false;
    std::optional<std::string> file_Sub_Path, file_Name;
    Skin_Rect clipping_Rect, encompassing_Pane_Rect;
    std::optional<std::string> initial_Image_State;
    std::uint32_t initial_Image_Offset_Enum = 0, total_States = 0;
    bool has_Possible_Transparent_Mask = false;
    std::uint32_t draw_Z_Order = 0;
    bool art_Held_In_Override_Folder = false;
    std::uint32_t red = 0, green = 0, blue = 0;
    std::optional<std::string> optional_tool_Tip_Info;
    bool has_Animation = false;
    std::uint32_t animation_Frame_Delay = 0, animation_Frames = 0;
    bool animation_Loop = false, animation_Cycle = false;
    std::string item_Key_ID;
    std::string optional_Group_Key_ID;
    std::string class_Key_ID;  // the kind word that begins the key
  };
  bool Attach_Universal_Bitmap_To_Panel_Dictionary(const Universal_Bitmap& b);
  bool Attach_Universal_Bitmap_To_Panel_Dictionary(Universal_Bitmap&& b);  // the same, taking over `b`'s texts
  bool Attach_Backdrop_Bitmap_To_Panel_Dictionary(const Node& xml_Node_To_Copy, std::uint32_t type_Of_Item,
                                                  std::uint32_t mode_Size, std::uint32_t window_Skin_Theme,
                                                  const std::optional<std::string>& file_Name, Skin_Rect clipping_Rect,
                                                  Skin_Rect encompassing_Pane_Rect, std::uint32_t draw_Z_Order,
                                                  bool art_Held_In_Override_Folder, const std::string& item_Key_ID,
                                                  const std::string& optional_Group_Key_ID);
  bool Attach_Text_To_Panel_Dictionary(const Node& e, std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                       const std::string& optional_Group_Key_ID, Skin_Rect encompassing_Pane_Rect,
                                       std::uint32_t encompassing_Pane_Z_Order, bool is_Animated_Text, float offset_X,
                                       float offset_Y);
  bool Attach_Timer_Group_To_Panel_Dictionary(const Node& e, std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                              const std::string& optional_Group_Key_ID,
                                              Skin_Rect encompassing_Pane_Rect, std::uint32_t encompassing_Pane_Z_Order,
                                              float offset_X, float offset_Y, std::uint32_t timer_Interval,
                                              bool timer_Ping);
  bool Attach_Web_Browser_To_Panel_Dictionary(const Node& e, std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                              const std::string& optional_Group_Key_ID,
                                              Skin_Rect encompassing_Pane_Rect, std::uint32_t encompassing_Pane_Z_Order,
                                              float offset_X, float offset_Y);
  bool Attach_Slider_Group_To_Panel_Dictionary(const Node& e, bool slider_Is_Container, std::uint32_t mode_Size,
                                               std::uint32_t skin_Theme, const std::string& file_XML_Sub_Path,
                                               const std::string& optional_Group_Key_ID,
                                               Skin_Rect encompassing_Pane_Rect, std::uint32_t encompassing_Pane_Z_Order,
                                               const std::vector<Item>& attached_Slider_Items, float offset_X,
                                               float offset_Y);
  bool Attach_Hardwired_Item_GPS_Small_Status(std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                              const std::string& optional_Group_Key_ID,
                                              Skin_Rect encompassing_Pane_Rect);
  bool Attach_Hardwired_Item_GPRS_Big_Status(std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                             const std::string& optional_Group_Key_ID, Skin_Rect encompassing_Pane_Rect);
  bool Attach_Hardwired_Item_GPRS_Big_Status_Classic_Skin(std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                                          const std::string& optional_Group_Key_ID,
                                                          Skin_Rect encompassing_Pane_Rect);
  bool Attach_Hardwired_Item_GPRS_Big_Status_Version_2_Skin(std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                                            const std::string& optional_Group_Key_ID,
                                                            Skin_Rect encompassing_Pane_Rect);
  bool Reposition_All_Non_Background_Items_Globally_Using_Offset(std::uint32_t mode_Size, std::uint32_t skin_Theme,
                                                                 double x_Shift, double y_Shift);

  // --- slider panels (Skin_Window_Multimode_Runtime.cpp)
  // Aligns every panel that waits for alignment, in passes: a panel whose reference is not placed
  // yet waits for the next pass (at most 100 further passes; false, logged, when panels still wait
  // then, as with panels that name each other).
  bool Realign_All_Pending_Slider_Panels(std::uint32_t mode_Size, std::uint32_t skin_Theme);

  // --- run-time operations (Skin_Window_Multimode_Runtime.cpp)
  // Hide or show every item whose key contains `group_Key` (letter case ignored). Results are
  // cached by group key (never invalidated; no new entries once the cache holds 350): a second call
  // with the same key works on the items found the first time. True unless a bitmap item failed.
  // The lightweight flag changes nothing: bitmaps always change in the lightweight manner.
  bool Change_Hidden_Status_For_Item_Grouping(Skin_Host_View* view, const std::string& group_Key_To_Match,
                                              bool lightweight, bool hide_Item);
  bool Change_Hidden_Status_For_Item_Grouping_Store_Cache(Skin_Host_View* view, const std::string& group_Key_To_Match,
                                                          bool lightweight, bool hide_Item,
                                                          std::optional<std::vector<Item>>* cached_Results);
  bool Change_Hidden_Status_For_List_Items(Skin_Host_View* view, const std::vector<Item>* items_List, bool lightweight,
                                           bool hide_Item);
  // Case-insensitive search; the (location, length) of the first match.
  static bool Find_Range_Of_Substring(const std::string& string, const std::string& substring,
                                      std::pair<std::size_t, std::size_t>* result);
  // The skinnable view's cache of partial end keys: partial key → (full key, item) records.
  using Partial_End_Key_Cache = std::map<std::string, std::vector<std::pair<std::string, Item>>>;
  void Set_Window_Items_Partial_End_Key_Cache(std::unique_ptr<Partial_End_Key_Cache> cache) {
    window_Items_Partial_End_Key_Cache = std::move(cache);
  }
  Partial_End_Key_Cache* Get_Window_Items_Partial_End_Key_Cache() const { return window_Items_Partial_End_Key_Cache.get(); }
  const std::map<std::string, std::vector<Item>>* Get_Window_Items_Keyed_Cache() const {
    return window_Items_Keyed_Cache ? &*window_Items_Keyed_Cache : nullptr;
  }
  // Subpane 0 is the panel "GPS.Slider", 1 "Apps.Slider": hides or shows their view-backed items;
  // false for other numbers.
  bool Hide_Subview_Window_Objects_In_Subpane(std::uint32_t subpane, bool hide_Item);
  void Force_Update_Of_Visible_Window_Items();
  void Set_Default_Hidden_Object_States_For_Known_Window_Items();
  void Set_Default_Hidden_Object_States_For_Known_Window_Items_Larger_Window();
  void Set_Every_Skin_Item_Reposition_Offset(std::int32_t x, std::int32_t y) {
    recent_Global_Offset_X = x, recent_Global_Offset_Y = y;
  }
  void Get_Every_Skin_Item_Reposition_Offset(std::int32_t* x, std::int32_t* y) const {
    if (x) *x = recent_Global_Offset_X;
    if (y) *y = recent_Global_Offset_Y;
  }
  // Stores the offset and moves every item with a record by (x, −y) from its initial rect (y
  // counts downwards), redrawing in `view` where it moved.
  void Reposition_Every_Skin_Item_If_Needed(std::int32_t x_Offset, std::int32_t y_Offset, Skin_Host_View* subview);
  // Attaches every text item that is not attached yet with its cached string at its resized rect.
  void Attach_Deferred_Skin_View_Items(Skin_Host_View* view);
  // Attaches the items a view of `named_View_To_Match` takes (slider panels get their host view;
  // texts and web views are only redrawn: they attach when their text or page arrives).
  void Force_Load_And_Attach_Of_All_Visible_Window_Items(Skin_Host_View* view,
                                                         const std::optional<std::string>& named_View_To_Match);
  void Force_Detach_Unload_Of_Every_Window_Item_For_Skin_Close();
  // Every bitmap item that is not drawn now lets go of its decoded art, then the skin load's cache
  // drops the art nobody holds any more (decoded ahead and never drawn, or let go of by every
  // item): the art of hidden panels does not stay in memory. Returns how many files were dropped.
  std::size_t Let_Go_Of_Art_Not_On_Screen();
  // The art the loader's early scan of `window` (a description's window element) asks to have
  // decoded before the items are built: the backdrop at `backdrop` first, then the "file" of every
  // element, each once, from `folder`, keyed for elements with transparent="true" when
  // `skin_Uses_Chromakey`, in about the order the first paint draws it (the decoding threads take
  // it in that order): by depth (the element's z-order, 3 when it has none, above its panel's),
  // images before buttons of one depth, otherwise in the order of the description; a file named
  // more than once ranks by its earliest draw. Left out are the elements of panels that start
  // wholly outside a window of `window_Size` (a "UIPanel" placed where it starts, aligned to no
  // other panel, whose start rectangle and the window's do not overlap: a drawer that starts
  // closed); once the items are built, those that can be drawn are asked for
  // (Get_Art_Requests_Of_Drawable_Bitmap_Items), the others decode their art when first drawn.
  static std::vector<Skin_Cached_Chromakey::Art_Request> Get_Described_Art_Requests(const Node& window,
                                                                                   const std::string& folder,
                                                                                   const std::string& backdrop,
                                                                                   Skin_Size window_Size,
                                                                                   bool skin_Uses_Chromakey);
  // The art that attaching the bitmap items would load, for the items that can be drawn in the
  // window as they lie now (their rect overlaps the window's rect): items shown first, then hidden
  // ones. Items wholly outside the window (a closed drawer's) are left out: their art is decoded
  // when they are first drawn.
  std::vector<Skin_Cached_Chromakey::Art_Request> Get_Art_Requests_Of_Drawable_Bitmap_Items() const;
  // Starts decoding those, through the loader's art cache and on its worker threads, so the first
  // attach finds them decoded. No effect without a loader.
  void Prefetch_Art_Of_Bitmap_Items();
  // The item under `location` (view coordinates), the topmost depth first; at one depth bitmaps
  // first, then web views (hover only), then view-backed items with hit or hover interaction.
  // Exactly one of the two flags is set by callers.
  Item Get_Skin_Object_Intercept_For_Location_Honoring_Z_Order(Skin_Point location, Skin_Point window_Location,
                                                               bool only_Seek_Hittable, bool only_Seek_Hover,
                                                               Skin_Host_View* current_View);
  bool Validate_Point_Inside_Item(Skin_Item_Protocol* item, Skin_Point location);

 private:
  Skin_Window_Multimode() = default;
  // Registration: hit-region list, panel item list (not for slider panels), keyed dictionary.
  void Register_Item(const Item& item, const std::string& kind, const Node& element, const std::string& group_Key,
                     const std::string& id, bool hardwired = false);
  Node Find_Skin_Root() const;
  bool Attach_Hardwired_Text(const std::string& name, Skin_Rect rect, std::uint32_t font_Size, std::uint32_t r,
                             std::uint32_t g, std::uint32_t b, const std::string& face, std::uint32_t z,
                             std::uint32_t alignment, std::uint32_t mode_Size, std::uint32_t skin_Theme,
                             const std::string& group_Key);

  Interface_Skin_Loading* interface_Skin_Loading = nullptr;
  std::uint32_t mode_Size = 0;
  std::uint32_t skin_Theme = 0;
  std::string identifier_Root_Name;
  std::string file_XML_Sub_Path;
  Node tree_Main;
  Node our_Window_XML_Root;
  Skin_Rect encompasing_Window_Rect;
  float encompasing_Window_Collapsed_Height_Deviance = 0;
  Skin_Rect encompasing_GPS_Window_Rect{0, 0, 409, 98};
  Skin_Rect encompasing_Apps_Window_Rect{0, 0, 409, 72};
  std::int32_t recent_Global_Offset_X = 0, recent_Global_Offset_Y = 0;
  std::string window_Backdrop_Art_File;
  mutable QImage window_Backdrop_Art_Image;
  mutable std::optional<Skin_Cached_Chromakey::Located_Art> window_Backdrop_Art_Pending;  // not decoded yet
  bool encompasing_Window_Rect_Is_Footer_Slider = false;
  std::map<std::string, Item> window_Items_Keyed;
  std::vector<Item> window_Hit_Region_Items;
  std::optional<std::vector<Item>> window_Items_For_A_Panel;
  std::vector<std::string> current_XML_Parser_Alias_Path;
  std::optional<std::map<std::string, std::vector<Item>>> window_Items_Keyed_Cache;
  std::unique_ptr<Partial_End_Key_Cache> window_Items_Partial_End_Key_Cache;
};

}  // namespace skin
