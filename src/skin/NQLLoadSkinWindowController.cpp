/*
 * Lets the user choose a skin from a table of preview pictures and saves the choice as a
 * preference. loadWindow builds the dialog and gives each row the picture that skinPreviewPath
 * finds for its number, and Preview_Delegate paints it. A button press or double click ends in
 * loadButtonClick, which reads the current row back from mSkinTable. The row index itself is the
 * skin number throughout, so sorting, filtering or inserting rows would make the wrong skin be
 * stored.
 */
#include "skin/NQLLoadSkinWindowController.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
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

namespace {

// Draws a row's preview whole: scaled down (never up) to fit the cell, its proportions kept,
// centred, over the row's background and selection.
class Preview_Delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Works in two passes: the style first draws the cell without its picture, then the pixmap is
  // drawn on top, so a row with no preview still shows its selection.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // Both the icon and its feature flag are dropped from the copied option; otherwise the style
    // would draw the picture too, at its own size and place, under the one drawn below.
    plain.icon = QIcon();
    plain.features &= ~QStyleOptionViewItem::HasDecoration;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
    const QPixmap preview = index.data(Qt::DecorationRole).value<QPixmap>();
    if (preview.isNull()) return;
    const QRect room = option.rect.adjusted(6, 6, -6, -6);
    QSize size = preview.deviceIndependentSize().toSize();
    // With a 6 pixel margin a 500 x 450 cell leaves 488 x 438, so a 1000 x 600 preview becomes 488
    // x 292, while a 200 x 100 one keeps its size.
    if (size.width() > room.width() || size.height() > room.height()) size.scale(room.size(), Qt::KeepAspectRatio);
    QRect at(QPoint(), size);
    at.moveCenter(room.center());
    painter->save();
    // The hint smooths the downscaling; save and restore keep it from leaking into whatever is
    // drawn next with the same painter.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(at, preview);
    painter->restore();
  }
};

}  // namespace

NQLLoadSkinWindowController::NQLLoadSkinWindowController() : app::NQLWindowController(nibName()) {}

void NQLLoadSkinWindowController::doModal() {
  NQLLoadSkinWindowController controller;
  controller.window();
  controller.runModal();
}

// Also puts the row height back to 450 on rows that already exist, so a call is more than a plain
// count. The result is held between 0 and 10000: a count of -1 gives 0 and 25000 gives 10000,
// which also keeps the cast to int in range.
int NQLLoadSkinWindowController::numberOfRowsInTableView() const {
  auto* s = app::Controller_Skin();
  if (!s) return 0;
  if (mSkinTable)
    for (int r = 0; r < mSkinTable->rowCount(); ++r) mSkinTable->setRowHeight(r, 450);
  return static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(s->Count_Total_Selectable_GUI_Skins(), 10000)));
}

std::optional<std::string> NQLLoadSkinWindowController::skinPreviewPath(std::int64_t n) {
  // Skin 0, like a negative number, maps to "Default/skin.xml"; skin 3 maps to "Velm3/skin.xml".
  const std::string partial = n <= 0 ? std::string("Default/skin.xml") : "Velm" + std::to_string(n) + "/skin.xml";
  auto path = Resolve_Skin_Resource(std::string("Defaults_Encrypted/Skins/"), partial);
  if (!path) return std::nullopt;
  if (!fnd::files::exists(*path)) {
    Log_Debug(fnd::substitute("Error : abnormal skin file (or preference). Missing item = %@", *path));
    return std::nullopt;
  }
  // Keeps the trailing slash, so "a/Velm3/skin.xml" gives "a/Velm3/" and the picture names can be
  // appended directly.
  const std::string folder = path->substr(0, path->find_last_of('/') + 1);
  for (const char* preview : {"preview_mac.png", "preview_mac.bmp", "preview.bmp"})
    if (fnd::files::exists(folder + preview)) return folder + preview;
  return std::nullopt;
}

void NQLLoadSkinWindowController::loadButtonClick() {
  if (mSkinTable) {
    const int row = mSkinTable->currentRow();
    // currentRow is -1 when no row is current; then the preference stays as it was, and the window
    // closes all the same.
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
  // The table does not take ownership of a delegate, so the table is passed as its parent to have
  // it deleted along with the table.
  mSkinTable->setItemDelegateForColumn(0, new Preview_Delegate(mSkinTable));
  // The table has no rows yet at this call, so the height loop inside it does nothing; the loop
  // below sets each height itself.
  const int rows = numberOfRowsInTableView();
  mSkinTable->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    auto* cell = new QTableWidgetItem();
    if (auto preview = skinPreviewPath(r)) {
      QPixmap pixmap(QString::fromStdString(*preview));
      // DecorationRole is where Preview_Delegate looks for the pixmap. A missing or undecodable
      // picture leaves the cell blank, but the row stays, so later rows keep their skin numbers.
      if (!pixmap.isNull()) cell->setData(Qt::DecorationRole, pixmap);
    }
    mSkinTable->setItem(r, 0, cell);
    mSkinTable->setRowHeight(r, 450);
  }
  // The table shows one whole row at a time (the others scroll into it), with no empty space under
  // it that would pass for a row.
  mSkinTable->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // Header, one 450 row and the frame's top and bottom edges. This 450 has to change together with
  // the row heights set above and in numberOfRowsInTableView.
  mSkinTable->setFixedHeight(mSkinTable->horizontalHeader()->sizeHint().height() + 450 + 2 * mSkinTable->frameWidth());
  layout->addWidget(mSkinTable);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* load = new QPushButton("Load", dialog);
  buttons->addWidget(load);
  layout->addLayout(buttons);
  QObject::connect(load, &QPushButton::clicked, dialog, [this] { loadButtonClick(); });
  QObject::connect(mSkinTable, &QTableWidget::cellDoubleClicked, dialog, [this](int, int) { loadButtonClick(); });
  // Comes last because the size hint takes in the table's fixed height and the button row only
  // once both are in the layout.
  dialog->resize(520, dialog->sizeHint().height());
  return dialog;
}

}  // namespace skin
