// Help_Book (see Help_Book.h).

#include "application/Help_Book.h"

#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "foundation/Bundle.h"

namespace application {

namespace {

// The anchor is later searched for between quotes in HTML, so quotes, spaces and markup characters
// are refused. The empty text needs its own test because all_of is true for an empty range.
bool Is_Anchor_Text(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
  });
}

// Encoding the path and the fragment separately keeps a "#" or a space in a folder name from being
// read as part of the address: a space becomes "%20".
std::string File_URL(const std::string& path, const std::string& fragment) {
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
  if (!fragment.empty()) url.setFragment(QString::fromStdString(fragment));
  return url.toString(QUrl::FullyEncoded).toStdString();
}

// A file that cannot be opened gives an empty text, which Anchor_URL treats as a page without the
// anchor.
std::string Read_File(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<std::string> Help_Book::Book_Folder(const fnd::Bundle& bundle, const std::string& book_Name) {
  if (book_Name.empty() || book_Name.find('/') != std::string::npos || book_Name == "." || book_Name == "..")
    return std::nullopt;
  const std::filesystem::path resources(bundle.resourcePath());
  std::vector<std::filesystem::path> candidates;
  // The order is the preference: each localisation's folder, then the unlocalised one. The first
  // that is a directory wins.
  for (const std::string& localization : bundle.preferredLocalizations())
    candidates.push_back(resources / (localization + ".lproj") / book_Name);
  candidates.push_back(resources / book_Name);
  std::error_code error;
  for (const auto& folder : candidates)
    if (std::filesystem::is_directory(folder, error)) return folder.string();
  return std::nullopt;
}

std::optional<std::string> Help_Book::Start_Page_URL(const std::string& book_Folder) {
  const std::filesystem::path start = std::filesystem::path(book_Folder) / "index.html";
  std::error_code error;
  if (!std::filesystem::is_regular_file(start, error)) return std::nullopt;
  return File_URL(start.string(), "");
}

std::optional<std::string> Help_Book::Anchor_URL(const std::string& book_Folder, const std::string& anchor) {
  if (!Is_Anchor_Text(anchor)) return std::nullopt;
  std::error_code error;
  std::vector<std::filesystem::path> pages;
  for (const auto& entry : std::filesystem::directory_iterator(book_Folder, error))
    if (entry.path().extension() == ".html") pages.push_back(entry.path());
  // The start page first, then the others by name, so the answer does not depend on the folder's order.
  std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) {
    // When just one of the two is the start page it sorts first; otherwise the paths decide.
    const bool a_Start = a.filename() == "index.html", b_Start = b.filename() == "index.html";
    return a_Start != b_Start ? a_Start : a < b;
  });
  for (const auto& page : pages) {
    const std::string text = Read_File(page);
    // The closing quote makes the match whole: anchor "12" is not found in id="123".
    if (text.find("id=\"" + anchor + "\"") != std::string::npos ||
        text.find("name=\"" + anchor + "\"") != std::string::npos)
      return File_URL(page.string(), anchor);
  }
  return std::nullopt;
}

}  // namespace application
