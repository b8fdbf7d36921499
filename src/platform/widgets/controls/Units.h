#pragma once

#include <QColor>
#include <QRect>

#include <cstdint>

class QWidget;

namespace trovix {

/// Twips per inch: window geometry is kept in twips.
inline constexpr int TwipsPerInch = 1440;

/// A rectangle in twips: left, top, width, height.
struct TwipsRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

/// Pixels for a length in twips at the given logical DPI, rounded to the nearest pixel.
int TwipsToPixels(int twips, double logicalDpi);

/// Twips for a length in pixels at the given logical DPI, rounded to the nearest twip.
int PixelsToTwips(int pixels, double logicalDpi);

/// The pixel rectangle of a twips rectangle at the given horizontal and vertical DPI.
QRect TwipsToPixels(const TwipsRect& rect, double dpiX, double dpiY);

/// Places a widget in its parent at a rectangle given in twips (the widget's own DPI).
void PlaceInTwips(QWidget& widget, const TwipsRect& rect);

/// The widget's place in its parent, in twips.
TwipsRect TwipsGeometry(const QWidget& widget);

/// Widens a widget whose text would be cut off to the width its text needs,
/// never past rightLimit (pixels in its parent). Position and height stay.
void WidenToFitText(QWidget& widget, int rightLimit);

/// The colour of a 0x00BBGGRR value.
QColor ColorFromBgr(std::uint32_t bgr);

}  // namespace trovix
