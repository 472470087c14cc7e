/*
 * Turns the elements of a tooltip description into Qt widgets under one root widget and records
 * each in a dictionary by its id. addToViewAndDictionary picks the builder by element name and
 * calls itself for the children of a timer. The builders read their values through
 * Tooltip_Attribute, which strips stray syntax from them, and Number, which turns bad numbers into
 * 0. The root must be in the dictionary as "Parent View" before the first call; the widgets belong
 * to it, and the dictionary holds only guarded pointers that turn null when a widget is destroyed.
 */
#include "skin/Tooltip_Skin_Views.h"

#include <QImageReader>
#include <QLabel>
#include <QScrollArea>

#include "app_services/Resource_Path.h"
#include "foundation/Strings.h"
#include "skin/Skin_Cached_Chromakey.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Value_Conversions.h"
#include "skin/Text_Skin_Object.h"

namespace skin {
namespace {

// The whole value has to be a number: "12" gives 12, while "12px", an empty value or an absent
// attribute gives 0.
double Number(const fnd::XmlNode& e, const char* key) {
  const std::string v = Tooltip_Attribute(e, key);
  if (v.empty()) return 0;
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  return end && *end == '\0' ? d : 0;
}

// The element's frame in the root view (widget coordinates, top down).
QRect Element_Frame(const fnd::XmlNode& e) {
  double x, y, w, h;
  // Positions are moved by 2 to match the border that a background image leaves in the root.
  // Without a "w", the "x" and "y" values are taken as width and height, and the view sits at 2,
  // 2.
  if (!Tooltip_Attribute(e, "w").empty()) {
    x = Number(e, "x") + 2, y = Number(e, "y") + 2, w = Number(e, "w"), h = Number(e, "h");
  } else {
    x = 2, y = 2, w = Number(e, "x"), h = Number(e, "y");
  }
  return QRect(int(x), int(y), int(w), int(h));
}

// A repeated id replaces the earlier entry, though the earlier widget stays in the root.
void Register(Tooltip_View_Dictionary& dict, const std::string& id, QWidget* view) {
  dict[id] = view;
  if (id == "GPRS connection type") dict["RE.ConnectionTypeText"] = view;
  if (id == "GPRS Status") dict["RE.ConnectionStatus"] = view;
}

void Add_Image(const fnd::XmlNode& e, QWidget* root, Tooltip_View_Dictionary& dict) {
  const QRect frame = Element_Frame(e);
  const std::string partial = Tooltip_Art_Partial_Path(Tooltip_Attribute(e, "file"));
  // An unresolved path becomes empty, which ends in the missing-image branch below: no view is
  // made and no id registered.
  const std::string path = app::Controller_Resource_Path("Defaults_Encrypted/Skins/", partial).value_or("");
  QImage art;
  if (Tooltip_Attribute(e, "transparent") == "true") {
    Skin_Cached_Chromakey loader;
    art = loader.Load_Bitmap_From_Path_Converting_Chromakey(path, Skin_Cached_Chromakey::Key_Color{0, 255, 0});
    if (art.isNull())
      Log_Debug(
          fnd::substitute("addToViewAndDictionary : note : artwork not loadable using this path : '%@'  (00)", path));
  } else {
    if (!path.empty()) art = QImageReader(QString::fromStdString(path)).read();
    if (art.isNull())
      Log_Debug(
          fnd::substitute("addToViewAndDictionary : note : artwork not loadable using this path : '%@'  (02)", path));
  }
  if (art.isNull()) {
    Log_Debug(fnd::substitute("Image Missing: %@", path));
    return;
  }
  auto* view = new QLabel(root);
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  const std::string id = Tooltip_Attribute(e, "id");
  // The element's own frame is ignored here. Art of 200 by 80 makes the root 204 by 84 and leaves
  // a border of 2 on each side.
  if (id.find("Background") != std::string::npos) {
    root->resize(art.width() + 4, art.height() + 4);
    view->setGeometry(2, 2, art.width(), art.height());
    view->setPixmap(QPixmap::fromImage(art));
  } else {
    view->setGeometry(frame);
    const int H = frame.height();
    if (H > 0 && art.height() == H) {
      view->setPixmap(QPixmap::fromImage(art));
    } else if (H > 0 && art.height() >= 2 * H) {
      // Whole slices only: art 60 high for an element 20 high gives 3, and 50 gives 2.
      const int n = art.height() / H;
      // The strip is placed so that its top slice shows (widget y runs downwards).
      auto* strip = new QLabel(view);
      strip->setObjectName("filmstrip");
      strip->setPixmap(QPixmap::fromImage(art));
      strip->setGeometry(0, 0, art.width(), art.height());
      // The object name and the slice count let other code find the strip and move it to another
      // state.
      strip->setProperty("slices", n);
    }
  }
  // Qt keeps a child hidden when it is added to a parent already on screen, so it is shown
  // explicitly.
  view->show();
  Register(dict, id, view);
}

void Add_Text(const fnd::XmlNode& e, QWidget* root, Tooltip_View_Dictionary& dict, bool scrolling) {
  const QRect frame = Element_Frame(e);
  // Created without a parent, because it goes either into the root or into a scroll area.
  auto* field = new QLabel(QString::fromStdString(Tooltip_Attribute(e, "initialtext")));
  field->setTextInteractionFlags(Qt::NoTextInteraction);
  field->setFrameStyle(QFrame::NoFrame);
  field->setAutoFillBackground(false);
  field->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette pal = field->palette();
  QColor colour;
  // The values run from 0 to 255 and are scaled to 0 to 1; absent ones count as 0, so text without
  // colours is black.
  colour.setRgbF(float(Number(e, "colorRed") / 255), float(Number(e, "colorGreen") / 255),
                 float(Number(e, "colorBlue") / 255), 1.0f);
  pal.setColor(QPalette::WindowText, colour);
  pal.setColor(QPalette::Window, Qt::black);
  field->setPalette(pal);
  // When no font is found the label keeps its default font.
  if (auto font = Text_Skin_Object::Load_Scaled_Font(Tooltip_Attribute(e, "face"), Number(e, "size") - 3))
    field->setFont(*font);
  const std::string alignment = Tooltip_Attribute(e, "alignment");
  if (alignment == "left")
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  else if (alignment == "right")
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  else if (alignment == "center")
    field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  QWidget* view = field;
  if (scrolling) {
    auto* scroll = new QScrollArea(root);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // The scroll area does not resize its widget by default, so the label needs its size first.
    // setWidget then takes ownership of it.
    field->resize(frame.size());
    scroll->setWidget(field);
    view = scroll;
  } else {
    field->setParent(root);
  }
  view->setGeometry(frame);
  view->show();
  // For scrolling text the registered view is the scroll area, so the label has to be reached
  // through its `widget()`.
  Register(dict, Tooltip_Attribute(e, "id"), view);
}

}  // namespace

// The key is removed wherever it occurs, even inside a longer word: "profile.png" read under
// "file" comes back as "pro.png".
std::string Tooltip_Attribute(const fnd::XmlNode& element, const std::string& key) {
  if (element.kind() != fnd::XmlNodeKind::Element) return {};
  const std::string* v = element.attribute(key);
  if (!v) return {};
  std::string out = *v;
  for (const std::string& gone : {key, std::string("'"), std::string("="), std::string("\"")})
    if (!gone.empty()) fnd::replaceAll(out, gone, "");
  return out;
}

std::string Tooltip_Art_Partial_Path(const std::string& file) {
  std::string partial;
  // Only the two dots are dropped, not the backslash after them. "..\Art\a.png" thus gets a
  // doubled separator behind "Velm1", which the loop below reduces to one: "Velm1/Art/a.png".
  if (file.rfind("..\\", 0) == 0)
    partial = "Velm1/" + file.substr(2);
  else
    partial = "Velm1/SkinTip/" + file;
  partial = Forward_Slashes(partial);
  std::string collapsed;
  for (char c : partial)
    if (!(c == '/' && !collapsed.empty() && collapsed.back() == '/')) collapsed += c;
  return collapsed;
}

void addToViewAndDictionary(const fnd::XmlNode& element, Tooltip_View_Dictionary* dictionary) {
  if (!dictionary || element.kind() != fnd::XmlNodeKind::Element || element.string().empty()) return;
  auto root = dictionary->find("Parent View");
  // The entry is a guarded pointer, so this also covers a root that has been destroyed.
  if (root == dictionary->end() || !root->second) return;
  const std::string& name = element.string();
  if (name == "image") {
    Add_Image(element, root->second, *dictionary);
  } else if (name == "text" || name == "scrollingtext") {
    Add_Text(element, root->second, *dictionary, name == "scrollingtext");
  } else if (name == "timer") {
    // The children go through the same dispatch with the same dictionary, so nested timers work
    // too; child nodes that are not elements are passed over.
    for (size_t i = 0; i < element.childCount(); ++i)
      if (const fnd::XmlNode* c = element.child(i); c && c->kind() == fnd::XmlNodeKind::Element)
        addToViewAndDictionary(*c, dictionary);
  } else if (name != "region") {
    Log_Debug(fnd::substitute("addToViewAndDictionary: View type not handled: %@", name));
  }
}

}  // namespace skin
