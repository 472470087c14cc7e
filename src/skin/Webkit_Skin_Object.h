#pragma once
// Webkit_Skin_Object: a web view item of a skin ("skinbrowser"). The skin gives only its place,
// depth, colour, id and tooltip; pages arrive at run time through
// Attach_Url_And_Redraw_If_Needed, which makes the web view on the first call, loads the page when
// it changed or a reload is forced, and moves the view with the item. The item is its web view's
// delegate: it counts the resources of each page and keeps every page inside the item (a request
// for a new window loads in place).
//
// Which pages load: http and https addresses, and files inside the folders given by
// Set_Permitted_Page_Folders (by default the update area's resource overrides and the
// application's own resources); any other page is refused and logged.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skin/Living_NSView_Object.h"
#include "skin/Skin_Element_Xml.h"
#include "skin/WebView.h"

namespace skin {

class Webkit_Skin_Object : public Living_NSView_Object, public WebView::Delegate {
 public:
  static std::shared_ptr<Webkit_Skin_Object> Create();
  ~Webkit_Skin_Object() override;

  struct Init {
    std::string id;
    Skin_Element_Xml detailed_Xml;
    Skin_Rect location_Rect;
    std::uint32_t draw_Z_Order = 0;
    std::uint32_t red = 0, green = 0, blue = 0;
    std::optional<std::string> tool_Tip_Info;
    std::optional<std::string> initial_Optional_Url;
    std::uint32_t window_Skin_Theme = 0, window_Skin_Mode_Size = 0;
    std::optional<std::string> optional_Group_Key_ID;
  };
  bool Initialize_Webkit_Skin_Object(const Init& init);
  const std::optional<std::string>& Get_Current_Url() const { return optional_Url_In_String; }

  // Shows `string` (a URL, or a path of a page file) at `rect` in `subview`: nullopt releases the
  // web view; the first call makes it; later calls load only when `force_Url_Reload` is set or
  // the rect changed.
  void Attach_Url_And_Redraw_If_Needed(Skin_Rect rect, const std::optional<std::string>& string,
                                       Skin_Host_View* subview, bool force_Url_Reload);
  void Set_Allow_Autoscrollbars(bool allow);
  bool Get_Allow_Autoscrollbars() const { return allow_Autoscrollbars; }
  void Release_Recent_Url_String() { recent_Url_String.reset(); }
  void Release_Visible_Webview_Item();
  void Release_Webview();
  const std::optional<std::string>& Get_Recent_Url_String() const { return recent_Url_String; }
  // The address last requested (after the string was turned into one).
  const std::optional<std::string>& Get_Recent_Url() const { return recent_Url; }
  WebView* Get_Web_View() const { return web_View.get(); }
  std::uint32_t Get_Resource_Count() const { return resource_Count; }
  std::uint32_t Get_Resource_Completed_Count() const { return resource_Completed_Count; }
  std::uint32_t Get_Resource_Failed_Count() const { return resource_Failed_Count; }

  // The view operations of view-backed items.
  void Force_Update_Of_Visible_Window_Item() override;
  void Set_Resized_Location_Rect(Skin_Rect rect, int debug_Caller) override;
  void Force_Detach_Window_Item_From_Any_View() override;
  void Set_Hidden_Item_Offset_For_Attached_Items(bool hide) override;

  // Pages that may load: http(s) addresses and files inside these folders (default: the update
  // area's resource overrides and the application's resources).
  static void Set_Permitted_Page_Folders(std::optional<std::vector<std::string>> folders);
  static bool Is_Permitted_Page_Url(const std::string& url);
  // The address a page string stands for: a URL with a scheme as it is; a path (absolute, or
  // resolved through the resource lookup) as a file address; nullopt when it makes none.
  static std::optional<std::string> Url_For_Page_String(const std::string& string);

  // WebView::Delegate
  void webView_didStartProvisionalLoadForMainFrame() override;
  // The page's title, its finished load and a failed start of a load change nothing of the item.
  void webView_didReceiveTitle(const std::string& title) override {}
  void webView_didFinishLoadForFrame(bool ok) override {}
  void webView_didFailProvisionalLoadWithError(const std::string& error) override {}
  std::uint32_t webView_identifierForInitialRequest() override { return ++resource_Count; }
  void webView_resource_didFinishLoading() override { ++resource_Completed_Count; }
  void webView_resource_didFailLoadingWithError() override { ++resource_Failed_Count; }
  bool webView_mayLoadUrl(const std::string& url) override;

 private:
  Webkit_Skin_Object() = default;
  void Load_String(const std::string& s);

  bool allow_Autoscrollbars = true;
  std::unique_ptr<WebView> web_View;
  std::optional<std::string> optional_Url_In_String;
  std::optional<std::string> recent_Url_String;
  std::optional<std::string> recent_Url;
  std::uint32_t resource_Count = 0, resource_Completed_Count = 0, resource_Failed_Count = 0;
};

}  // namespace skin
