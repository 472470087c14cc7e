#pragma once
// The window that shows the file downloader's transfers: one line per transfer (what is fetched,
// the server's file name, bytes so far of the expected length) with a bar; a finished transfer shows
// "done" or "failed". The window opens with the first report and stays until the user closes it.
// Main thread only.

#include <cstdint>
#include <map>
#include <string>

#include "app_services/NQLWindowController.h"
#include "update_client/Progress_Record.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace update_client {

class Update_Download_Progress_Window : public app::NQLWindowController {
 public:
  Update_Download_Progress_Window() : NQLWindowController("UpdateDownloadProgress") {}
  std::string Class_Name() const override { return "Update_Download_Progress_Window"; }

  // `Update_Download_Progress_Window:`: one report.
  void Update_Download_Progress(const Progress_Bar_List_Item& item);
  // The text and bar value (0-1000, -1 for an unknown length) of a transfer's line.
  std::string Line_Text(std::uint64_t identifier) const;
  int Line_Value(std::uint64_t identifier) const;

 protected:
  QWidget* loadWindow() override;

 private:
  struct Line {
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
  };
  QVBoxLayout* layout_ = nullptr;
  std::map<std::uint64_t, Line> lines_;
};

}  // namespace update_client
