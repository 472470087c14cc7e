/*
 * Presents the selection tree to Qt as an item model and paints the two columns that need more
 * than text, the title with its check box and the progress bar. Each index carries a raw pointer
 * to its node, so lookups go straight to the tree and no row data is copied here. A click in the
 * title column travels from the delegate to setData, which clicks the node's box and then
 * announces a change for the whole tree. The delegates read nodes directly instead of asking
 * data(), and both take their row height from one shared function.
 */
#include "update_content/windows/Update_Manager_Outline_Model.h"

#include <QApplication>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionProgressBar>

#include "update_content/windows/Update_Window_Frame.h"

namespace update_content {

namespace {
// Serves both as the height of a package row and as the threshold for painting details and bars,
// so technology rows, 20 high, get neither.
constexpr int kTall_Row = 71;
}

// The pointer is not checked against the tree, so an index must not be used after its node is
// gone. The invisible root is represented by the invalid index and gives null here.
Update_Manager_Node_CCS_Select* Update_Manager_Outline_Model::Node_At(const QModelIndex& index) {
  return index.isValid() ? static_cast<Update_Manager_Node_CCS_Select*>(index.internalPointer()) : nullptr;
}

// The root is borrowed, not owned, and has to outlive the model.
Update_Manager_Outline_Model::Update_Manager_Outline_Model(Update_Manager_Node_CCS_Select* root, QObject* parent)
    : QAbstractItemModel(parent), root_(root) {}

QModelIndex Update_Manager_Outline_Model::index(int row, int column, const QModelIndex& parent) const {
  Update_Manager_Node_CCS_Select* owner = parent.isValid() ? Node_At(parent) : root_;
  // The bounds are tested before childAtIndex is asked, so an impossible row or column yields the
  // invalid index and not a bad pointer.
  if (!owner || row < 0 || column < 0 || column >= kColumns || static_cast<std::size_t>(row) >= owner->count()) return {};
  return createIndex(row, column, owner->childAtIndex(static_cast<std::size_t>(row)));
}

QModelIndex Update_Manager_Outline_Model::parent(const QModelIndex& child) const {
  Update_Manager_Node_CCS_Select* node = Node_At(child);
  if (!node) return {};
  Update_Manager_Node_CCS_Select* parent = node->Get_Parent_For_Item();
  // Top-level rows report no parent, because Qt knows the root only as the invalid index.
  if (!parent || parent == root_) return {};
  Update_Manager_Node_CCS_Select* grand = parent->Get_Parent_For_Item();
  if (!grand) return {};
  // The parent's own row number is its position among the grandparent's children. Column 0 is used
  // because children hang only from that column.
  return createIndex(grand->indexOfChild(parent), 0, parent);
}

int Update_Manager_Outline_Model::rowCount(const QModelIndex& parent) const {
  // By Qt's convention only column 0 has children; answering otherwise would repeat the subtree
  // under the size, status and progress cells.
  if (parent.isValid() && parent.column() != 0) return 0;
  Update_Manager_Node_CCS_Select* owner = parent.isValid() ? Node_At(parent) : root_;
  return owner ? static_cast<int>(owner->count()) : 0;
}

QModelIndex Update_Manager_Outline_Model::Index_Of(Update_Manager_Node_CCS_Select* node) const {
  // A node not yet attached to a parent has no row number, so it gets the invalid index just as
  // the root does.
  if (!node || node == root_ || !node->Get_Parent_For_Item()) return {};
  return createIndex(node->Get_Parent_For_Item()->indexOfChild(node), 0, node);
}

QVariant Update_Manager_Outline_Model::data(const QModelIndex& index, int role) const {
  Update_Manager_Node_CCS_Select* node = Node_At(index);
  if (!node) return {};
  // Both tests are needed: package rows can be headers too, and they keep their status text.
  const bool technology_Row = node->Get_Level_For_Item() == 0 && node->Get_Is_Header_Not_Detail();
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case 0: return QString::fromStdString(node->keyValue("title").value_or(""));
        case 1: return QString::fromStdString(node->keyValue("bytes").value_or(""));
        case 2: return technology_Row ? QString() : QString::fromStdString(node->keyValue("status").value_or(""));
        default: return {};
      }
    case Qt::CheckStateRole:
      // A row without a box returns no check state at all, which differs from unchecked.
      if (index.column() != 0 || !node->Get_Check_Box()) return {};
      return node->Get_Check_Box()->value ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      if (index.column() == 1 || index.column() == 2) return QVariant::fromValue(Qt::AlignCenter);
      if (index.column() == 3) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
    case Qt::FontRole:
      if (index.column() == 1 || index.column() == 2) {
        QFont small = QApplication::font();
        // Scales the application font, so a 12 point font gives 10.2 points for size and status.
        small.setPointSizeF(small.pointSizeF() * 0.85);
        return small;
      }
      return {};
    default:
      return {};
  }
}

