// NQLToolTipManager: skinned tooltips built from "TipPopup.xml".
#include "main_window/NQLToolTipManager.h"

#include <fmt/format.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Files.h"

namespace main_window {

NQLToolTipManager& NQLToolTipManager::sharedInstance() {
  static NQLToolTipManager* shared = new NQLToolTipManager();  // kept until exit
  return *shared;
}

NQLToolTipManager::NQLToolTipManager(fnd::RunLoop* run_Loop) : loop(run_Loop ? run_Loop : &fnd::RunLoop::main()) {}

NQLToolTipManager::~NQLToolTipManager() { stopScrollTimer(); }

// Drops the key's first two characters to get the window id, finds that window in the cached skin
// tree, builds a root label with its children registered by name, then marks the tooltip visible
// and starts the marquee. A key shorter than two characters gives an empty id.
QWidget* NQLToolTipManager::loadViewFromXML(const std::string& key) {
  // 1.
  const std::string name = key.size() >= 2 ? key.substr(2) : std::string();
  app::Controller_Log("Building Custom View For " + key);
  mViewName = key;
  // 2.
  if (!mToolTipsXML) {
    app::Controller_Log("First Custom ToolTip: Loading XML");
    std::string partial = "Default/SkinTip/TipPopup.xml";
    // Skin 3 gives "Velm3/SkinTip/TipPopup.xml"; skin 0, or no skin services, keeps the default
    // path. The choice is read only while no parsed tree is held, and a failed read or parse
    // leaves none, so the next call tries again.
    if (auto* s = app::Controller_Skin()) {
      std::int64_t choice = s->Get_Desired_GUI_Skin_Choice();
      if (choice != 0) partial = fmt::format("Velm{}/SkinTip/TipPopup.xml", choice);
    } else {
      app::Controller_Log("Error : loadViewFromXML : serious problem.");
    }
    std::optional<std::string> path = app::Controller_Resource_Path("Defaults_Encrypted/Skins/", partial);
    fnd::Bytes data;
    if (!path || !fnd::files::readFile(*path, data, size_t(4) << 20)) return nullptr;
    mToolTipsXML = fnd::parseXml(data);
    if (!mToolTipsXML) return nullptr;
  }
  // 3.
  const fnd::XmlNode* root = mToolTipsXML->rootElement();
  if (!root || root->string() != "skin") return nullptr;
  const fnd::XmlNode* window = nullptr;
  for (const fnd::XmlNode* w : root->elements("window"))
    if (skin::Tooltip_Attribute(*w, "id") == name) {
      window = w;
      break;
    }
  if (!window) return nullptr;
  // 4.
  auto number = [&](const char* attribute) {
    // std::stod throws on empty or non-numeric text, which then counts as 0. A width of "120.7"
    // gives 120 + 4 = 124 pixels.
    try {
      return std::stod(skin::Tooltip_Attribute(*window, attribute));
    } catch (...) {
      return 0.0;
    }
  };
  auto* view = new QLabel();
  view->setGeometry(0, 0, int(number("w")) + 4, int(number("h")) + 4);
  // 5.
  mToolTipViews.clear();
  mToolTipViews["Parent View"] = view;
  for (const fnd::XmlNode* child : window->elements()) skin::addToViewAndDictionary(*child, &mToolTipViews);
  // 6.
  mTooltipVisible = true;
  startScrollTimer();
  return view;
}

// A late close for an earlier tooltip has a different key and leaves the current one running. The
// views stay registered; the cleared flag is what makes the two setters ignore calls.
void NQLToolTipManager::closeTooltip(const std::string& key) {
  if (key != mViewName) return;
  stopScrollTimer();
  mTooltipVisible = false;
}

void NQLToolTipManager::setState_In_Tooltip(int state, const std::string& name) {
  if (!mTooltipVisible) return;
  auto it = mToolTipViews.find(name);
  if (it == mToolTipViews.end() || !it->second) return;
  QWidget* view = it->second;
  QWidget* strip = view->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  if (!strip) return;
  const int H = view->height();
  // Guards the division below against a zero height.
  if (H <= 0) return;
  // At least one slice keeps the clamp's bounds in order. With a view 20 high and a strip 60 high
  // there are 3 slices, so state 5 becomes 2 and the strip moves to y = -40.
  const int count = std::max(1, strip->height() / H);
  const int n = std::clamp(state, 0, count - 1);
  // Slice n (0 at the top of the art) shows in the view: the strip hangs n slices above it.
  strip->move(strip->x(), -H * n);
  strip->update();
}

void NQLToolTipManager::Update_Textfield_In_Tooltip(const std::string& text, const std::string& item_Key) {
  if (!mTooltipVisible || mToolTipViews.empty()) return;
  const size_t colon = item_Key.rfind(':');
  const std::string name = colon == std::string::npos ? item_Key : item_Key.substr(colon + 1);
  auto it = mToolTipViews.find(name);
  // "a:b:title" looks for "title" first, then "title1".
  if (it == mToolTipViews.end() || !it->second) it = mToolTipViews.find(name + "1");
  if (it == mToolTipViews.end() || !it->second) return;
  QWidget* view = it->second;
  auto* scroll = qobject_cast<QScrollArea*>(view);
  auto* field = qobject_cast<QLabel*>(scroll ? scroll->widget() : view);
  if (!field) return;
  field->setText(QString::fromStdString(text));
  // The marquee compares this widget's width with the viewport, so the label must grow or shrink
  // with its text.
  if (scroll)
    field->resize(field->fontMetrics().horizontalAdvance(field->text()) + 10, field->height());
}

void NQLToolTipManager::startScrollTimer() {
  if (mScrollTimer) return;
  // The callback holds a plain pointer to this manager, which is why the destructor stops the
  // timer.
  mScrollTimer = loop->scheduleTimer(0.1, true, [this](fnd::Timer&) { scrollTimer(); });
}

void NQLToolTipManager::stopScrollTimer() {
  if (!mScrollTimer) return;
  mScrollTimer->invalidate();
  mScrollTimer.reset();
}

void NQLToolTipManager::scrollTimer() {
  const double r = std::fmod(loop->clock().now().sinceReference(), 6.0);
  // fmod keeps the sign of its first argument, so a time before the reference date is shifted into
  // range: -1 becomes 5.
  const double m = r < 0 ? r + 6.0 : r;
  // Rises from 0 to 1 in three seconds and falls back in the next three: m = 1.5 and m = 4.5 both
  // give 0.5.
  const double f = m < 3.0 ? m / 3.0 : 1.0 - (m - 3.0) / 3.0;
  for (const auto& [name, view] : mToolTipViews) {
    auto* scroll = qobject_cast<QScrollArea*>(view.data());
    if (!scroll || !scroll->widget()) continue;
    const int document = scroll->widget()->width(), bounds = scroll->viewport()->width();
    if (document <= bounds) continue;
    QScrollBar* bar = scroll->horizontalScrollBar();
    if (bar->maximum() < document - bounds) bar->setRange(0, document - bounds);  // before the first layout
    // A text 200 wide in a viewport of 120 has 80 to travel, so f = 0.5 scrolls it to 40.
    bar->setValue(int(std::lround((document - bounds) * f)));
  }
}

}  // namespace main_window
