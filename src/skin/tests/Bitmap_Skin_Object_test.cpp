// Bitmap items: filmstrip slices, state changes, hover and press looks, hiding, art swaps and
// remaps, signal-meter order and the item's own chroma-key colour.
#include <gtest/gtest.h>

#include <filesystem>

#include "skin/Bitmap_Skin_Object.h"
#include "skin/Skin_Cached_Chromakey.h"
#include "skin/Skin_Host_View.h"
#include "support/Skin_Host_View_Defaults.h"
#include "support/Skin_Tree_Builder.h"

using skin::Bitmap_Skin_Object;
using skin::Skin_Rect;

namespace {

// Takes bitmap items from a small XML description through attaching, state changes, hiding and art
// swaps, and checks the picture, source rect, log and redraw requests that result. The fixture
// first hands its loader to the fake controller; a test then writes art into the temporary bundle,
// builds an item with Make and attaches it to the recording view. Slices and pixels are read after
// that attach, while hover looks and meter order come from the XML alone. The view collects dirty
// rects in call order and can act as a window that has no content view yet.
class Recording_View : public skin::Skin_Host_View_Defaults {
 public:
  void setNeedsDisplayInRect(const Skin_Rect& rect) override { dirty.push_back(rect); }
  bool Has_Window_Content_View() const override { return content; }
  std::vector<Skin_Rect> dirty;
  bool content = true;
};

class BitmapItems : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture owns the loader and the controller borrows a plain pointer to it, set before a
    // test makes its first item.
    loader = skin::Interface_Skin_Loading::Create_With_Fonts({});
    controller.loader = loader.get();
  }
  // Builds an item without attaching it, so a test can still change the view or write the art
  // first. `file` is taken below /Skins/T/, which is why the tests write their images to
  // "Skins/T/...". `initial` is the state the item starts in, and `mask` lets the key colour turn
  // transparent.
  std::shared_ptr<Bitmap_Skin_Object> Make(const std::string& xml, Skin_Rect rect, std::uint32_t states,
                                           const std::string& file, std::uint32_t initial = 0, bool mask = false,
                                           const std::string& id = "item") {
    auto item = Bitmap_Skin_Object::Create();
    Bitmap_Skin_Object::Init in;
    in.detailed_Xml = xml;
    // The parsed document is held by the fixture so that it outlives this call; the next Make
    // replaces it. Child 0 is the outer <image> element, and its children are the states.
    tree = app::XML_Scan::tree_With_Data(xml);
    in.xml_Node = tree ? tree->childAtIndex(0) : nullptr;
    in.clipping_Rect = rect;
    in.total_States = states;
    in.initial_Image_Offset_Enum = initial;
    in.file_Sub_Path = std::string("/Skins/T/");
    in.file_Name = file;
    in.has_Possible_Transparent_Mask = mask;
    in.mouse_Hover_Interactive = true;
    in.item_Key_ID = id;
    // EXPECT and not ASSERT, because the fatal form needs a function that returns void. The item
    // is returned even when this fails.
    EXPECT_TRUE(item->Initialize_Bitmap_Skin_Object(in));
    return item;
  }
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  std::unique_ptr<skin::Interface_Skin_Loading> loader;
  app::XML_Scan::Ref tree;
  Recording_View view;
};

