#pragma once
// NQLView: a view that fills itself with one colour (nothing when no colour is set).

#include <QColor>
#include <QWidget>
#include <optional>

namespace app {

class NQLView : public QWidget {
 public:
  explicit NQLView(const QRect& frame = {}, QWidget* parent = nullptr);
  void setFillColor(const std::optional<QColor>& color);
  const std::optional<QColor>& fillColor() const { return mFillColor; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QColor> mFillColor;
};

}  // namespace app
