#pragma once
// NQLLoadSkinWindowController: the skin picker, a small modal dialog that shows a preview picture of
// every selectable skin in a one-column table (row n is skin n, 450 points high) and, when the user
// picks one (the load button or a double click), stores its number as the skin preference and
// closes. Selecting a row alone stores nothing.

#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>

#include "app_services/NQLWindowController.h"

class QTableWidget;

namespace skin {

class NQLLoadSkinWindowController : public app::NQLWindowController {
 public:
  NQLLoadSkinWindowController();
  std::string Class_Name() const override { return "NQLLoadSkinWindowController"; }

  // Makes the picker, shows it and runs it modally.
  static void doModal();
  static std::string nibName() { return "NQLLoadSkin"; }

  // The load button's action (and a double click's).
  void loadButtonClick();
  // Rows: the controller's count of selectable skins (0 without a controller).
  int numberOfRowsInTableView() const;
  // The preview of skin `n`: "preview_mac.png", "preview_mac.bmp", "preview.bmp" in the folder of
  // its skin description, the first that exists; nullopt when the skin or its preview is missing.
  static std::optional<std::string> skinPreviewPath(std::int64_t n);
  void selectionChanged() {}

  QTableWidget* skinTable() const { return mSkinTable; }

 protected:
  QWidget* loadWindow() override;

 private:
  QPointer<QTableWidget> mSkinTable;
};

}  // namespace skin