// Each row gives the art's size, the state count and the state, then the expected slice. State 0
// has the highest y: 40 high art with 2 states has 20 high slices, so state 0 starts at 40 - 20 =
// 20 and state 1 at 0. With 39 the slice is 19.5 high and its start is cut down to 19. State 5 of
// 3 gives the slice of state 0, 60 - 20 = 40. The "$AppBar.Mail" item shows the whole art although
// it counts 2 slices, and a single state counts 0 slices.
TEST_F(BitmapItems, FilmstripSlicesInTheArtsOwnPixels) {
  struct Case {
    int artW, artH;
    std::uint32_t states, state;
    std::string id;
    std::uint32_t slices;
    Skin_Rect source;
  } cases[] = {
      {40, 40, 2, 0, "item", 2, {0, 20, 40, 20}},
      {40, 40, 2, 1, "item", 2, {0, 0, 40, 20}},
      {80, 80, 2, 1, "item", 2, {0, 0, 80, 40}},
      {41, 40, 2, 0, "item", 2, {0, 20, 41, 20}},
      {40, 39, 2, 0, "item", 2, {0, 19, 40, 19.5f}},
      {40, 60, 3, 5, "item", 3, {0, 40, 40, 20}},
      {40, 40, 2, 1, "$AppBar.Mail", 2, {0, 0, 40, 40}},
      {40, 40, 1, 0, "item", 0, {0, 0, 40, 40}},
  };
  for (const auto& c : cases) {
    // The size is part of the name, so rows with different art use different files; rows of one
    // size just rewrite the same picture.
    const std::string file = "strip" + std::to_string(c.artW) + "x" + std::to_string(c.artH) + ".png";
    bundle.Write_Image("Skins/T/" + file, skintest::Solid(c.artW, c.artH, Qt::blue));
    auto item = Make("<image id=\"i\"/>", {0, 0, 40, 20}, c.states, file, c.state, false, c.id);
    item->Attach_To_View_And_Load_If_Needed(&view);
    ASSERT_TRUE(item->Get_This_View_Already_Attached()) << file;
    EXPECT_EQ(item->Get_Currently_Addressable_Sub_Images(), c.slices) << file;
    // Starts as true, so the EXPECT_FALSE below also proves that the call wrote the flag.
    bool clipped = true, notLoaded = true;
    EXPECT_EQ(item->Get_Current_Source_Sub_Image_Source_Rect(&clipped, &notLoaded), c.source) << file << " state " << c.state;
    EXPECT_FALSE(notLoaded);
  }
  // The text names the width 41, so just the 41 wide row can log it, and it must do so once. The
  // 80 x 80 row is twice the rect both ways and keeps its ratio.
  EXPECT_EQ(controller.Count("****** NOTE: XML artwork image does not match XML for its dimention ratio. It was off by a few pixels. item is 41 but xml claimed 40 wide !"), 1);
}

TEST_F(BitmapItems, MissingArtLeavesTheItemUnattached) {
  auto item = Make("<image id=\"i\"/>", {0, 0, 40, 20}, 2, "nothing.png");
  item->Attach_To_View_And_Load_If_Needed(&view);
  EXPECT_FALSE(item->Get_This_View_Already_Attached());
  EXPECT_TRUE(controller.Logged_Containing("Missing or undesired artwork resource. Path = "));
  bool notLoaded = false;
  // Without art the item's own rect size stands in for the slice, and the flag tells the caller
  // that it is no real source. The clipped flag may be passed as null.
  EXPECT_EQ(item->Get_Current_Source_Sub_Image_Source_Rect(nullptr, &notLoaded), (Skin_Rect{0, 0, 40, 20}));
  EXPECT_TRUE(notLoaded);
  // Art outside the skin's folders is never looked up.
  auto escaping = Make("<image id=\"i\"/>", {0, 0, 4, 4}, 0, "../../../../etc/hostname");
  escaping->Attach_To_View_And_Load_If_Needed(&view);
  // The log proves nothing here, as nothing.png has already left the same message, so the attached
  // flag has to tell.
  EXPECT_FALSE(escaping->Get_This_View_Already_Attached());
}