bool Update_Manager_Outline_Model::setData(const QModelIndex& index, const QVariant& value, int role) {
  Update_Manager_Node_CCS_Select* node = Node_At(index);
  if (!node || role != Qt::CheckStateRole || index.column() != 0 || !node->Get_Check_Box()) return false;
  // Only a full check counts as wanted; a partial state is treated as unchecked.
  const int wanted = value.toInt() == Qt::Checked ? 1 : 0;
  // A click is passed on only when the state differs, so setting the present state again does not
  // toggle the box.
  if (wanted != node->Get_Check_Box()->value) node->Click_Check_Box();
  Refresh_All();
  return true;
}

Qt::ItemFlags Update_Manager_Outline_Model::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // The flag is set even for rows without a box; data and setData refuse the check role for those.
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant Update_Manager_Outline_Model::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kTitles[kColumns] = {"Update", "Size", "Status", "Progress"};
  return section >= 0 && section < kColumns ? QString::fromLatin1(kTitles[section]) : QVariant();
}

void Update_Manager_Outline_Model::Rows_Changed() {
  // A reset makes the view drop its indexes along with expansion and selection, so rows should be
  // expanded only after the last one has been added.
  beginResetModel();
  endResetModel();
}

void Update_Manager_Outline_Model::Refresh_All() { Refresh_Below({}); }

void Update_Manager_Outline_Model::Refresh_Below(const QModelIndex& parent) {
  const int rows = rowCount(parent);
  // Stops at leaves; without this the signal below would name row -1.
  if (rows == 0) return;
  // dataChanged can only span siblings under one parent, so the walk emits one signal per parent
  // that has rows. Three technologies of which one has two packages give two signals.
  emit dataChanged(index(0, 0, parent), index(rows - 1, kColumns - 1, parent));
  for (int r = 0; r < rows; ++r) Refresh_Below(index(r, 0, parent));
}

int Selection_Row_Height(const Update_Manager_Node_CCS_Select* node) {
  if (!node) return 0;
  // A level 0 node that is not a header falls through to the tall height, so its details and bar
  // can be painted.
  if (node->Get_Level_For_Item() == 0 && node->Get_Is_Header_Not_Detail()) return 20;
  return node->Get_Level_For_Item() > 1 ? 87 : kTall_Row;
}

// ---- title column

QRect Update_Manager_Cell_1_CCS_Select::Check_Box_Rect(const QRect& cell) {
  // A 71 high cell gives a 20 by 20 box; a 20 high cell gives 19 by 19, which still fits below the
  // 1 pixel offset. Painting and hit testing share this rectangle, so the clickable area matches
  // what is drawn.
  const int h = cell.height() >= kTall_Row ? 20 : cell.height() - 1;
  return QRect(cell.x() + 2, cell.y() + 1, std::min(20, std::min(cell.width(), h)), h);
}

