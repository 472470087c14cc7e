// Malformed descriptions never crash the loader, the walks or the items: a bounded, reproducible
// loop of mutations (truncations, flipped bytes, unknown elements, absurd numbers, deep nesting)
// over the test descriptions, each built in both window sizes and then used through the item
// protocol.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "skin/Bitmap_Skin_Object.h"
#include "support/Skin_Tree_Builder.h"

namespace {

// Reads a whole fixture into memory. The AIRDECK_TEST_AREA_DIR environment variable must be set. A
// file that cannot be opened comes back as an empty string and not as an error, so the caller has
// to check the size.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(std::getenv("AIRDECK_TEST_AREA_DIR")) + "/tests/fixtures/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds `xml` in both sizes and exercises every item it produced.
void Exercise(skintest::Fake_Controller& controller, const std::string& xml) {
  // Nothing here looks at the build's `attached` flag or at any return value: the calls run on
  // whatever tree came back, and the check is simply that each of them returns.
  for (std::uint32_t mode : {0u, 1u}) {
    auto b = skintest::Build_Tree(controller, xml, mode);
    b.tree->Attach_UIPanel_Window_Objects_To_Main_Dictionary(mode, 0, "GPS.Slider", "GPS_Background", -1, 1, false);
    b.tree->Reposition_All_Non_Background_Items_Globally_Using_Offset(mode, 0, 19.0, 0.0);
    std::optional<std::string> folder, file;
    bool absolute = false;
    b.tree->Lookup_Resource_Path_Override("signal,", std::nullopt, std::nullopt, false, 7, &folder, &file, &absolute, nullptr);
    for (const auto& item : b.tree->Get_Window_Hit_Region_Items()) {
      item->Detect_Point_Inside_Item({10, 10});
      item->Get_Current_Center_In_View(nullptr);
      item->Reveal_Tooltip(nullptr);
      int x = 0, y = 0;
      item->Get_Original_X_Y_Offset_Of_Panel_Item(&x, &y);
      item->Set_Item_Location_Offset_X_Y_Redraw_If_Changed(3, -4, nullptr);
      // The state calls exist only on bitmap items, so items of other types stop after the common
      // protocol above.
      if (auto* bitmap = dynamic_cast<skin::Bitmap_Skin_Object*>(item.get())) {
        bitmap->Get_Current_Source_Sub_Image_Source_Rect(nullptr, nullptr);
        std::uint32_t p, n;
        bitmap->Get_Item_State_For_Hover_Enter(nullptr, &p, &n);
        bitmap->Get_Item_State_For_Mouse_Press(nullptr, &p, &n);
        bitmap->Set_Item_State_Via_Enum_With_Unhide_Redraw(1, nullptr, true);
        bitmap->Determine_Proven_Reverse_Order_Powerbars(nullptr, nullptr);
        bitmap->Extract_Tooltip_Via_State_From_XML_Element(0);
      }
    }
  }
}

// Returns a changed copy of `base`. The generator is taken by reference so that each call goes on
// with the sequence; a copy would repeat the same mutation. When a search below finds no place to
// edit, the text comes back as it was.
std::string Mutate(const std::string& base, std::mt19937& rng) {
  static const char* const absurd[] = {"1e308", "-1e308", "4294967296", "-99999999999", "$$", "$", "NaN", "inf",
                                       "0x7fffffff", "1e-320", "", "99999999999999999999999"};
  static const char* const inserts[] = {"<unknown/>", "<texts><timer/></texts>", "<grouping><groupingstate/></grouping>",
                                        "<UIPanel/>", "<image/>", "<state/>", "<!-- c -->", "text", "<texts>",
                                        "</window>", "<grouping><groupingstate extranames=\";;;;\"/></grouping>"};
  std::string s = base;
  std::uniform_int_distribution<size_t> at(0, s.size() - 1);
  switch (rng() % 5) {
    case 0:  // truncation
      // The new length is at most size - 1, so at least one byte is cut: a 10-byte text keeps 0 to
      // 9 bytes.
      s.resize(at(rng));
      break;
    case 1:  // flipped bytes
      // The three positions are drawn independently and may coincide, so at most three bytes
      // change.
      for (int i = 0; i < 3; ++i) s[at(rng)] = static_cast<char>(rng() % 256);
      break;
    case 2: {  // an absurd number in place of one attribute value
      size_t q = s.find("=\"", at(rng));
      // No attribute starts after the random offset, so take the first one in the text.
      if (q == std::string::npos) q = s.find("=\"");
      size_t end = s.find('"', q + 2);
      // q + 2 steps over the equals sign and the opening quote. In x="12", q is 1, the value
      // starts at 3 and the closing quote is at 5, so 5 - 1 - 2 = 2 characters are replaced.
      // Without a closing quote the text is left alone.
      if (end != std::string::npos) s.replace(q + 2, end - q - 2, absurd[rng() % std::size(absurd)]);
      break;
    }
    case 3: {  // an element inserted where an element starts
      // Closing tags start with the same character, so the insert can also land just before one,
      // as the last child of its parent.
      size_t lt = s.find('<', at(rng));
      if (lt != std::string::npos) s.insert(lt, inserts[rng() % std::size(inserts)]);
      break;
    }
    default: {  // deep nesting inside a grouping state
      std::string deep;
      // Each pass opens two elements, so the button ends up 120 elements deep; the second loop
      // closes them in matching order.
      for (int i = 0; i < 60; ++i) deep += "<grouping id=\"g\"><groupingstate name=\"s\">";
      deep += "<imagebutton id=\"D\" x=\"1\" y=\"1\" w=\"1\" h=\"1\" file=\"d.png\" zorder=\"9\"/>";
      for (int i = 0; i < 60; ++i) deep += "</groupingstate></grouping>";
      // Inserting before the first closing window tag puts the nest inside that window.
      size_t w = s.find("</window>");
      if (w != std::string::npos) s.insert(w, deep);
      break;
    }
  }
  return s;
}

TEST(MalformedDescriptions, BoundedMutationLoopNeverCrashes) {
  skintest::Fake_Controller controller;
  std::vector<std::string> fixtures{Fixture("rich_config.xml"),
                                    skintest::Description(R"(<imagebutton id="B" x="1" y="2" w="3" h="4" file="b.png" zorder="1"/>)")};
  // Stops here if the fixture was not read, since the rounds below would otherwise have almost
  // nothing to mutate.
  ASSERT_GT(fixtures[0].size(), 1000u);
  // The unmutated descriptions go first, so a failure here is not down to a mutation.
  for (const auto& f : fixtures) Exercise(controller, f);
  auto rich = skintest::Build_Tree(controller, fixtures[0]);
  EXPECT_TRUE(rich.attached) << ::testing::PrintToString(controller.console);
  // The fixed seed repeats the same rounds on every run with a given standard library; the
  // distributions in Mutate may draw differently under another one.
  std::mt19937 rng(20261217);
  for (int round = 0; round < 400; ++round) {
    // Even rounds start from the rich fixture, odd rounds from the one-button description.
    const std::string& base = fixtures[size_t(round) % fixtures.size()];
    std::string mutated = Mutate(base, rng);
    if (round % 7 == 0) mutated = Mutate(mutated, rng);
    SCOPED_TRACE("round " + std::to_string(round));
    Exercise(controller, mutated);
    // Emptied each round so that the messages of 400 builds do not pile up in the controller.
    controller.debug.clear(), controller.console.clear();
  }
}

// The readers' results are not compared with anything; the test passes when every call returns.
TEST(MalformedDescriptions, LoaderReadersTakeAnyAttributeText) {
  skintest::Fake_Controller controller;
  auto loader = skin::Interface_Skin_Loading::Create_With_Fonts({});
  for (const char* value : {"1e308", "-1e308", "nan", "$-0", "  ", "\xff\xfe", "4294967295.9"}) {
    // Green and blue stay valid, so red alone carries the odd value into the colour reader.
    std::string xml = std::string("<e x=\"") + value + "\" y=\"" + value + "\" w=\"" + value + "\" h=\"" + value +
                      "\" zorder=\"" + value + "\" size=\"" + value + "\" colorRed=\"" + value + "\" colorGreen=\"1\" colorBlue=\"1\"/>";
    auto tree = app::XML_Scan::tree_With_Data(xml);
    // Text the parser rejects yields no element to read, so that value is passed over without
    // failing the test.
    if (!tree) continue;
    auto e = tree->childAtIndex(0);
    loader->Extract_NSRect_From_XML_Element(e, nullptr);
    loader->Extract_Z_Order_From_XML_Element(e, nullptr);
    loader->Extract_Font_Size_From_XML_Element(e, nullptr);
    std::uint32_t r, g, b;
    loader->Extract_Rgb_Colors(e, &r, &g, &b);
  }
}

}  // namespace