// Attaching sizes the art from its file; the pixels are decoded the first time the image is asked
// for. Art whose header reads but whose pixels do not is attached, then draws nothing and is noted.
TEST_F(BitmapItems, ArtIsDecodedWhenFirstAskedFor) {
  bundle.Write_Image("Skins/T/film.png", skintest::Solid(40, 40, Qt::red));
  auto item = Make("<image id=\"i\"/>", {0, 0, 40, 20}, 2, "film.png");
  item->Attach_To_View_And_Load_If_Needed(&view);
  ASSERT_TRUE(item->Get_This_View_Already_Attached());
  EXPECT_EQ(item->Get_Currently_Addressable_Sub_Images(), 2u) << "sized from the file's header";
  // Has to be checked before Get_Item_Image, since that call decodes the file and raises the count
  // to 1.
  EXPECT_EQ(loader->Get_Skin_Cached_Chromakey()->Cached_Art_File_Count(), 0u) << "nothing decoded yet";
  bool notLoaded = true;
  EXPECT_EQ(item->Get_Current_Source_Sub_Image_Source_Rect(nullptr, &notLoaded), (Skin_Rect{0, 20, 40, 20}));
  // The flag is already false before the test first asks for the image: it speaks of attached art,
  // not of decoded pixels.
  EXPECT_FALSE(notLoaded);
  ASSERT_EQ(item->Get_Item_Image().size(), QSize(40, 40));
  EXPECT_EQ(item->Get_Item_Image().pixel(0, 0), QColor(Qt::red).rgb());
  EXPECT_EQ(loader->Get_Skin_Cached_Chromakey()->Cached_Art_File_Count(), 1u);

  // A PNG cut short after its header.
  const std::string whole = bundle.Write_Image("Skins/T/cut.png", skintest::Solid(40, 40, Qt::blue));
  // A PNG starts with an 8 byte signature and a 25 byte header chunk, 33 bytes in all. Cutting at
  // 60 keeps the size readable but loses the pixel data.
  std::filesystem::resize_file(whole, 60);
  auto cut = Make("<image id=\"c\"/>", {0, 0, 40, 20}, 2, "cut.png");
  cut->Attach_To_View_And_Load_If_Needed(&view);
  EXPECT_TRUE(cut->Get_This_View_Already_Attached());
  // This pair of log checks shows which step complains: attaching stays silent and asking for the
  // pixels logs. It works because nothing earlier in this test logs the same message.
  EXPECT_FALSE(controller.Logged_Containing("Missing or undesired artwork resource. Path = "));
  EXPECT_TRUE(cut->Get_Item_Image().isNull());
  EXPECT_TRUE(controller.Logged_Containing("Missing or undesired artwork resource. Path = "));
  EXPECT_TRUE(cut->Get_Item_Image().isNull()) << "asked again, it stays empty";
}

TEST_F(BitmapItems, NoContentViewYetMeansAttachLater) {
  bundle.Write_Image("Skins/T/a.png", skintest::Solid(4, 4, Qt::red));
  auto item = Make("<image id=\"i\"/>", {0, 0, 4, 4}, 0, "a.png");
  // Set before the attach, which then gives up without an error. The item keeps no trace that
  // stops a later try, so the same call succeeds once the flag is back.
  view.content = false;
  item->Attach_To_View_And_Load_If_Needed(&view);
  EXPECT_FALSE(item->Get_This_View_Already_Attached());
  EXPECT_TRUE(controller.Logged("Window content view nil. Will simulate 're-attach' NSView later."));
  view.content = true;
  item->Attach_To_View_And_Load_If_Needed(&view);
  EXPECT_TRUE(item->Get_This_View_Already_Attached());
  // The redraw rect is the item's rect grown by 1 on each side: 0 - 1 = -1 for the origin and 4 +
  // 2 = 6 for the size.
  EXPECT_EQ(view.dirty.back(), (Skin_Rect{-1, -1, 6, 6}));
}

// Looks are found by name: from "x" the hover look is "X_over" and the press look "x_ldown",
// whatever the case of the letters. No art is written and the view is null, because the state
// names are enough.
TEST_F(BitmapItems, HoverAndPressLooks) {
  auto item = Make(R"(<image id="i"><state name="x"/><state name="X_over"/><state name="x_ldown"/></image>)", {0, 0, 4, 4}, 3, "a.png");
  // No state here has the number 9, so the checks below also prove that both outputs were written.
  std::uint32_t before = 9, after = 9;
  EXPECT_TRUE(item->Get_Item_State_For_Hover_Enter(nullptr, &before, &after));
  EXPECT_EQ(before, 0u);
  EXPECT_EQ(after, 1u);
  EXPECT_TRUE(item->Get_Item_State_For_Mouse_Press(nullptr, &before, &after));
  EXPECT_EQ(after, 2u);
  item->Set_Item_State_Via_Enum_With_Unhide_Redraw(1, nullptr, true);
  EXPECT_FALSE(item->Get_Item_State_For_Hover_Enter(nullptr, &before, &after));
  // `after` still held 2 from the press, so even a call that returns false writes it, here with
  // the current state 1.
  EXPECT_EQ(after, 1u);

  // A "state" without attributes takes a number but no list entry.
  auto gap = Make(R"(<image id="i"><state name="a"/><state/><state name="c"/></image>)", {0, 0, 4, 4}, 3, "a.png");
  // List position and state number part ways here: "c" sits at index 1 but is state 2. Fatal on a
  // wrong size, because the next line reads index 1.
  ASSERT_EQ(gap->Get_Total_Abstract_State_List()->size(), 2u);
  EXPECT_EQ((*gap->Get_Total_Abstract_State_List())[1].Get_Abstract_Enumerated_State(), 2u);
  // State 2 lies past the end of the two-entry list, so a lookup that used the state number as an
  // index would read outside it.
  gap->Set_Item_State_Via_Enum_With_Unhide_Redraw(2, nullptr, true);
  EXPECT_FALSE(gap->Get_Item_State_For_Hover_Enter(nullptr, &before, &after));
}

