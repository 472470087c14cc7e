// The views of a skinned tooltip made from the elements of "TipPopup.xml": frames, art paths,
// filmstrips, the background that sizes the root, texts and scrolling texts, timers, aliases,
// and the elements that add nothing.
#include "skin/Tooltip_Skin_Views.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QScrollArea>

#include "foundation/XmlTree.h"
#include "support/Skin_Test_Host_View.h"
#include "support/Skin_Test_Support.h"

namespace {

// Feeds small XML elements to skin::addToViewAndDictionary and checks the widgets that then appear
// in the dictionary under their ids. SetUp enters a bare 200 by 104 root widget as "Parent View";
// Add parses one element and hands it over together with that dictionary. Root and dictionary
// carry over between Add calls within a test, so the root keeps the size a background gave it. Art
// has to be written into the temporary bundle before the element that names it is added.
class TooltipViews : public ::testing::Test {
 protected:
  void SetUp() override {
    // A QWidget needs the application object to exist first, so root is made here, after this
    // call, and not in its member declaration.
    skintest::Qt_App();
    root = std::make_unique<QWidget>();
    root->resize(200, 104);
    dict["Parent View"] = root.get();
  }
  void Add(const std::string& xml) {
    auto doc = fnd::parseXml(xml);
    // A failed ASSERT_TRUE returns from Add alone: the calling test goes on, with nothing added.
    ASSERT_TRUE(doc) << xml;
    const fnd::XmlNode* element = doc.get();
    // When the parsed node is not itself an element, the loop settles on its last element child
    // and steps over nodes of other kinds.
    if (element->kind() != fnd::XmlNodeKind::Element)
      for (size_t i = 0; i < doc->childCount(); ++i)
        if (doc->child(i)->kind() == fnd::XmlNodeKind::Element) element = doc->child(i);
    skin::addToViewAndDictionary(*element, &dict);
  }
  const std::string skins = "Defaults_Encrypted/Skins/";
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  std::unique_ptr<QWidget> root;
  skin::Tooltip_View_Dictionary dict;
};

TEST_F(TooltipViews, ArtPathsBelowTheTooltipFolder) {
  EXPECT_EQ(skin::Tooltip_Art_Partial_Path("icon.png"), "Velm1/SkinTip/icon.png");
  // Backslashes count as separators, and ".." takes away the SkinTip folder while Velm1 stays.
  EXPECT_EQ(skin::Tooltip_Art_Partial_Path("..\\common\\icon.png"), "Velm1/common/icon.png");
}

TEST_F(TooltipViews, TextFrameColourFontAndAlignment) {
  Add(R"(<text id="GPRS Status" x="10" y="20" w="50" h="14" initialtext="Ready" colorRed="255" colorGreen="0" colorBlue="0" size="12" face="DejaVu Sans" alignment="right"/>)");
  auto* label = qobject_cast<QLabel*>(dict["GPRS Status"].data());
  ASSERT_TRUE(label);
  // The position gains 2 on both axes, (10, 20) becoming (12, 22), while the size stays as given.
  EXPECT_EQ(label->geometry(), QRect(12, 22, 50, 14)) << "in widget coordinates: the root's top is y 0";
  EXPECT_EQ(label->text(), "Ready");
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  // The font comes out at three quarters of the "size" attribute: 12 gives 9 pixels.
  EXPECT_EQ(QFontInfo(label->font()).pixelSize(), 9);
  EXPECT_TRUE(label->alignment() & Qt::AlignRight);
  EXPECT_EQ(dict["RE.ConnectionStatus"].data(), label) << "the alias";
  // Without "w" the view sits at (2, 2) and takes its size from "x" and "y".
  Add(R"(<text id="Whole" x="80" y="16" initialtext="x" size="12" face="DejaVu Sans"/>)");
  EXPECT_EQ(dict["Whole"]->geometry(), QRect(2, 2, 80, 16));
}

TEST_F(TooltipViews, ImagesFilmstripsAndTheBackground) {
  bundle.Write_Image(skins + "Velm1/SkinTip/bg.png", skintest::Solid(150, 60, Qt::darkBlue));
  bundle.Write_Image(skins + "Velm1/SkinTip/bars.png", skintest::Solid(30, 80, Qt::green));
  bundle.Write_Image(skins + "Velm1/SkinTip/odd.png", skintest::Solid(30, 30, Qt::green));
  bundle.Write_Image(skins + "Velm1/common/one.png", skintest::Solid(30, 20, Qt::red));
  Add(R"(<image id="Signal Background" x="0" y="0" w="10" h="10" file="bg.png"/>)");
  // The art's size counts here, not the element's 10 by 10: 150 + 2 + 2 = 154 and 60 + 2 + 2 = 64,
  // a border of 2 on each side.
  EXPECT_EQ(root->size(), QSize(154, 64));
  EXPECT_EQ(dict["Signal Background"]->geometry(), QRect(2, 2, 150, 60));

  Add(R"(<image id="Bars" x="5" y="5" w="30" h="20" file="bars.png"/>)");
  QWidget* bars = dict["Bars"];
  ASSERT_TRUE(bars);
  auto* strip = bars->findChild<QLabel*>("filmstrip");
  ASSERT_TRUE(strip);
  // The slice count is the art's height over the element's: 80 / 20 = 4. The strip keeps its full
  // 80, so moving it up by 20 would bring the next slice into the 20 high view.
  EXPECT_EQ(strip->property("slices").toInt(), 4);
  EXPECT_EQ(strip->geometry(), QRect(0, 0, 30, 80)) << "slice 0 (the top) shows";

  // A height of 30 is not a whole multiple of 20, so no strip is made; the view is still entered,
  // as a label without a pixmap.
  Add(R"(<image id="Odd" x="5" y="5" w="30" h="20" file="odd.png"/>)");
  ASSERT_TRUE(dict["Odd"]);
  EXPECT_FALSE(dict["Odd"]->findChild<QLabel*>("filmstrip"));
  EXPECT_TRUE(qobject_cast<QLabel*>(dict["Odd"].data())->pixmap().isNull()) << "art of another height shows nothing";

  Add(R"(<image id="One" x="5" y="5" w="30" h="20" file="..\common\one.png"/>)");
  EXPECT_FALSE(qobject_cast<QLabel*>(dict["One"].data())->pixmap().isNull());

  Add(R"(<image id="Gone" x="5" y="5" w="30" h="20" file="missing.png"/>)");
  // Missing art leaves out the entry itself, unlike art of a wrong height, which leaves an empty
  // view.
  EXPECT_EQ(dict.count("Gone"), 0u);
  EXPECT_TRUE(controller.Logged_Containing("Image Missing: "));

  Add(R"(<text id="GPRS connection type" x="40" y="30" w="100" h="16" initialtext="4G WiMAX" colorRed="255" colorGreen="255" colorBlue="255" size="15" face="DejaVu Sans"/>)");
  EXPECT_TRUE(dict["RE.ConnectionTypeText"]);
  root->grab().save(QString::fromStdString(skintest::Screenshot_Dir() + "/tooltip_views.png"));
}

TEST_F(TooltipViews, TimersScrollingTextsAndIgnoredElements) {
  // The timer's children are added under their own ids, just as if they stood alone.
  Add(R"(<timer><text id="A" x="1" y="1" w="20" h="10" size="12"/><scrollingtext id="B" x="1" y="20" w="20" h="10" size="12"/></timer>)");
  EXPECT_TRUE(qobject_cast<QLabel*>(dict["A"].data()));
  auto* scroll = qobject_cast<QScrollArea*>(dict["B"].data());
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(qobject_cast<QLabel*>(scroll->widget()));
  const size_t before = dict.size();
  // The log is emptied so that the check below sees only what the region element caused: a region
  // is passed over silently, an unknown type such as button is reported.
  controller.debug.clear();
  Add(R"(<region id="R" x="1" y="1"/>)");
  EXPECT_EQ(dict.size(), before);
  EXPECT_TRUE(controller.debug.empty());
  Add(R"(<button id="Q"/>)");
  EXPECT_TRUE(controller.Logged("addToViewAndDictionary: View type not handled: button"));
  // Without a root view nothing is added.
  dict.erase("Parent View");
  Add(R"(<text id="C" x="1" y="1" w="20" h="10" size="12"/>)");
  EXPECT_EQ(dict.count("C"), 0u);
}

}  // namespace
