#pragma once
// Help_Book: the application's help book, a folder of HTML pages in the bundle's resources (in
// the localisation folders first, then in Resources itself) named by the Info.plist key
// "CFBundleHelpBookFolder". Its start page is "index.html"; every other topic is an element id
// on one of its pages (the error pages carry one anchor per error number the program shows).
// The pages open in the user's browser as file: addresses.

#include <optional>
#include <string>

namespace fnd {
class Bundle;
}

namespace application {

class Help_Book {
 public:
  // The book's folder in `bundle`, or nullopt when `book_Name` is empty, unsafe (a path) or missing.
  static std::optional<std::string> Book_Folder(const fnd::Bundle& bundle, const std::string& book_Name);
  // "file://<folder>/index.html", or nullopt without a start page.
  static std::optional<std::string> Start_Page_URL(const std::string& book_Folder);
  // "file://<folder>/<page>#<anchor>" for the page that carries `anchor` (id="..." or name="...");
  // nullopt when no page does or the anchor holds other characters than letters, digits, '_' and '-'.
  static std::optional<std::string> Anchor_URL(const std::string& book_Folder, const std::string& anchor);
};

}  // namespace application