TEST_F(BitmapItems, StateChangesRedrawTheGrownRect) {
  bundle.Write_Image("Skins/T/s.png", skintest::Solid(10, 20, Qt::green));
  auto item = Make(R"(<image id="i"><state name="a"/><state name="b"/></image>)", {5, 5, 10, 10}, 2, "s.png");
  // Two states allow the numbers 0 and 1, so 2 is refused.
  EXPECT_FALSE(item->Set_Item_State_Via_Enum_Redraw_If_Changed(2, &view));
  // Not attached yet: a visible item is attached by its first state change.
  EXPECT_TRUE(item->Set_Item_State_Via_Enum_Redraw_If_Changed(1, &view));
  EXPECT_TRUE(item->Get_This_View_Already_Attached());
  // Attaching has asked for a redraw of its own, which must not count in the checks that follow.
  view.dirty.clear();
  // True means that the state number is valid, not that anything changed.
  EXPECT_TRUE(item->Set_Item_State_Via_Enum_Redraw_If_Changed(1, &view));
  EXPECT_TRUE(view.dirty.empty()) << "the same state changes nothing";
  EXPECT_TRUE(item->Set_Item_State_Via_Enum_Redraw_If_Changed(0, &view));
  // {5, 5, 10, 10} grown by 1 on each side gives {4, 4, 12, 12}. Comparing the whole list also
  // proves that one change asks for one redraw.
  EXPECT_EQ(view.dirty, (std::vector<Skin_Rect>{{4, 4, 12, 12}}));
}

TEST_F(BitmapItems, HidingKeepsOrReleasesTheArt) {
  bundle.Write_Image("Skins/T/h.png", skintest::Solid(4, 4, Qt::green));
  auto item = Make("<image id=\"i\"/>", {0, 0, 4, 4}, 0, "h.png");
  item->Attach_To_View_And_Load_If_Needed(&view);
  item->Change_Image_Hidden_Status_Lightweight_Style(true, &view, false);
  EXPECT_TRUE(item->Get_Hidden_From_Drawing_Status());
  EXPECT_FALSE(item->Get_Item_Image().isNull()) << "a lightweight hide keeps the art";
  bool hidden = false;
  // A hidden item reports an empty rect, and the flag tells this apart from an item that really
  // has no size.
  EXPECT_EQ(item->Get_Resized_Location_Rect(&hidden), (Skin_Rect{}));
  EXPECT_TRUE(hidden);
  // The item is hidden already, yet this call must not stop at "nothing changed": it still has to
  // mark the hide as persistent and let go of the art.
  item->Change_Image_Hidden_Status_And_Redraw_If_Changed(true, &view);
  EXPECT_TRUE(item->Get_Persistently_Hidden_From_Drawing());
  EXPECT_TRUE(item->Get_Item_Image().isNull()) << "a persistent hide releases the art";
  EXPECT_FALSE(item->Get_This_View_Already_Attached());
  // One call undoes both kinds of hide. It needs the view, because the item was detached and has
  // to attach again.
  item->Change_Image_Hidden_Status_And_Redraw_If_Changed(false, &view);
  EXPECT_FALSE(item->Get_Hidden_From_Drawing_Status());
  EXPECT_TRUE(item->Get_This_View_Already_Attached()) << "showing reloads the art";
  EXPECT_FALSE(item->Get_Item_Image().isNull());
}

