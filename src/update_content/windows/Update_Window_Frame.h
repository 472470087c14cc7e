#pragma once
// Update_Window_Frame: the top-level widget of the update dialogs. A close request (the close box,
// close()) first asks `should_Close`; a refused request leaves the window open. An accepted one
// runs `will_Close` before the window goes.
//
// Also the small text helpers the update windows share.

#include <QWidget>
#include <functional>
#include <string>

namespace update_content {

// The progress bars' scale: percentages are shown in tenths.
constexpr int kProgress_Bar_Steps = 1000;

// The frame of every update window: a dialog whose close box (and Escape) asks `should_Close`
// first and tells `will_Close` once it closes.
class Update_Window_Frame : public QWidget {
 public:
  explicit Update_Window_Frame(QWidget* parent = nullptr);
  std::function<bool()> should_Close;
  std::function<void()> will_Close;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// The localised text of `key` through the controller; `fallback` when no table has it.
std::string Update_Text(const std::string& key, const std::string& fallback);

// Every "0" of `text` replaced by `count` in decimal ("Found 0 Updates." with 12: "Found 12 Updates.").
std::string Replace_Zeros(const std::string& text, std::uint32_t count);

}  // namespace update_content
