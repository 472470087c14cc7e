/*
 * Checks how the text formatters, a URL lookup and the Qt text widgets answer accepted, refused
 * and missing input. Tests that build a widget call qt() first, because Qt needs its application
 * object before any widget. Typing is simulated with key events, so an attached formatter meets
 * text one keystroke at a time. The combo box hooks are static, so the test that sets them clears
 * them again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include "app_services/Formatter_Validator.h"
#include "app_services/NQLComboBox.h"
#include "app_services/NQLTextField.h"
#include "app_services/NQLView.h"
#include "app_services/ZVSIExtensions.h"
#include "app_services/charLimitedTextFormatter.h"
#include "app_services/limitingTextFormatter.h"

using namespace app;

namespace {

// Made on first use and never deleted, so the callers share one application. QApplication keeps
// references to argc and argv, which is why they are static too.
QApplication& qt() {
  static int argc = 1;
  static char name[] = "text_controls_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The replacement starts as "untouched", so a formatter that does not write it can be told apart
// from one that writes nullopt or the text.
bool partialValid(const Text_Formatter& f, const std::string& text, std::optional<std::string>* out = nullptr) {
  std::optional<std::string> replacement = std::string("untouched");
  bool ok = f.isPartialStringValid(text, &replacement, nullptr);
  if (out) *out = replacement;
  return ok;
}

// Sends one key press for each UTF-16 unit. Key code 0 leaves the character to the event's text,
// and sendEvent returns after delivery, so the field can be read straight away.
void type(QLineEdit& field, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&field, &press);
  }
}

}  // namespace

TEST(Formatters, CharLimitedHexadecimal) {
  charLimitedTextFormatter f;
  EXPECT_EQ(f.maximumLength(), 2147483647);
  f.setMaximumLength(6);
  struct Case {
    const char* text;
    bool valid;
  };
  // With a limit of 6, "abcdef" just fits and "abcdef0" is one too long; the later cases are short
  // enough and fail on a character outside the set.
  for (const Case& c : {Case{"", true}, Case{"0aF9", true}, Case{"abcdef", true}, Case{"ABCDEF", true},
                        Case{"abcdef0", false}, Case{"abg", false}, Case{"12 4", false}, Case{"é", false},
                        Case{"-1", false}}) {
    SCOPED_TRACE(c.text);
    std::optional<std::string> out;
    EXPECT_EQ(partialValid(f, c.text, &out), c.valid);
    EXPECT_EQ(out, c.valid ? std::optional<std::string>(c.text) : std::nullopt);
  }
  // Another accepted set replaces the hexadecimal digits and its inverse is refused.
  f.setAcceptableChars(Character_Set::characterSetWithCharactersInString("xyé"));
  EXPECT_TRUE(partialValid(f, "xéy"));
  EXPECT_FALSE(partialValid(f, "xa"));
  EXPECT_TRUE(f.unacceptableChars().characterIsMember(U'a'));
  EXPECT_FALSE(f.unacceptableChars().characterIsMember(U'é'));
  // Length counts UTF-16 units: a character outside the basic plane counts twice.
  f.setAcceptableChars(Character_Set::characterSetWithCharactersInString("😀a"));
  f.setMaximumLength(2);
  EXPECT_TRUE(partialValid(f, "😀"));
  EXPECT_FALSE(partialValid(f, "😀a"));
}

TEST(Formatters, LimitingLengthAndValues) {
  limitingTextFormatter f;
  EXPECT_EQ(f.maximumLength(), 2147483647);
  EXPECT_TRUE(partialValid(f, std::string(10000, 'z')));
  // Zero is a real limit, not a sign for none: the empty text passes and one character is too
  // many.
  f.setMaximumLength(0);
  EXPECT_TRUE(partialValid(f, ""));
  EXPECT_FALSE(partialValid(f, "a"));
  f.setMaximumLength(3);
  EXPECT_TRUE(partialValid(f, "a b"));
  EXPECT_FALSE(partialValid(f, "a bc"));

  charLimitedTextFormatter c;
  // Both formatters must convert values alike. The casts give the braced list one pointer type,
  // which the loop needs.
  for (const Text_Formatter* formatter : {static_cast<const Text_Formatter*>(&f), static_cast<const Text_Formatter*>(&c)}) {
    EXPECT_EQ(formatter->stringForObjectValue(fnd::Value("ab")), "ab");
    EXPECT_EQ(formatter->stringForObjectValue(fnd::Value(42)), "42");
    EXPECT_EQ(formatter->stringForObjectValue(fnd::Value(2.5)), "2.5");
    EXPECT_EQ(formatter->stringForObjectValue(fnd::Value::arrayOf({1})), std::nullopt);
    fnd::Value v;
    EXPECT_TRUE(formatter->getObjectValue_forString(v, "xyz", nullptr));
    EXPECT_EQ(v, fnd::Value("xyz"));
    EXPECT_EQ(formatter->attributedStringForObjectValue(v), nullptr);
  }
}

TEST(Formatters, StringWithFilter) {
  const auto hex = Character_Set::characterSetWithCharactersInString(charLimitedTextFormatter::kHexadecimalCharacters);
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"", ""}, Case{"12:ab-CD ef\n99", "12abCDef99"}, Case{"xyz", ""},
                        Case{"  0x1F", "01F"}, Case{"é1é2", "12"}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(charLimitedTextFormatter::stringWithString_andFilter(c.in, hex), c.out);
  }
  // White space is skipped at the start of a run even when the set holds it.
  auto withSpace = Character_Set::characterSetWithCharactersInString("ab ");
  // The two leading spaces go, "a b" keeps its inner space, "-x" is dropped, and the space before
  // the last "b" starts a new run and goes too.
  EXPECT_EQ(charLimitedTextFormatter::stringWithString_andFilter("  a b-x b", withSpace), "a bb");
}

TEST(Formatters, ValidatorRejectsKeystrokes) {
  qt();
  QLineEdit field;
  auto f = std::make_shared<charLimitedTextFormatter>();
  f->setMaximumLength(6);
  Set_Formatter(&field, f);
  // g and z are refused because they are not hexadecimal digits; "12aB34" then fills the limit of
  // 6, so f and 5 are refused as well.
  type(field, "12aBgz34f5");
  EXPECT_EQ(field.text().toStdString(), "12aB34");
  Set_Formatter(&field, nullptr);
  type(field, "zz");
  EXPECT_EQ(field.text().toStdString(), "12aB34zz");
}

TEST(UrlAtIndex, OlderSystemLookup) {
  const std::string text = "see http://example.test/a?b=1 and mailto:x@y.test ok";
  struct Case {
    size_t index;
    std::optional<std::string> url;
    Text_Range range;
  };
  // Ranges are start and length, running from the index to the next space, not back to the word's
  // start: index 11 gives 29 - 11 = 18. The text is 52 long, so 52 and 99 give empty ranges at the
  // index asked.
  const std::vector<Case> cases = {
      {4, "http://example.test/a?b=1", {4, 25}},
      {11, std::nullopt, {11, 18}},  // "example.test/a?b=1": no scheme
      {3, std::nullopt, {3, 1}},     // a space is its own range
      {34, "mailto:x@y.test", {34, 15}},
      {50, std::nullopt, {50, 2}},
      {52, std::nullopt, {52, 0}},
      {99, std::nullopt, {99, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // A start value no case expects shows that the range is written even when no URL is found.
    Text_Range range{7, 7};
    EXPECT_EQ(ZVSICompat_URLAtIndex(text, c.index, range), c.url);
    EXPECT_EQ(range, c.range);
  }
  Text_Range r;
  EXPECT_FALSE(ZVSICompat_URLAtIndex("http://a<b", 0, r));
  EXPECT_FALSE(ZVSICompat_URLAtIndex("http://a%4", 0, r));
  EXPECT_EQ(ZVSICompat_URLAtIndex("http://a%41", 0, r), "http://a%41");
  EXPECT_FALSE(ZVSICompat_URLAtIndex("1http://a", 0, r));
}

TEST(TextControls, FieldsKeysAndNil) {
  qt();
  NQLTextField field;
  field.setText("old");
  setStringValue(&field, std::nullopt);
  EXPECT_EQ(field.text(), "");
  setStringValue(&field, "Grüße");
  EXPECT_EQ(field.text(), "Grüße");
  QLabel label("x");
  setStringValue(&label, std::nullopt);
  EXPECT_EQ(label.text(), "");
  setStringValue(&label, "<b>plain</b>");
  EXPECT_EQ(label.textFormat(), Qt::PlainText);

  EXPECT_FALSE(field.getTitle());
  field.setTitle("Mobile IP");
  field.setTitle("NAI");
  EXPECT_EQ(field.getTitle(), "NAI");
  field.setDataType(3);
  EXPECT_EQ(field.dataType(), 3);
}

TEST(TextControls, ComboBoxFontAndCoverView) {
  qt();
  // 20 and 19 give the height less 8, but 16 and 18 give 10 and 12, so the size does not rise
  // steadily with the height.
  EXPECT_DOUBLE_EQ(NQLComboBox::Font_Size_For_Height(20), 12);
  EXPECT_DOUBLE_EQ(NQLComboBox::Font_Size_For_Height(16), 10);
  EXPECT_DOUBLE_EQ(NQLComboBox::Font_Size_For_Height(18), 12);
  EXPECT_DOUBLE_EQ(NQLComboBox::Font_Size_For_Height(19), 11);

  QWidget window;
  window.resize(400, 300);
  {
    NQLComboBox box(QRect(10, 20, 150, 20), &window);
    EXPECT_DOUBLE_EQ(box.font().pointSizeF(), 12);
    EXPECT_EQ(box.currentText(), "Edit Or Select");
    EXPECT_EQ(box.maxVisibleItems(), 6);
    EXPECT_FALSE(box.hasFrame());
    QWidget* cover = box.Get_Masking_View();
    ASSERT_TRUE(cover);
    // The cover is a sibling of the box, not its child, so Qt does not move it along; a change of
    // the box's frame has to be passed on to it.
    EXPECT_EQ(cover->parentWidget(), &window);
    EXPECT_EQ(cover->geometry(), QRect(10, 20, 150, 20));
    box.setFrameOrigin(QPoint(30, 40));
    EXPECT_EQ(cover->geometry(), QRect(30, 40, 150, 20));
    box.setFrameSize(QSize(100, 24));
    EXPECT_EQ(cover->geometry(), QRect(30, 40, 100, 24));
    box.setFrame(QRect(1, 2, 3, 30));
    EXPECT_EQ(cover->geometry(), QRect(1, 2, 3, 30));
    // Qt holds back the move events of a hidden widget until it is shown, so the window must be up
    // before a plain move can be followed.
    window.show();
    box.move(50, 60);  // a plain move of the shown box is followed as well
    EXPECT_EQ(cover->geometry().topLeft(), QPoint(50, 60));
    box.resizeWithOldSuperviewSize(QSize(400, 300));
    EXPECT_DOUBLE_EQ(box.font().pointSizeF(), 22);
  }
  // The cover view goes with the combo box.
  EXPECT_TRUE(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());

  // A skin engine's cover view and font alignment are used when given.
  QWidget* made = nullptr;
  NQLComboBox::Set_Cover_View_Factory([&](QWidget* parent, const QRect& frame) {
    made = new QWidget(parent);
    made->setObjectName("skin cover");
    made->setGeometry(frame);
    return made;
  });
  NQLComboBox::Set_Font_Size_Aligner([](double size) { return size + 0.5; });
  NQLComboBox small(QRect(0, 0, 80, 16), &window);
  EXPECT_EQ(small.Get_Masking_View(), made);
  EXPECT_DOUBLE_EQ(small.font().pointSizeF(), 10.5);
  // Both hooks outlive this test. The factory holds a reference to the local "made", so a combo
  // box built later would write to a variable that is gone.
  NQLComboBox::Set_Cover_View_Factory(nullptr);
  NQLComboBox::Set_Font_Size_Aligner(nullptr);
}

TEST(TextControls, ViewFillsWithItsColour) {
  qt();
  NQLView view(QRect(0, 0, 8, 8));
  QImage before = view.grab().toImage();
  view.setFillColor(QColor(10, 200, 30));
  QImage filled = view.grab().toImage();
  EXPECT_EQ(filled.pixelColor(4, 4), QColor(10, 200, 30));
  view.setFillColor(std::nullopt);
  EXPECT_FALSE(view.fillColor());
  EXPECT_EQ(view.grab().toImage().pixelColor(4, 4), before.pixelColor(4, 4));
}
