#pragma once

#include <QLabel>

namespace trovix {

/// A label that reacts to a left click: a link ("(refresh)") or a picture.
class ClickLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickLabel(QWidget* parent = nullptr);

  /// Gives the label the look of a link: blue, underlined.
  void ShowAsLink();

  /// Clicks the label as the user would.
  void Click() { Q_EMIT Clicked(); }

 Q_SIGNALS:
  void Clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

}  // namespace trovix
