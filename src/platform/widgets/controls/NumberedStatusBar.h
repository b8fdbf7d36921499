#pragma once

#include <QStatusBar>
#include <QString>

#include <vector>

class QLabel;
class QTimer;

namespace trovix {

/// What a status bar panel shows.
enum class PanelStyle {
  Text,  ///< the text the program sets
  Time,  ///< the time of day, kept current
};

/// A status bar of panels numbered from 1.
class NumberedStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit NumberedStatusBar(QWidget* parent = nullptr);

  /// Adds a panel at the right end. minimumWidthTwips 0 lets it size to its text;
  /// stretch panels share the width that is left.
  void AddPanel(PanelStyle style, int minimumWidthTwips = 0, bool stretch = false);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  /// The panel's text; empty for a number out of range.
  QString PanelText(int number) const;
  /// Replaces the panel's text; nothing for a number out of range.
  void SetPanelText(int number, const QString& text);

  /// The time of day as the time panels show it.
  static QString TimeOfDayText();

 private:
  void UpdateTimePanels();

  struct Panel {
    PanelStyle Style;
    QLabel* Label;
  };
  std::vector<Panel> panels_;
  QTimer* clock_ = nullptr;
};

}  // namespace trovix
