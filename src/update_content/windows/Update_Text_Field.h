#pragma once
// Update_Text_Field: a read-only text of the update windows that shows its whole text whatever it
// holds: it wraps at word boundaries and, inside a long word (a file name, a URL), anywhere, and
// asks its layout for the height that takes.

#include <QLabel>
#include <QString>

namespace update_content {

class Update_Text_Field : public QLabel {
 public:
  explicit Update_Text_Field(QWidget* parent = nullptr);
  // Shows `text` and asks for the height it needs.
  void setText(const QString& text);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fit();
};

}  // namespace update_content
