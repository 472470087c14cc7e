#pragma once
// Interface_Skin_Loading: the skin loader. It reads the chosen skin's descriptions ("config.xml",
// one per window size) into the dual-size window record `Main_Window_Skin_Slots`, reports a missing
// or broken description to the user, and answers whether the program can go on. It also holds the
// value readers that every walk and item constructor uses to read a description's attributes
// (numbers with an optional leading "$", unsigned values clamped to 0..4294967295, rects, sizes,
// colours, booleans, fonts and states), each reporting a missing or bad value through a failure
// flag (true on failure) and answering a default.
//
// The controller makes one loader per skin load (attach phase 1) and drops it at the next skin
// change; the loader owns both trees and the chroma-key cache (the decoded art of the skin load).

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_services/XML_Scan.h"
#include "skin/Skin_Geometry.h"

namespace skin {

class Skin_Window_Multimode;
class Skin_Cached_Chromakey;

// The loader's dual-size window record (`Get_Main_Window_Ref`). `current_Mode_Size` 1 selects
// `skin_Minibar`, any other value `skin_Fullsize`, each at index `current_Skin_Theme` (always 0).
// Readers take the entry again on every use and never free it.
struct Main_Window_Skin_Slots {
  std::uint32_t current_Mode_Size = 0;
  std::uint32_t current_Skin_Theme = 0;
  std::shared_ptr<Skin_Window_Multimode> skin_Fullsize[1];
  std::shared_ptr<Skin_Window_Multimode> skin_Minibar[1];

  // The tree in use: the minibar slot when the mode is 1, else the full-size slot (nullptr when
  // empty).
  Skin_Window_Multimode* Current() const;
  // The tree an item of `mode_Size` and `theme` belongs to (nullptr when empty or out of range).
  Skin_Window_Multimode* For_Mode(std::uint32_t mode_Size, std::uint32_t theme) const;
};

// Options of a font request (`Determine_Mac_Font_Equivalent_Value:optional_Font_Options:`).
struct Skin_Font_Options {
  bool italic = false;
  bool bold = false;
  bool multiline = false;
  std::string located_Font_Name;  // out: the installed font that satisfies the request
};

// The two folders of a skin (full size and minibar), "Defaults_Encrypted/Skins/..." ending in "/".
std::string Skin_Large_Folder(std::int64_t skin);
std::string Skin_Mini_Folder(std::int64_t skin);
// The picker file of a skin ("Defaults_Encrypted/Skins/" + "Default/skin.xml" or "VelmN/skin.xml").
std::string Skin_Picker_File(std::int64_t skin);
// `Count_Total_Selectable_GUI_Skins`: picker files that resolve and exist from skin 0 upwards, up to
// 9999, stopping at the first missing one; at least 1.
std::int64_t Count_Total_Selectable_GUI_Skins();

class Interface_Skin_Loading {
 public:
  using Node = app::XML_Scan::Ref;

  // `init`: nullptr without the controller. Caches the system's font families (when a GUI
  // application exists) and makes the chroma-key cache. The first loader of a process has the
  // families read by a thread of its own while it loads; its first font check waits for them.
  static std::unique_ptr<Interface_Skin_Loading> Create();
  // For tests and tools that give the font families themselves: family → style names.
  struct Font_Family {
    std::string family;
    std::vector<std::string> styles;
  };
  static std::unique_ptr<Interface_Skin_Loading> Create_With_Fonts(std::vector<Font_Family> fonts);
  ~Interface_Skin_Loading();

  Main_Window_Skin_Slots* Get_Main_Window_Ref() { return &main_Window; }
  Skin_Cached_Chromakey* Get_Skin_Cached_Chromakey() { return skin_Cached_Chromakey.get(); }
  // YES unless the controller says the classic Tarvel skin (no controller: YES).
  bool Determine_Skin_Uses_Chromakey() const;

  // --- the load (Part of the controller's attach phase 1)
  std::string Get_Default_Parent_Window_Large_Path() const;
  std::string Get_Default_Parent_Window_Mini_Path() const;
  // Loads both window sizes of the chosen skin; false means the program cannot go on. The art
  // cache starts empty (art changed on disk since an earlier load is read anew); a description
  // both sizes share is parsed once.
  bool Load_All_Supported_Skin_Panels_From_XML();
  // Loads one description into `slot` (released and replaced); false when the user chose "Quit"
  // after a problem was reported. The backdrop is decoded on the art cache's workers while the
  // items are built (except for stackable heights, which measure it first), and when `slot` holds
  // the window shown first, the art its items attach with starts decoding there too.
  bool Load_Main_Multimode_Window_Skin_Panels_From_XML(const std::string& folder, const std::string& skin_XML_File,
                                                       std::shared_ptr<Skin_Window_Multimode>* skin_Object,
                                                       std::uint32_t mode_Size, std::uint32_t skin_Theme);
  // The stackable window height (editions with stackable height only).
  bool Calculate_V2_Expanding_Window_Height(const Node& window, const std::string& first_Region_Wanted,
                                            const std::string& main_Bitmap_Path, bool main_Bitmap_Present,
                                            Skin_Rect proclaimed_Rect, Skin_Rect* outer_Claimed_Rect,
                                            std::uint32_t* footer_Height, std::uint32_t* calculated_Height);

