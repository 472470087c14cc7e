// The value readers of the skin loader: geometry forms, scalars, booleans, colours, fonts, states
// and art sizes, with their defaults, failure flags and messages.
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Value_Conversions.h"
#include "support/Skin_Test_Host_View.h"
#include "support/Skin_Test_Support.h"

using skin::Interface_Skin_Loading;
using skin::Skin_Rect;

namespace {

// Checks the skin loader's value readers against tables of small XML elements. The fixture holds a
// loader built on a fixed font table and a controller whose captured log lines the tests read
// back. A typical row is parsed by Element, handed to one reader with its failure flag starting at
// false, and compared on value, flag and sometimes message. Free functions for numbers and names
// are tested without the fixture, and one test builds a loader on the system's real fonts instead.
// Where rows share a message, the console is cleared before each, so a line left by one row cannot
// decide the next.
class SkinValueReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed table keeps the font tests independent of the machine. Lucida Grande is given no
    // oblique style on purpose of the rows that ask for one: FontFacesByInstalledStyles expects
    // those to land on Helvetica codes.
    loader = Interface_Skin_Loading::Create_With_Fonts(
        {{"Helvetica", {"Regular", "Bold", "Oblique", "Bold Oblique"}}, {"Lucida Grande", {"Regular", "Bold"}}});
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the loader
    // without checking it for null.
    ASSERT_TRUE(loader);
  }
  // The first element of `xml`.
  app::XML_Scan::Ref Element(const std::string& xml) {
    auto tree = app::XML_Scan::tree_With_Data(xml);
    // This has to be an EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that returns one. The null fallback below covers the failed parse.
    EXPECT_TRUE(tree);
    return tree ? tree->childAtIndex(0) : nullptr;
  }
  // Declared before the loader, so it is built first and destroyed last, and the loader never
  // outlives the controller that collects its messages.
  skintest::Fake_Controller controller;
  std::unique_ptr<Interface_Skin_Loading> loader;
};

// One leading dollar sign is skipped and the rest must be a complete number, so "$42" gives 42
// while "$$4" gives 0 with a warning. Blanks on either side, trailing letters, hex and "nan" are
// refused the same way. The long digit strings guard the step from integer to floating arithmetic:
// 9999999999 exceeds 32 bits and -99999999999999999999 exceeds 64, yet both must convert without a
// warning.
TEST(SkinNumberSyntax, LeadingDollarIntegersFloatsAndJunk) {
  skintest::Fake_Controller controller;
  struct Case {
    const char* text;
    double value;
    bool warned;
  } cases[] = {
      {"42", 42, false},        {"$42", 42, false},  {"-7.5", -7.5, false}, {"1e3", 1000, false},
      {"$$4", 0, true},         {"4px", 0, true},    {"", 0, true},         {" 4", 0, true},
      {"0x10", 0, true},        {"nan", 0, true},    {"9999999999", 9999999999.0, false},
      // Signs, leading zeros and digit counts around the plain-integer path.
      {"+5", 5, false},         {"-0", 0, false},    {"007", 7, false},     {"$-3", -3, false},
      {"-", 0, true},           {"+", 0, true},      {"$", 0, true},        {"4 ", 0, true},
      {"--4", 0, true},         {"$+12", 12, false}, {"123456789012345678", 123456789012345678.0, false},
      {"1234567890123456789", 1234567890123456789.0, false},
      {"-99999999999999999999", -99999999999999999999.0, false},
  };
  for (const auto& c : cases) {
    controller.console.clear();
    EXPECT_DOUBLE_EQ(skin::Convert_Number_From_String(c.text), c.value) << c.text;
    // The flag is compared in both directions, so a good number that logs this sentence fails the
    // test just as a bad one that stays silent does.
    EXPECT_EQ(controller.Logged(std::string("SERIOUS WARNING : CAUTION : String conversion failed : Couldn't convert ") +
                                c.text + " to a NSNumber"),
              c.warned)
        << c.text;
  }
}

