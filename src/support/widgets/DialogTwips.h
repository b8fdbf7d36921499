#pragma once

#include "platform/widgets/controls/Units.h"

#include <QFont>
#include <QWidget>

// Short forms of the twips conversions for laying out the support dialogs.
namespace trovix::dialog_twips {

/// Pixels for a length in twips at the widget's logical DPI (horizontal).
inline int X(const QWidget& widget, int twips) { return TwipsToPixels(twips, widget.logicalDpiX()); }

/// Pixels for a length in twips at the widget's logical DPI (vertical).
inline int Y(const QWidget& widget, int twips) { return TwipsToPixels(twips, widget.logicalDpiY()); }

/// Places a child at left, top, width and height given in twips.
inline void Place(QWidget& child, int left, int top, int width, int height) {
  PlaceInTwips(child, TwipsRect{.Left = left, .Top = top, .Width = width, .Height = height});
}

/// A single-line label at left, top, width and height in twips, widened to its text when the
/// desktop's font needs more room than the laid-out width.
inline void PlaceLabel(QWidget& label, int left, int top, int width, int height) {
  Place(label, left, top, width, height);
  if (label.sizeHint().width() > label.width()) {
    label.resize(label.sizeHint().width(), label.height());
  }
}

/// The dialogs' font: "MS Sans Serif" 8.25 points where the desktop has it, otherwise the
/// desktop's own family at that size.
inline QFont DialogFont(const QFont& desktop) {
  QFont font = desktop;
  font.setFamilies({QStringLiteral("MS Sans Serif"), desktop.family()});
  font.setPointSizeF(8.25);
  return font;
}

}  // namespace trovix::dialog_twips
