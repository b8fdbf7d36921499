/*
 * Converts lengths and rectangles between twips and pixels at a given logical DPI and uses those
 * conversions to place and read widget geometry. It also widens widgets to fit their text and
 * unpacks BGR colour values.
 */
#include "platform/widgets/controls/Units.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace trovix {

int TwipsToPixels(int twips, double logicalDpi) {
  // Example: 720 twips at 96 DPI is 720*96/1440 = 48 pixels, and lround rounds halves away from
  // zero.
  return static_cast<int>(std::lround(twips * logicalDpi / TwipsPerInch));
}

int PixelsToTwips(int pixels, double logicalDpi) {
  // A DPI of zero or less yields 0 instead of dividing by it; 48 pixels at 96 DPI gives 720 twips.
  return logicalDpi > 0 ? static_cast<int>(std::lround(pixels * TwipsPerInch / logicalDpi)) : 0;
}

QRect TwipsToPixels(const TwipsRect& rect, double dpiX, double dpiY) {
  return QRect(TwipsToPixels(rect.Left, dpiX), TwipsToPixels(rect.Top, dpiY), TwipsToPixels(rect.Width, dpiX),
               TwipsToPixels(rect.Height, dpiY));
}

void PlaceInTwips(QWidget& widget, const TwipsRect& rect) {
  widget.setGeometry(TwipsToPixels(rect, widget.logicalDpiX(), widget.logicalDpiY()));
}

TwipsRect TwipsGeometry(const QWidget& widget) {
  const QRect r = widget.geometry();
  const double dpiX = widget.logicalDpiX();
  const double dpiY = widget.logicalDpiY();
  return TwipsRect{.Left = PixelsToTwips(r.x(), dpiX),
                   .Top = PixelsToTwips(r.y(), dpiY),
                   .Width = PixelsToTwips(r.width(), dpiX),
                   .Height = PixelsToTwips(r.height(), dpiY)};
}

void WidenToFitText(QWidget& widget, int rightLimit) {
  const int needed = widget.sizeHint().width();
  if (needed <= widget.width()) return;
  // The width never shrinks below the current one and stops at rightLimit minus x; e.g. needed
  // 200, width 100, x 50 and rightLimit 200 give min(200, max(100, 150)) = 150.
  const int width = std::min(needed, std::max(widget.width(), rightLimit - widget.x()));
  widget.resize(width, widget.height());
}

QColor ColorFromBgr(std::uint32_t bgr) {
  // Red comes from the low byte and blue from the third byte; the top byte is ignored.
  return QColor(static_cast<int>(bgr & 0xFFu), static_cast<int>((bgr >> 8) & 0xFFu),
                static_cast<int>((bgr >> 16) & 0xFFu));
}

}  // namespace trovix
