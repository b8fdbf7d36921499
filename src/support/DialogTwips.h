#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QWidget>

#include <cmath>
#include <cstdint>

// Twips and 0x00BBGGRR colours of the support dialogs, converted at the widget boundary.
namespace trovix::dialog_twips {

inline constexpr double TwipsPerInch = 1440.0;

/// Pixels for a length in twips at the widget's logical DPI (horizontal).
inline int X(const QWidget& widget, int twips) {
    return static_cast<int>(std::lround(twips * widget.logicalDpiX() / TwipsPerInch));
}

/// Pixels for a length in twips at the widget's logical DPI (vertical).
inline int Y(const QWidget& widget, int twips) {
    return static_cast<int>(std::lround(twips * widget.logicalDpiY() / TwipsPerInch));
}

/// Places a child at left, top, width and height given in twips.
inline void Place(QWidget& child, int left, int top, int width, int height) {
    child.setGeometry(X(child, left), Y(child, top), X(child, width), Y(child, height));
}

/// A single-line label at left, top, width and height in twips, widened to its text when the
/// desktop's font needs more room than the designed width.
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

/// The colour of a 0x00BBGGRR value.
inline QColor FromBgr(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFFu), static_cast<int>((bgr >> 8) & 0xFFu),
                  static_cast<int>((bgr >> 16) & 0xFFu));
}

}  // namespace trovix::dialog_twips