// Checks the loader's name matching against the general compare from fnd, which serves as the
// reference. Byte length is no shortcut for a mismatch: "grouping\xC5\xBFtate" takes 14 bytes and
// "groupingstate" 13, yet they must match because the long s folds to s.
TEST(SkinElementNames, NameMatchingAgreesWithTheFullCaseInsensitiveCompare) {
  // Plain ASCII, then characters outside ASCII that fold to ASCII letters (the long s, the Kelvin
  // sign), letters that do not, and malformed UTF-8.
  const char* const texts[] = {
      "grouping", "GroupingState", "groupingstate", "GROUPING", "group", "groupings", "", "image", "imagebutton",
      "Text", "texts", "UIPanel", "uipanel", "grouping\xC5\xBFtate", "\xE2\x84\xAA" "ey", "\xC3\xA9" "cran",
      "\xC3\x89" "CRAN", "grou\xFFping", "\xC5\xBF", "groupingstates", "groupingst", "GROUPINGSTATE\xC5\xBF",
      "groupin\xC5\xBF"};
  // The literals are split after the escapes because a hex escape takes every hex digit that
  // follows it; without the split, the c of "cran" would become part of the escape.
  const char* const names[] = {"grouping", "groupingstate", "image", "text", "texts",
                               "UIPanel",  "key",           "\xC3\xA9" "cran", "s", ""};
  // Each text is paired with each name, so a new entry in either list is covered without writing
  // an expected answer for it.
  for (const char* text : texts)
    for (const char* name : names)
      EXPECT_EQ(skin::Named_Ignoring_Case(text, name), fnd::equalsIgnoringCase(text, name)) << text << " / " << name;
  for (const char* text : texts) {
    // The expected kind is 1 for "grouping", 2 for "groupingstate" and 0 for any other text,
    // worked out with the reference compare.
    const int kind = fnd::equalsIgnoringCase(text, "grouping") ? 1 : fnd::equalsIgnoringCase(text, "groupingstate") ? 2 : 0;
    EXPECT_EQ(skin::Grouping_Name_Kind(text), kind) << text;
  }
  // These fixed answers hold even if the matcher and the reference were to go wrong in the same
  // way. The last one shows that a shared prefix is not a match.
  EXPECT_TRUE(skin::Named_Ignoring_Case("grouping\xC5\xBFtate", "groupingstate"));
  EXPECT_TRUE(skin::Named_Ignoring_Case("\xE2\x84\xAA" "ey", "key"));
  EXPECT_FALSE(skin::Named_Ignoring_Case("groupingstate", "grouping"));
}

// The clamp has to come before the conversion, since casting a double that does not fit the
// unsigned type is undefined in C++. So -2 becomes 0, 7.9 loses its fraction and becomes 7, and
// 4294967296, one past the largest value, becomes 4294967295.
TEST(SkinNumberSyntax, UnsignedValuesAreClampedAndTruncated) {
  struct Case {
    double in;
    std::uint32_t out;
  } cases[] = {{-2, 0}, {7.9, 7}, {0, 0}, {4294967295.0, 4294967295u}, {4294967296.0, 4294967295u}, {1e30, 4294967295u}};
  for (const auto& c : cases) EXPECT_EQ(skin::Clamp_To_Unsigned(c.in), c.out) << c.in;
}

