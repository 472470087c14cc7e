#pragma once
// NQLToolTipManager: the shared builder of skinned tooltips. A skin item whose tooltip text begins
// with "$$" gets, instead of a plain text, a small panel of images and texts described by the
// "window" element of that name in the tooltip skin file "TipPopup.xml" of the user's skin
// ("Defaults_Encrypted/Skins/" + "Velm<N>/SkinTip/TipPopup.xml", or "Default/SkinTip/TipPopup.xml"
// for skin 0, override area first). The manager builds the tooltip's view on demand, remembers
// which one shows, sets states of its filmstrip images and its texts by name while it shows, and
// scrolls texts wider than their scroll view to the left and back (a 0.1 s marquee timer on the
// main run loop, phase from the run loop's clock).
//
// Main thread only.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "foundation/RunLoop.h"
#include "foundation/XmlTree.h"
#include "skin/Tooltip_Skin_Views.h"

namespace main_window {

class NQLToolTipManager {
 public:
  // The process-wide manager (made on first use, kept until exit).
  static NQLToolTipManager& sharedInstance();

  // `loop` gives the marquee timer and its clock (the main loop when null).
  explicit NQLToolTipManager(fnd::RunLoop* loop = nullptr);
  ~NQLToolTipManager();
  NQLToolTipManager(const NQLToolTipManager&) = delete;
  NQLToolTipManager& operator=(const NQLToolTipManager&) = delete;

  // `loadViewFromXML:`: the root view of the tooltip `key` ("$$" + name), owned by the caller;
  // nullptr when the file or the tooltip is missing.
  QWidget* loadViewFromXML(const std::string& key);
  const std::string& currentToolTipViewName() const { return mViewName; }
  // Stops the marquee and marks no tooltip showing, when `key` is the key of the view built last.
  void closeTooltip(const std::string& key);
  bool Is_Tooltip_Visible() const { return mTooltipVisible; }
  // Shows state `state` of the filmstrip image registered as `name` (only while a tooltip shows).
  void setState_In_Tooltip(int state, const std::string& name);
  // Writes `text` into the text of the current tooltip named by the last ":" part of `item_Key`
  // (or that name followed by "1").
  void Update_Textfield_In_Tooltip(const std::string& text, const std::string& item_Key);
  void startScrollTimer();
  void stopScrollTimer();
  void scrollTimer();
  bool Is_Scroll_Timer_Running() const { return mScrollTimer != nullptr; }
  // The views of the current tooltip by name ("Parent View" is the root).
  const skin::Tooltip_View_Dictionary& Get_Tooltip_Views() const { return mToolTipViews; }

 private:
  fnd::RunLoop* loop;
  std::string mViewName;
  std::shared_ptr<fnd::XmlNode> mToolTipsXML;
  skin::Tooltip_View_Dictionary mToolTipViews;
  bool mTooltipVisible = false;
  std::shared_ptr<fnd::Timer> mScrollTimer;
};

}  // namespace main_window
