/*
 * Turns page strings into addresses, checks them against the permitted pages and drives one web
 * view through its life. Attach_Url_And_Redraw_If_Needed makes the view and hands strings to
 * Load_String, which resolves, checks and requests them; webView_mayLoadUrl applies the same check
 * to pages the web view asks about. The attached flag decides between making and updating, and the
 * detach flag halts updates until Release_Visible_Webview_Item clears both.
 */
#include "skin/Webkit_Skin_Object.h"

#include <QUrl>
#include <cmath>
#include <filesystem>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "skin/Skin_Host_View.h"
#include "skin/Skin_Log.h"

namespace skin {
namespace {

// Whole-number frames steady the comparison in Attach_Url_And_Redraw_If_Needed: an x of 10.2 that
// becomes 10.4 gives 10 both times and causes no reload.
Skin_Rect Rounded(Skin_Rect r) { return {std::round(r.x), std::round(r.y), std::round(r.width), std::round(r.height)}; }

// nullopt stands for the default folders, whereas a set but empty list permits no file at all.
std::optional<std::vector<std::string>>& Permitted_Folders() {
  static std::optional<std::vector<std::string>> folders;
  return folders;
}

std::vector<std::string> Default_Permitted_Folders() {
  std::vector<std::string> out;
  if (app::Resource_Path* redirect = app::NS_Bundle_Approve::Redirect_Bundle())
    if (!redirect->Get_Resource_Override_Str().empty()) out.push_back(redirect->Get_Resource_Override_Str());
  if (auto bundle = fnd::Bundle::mainBundle()) out.push_back(bundle->resourcePath());
  return out;
}

// True when `path` lies inside `folder` once both are resolved (links followed).
bool Is_Inside(const std::string& path, const std::string& folder) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  auto f = std::filesystem::weakly_canonical(folder, ec);
  if (ec || f.empty()) return false;
  // Comparing whole path components keeps a shared name prefix from matching: for the folder /a/b,
  // /a/b/c.html gives c.html and passes, while /a/bc/c.html gives ../bc/c.html and fails.
  auto rel = p.lexically_relative(f);
  if (rel.empty()) return false;
  auto first = *rel.begin();
  return first != ".." && !rel.is_absolute();
}

}  // namespace

std::shared_ptr<Webkit_Skin_Object> Webkit_Skin_Object::Create() {
  if (!app::tarvelCMAppDelegate()) return nullptr;
  return std::shared_ptr<Webkit_Skin_Object>(new Webkit_Skin_Object());
}

// The web view holds a reference to this item as its delegate, so it goes first, while the item's
// members still exist.
Webkit_Skin_Object::~Webkit_Skin_Object() { Release_Webview(); }

bool Webkit_Skin_Object::Initialize_Webkit_Skin_Object(const Init& init) {
  if (!Initialize_Region(init.id, init.detailed_Xml, init.location_Rect, init.draw_Z_Order, init.red, init.green,
                         init.blue, init.window_Skin_Theme, init.window_Skin_Mode_Size, false))
    return false;
  tool_Tip_Info = init.tool_Tip_Info;
  optional_Url_In_String = init.initial_Optional_Url;
  optional_Group_Key_ID = init.optional_Group_Key_ID;
  allow_Autoscrollbars = true;
  return true;
}

void Webkit_Skin_Object::Set_Permitted_Page_Folders(std::optional<std::vector<std::string>> folders) {
  Permitted_Folders() = std::move(folders);
}

bool Webkit_Skin_Object::Is_Permitted_Page_Url(const std::string& text) {
  const QUrl url(QString::fromStdString(text), QUrl::TolerantMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == "http" || scheme == "https") return !url.host().isEmpty();
  if (scheme == "about") return url.path() == "blank";
  // A file address that names a host is refused here, before any folder is looked at.
  if (scheme != "file" || !url.host().isEmpty()) return false;
  const std::string path = url.toLocalFile().toStdString();
  if (path.empty()) return false;
  const auto folders = Permitted_Folders() ? *Permitted_Folders() : Default_Permitted_Folders();
  for (const auto& folder : folders)
    if (Is_Inside(path, folder)) return true;
  return false;
}