  // --- value readers (failure flags may be null)
  Skin_Rect Extract_NSRect_From_XML_Element(const Node& e, bool* is_Failure);
  Skin_Size Extract_NSSize_From_XML_Element(const Node& e, bool* is_Failure);
  Skin_Rect Extract_Origin_NSRect_From_XML_Element(const Node& e, bool* is_Failure);
  Skin_Rect Extract_NSRect_From_XML_As_Panel_Element(const Node& e, bool panel_Is_Container, bool* is_Failure);
  Skin_Rect Extract_Expansion_NSRect_From_XML_Element(const Node& e, bool* is_Failure);
  // Span values (rect_Type non-zero) or expansion values (0), all four required, no messages.
  Skin_Rect Extract_Fancier_NSRects_From_XML_Element(const Node& e, int rect_Type, bool* is_Failure);
  // The common reader: x/y only (width and height 0), a panel or container position, or a rect.
  Skin_Rect Extract_NSRect_or_NSSize_From_XML_Element(const Node& e, bool use_Xy_Only, bool expect_Panel_Rect,
                                                      bool panel_Is_Container, bool* is_Failure);
  std::uint32_t Extract_Z_Order_From_XML_Element(const Node& e, bool* is_Failure);
  std::uint32_t Extract_Animation_Frames_From_XML_Element(const Node& e, bool* is_Failure);
  std::uint32_t Extract_Animation_Frame_Delay_From_XML_Element(const Node& e, bool* is_Failure);
  std::uint32_t Extract_Font_Size_From_XML_Element(const Node& e, bool* is_Failure);
  std::uint32_t Extract_Font_Alignment_From_XML_Element(const Node& e, bool* is_Failure);
  bool Extract_Boolean_From_XML_Element(const Node& e, const std::string& attribute_Str, bool* is_Failure);
  bool Extract_Rgb_Colors(const Node& e, std::uint32_t* red, std::uint32_t* green, std::uint32_t* blue);
  bool Extract_Rgb_Chromakey_Color(const Node& e, std::uint32_t* red, std::uint32_t* green, std::uint32_t* blue);
  bool Extract_Rgb_Colors_Or_Mask(const Node& e, bool get_Chromakey_Mask, std::uint32_t* red, std::uint32_t* green,
                                  std::uint32_t* blue);
  int Determine_Mac_Font_Equivalent_Value(const std::string& face, Skin_Font_Options* optional_Font_Options);
  bool Determine_Font_Style_Installed(const std::string& family, bool need_Bold, bool need_Italic,
                                      std::string* located_Name);
  std::uint32_t Extract_Named_Image_Offset_Enum_From_XML_Element(const std::string& state_Name, const Node& xml_To_Scan,
                                                                 bool* is_Failure, std::uint32_t* total_Enumerated_States,
                                                                 bool* states_Have_Actions);
  Skin_Size Extract_Size_From_XML_Element_And_Files(const Node& e, const std::string& file_XML_Sub_Path,
                                                    bool* is_Failure);

 private:
  Interface_Skin_Loading();
  bool Report_Broken_Description(const std::string& kind, const std::string& subject);
  std::optional<double> Number_Attribute(const Node& e, const char* name);
  std::uint32_t Unsigned_Attribute(const Node& e, const char* name, std::uint32_t absent, bool* is_Failure);

  // The description parsed last and its bytes: both window sizes of a skin usually share one
  // description, and parsed trees are never changed, so the second size reuses the parse.
  app::XML_Scan::Ref Parse_Description(const fnd::Bytes& data);
  // Starts decoding the art Skin_Window_Multimode::Get_Described_Art_Requests names before the
  // items are built, as a browser's preload scan does: items that find their art elsewhere ask for
  // it when they are built.
  void Prefetch_Described_Art(const Node& window, const std::string& folder, const std::string& backdrop,
                              Skin_Size window_Size);
  bool Load_Both_Window_Sizes();

  std::vector<Font_Family> cached_Font_Family_List;
  // The system's families while they are still being read (the first loader of a process).
  std::future<std::vector<Font_Family>> pending_Font_Family_List;
  const std::vector<Font_Family>& Font_Family_List();
  std::unique_ptr<Skin_Cached_Chromakey> skin_Cached_Chromakey;
  fnd::Bytes last_Parsed_Description;
  app::XML_Scan::Ref last_Parsed_Tree;
  Main_Window_Skin_Slots main_Window;
};

}  // namespace skin
