#pragma once
// The views of a skinned tooltip (`NSXMLElement(viewutils)` `addToViewAndDictionary:`): each child
// element of the "window" element of the tooltip skin file "TipPopup.xml" becomes one view inside
// the tooltip's root view and is registered by its "id" in the tooltip's view dictionary, so that
// the tooltip manager can set states and texts by name.
//
//   "image"          an image view; art that holds n ≥ 2 slices of the element's height is a
//                    filmstrip: a second image view holding the whole art is the only child of the
//                    element's view (which clips it) and is placed so that slice 0 (the top) shows;
//                    an id containing "Background" sizes the root view to the art plus 4
//   "text"           a text field (not selectable or editable, no border or background), colour
//                    from "colorRed/Green/Blue", font "face" at "size" − 3, "alignment"
//   "scrollingtext"  the same text field as the document of a scroll view without scrollers
//   "timer"          its children are added in its place
//   "region"         nothing
// Art paths are relative to "Velm1/SkinTip/" below "Defaults_Encrypted/Skins/" (a file beginning
// "..\" to "Velm1/"), resolved with the override area first. "GPRS connection type" is also
// registered as "RE.ConnectionTypeText" and "GPRS Status" as "RE.ConnectionStatus".

#include <QPointer>
#include <QWidget>
#include <map>
#include <string>

#include "foundation/XmlTree.h"

namespace skin {

// Name → view; "Parent View" is the tooltip's root view and must be present.
using Tooltip_View_Dictionary = std::map<std::string, QPointer<QWidget>>;

// `addToViewAndDictionary:`: nothing without a dictionary, without "Parent View" in it or for an
// element without a name.
void addToViewAndDictionary(const fnd::XmlNode& element, Tooltip_View_Dictionary* dictionary);

// The art path of an "image" element's "file" value below "Defaults_Encrypted/Skins/".
std::string Tooltip_Art_Partial_Path(const std::string& file);

// `getAttributeValueForKey:` as the tooltip reads it: the attribute with every occurrence of its
// own name, "'", "=" and "\"" removed; "" when absent.
std::string Tooltip_Attribute(const fnd::XmlNode& element, const std::string& key);

}  // namespace skin