std::optional<std::string> Webkit_Skin_Object::Url_For_Page_String(const std::string& s) {
  const QString q = QString::fromStdString(s);
  QUrl url(q, QUrl::TolerantMode);
  // A scheme of one letter is taken as part of a path, so c:/a.html goes on to the resource lookup
  // below, while about:blank returns here.
  if (url.isValid() && url.scheme().size() > 1) return url.toString(QUrl::FullyEncoded).toStdString();
  std::string path = s;
  if (!path.empty() && path.front() != '/') {
    // A partial path names a page of the resources, the update area's first.
    auto resolved = app::Controller_Resource_Path("", path);
    if (!resolved) return std::nullopt;
    path = *resolved;
  }
  QUrl file = QUrl::fromLocalFile(QString::fromStdString(path));
  if (!file.isValid()) {
    Log_Debug(fnd::substitute("URL creation FAILED using apples NSURLFileScheme for : '%@'  !!! ", s));
    Log_Debug(fnd::substitute("URL creation FAILED using apples initFileURLWithPath for : '%@'  !!! ", s));
    return std::nullopt;
  }
  return file.toString(QUrl::FullyEncoded).toStdString();
}

void Webkit_Skin_Object::Load_String(const std::string& s) {
  // recent_Url_String records the string even when its page is refused; recent_Url is set only
  // once the address has passed, so it stays empty after a refusal.
  recent_Url_String.reset();
  recent_Url.reset();
  recent_Url_String = s;
  auto url = Url_For_Page_String(s);
  if (!url) return;
  if (!Is_Permitted_Page_Url(*url)) {
    Log_Debug(
        fnd::substitute("WEB KIT : page refused (only http, https and pages of the update area load) : '%@'", *url));
    return;
  }
  recent_Url = url;
  if (web_View) web_View->Load_Main_Frame_Request(*url);
}

void Webkit_Skin_Object::Attach_Url_And_Redraw_If_Needed(Skin_Rect r, const std::optional<std::string>& s,
                                                         Skin_Host_View* v, bool force) {
  ++debug_Counter_Renders;
  if (view_Is_Actively_Blocked_For_Delete_Soon) return;
  if (!s) {
    Release_Visible_Webview_Item();
    return;
  }
  is_Invisible_Contents = Is_Blank_Contents(s);
  const Skin_Rect rounded = Rounded(r);
  if (!is_This_View_Already_Attached) {
    attached_View = v;
    web_View = Make_Web_View(*this);
    if (!web_View) {
      Log_Debug("WEB KIT : Error creating Webview object : initWithFrame");
      return;
    }
    web_View->Set_Frame(rounded);
    cached_Frame_Rect = rounded;
    // Asks before each of the two steps, since the first may already reach the smallest size.
    for (int i = 0; i < 2; ++i)
      if (web_View->Can_Make_Text_Smaller()) web_View->Make_Text_Smaller();
    if (web_View->Responds_To_Set_Background_Color()) web_View->Set_Background_Color(Qt::black);
    // A Set_Allow_Autoscrollbars call made before the view existed only stored the flag; it takes
    // effect here.
    if (!allow_Autoscrollbars) web_View->Set_Allows_Scrolling(false);
    is_This_View_Already_Attached = true;
    if (v)
      web_View->Add_To_Host(v);
    else
      Log_Debug("Attach_Url_And_Redraw_If_Needed : owning_View was nil! too early attach");
    is_Invisible = false;
    if (!s->empty()) Load_String(*s);
    return;
  }
  if (!web_View) return;
  // With an unchanged frame and no force, a different string is not loaded and matters only to the
  // logging. A caller with a new page for the same place must pass force.
  if (!force && web_View->Get_Frame() == rounded) {
    const bool wasInvisible = is_Invisible;
    is_Invisible = false;
    if (!v && (!recent_Url_String || *recent_Url_String != *s || wasInvisible))
      Log_Debug("Attach_Url_And_Redraw_If_Needed : owning_View was nil! bad invocation");
    return;
  }
  if (!(web_View->Get_Frame() == rounded)) {
    web_View->Set_Frame(rounded);
    cached_Frame_Rect = rounded;
  }
  // Reached on a forced call or a changed frame, so moving the item through this method requests
  // the page again, unlike Set_Resized_Location_Rect.
  if (!s->empty()) Load_String(*s);
  is_Invisible = false;
  if (!v) Log_Debug("Attach_Url_And_Redraw_If_Needed : owning_View was nil! bad invocation");
}