// Runs five geometry forms through one table. A row that fails must also give back a default rect,
// so no partly read coordinates reach the caller.
TEST_F(SkinValueReaders, RectsSpansPanelsAndContainers) {
  struct Case {
    const char* xml;
    int form;  // 0 rect, 1 span, 2 UIPanel position, 3 container position, 4 expansion
    bool fails;
    Skin_Rect rect;
  } cases[] = {
      {R"(<e x="1" y="2" w="3" h="4"/>)", 0, false, {1, 2, 3, 4}},
      {R"(<e x="$1.5" y="2" w="3" h="4"/>)", 0, false, {1.5, 2, 3, 4}},
      {R"(<e y="2" w="3" h="4"/>)", 0, true, {}},
      {R"(<e x="1" y="2" h="4"/>)", 0, true, {}},
      {R"(<e x="1" y="2" w="3"/>)", 0, true, {}},
      {R"(<e xstart="10" ystart="5" xend="4" yend="25"/>)", 1, false, {10, 5, 0, 20}},
      {R"(<e xstart="10" ystart="5" xend="40" yend="25"/>)", 2, false, {10, 5, 40, 25}},
      {R"(<e xstart="10" ystart="5" xend="40"/>)", 2, true, {}},
      {R"(<e x="10" y="5" w="40"/>)", 3, false, {10, 5, 40, 20}},
      {R"(<e xEx="1" yEx="2" wEx="3" hEx="4"/>)", 4, false, {1, 2, 3, 4}},
      {R"(<e xEx="1" yEx="2" wEx="3"/>)", 4, true, {}},
  };
  for (const auto& c : cases) {
    auto e = Element(c.xml);
    bool failed = false;
    Skin_Rect r;
    switch (c.form) {
      case 0: r = loader->Extract_NSRect_From_XML_Element(e, &failed); break;
      // The span form subtracts start from end and stops at zero: x from 10 to 4 gives width 0
      // rather than -6, and y from 5 to 25 gives height 20.
      case 1: r = loader->Extract_Origin_NSRect_From_XML_Element(e, &failed); break;
      // For a panel, xend and yend arrive as the width and height without subtraction, so 10, 5,
      // 40, 25 comes back as exactly those four numbers.
      case 2: r = loader->Extract_NSRect_From_XML_As_Panel_Element(e, false, &failed); break;
      // With the second argument true the element is read as a container with x, y, w and h, and a
      // missing h becomes 20 without setting the failure flag.
      case 3: r = loader->Extract_NSRect_From_XML_As_Panel_Element(e, true, &failed); break;
      default: r = loader->Extract_Expansion_NSRect_From_XML_Element(e, &failed); break;
    }
    EXPECT_EQ(failed, c.fails) << c.xml;
    EXPECT_EQ(r, c.rect) << c.xml;
  }
}

// Compares how loudly each missing attribute is reported. The calls that only look at messages
// pass a null flag, which the readers accept.
TEST_F(SkinValueReaders, MissingWidthOrHeightIsLoggedWithTheId) {
  loader->Extract_NSRect_From_XML_Element(Element(R"(<e id="Knob" x="1" y="2" h="4"/>)"), nullptr);
  EXPECT_TRUE(controller.Logged("Bad XML : Extract_NSRect_or_NSSize_From_XML_Element :Expected rectagle, not mere point for item"));
  EXPECT_TRUE(controller.Logged("the XML id lacking width = Knob"));
  loader->Extract_NSRect_From_XML_Element(Element(R"(<e x="1" y="2" w="4"/>)"), nullptr);
  EXPECT_TRUE(controller.Logged("Bad XML : Extract_NSRect_or_NSSize_From_XML_Element :Expected rectagle with height, not mere point for item"));
  // The element above has no id, so the line that would name it must be left out altogether.
  EXPECT_FALSE(controller.Logged_Containing("the XML id lacking height"));
  // The same missing height in a container is worded as "Poor XML" instead of "Bad XML", because
  // there a height of 20 is filled in and reading goes on.
  loader->Extract_NSRect_From_XML_As_Panel_Element(Element(R"(<e id="Box" x="1" y="2" w="4"/>)"), true, nullptr);
  EXPECT_TRUE(controller.Logged("Poor XML : Extract_NSRect_or_NSSize_From_XML_Element : Desired rectagle with height, not mere point and width"));
  EXPECT_TRUE(controller.Logged("the XML id lacking specific height = Box"));
  // Emptied here so the check for silence below sees only what the next call writes.
  controller.debug.clear();
  bool failed = false;
  loader->Extract_NSRect_From_XML_Element(Element(R"(<e id="P" y="2" w="3" h="4"/>)"), &failed);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(controller.debug.empty()) << "a missing coordinate fails silently";
}

TEST_F(SkinValueReaders, SizesFromXYOrWidthAndHeight) {
  struct Case {
    const char* xml;
    bool fails;
    skin::Skin_Size size;
  } cases[] = {
      {R"(<region x="442" y="290"/>)", false, {442, 290}},
      {R"(<region w="442" h="290"/>)", false, {442, 290}},
      {R"(<region y="290" w="442"/>)", true, {}},
      {R"(<region w="442"/>)", true, {}},
  };
  // A size needs a full pair, either x with y or w with h. The rows with y and w, or with w alone,
  // fail and give a default size, since one pair is not completed from the other.
  for (const auto& c : cases) {
    bool failed = false;
    EXPECT_EQ(loader->Extract_NSSize_From_XML_Element(Element(c.xml), &failed), c.size) << c.xml;
    EXPECT_EQ(failed, c.fails) << c.xml;
  }
}