// The sizes 4x4, 2x2 and 2x3 all differ, so the size alone shows which image the item holds.
TEST_F(BitmapItems, ImageSwapsNeedLoadedArtAndARealImage) {
  bundle.Write_Image("Skins/T/w.png", skintest::Solid(4, 4, Qt::green));
  auto never = Make("<image id=\"i\"/>", {0, 0, 4, 4}, 0, "w.png");
  // A swap on an item that was never attached does not attach it.
  never->Swap_Image_And_Redraw_If_Needed(skintest::Solid(2, 2, Qt::red), &view);
  EXPECT_FALSE(never->Get_This_View_Already_Attached());
  auto item = Make("<image id=\"i\"/>", {0, 0, 4, 4}, 0, "w.png");
  item->Attach_To_View_And_Load_If_Needed(&view);
  // A null image is ignored and the current art stays.
  item->Swap_Image_And_Redraw_If_Needed(QImage(), &view);
  EXPECT_EQ(item->Get_Item_Image().size(), QSize(4, 4));
  item->Swap_Image_And_Redraw_If_Needed(skintest::Solid(2, 3, Qt::red), &view);
  EXPECT_EQ(item->Get_Item_Image().size(), QSize(2, 3));
  item->Unswap_Image_And_Redraw_If_Needed(&view);
  EXPECT_EQ(item->Get_Item_Image().size(), QSize(4, 4));
}

// Strength numbers in the state names prove the order: falling numbers mean reversed, and names
// without numbers or a single state prove nothing. "Highest" and "lowest" refer to state numbers,
// so in the second row "disabled" is state 3 of 0 to 3 and sets the highest flag. "Strength4"
// shows that case does not matter.
TEST_F(BitmapItems, SignalMeterOrder) {
  struct Case {
    const char* states;
    bool reversed, highestDisabled, lowestDisabled;
  } cases[] = {
      {R"(<state name="disabled"/><state name="strength0"/><state name="strength1"/><state name="strength5"/>)", false, false, true},
      {R"(<state name="strength5"/><state name="strength1"/><state name="strength0"/><state name="disabled"/>)", true, true, false},
      {R"(<state name="strength5"/><state name="Strength4"/>)", true, false, false},
      {R"(<state name="high"/><state name="low"/>)", false, false, false},
      {R"(<state name="only"/>)", false, false, false},
  };
  for (const auto& c : cases) {
    std::string xml = std::string(R"(<image id="m">)") + c.states + "</image>";
    auto probe = app::XML_Scan::tree_With_Data(xml);
    std::uint32_t n = 0;
    // The state count is taken from the parsed row, so it follows when a row's states are edited.
    for (int i = 0; i < probe->childAtIndex(0)->count(); ++i) ++n;
    auto item = Make(xml, {0, 0, 4, 4}, n, "m.png");
    // Both start as true, so a false result proves that the call wrote them.
    bool hi = true, lo = true;
    EXPECT_EQ(item->Determine_Proven_Reverse_Order_Powerbars(&hi, &lo), c.reversed) << c.states;
    EXPECT_EQ(hi, c.highestDisabled) << c.states;
    EXPECT_EQ(lo, c.lowestDisabled) << c.states;
  }
}

// The three pixels are an odd red, pure green and magenta. The first row's own colour 200, 10, 10
// clears just the red pixel. The second row asks for 255, 0, 255, but with 0 and 255 among its
// components that colour is passed over and the default green is cleared, as in the third row,
// which names no colour.
TEST_F(BitmapItems, OwnChromaKeyColourOnlyWithoutZeroOrFullComponents) {
  QImage art = skintest::Solid(3, 1, QColor(200, 10, 10));
  art.setPixelColor(1, 0, QColor(0, 255, 0));
  art.setPixelColor(2, 0, QColor(255, 0, 255));
  bundle.Write_Image("Skins/T/key.bmp", art);
  struct Case {
    const char* attributes;
    std::vector<int> alphas;
  } cases[] = {
      {R"(maskColorRed="200" maskColorGreen="10" maskColorBlue="10")", {0, 255, 255}},
      {R"(maskColorRed="255" maskColorGreen="0" maskColorBlue="255")", {255, 0, 255}},
      {R"(transparent="true")", {255, 0, 255}},
  };
  // The rows share one file and one loader but not one key colour, so art keyed for one row must
  // not be handed to the next.
  for (const auto& c : cases) {
    auto item = Make(std::string(R"(<image id="k" )") + c.attributes + "/>", {0, 0, 3, 1}, 0, "key.bmp", 0, true);
    item->Attach_To_View_And_Load_If_Needed(&view);
    const QImage& shown = item->Get_Item_Image();
    ASSERT_FALSE(shown.isNull()) << c.attributes;
    for (int x = 0; x < 3; ++x) EXPECT_EQ(qAlpha(shown.pixel(x, 0)), c.alphas[x]) << c.attributes << " x " << x;
  }
}