void Webkit_Skin_Object::Set_Allow_Autoscrollbars(bool allow) {
  if (is_This_View_Already_Attached && !view_Is_Actively_Blocked_For_Delete_Soon && web_View &&
      allow != allow_Autoscrollbars)
    web_View->Set_Allows_Scrolling(allow);
  allow_Autoscrollbars = allow;
}

void Webkit_Skin_Object::Release_Visible_Webview_Item() {
  if (!is_This_View_Already_Attached) return;
  Release_Webview();
  is_This_View_Already_Attached = false;
  view_Is_Actively_Blocked_For_Delete_Soon = false;
  is_Invisible = false;
}

// recent_Url_String and the attached flag survive this. Until Release_Visible_Webview_Item clears
// the flag, an attach call with a string stops at its null check instead of making a new view.
void Webkit_Skin_Object::Release_Webview() {
  optional_Url_In_String.reset();
  recent_Url.reset();
  web_View.reset();
}

void Webkit_Skin_Object::Force_Update_Of_Visible_Window_Item() {
  if (is_This_View_Already_Attached && web_View && !is_Invisible) web_View->Set_Needs_Display();
}

void Webkit_Skin_Object::Set_Resized_Location_Rect(Skin_Rect rect, int caller) {
  if (region) region->Set_Resized_Location_Rect(rect, caller);
  if (is_This_View_Already_Attached && web_View && !is_Invisible) {
    const Skin_Rect rounded = Rounded(rect);
    web_View->Set_Frame(rounded);
    cached_Frame_Rect = rounded;
  }
}

void Webkit_Skin_Object::Force_Detach_Window_Item_From_Any_View() {
  if (!is_This_View_Already_Attached || !web_View) return;
  // From here on Attach_Url_And_Redraw_If_Needed returns early, even for nullopt, so a late redraw
  // cannot load into the detached view; the view object itself lives until a release.
  view_Is_Actively_Blocked_For_Delete_Soon = true;
  web_View->Add_To_Host(nullptr);
}

void Webkit_Skin_Object::Set_Hidden_Item_Offset_For_Attached_Items(bool hide) {
  if (!is_This_View_Already_Attached || !web_View) return;
  web_View->Set_Hidden(hide);
  // Starts from the cached frame, not the view's current one, so hiding twice shifts it only once
  // and showing puts it back.
  Skin_Rect f = cached_Frame_Rect;
  if (hide) f.y -= kHidden_Offscreen_Pixels;
  web_View->Set_Frame(Rounded(f));
}

void Webkit_Skin_Object::webView_didStartProvisionalLoadForMainFrame() {
  // Request identifiers are drawn from resource_Count, so the first request after this gets 1
  // again.
  resource_Count = resource_Completed_Count = resource_Failed_Count = 0;
}

bool Webkit_Skin_Object::webView_mayLoadUrl(const std::string& url) {
  if (Is_Permitted_Page_Url(url)) return true;
  Log_Debug(fnd::substitute("WEB KIT : page refused (only http, https and pages of the update area load) : '%@'", url));
  return false;
}

}  // namespace skin