void Update_Manager_Cell_1_CCS_Select::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
  const Update_Manager_Node_CCS_Select* node = Update_Manager_Outline_Model::Node_At(index);
  if (!node) return;
  const QRect r = option.rect;
  // The view uses one painter for many cells, so pen and font changes must be undone by the
  // restore at the end.
  painter->save();
  if (!(node->Get_Level_For_Item() == 0 && node->Get_Is_Header_Not_Detail())) {
    const QColor fill = node->Get_Level_For_Item() > 1 ? QColor(210, 255, 243) : QColor(236, 236, 236);
    painter->fillRect(r, fill);
    painter->setPen(QPen(Qt::black, 1.0));
    // With a 1 pixel pen drawRect reaches one pixel beyond the rectangle at the right and bottom;
    // the adjustment keeps the frame inside the cell.
    painter->drawRect(r.adjusted(0, 0, -1, -1));
  }
  // The selection is a faint dark veil over the fill, so the green or grey shading remains
  // recognisable.
  if (option.state & QStyle::State_Selected) painter->fillRect(r, QColor(0, 0, 0, 28));
  if (const Selection_Check_Box* box = node->Get_Check_Box()) {
    QStyleOptionButton check;
    check.rect = Check_Box_Rect(r);
    check.state = QStyle::State_Enabled | (box->value ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter);
  }
  QFont title_Font = option.font;
  title_Font.setBold(node->Get_Level_For_Item() == 0);
  painter->setFont(title_Font);
  painter->setPen(option.palette.color(QPalette::Text));
  // The title starts at 25 whether or not a box is drawn, which keeps titles aligned. The 27 is
  // that offset plus 2 pixels at the right.
  const QRect title_Rect(r.x() + 25, r.y() + 1, r.width() - 27, 20);
  painter->drawText(title_Rect, Qt::AlignLeft | Qt::AlignVCenter,
                    painter->fontMetrics().elidedText(QString::fromStdString(node->keyValue("title").value_or("")),
                                                      Qt::ElideRight, title_Rect.width()));
  if (r.height() >= kTall_Row) {
    if (auto details = node->keyValue("details")) {
      QFont small = option.font;
      small.setPointSizeF(small.pointSizeF() * 0.9);
      painter->setFont(small);
      // Measured from the bottom: in a 71 high row the details begin at 23, just under the title
      // that ends at 21, and stop 2 pixels above the edge.
      painter->drawText(QRect(r.x() + 25, r.y() + r.height() - 48, r.width() - 29, 46),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(*details));
    }
  }
  painter->restore();
}

QSize Update_Manager_Cell_1_CCS_Select::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const Update_Manager_Node_CCS_Select* node = Update_Manager_Outline_Model::Node_At(index);
  QFont title_Font = option.font;
  // Measured with the same weight that paint uses, otherwise bold technology titles would be cut
  // short.
  title_Font.setBold(node && node->Get_Level_For_Item() == 0);
  const int title_Width =
      node ? QFontMetrics(title_Font).horizontalAdvance(QString::fromStdString(node->keyValue("title").value_or(""))) : 0;
  // The 29 covers the 27 pixels that paint takes away plus 2 spare, so a title 100 wide asks for
  // 129 and gets 102.
  return QSize(title_Width + 29, Selection_Row_Height(node));
}

bool Update_Manager_Cell_1_CCS_Select::editorEvent(QEvent* event, QAbstractItemModel* model,
                                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
  // Acts on the release only. Returning false leaves the event to the view, so clicks beside the
  // box still select the row.
  if (event->type() != QEvent::MouseButtonRelease) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton || !Check_Box_Rect(option.rect).contains(mouse->position().toPoint())) return false;
  const Update_Manager_Node_CCS_Select* node = Update_Manager_Outline_Model::Node_At(index);
  if (!node || !node->Get_Check_Box()) return false;
  // Asks for the opposite of the present state, which setData then sees as a difference and turns
  // into one click.
  return model->setData(index, node->Get_Check_Box()->value ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// ---- progress column

void Update_Manager_Cell_4_CCS_Select::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
  const Update_Manager_Node_CCS_Select* node = Update_Manager_Outline_Model::Node_At(index);
  if (!node || option.rect.height() < kTall_Row) return;
  const Selection_Progress_Bar* bar = node->Get_Progress_Bar();
  // A stopped bar is drawn only if it is marked to stay visible when stopped.
  if (!bar || !(bar->displayed_When_Stopped || bar->animating)) return;
  QStyleOptionProgressBar style;
  style.rect = QRect(option.rect.x() + 2, option.rect.y() + 1, option.rect.width() - 4, 20);
  style.state = QStyle::State_Enabled | QStyle::State_Horizontal;
  style.minimum = 0;
  style.textVisible = false;
  if (bar->indeterminate && bar->animating) {
    // Minimum and maximum both 0 is Qt's way of asking the style for a busy bar.
    style.maximum = 0;
    style.progress = 0;
  } else {
    style.maximum = kProgress_Bar_Steps;
    // A maximum of zero counts as no progress, which avoids the division, and overshoot is capped.
    // A value of 30 out of 120 fills a quarter of the steps.
    const double fraction = bar->maximum > 0 ? std::clamp(bar->value / bar->maximum, 0.0, 1.0) : 0.0;
    style.progress = static_cast<int>(fraction * kProgress_Bar_Steps);
  }
  QApplication::style()->drawControl(QStyle::CE_ProgressBar, &style, painter);
}

QSize Update_Manager_Cell_4_CCS_Select::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The fixed 70 is what the view uses when it fits this column to its contents, since the bar has
  // no natural width.
  return QSize(70, Selection_Row_Height(Update_Manager_Outline_Model::Node_At(index)));
}

}  // namespace update_content
