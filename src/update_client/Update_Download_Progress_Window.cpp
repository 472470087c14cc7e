/*
 * Turns progress reports into rows of a label and a bar, keyed by the transfer's identifier. The
 * first report for an identifier builds its row and later ones update it in place. Rows go into
 * the layout that loadWindow creates, so a report asks for the window before it touches the
 * layout. The two query methods read the widgets back and keep no second copy of the state.
 */
#include "update_client/Update_Download_Progress_Window.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"

namespace update_client {

namespace {
// Units step at powers of 1024: 1023 gives "1023 bytes", 1536 gives "1.5 KB". Just below a step
// rounding shows, as 1048575 gives "1024.0 KB".
std::string Bytes_Text(std::uint64_t bytes) {
  if (bytes >= 1024 * 1024) return fmt::format("{:.1f} MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  if (bytes >= 1024) return fmt::format("{:.1f} KB", static_cast<double>(bytes) / 1024.0);
  return fmt::format("{} bytes", bytes);
}
}  // namespace

QWidget* Update_Download_Progress_Window::loadWindow() {
  auto* window = new QWidget();
  window->setWindowTitle(QString::fromStdString(app::Controller_Text("CCS_Progress_Window_Title")));
  window->setMinimumWidth(420);
  layout_ = new QVBoxLayout(window);
  // The stretch stays the last layout item and takes the spare height, which keeps the rows
  // together at the top.
  layout_->addStretch();
  return window;
}

void Update_Download_Progress_Window::Update_Download_Progress(const Progress_Bar_List_Item& item) {
  QWidget* shown = window();
  const Progress_Record& p = item.progress;
  // The lookup inserts an empty entry for a new identifier; its null label is what marks the row
  // as not built yet.
  Line& line = lines_[p.semi_Unique_Identifier];
  if (!line.label) {
    line.label = new QLabel(shown);
    line.bar = new QProgressBar(shown);
    line.bar->setRange(0, 1000);
    // Index count() - 1 is that of the stretch, so label and then bar land just above it, below
    // the earlier rows.
    layout_->insertWidget(layout_->count() - 1, line.label);
    layout_->insertWidget(layout_->count() - 1, line.bar);
  }
  std::string text = p.user_Descriptive_Download_Type;
  if (p.server_Filename) text += " - " + *p.server_Filename;
  text += " : " + Bytes_Text(p.current_Total_Bytes);
  if (p.expected_Content_Length_Valid && p.expected_Content_Length) text += " of " + Bytes_Text(p.expected_Content_Length);
  if (item.is_Final_Call) text += item.is_Final_Call_Receive_Status ? " (done)" : " (failed)";
  line.label->setText(QString::fromStdString(text));
  // Success fills the bar even when the length was never known. A failed final report takes one of
  // the branches below, so the bar keeps the part that was reached.
  if (item.is_Final_Call && item.is_Final_Call_Receive_Status) {
    line.bar->setRange(0, 1000);
    line.bar->setValue(1000);
  } else if (p.expected_Content_Length_Valid && p.expected_Content_Length) {
    line.bar->setRange(0, 1000);
    // 300 of 1200 bytes gives 300 * 1000 / 1200 = 250. The cap holds the bar at 1000 when more
    // bytes arrive than were announced.
    line.bar->setValue(static_cast<int>(std::min<std::uint64_t>(1000, p.current_Total_Bytes * 1000 / p.expected_Content_Length)));
  } else {
    line.bar->setRange(0, 0);  // length unknown: a busy bar
  }
  showWindow();
}

std::string Update_Download_Progress_Window::Line_Text(std::uint64_t identifier) const {
  auto found = lines_.find(identifier);
  return found == lines_.end() ? std::string() : found->second.label->text().toStdString();
}

int Update_Download_Progress_Window::Line_Value(std::uint64_t identifier) const {
  auto found = lines_.find(identifier);
  if (found == lines_.end()) return -1;
  // A maximum of 0 is the busy-bar range set above, so -1 stands both for an unknown length and
  // for an unknown transfer.
  return found->second.bar->maximum() == 0 ? -1 : found->second.bar->value();
}

}  // namespace update_client
