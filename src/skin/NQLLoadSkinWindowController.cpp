#include "skin/NQLLoadSkinWindowController.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "settings_and_logs/NQLSettings.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Resources.h"

namespace skin {

NQLLoadSkinWindowController::NQLLoadSkinWindowController() : app::NQLWindowController(nibName()) {}

void NQLLoadSkinWindowController::doModal() {
  NQLLoadSkinWindowController controller;
  controller.window();
  controller.runModal();
}

int NQLLoadSkinWindowController::numberOfRowsInTableView() const {
  auto* s = app::Controller_Skin();
  if (!s) return 0;
  if (mSkinTable)
    for (int r = 0; r < mSkinTable->rowCount(); ++r) mSkinTable->setRowHeight(r, 450);
  return static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(s->Count_Total_Selectable_GUI_Skins(), 10000)));
}

std::optional<std::string> NQLLoadSkinWindowController::skinPreviewPath(std::int64_t n) {
  const std::string partial = n <= 0 ? std::string("Default/skin.xml") : "Velm" + std::to_string(n) + "/skin.xml";
  auto path = Resolve_Skin_Resource(std::string("Defaults_Encrypted/Skins/"), partial);
  if (!path) return std::nullopt;
  if (!fnd::files::exists(*path)) {
    Log_Debug(fnd::substitute("Error : abnormal skin file (or preference). Missing item = %@", *path));
    return std::nullopt;
  }
  const std::string folder = path->substr(0, path->find_last_of('/') + 1);
  for (const char* preview : {"preview_mac.png", "preview_mac.bmp", "preview.bmp"})
    if (fnd::files::exists(folder + preview)) return folder + preview;
  return std::nullopt;
}

void NQLLoadSkinWindowController::loadButtonClick() {
  if (mSkinTable) {
    const int row = mSkinTable->currentRow();
    if (row >= 0) sal::NQLSettings::setSkinPreference(row);
  }
  close();
}

QWidget* NQLLoadSkinWindowController::loadWindow() {
  auto* dialog = new QDialog();
  dialog->setWindowTitle("Load Skin");
  auto* layout = new QVBoxLayout(dialog);
  mSkinTable = new QTableWidget(dialog);
  mSkinTable->setColumnCount(1);
  mSkinTable->setHorizontalHeaderLabels({"Preview"});
  mSkinTable->horizontalHeader()->setStretchLastSection(true);
  mSkinTable->verticalHeader()->setVisible(false);
  mSkinTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  mSkinTable->setSelectionMode(QAbstractItemView::SingleSelection);
  mSkinTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  const int rows = numberOfRowsInTableView();
  mSkinTable->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    auto* cell = new QTableWidgetItem();
    if (auto preview = skinPreviewPath(r)) {
      QPixmap pixmap(QString::fromStdString(*preview));
      if (!pixmap.isNull()) cell->setData(Qt::DecorationRole, pixmap);
    }
    mSkinTable->setItem(r, 0, cell);
    mSkinTable->setRowHeight(r, 450);
  }
  layout->addWidget(mSkinTable);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* load = new QPushButton("Load", dialog);
  buttons->addWidget(load);
  layout->addLayout(buttons);
  QObject::connect(load, &QPushButton::clicked, dialog, [this] { loadButtonClick(); });
  QObject::connect(mSkinTable, &QTableWidget::cellDoubleClicked, dialog, [this](int, int) { loadButtonClick(); });
  dialog->resize(520, 560);
  return dialog;
}

}  // namespace skin