TEST_F(SkinValueReaders, ScalarsWithDefaultsAndClamping) {
  struct Case {
    const char* xml;
    int which;  // 0 zorder, 1 frames, 2 ticksperframe, 3 size
    std::uint32_t value;
    bool fails;
  } cases[] = {
      {"<e/>", 0, 3, true},           {R"(<e zorder="-2"/>)", 0, 0, false}, {R"(<e zorder="7.9"/>)", 0, 7, false},
      {R"(<e zorder="$5"/>)", 0, 5, false}, {R"(<e zorder="99999999999"/>)", 0, 4294967295u, false},
      {"<e/>", 1, 1, true},           {R"(<e frames="12"/>)", 1, 12, false},
      {"<e/>", 2, 8, true},           {R"(<e ticksperframe="3"/>)", 2, 3, false},
      {"<e/>", 3, 12, true},          {R"(<e size="9.5"/>)", 3, 9, false},
      {R"(<e zorder="abc"/>)", 0, 0, false},
  };
  for (const auto& c : cases) {
    auto e = Element(c.xml);
    bool failed = false;
    std::uint32_t v = c.which == 0   ? loader->Extract_Z_Order_From_XML_Element(e, &failed)
                      : c.which == 1 ? loader->Extract_Animation_Frames_From_XML_Element(e, &failed)
                      : c.which == 2 ? loader->Extract_Animation_Frame_Delay_From_XML_Element(e, &failed)
                                     : loader->Extract_Font_Size_From_XML_Element(e, &failed);
    EXPECT_EQ(v, c.value) << c.xml;
    EXPECT_EQ(failed, c.fails) << c.xml;
  }
}

// Both word readers ignore case and tell two failures apart. A missing attribute sets the flag
// quietly, while an unknown word sets the flag and logs a warning. Alignment is 0 for left, 1 for
// center and 2 for right, and falls back to 0.
TEST_F(SkinValueReaders, AlignmentAndBooleanWords) {
  const std::string badAlignment =
      "SERIOUS WARNING : Bad XML : a text alignment attribute element was bad (neither left right or center). Defaulting to left.";
  const std::string badBoolean =
      "SERIOUS WARNING : Bad XML : a boolean attribute element was bad (neither true nor false). Defaulting to false.";
  struct Align {
    const char* xml;
    std::uint32_t value;
    bool fails, warns;
  } aligns[] = {{R"(<t alignment="CENTER"/>)", 1, false, false},
                {R"(<t alignment="Right"/>)", 2, false, false},
                {R"(<t alignment="left"/>)", 0, false, false},
                {R"(<t alignment="middle"/>)", 0, true, true},
                {"<t/>", 0, true, false}};
  for (const auto& c : aligns) {
    // Needed because the row for "middle" logs the warning and the next row, with no attribute,
    // expects none; the old line would otherwise still be found.
    controller.console.clear();
    bool failed = false;
    EXPECT_EQ(loader->Extract_Font_Alignment_From_XML_Element(Element(c.xml), &failed), c.value) << c.xml;
    EXPECT_EQ(failed, c.fails) << c.xml;
    EXPECT_EQ(controller.Logged(badAlignment), c.warns) << c.xml;
  }
  struct Bool {
    const char* xml;
    bool value, fails, warns;
  } bools[] = {{R"(<i override="TRUE"/>)", true, false, false},
               {R"(<i override="false"/>)", false, false, false},
               {R"(<i override="yes"/>)", false, true, true},
               {"<i/>", false, true, false}};
  for (const auto& c : bools) {
    // Cleared for the same reason: "yes" warns and the row after it must not.
    controller.console.clear();
    bool failed = false;
    EXPECT_EQ(loader->Extract_Boolean_From_XML_Element(Element(c.xml), "override", &failed), c.value) << c.xml;
    EXPECT_EQ(failed, c.fails) << c.xml;
    EXPECT_EQ(controller.Logged(badBoolean), c.warns) << c.xml;
  }
}

