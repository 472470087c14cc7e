#include "main_window/GPS_Search_Combo_Box.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>

#include "main_window/Backpanel_Window_Device_Source.h"

namespace main_window {

GPS_Search_Combo_Box::GPS_Search_Combo_Box(std::function<Backpanel_Window_Device_Source*()> source, QWidget* parent)
    : QComboBox(parent), source_(std::move(source)) {
  setEditable(true);
  // Choosing an item hands it to the data source, which puts the entry's search term into the box.
  QObject::connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    Backpanel_Window_Device_Source* s = source_ ? source_() : nullptr;
    if (!s) return;
    QPointer<GPS_Search_Combo_Box> box(this);
    s->GPS_Search_Chosen(index, [box](const std::string& term) {
      if (box) box->setEditText(QString::fromStdString(term));
    });
  });
  // Only what the user types (not the texts set above) is a search term of the user's own.
  QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    if (Backpanel_Window_Device_Source* s = source_ ? source_() : nullptr) s->GPS_Search_Typed(text.toStdString());
  });
}

void GPS_Search_Combo_Box::showPopup() {
  if (Backpanel_Window_Device_Source* s = source_ ? source_() : nullptr) s->GPS_Search_Will_Pop_Up();
  Reload_Items();
  QComboBox::showPopup();
}

void GPS_Search_Combo_Box::Reload_Items() {
  const QString typed = currentText();
  const QSignalBlocker quiet(this);
  clear();
  if (Backpanel_Window_Device_Source* s = source_ ? source_() : nullptr)
    for (const std::string& item : s->GPS_Search_Items()) addItem(QString::fromStdString(item));
  setCurrentIndex(-1);
  setEditText(typed);
}

}  // namespace main_window