TEST_F(BitmapItems, ItemsOfOneFilmstripShareOneDecode) {
  // 80 high art with 4 states gives 20 high slices, the height of the items' rect. The green
  // corner pixel is the default key colour and tells keyed art from plain art.
  QImage film = skintest::Solid(40, 80, Qt::blue);
  film.setPixelColor(0, 0, QColor(0, 255, 0));
  bundle.Write_Image("Skins/T/film.png", film);
  std::vector<std::shared_ptr<Bitmap_Skin_Object>> keyed, plain;
  for (int i = 0; i < 3; ++i) {
    keyed.push_back(Make("<image id=\"k\"/>", {0, 0, 40, 20}, 4, "film.png", std::uint32_t(i), true));
    plain.push_back(Make("<image id=\"p\"/>", {0, 0, 40, 20}, 4, "film.png", std::uint32_t(i), false));
  }
  // Keyed items attach first, so the plain ones would show a cleared corner if keying changed the
  // shared pixels.
  for (auto* list : {&keyed, &plain})
    for (auto& item : *list) item->Attach_To_View_And_Load_If_Needed(&view);
  for (int i = 1; i < 3; ++i) {
    // Equal cache keys mean that the QImage objects refer to the same pixel data, not just to
    // equal pictures.
    EXPECT_EQ(keyed[i]->Get_Item_Image().cacheKey(), keyed[0]->Get_Item_Image().cacheKey());
    EXPECT_EQ(plain[i]->Get_Item_Image().cacheKey(), plain[0]->Get_Item_Image().cacheKey());
  }
  EXPECT_EQ(qAlpha(keyed[0]->Get_Item_Image().pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(plain[0]->Get_Item_Image().pixel(0, 0)), 255) << "items without the mask keep the key colour";
  // The count is of files, so the keyed and the plain picture of film.png together make 1.
  EXPECT_EQ(loader->Get_Skin_Cached_Chromakey()->Cached_Art_File_Count(), 1u);
}

TEST_F(BitmapItems, RemappedArtThroughTheOwningTree) {
  bundle.Write_Image("Skins/T/plain.png", skintest::Solid(4, 4, Qt::green));
  bundle.Write_Image("Skins/T/art/hot.png", skintest::Solid(6, 6, Qt::red));
  auto built = skintest::Build_Tree(
      controller,
      skintest::Description(R"(<image id="R" x="0" y="0" w="4" h="4" file="plain.png" zorder="0"/>)",
                            R"(<skin_Remappings><resource_Remap id="Hot"><state value="0" newpath="$Skin_Main_XML\art\hot.png"/></resource_Remap></skin_Remappings>)"));
  // The tree is placed in the loader's main window, so that the item's remaps can be reached from
  // there.
  loader->Get_Main_Window_Ref()->skin_Fullsize[0] = built.tree;
  controller.loader = loader.get();
  auto* item = built.Get<Bitmap_Skin_Object>("image:cdma grouping:R");
  ASSERT_TRUE(item);
  item->Set_Interface_Skin_Loading(loader.get());
  item->Attach_To_View_And_Load_If_Needed(&view);
  EXPECT_EQ(item->Get_Item_Image().size(), QSize(4, 4));
  // The remap is declared as "Hot" and asked for as "hot", so case does not matter. Its backslash
  // path leads to art/hot.png in the bundle, and the 6x6 size proves that this file was loaded.
  item->Reattach_Highlighted_Image_Using_Art_Name(std::string("hot"), &view);
  EXPECT_EQ(item->Get_Item_Image().size(), QSize(6, 6));
  item->Unswap_Artwork_Resource_Path(&view);
  EXPECT_EQ(item->Get_Item_Image().size(), QSize(4, 4));
  // The loader outlives this test's local tree, so the tree is taken out while the view and the
  // controller still exist.
  loader->Get_Main_Window_Ref()->skin_Fullsize[0].reset();
}

}  // namespace