// Separate red, green and blue fields win over a packed "color", and they are not limited to 255,
// as the 300 shows. In packed form a bad pair becomes 0 while its neighbours are kept, so "0AZZFF"
// gives 10, 0, 255 and the answer false. Mask reading ignores "color". A transparent item without
// mask fields gets 0, 255, 0 but still answers false; with only green and blue given it answers
// true with red 0.
TEST_F(SkinValueReaders, ItemAndMaskColours) {
  struct Case {
    const char* xml;
    bool mask, good;
    std::uint32_t r, g, b;
  } cases[] = {
      {R"(<i color="0A7FFF"/>)", false, true, 10, 127, 255},
      {R"(<i color="#0A7FFF"/>)", false, false, 0, 0, 0},
      {R"(<i color="0AZZFF"/>)", false, false, 10, 0, 255},
      {R"(<i colorRed="300" colorGreen="1" colorBlue="2"/>)", false, true, 300, 1, 2},
      {R"(<i colorRed="3" colorBlue="2"/>)", false, false, 3, 0, 2},
      {R"(<i colorGreen="5" colorBlue="6"/>)", false, false, 0, 5, 6},
      {R"(<i colorRed="1" colorGreen="2" colorBlue="3" color="FFFFFF"/>)", false, true, 1, 2, 3},
      {R"(<i transparent="true"/>)", true, false, 0, 255, 0},
      {R"(<i transparent="True" maskColorGreen="9" maskColorBlue="8"/>)", true, true, 0, 9, 8},
      {R"(<i maskColorRed="200" maskColorGreen="10" maskColorBlue="10"/>)", true, true, 200, 10, 10},
      {R"(<i color="0A7FFF"/>)", true, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Starting at 99 proves that all three outputs are written even when the answer is false.
    std::uint32_t r = 99, g = 99, b = 99;
    EXPECT_EQ(loader->Extract_Rgb_Colors_Or_Mask(Element(c.xml), c.mask, &r, &g, &b), c.good) << c.xml;
    EXPECT_EQ(r, c.r) << c.xml;
    EXPECT_EQ(g, c.g) << c.xml;
    EXPECT_EQ(b, c.b) << c.xml;
  }
}

// The code depends on face, flags and installed styles together. Helvetica runs from 4 to 7 for
// plain, bold, bold italic and italic. Lucida Grande has 10 and 11, and its italic requests fall
// to Helvetica's 7 and 6 because the table lists no oblique for it. A style in the name counts as
// well, so "Helvetica-Bold" gives 5 with both flags off. An unknown face gives 0.
TEST_F(SkinValueReaders, FontFacesByInstalledStyles) {
  struct Case {
    const char* face;
    bool bold, italic;
    int code;
  } cases[] = {
      {"ms sans serif", false, false, 1}, {"ARIAL", false, false, 2},       {"Arial Black", false, false, 3},
      {"Helvetica", false, false, 4},     {"Helvetica", true, false, 5},    {"Helvetica", true, true, 6},
      {"Helvetica", false, true, 7},      {"Helvetica-Bold", false, false, 5}, {"Tahoma", false, false, 8},
      {"Verdana", false, false, 9},       {"Lucida Sans Unicode", false, false, 10},
      {"Lucida Grande", false, false, 10}, {"Lucida Grande", true, false, 11},
      {"Lucida Grande", true, true, 6},   {"Lucida Grande", false, true, 7}, {"Lucida Grande Bold", false, false, 11},
      {"Swis721 Md BT", false, false, 14}, {"Comic Sans", false, false, 0},
  };
  for (const auto& c : cases) {
    skin::Skin_Font_Options options;
    options.bold = c.bold, options.italic = c.italic;
    EXPECT_EQ(loader->Determine_Mac_Font_Equivalent_Value(c.face, &options), c.code)
        << c.face << " bold " << c.bold << " italic " << c.italic;
  }
  std::string located;
  // The request in lower case is answered with the table's own spelling plus the style, and
  // "Oblique" satisfies a request for italic.
  EXPECT_TRUE(loader->Determine_Font_Style_Installed("helvetica", true, true, &located));
  EXPECT_EQ(located, "Helvetica Bold Oblique");
  EXPECT_FALSE(loader->Determine_Font_Style_Installed("Courier", false, false, nullptr));
}

// A loader made with the system's fonts (the first of its process reads them beside the load)
// checks a face against the families the font database lists, with their styles.
TEST(SkinFontChecks, TheSystemsFamiliesAnswerTheFirstLoadersFontChecks) {
  // QFontDatabase needs a Qt application object, so this comes before any font is asked for.
  skintest::Qt_App();
  skintest::Fake_Controller controller;
  auto loader = Interface_Skin_Loading::Create();
  ASSERT_TRUE(loader);
  const QStringList families = QFontDatabase::families();
  // Without this check a machine with no fonts would pass by running the loop zero times.
  ASSERT_FALSE(families.isEmpty());
  for (const QString& family : families) {
    const std::string name = family.toStdString();
    std::string located;
    EXPECT_TRUE(loader->Determine_Font_Style_Installed(name, false, false, &located)) << name;
    EXPECT_EQ(located, name);
    // Bold is only asked of families that list a style by that name, since others may call their
    // heavy style something else.
    const bool has_Bold = QFontDatabase::styles(family).contains("Bold", Qt::CaseInsensitive);
    if (has_Bold) EXPECT_TRUE(loader->Determine_Font_Style_Installed(name, true, false, nullptr)) << name;
  }
  EXPECT_FALSE(loader->Determine_Font_Style_Installed("No Such Family Anywhere", false, false, nullptr));
}

// The index counts only "state" children, so "on" is 1 although "other" stands before it. Of two
// states with the same name the first wins, and names are matched with case, so "ON" fails with
// index 0.
TEST_F(SkinValueReaders, NamedStatesCountActionsAndFailures) {
  auto item = Element(R"(<image id="x"><state name="off"/><other/><state name="on" action="go"/><state name="on"/></image>)");
  struct Case {
    const char* name;
    std::uint32_t index;
    bool fails;
  } cases[] = {{"off", 0, false}, {"on", 1, false}, {"ON", 0, true}, {"missing", 0, true}};
  for (const auto& c : cases) {
    bool failed = false, actions = false;
    std::uint32_t total = 0;
    EXPECT_EQ(loader->Extract_Named_Image_Offset_Enum_From_XML_Element(c.name, item, &failed, &total, &actions), c.index)
        << c.name;
    EXPECT_EQ(failed, c.fails) << c.name;
    // The count and the action flag describe the whole item, so they are filled in even when the
    // name is not found.
    EXPECT_EQ(total, 3u);
    EXPECT_TRUE(actions);
  }
}

// The size comes from the image named by rgnfile if it can be read, otherwise from file. That is
// why the row with "none.bmp" reports 30 by 20, the size of panel.png. With neither usable, the
// size is zero and the flag is set.
TEST_F(SkinValueReaders, ArtSizeFromRegionFileThenFile) {
  skintest::Temp_Bundle bundle;
  // The loader already exists by now, so the art has to be found at the time of the call, not when
  // the loader is made.
  bundle.Write_Image("Skins/S/panel.png", skintest::Solid(30, 20, Qt::red));
  bundle.Write_Image("Skins/S/region.bmp", skintest::Solid(7, 9, Qt::blue));
  struct Case {
    const char* xml;
    bool fails;
    skin::Skin_Size size;
  } cases[] = {
      {R"(<p file="panel.png"/>)", false, {30, 20}},
      {R"(<p rgnfile="region.bmp" file="panel.png"/>)", false, {7, 9}},
      {R"(<p rgnfile="none.bmp" file="panel.png"/>)", false, {30, 20}},
      {R"(<p file="..\..\etc\passwd"/>)", true, {}},
      {R"(<p/>)", true, {}},
  };
  for (const auto& c : cases) {
    bool failed = false;
    EXPECT_EQ(loader->Extract_Size_From_XML_Element_And_Files(Element(c.xml), "/Skins/S/", &failed), c.size) << c.xml;
    EXPECT_EQ(failed, c.fails) << c.xml;
  }
}

}  // namespace
