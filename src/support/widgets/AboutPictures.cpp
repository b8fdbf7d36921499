/*
 * Draws the about box's pictures in code: a logo, a postcard and a mouse pointer. Each starts from
 * a square transparent pixmap. The logo and postcard scale the painter so their coordinates lie on
 * a 100-unit and a 32-unit grid, which gives the same drawing at any requested size. The pointer
 * is drawn at a fixed 32 pixels with its hot spot at the top-left corner.
 */
#include "support/widgets/AboutPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace trovix {

namespace {

QPixmap TransparentPixmap(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap's contents are undefined, so it is cleared to transparent before drawing.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

QPixmap TrovixLogo(int size) {
  QPixmap pixmap = TransparentPixmap(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // At a size of 50 the scale is 0.5, so the page's lower corner at (74, 90) lands at (37, 45).
  painter.scale(size / 100.0, size / 100.0);

  // The page, with a folded corner and lines of text.
  QPainterPath page;
  // The outline cuts the top-right corner from (58, 6) to (74, 22), leaving room for the fold.
  page.moveTo(14, 6);
  page.lineTo(58, 6);
  page.lineTo(74, 22);
  page.lineTo(74, 90);
  page.lineTo(14, 90);
  page.closeSubpath();
  painter.setPen(QPen(QColor(60, 60, 90), 2));
  painter.setBrush(QColor(250, 250, 244));
  painter.drawPath(page);
  painter.setBrush(QColor(214, 214, 226));
  // The darker triangle fills the cut corner to show the fold.
  painter.drawPolygon(QPolygonF({QPointF(58, 6), QPointF(58, 22), QPointF(74, 22)}));
  painter.setPen(QPen(QColor(140, 140, 160), 3, Qt::SolidLine, Qt::RoundCap));
  for (int line = 0; line < 6; ++line) {
    const double y = 32 + line * 9;
    // Even-numbered lines end at 64 and odd-numbered ones at 54, so the lines look like ragged
    // text.
    painter.drawLine(QPointF(22, y), QPointF(line % 2 == 0 ? 64 : 54, y));
  }
  // One word marked the way the preview marks matches.
  painter.setPen(QPen(QColor(0, 0, 255), 4, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(30, 50), QPointF(44, 50));

  // The magnifying glass over the page.
  painter.setPen(QPen(QColor(120, 70, 20), 9, Qt::SolidLine, Qt::RoundCap));
  // The handle is drawn before the lens, so the lens's rim covers its inner end.
  painter.drawLine(QPointF(70, 72), QPointF(92, 94));
  painter.setPen(QPen(QColor(40, 40, 60), 5));
  // The alpha of 110 lets the page and the marked word show through the lens.
  painter.setBrush(QColor(170, 210, 255, 110));
  painter.drawEllipse(QPointF(54, 56), 20, 20);
  return pixmap;
}

QPixmap PostcardPicture(int size) {
  QPixmap pixmap = TransparentPixmap(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 32.0, size / 32.0);

  painter.setPen(QPen(QColor(90, 70, 40), 1));
  painter.setBrush(QColor(250, 236, 200));
  painter.drawRect(QRectF(2, 7, 28, 19));
  painter.setBrush(QColor(220, 40, 40));
  painter.setPen(QPen(Qt::white, 0.8, Qt::DotLine));
  // The stamp is a red square in the top-right corner with a dotted white edge.
  painter.drawRect(QRectF(21, 9, 7, 7));
  painter.setPen(QPen(QColor(90, 70, 40), 1));
  // The vertical divider splits the card: message lines to its left, address lines to its right.
  painter.drawLine(QPointF(16, 10), QPointF(16, 24));
  for (int line = 0; line < 3; ++line) {
    painter.drawLine(QPointF(18, 19 + line * 2.2), QPointF(28, 19 + line * 2.2));
    painter.drawLine(QPointF(5, 12 + line * 3.0), QPointF(13, 12 + line * 3.0));
  }
  return pixmap;
}

QCursor MailPointer() {
  constexpr int Size = 32;
  QPixmap pixmap = TransparentPixmap(Size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // A small arrow tip marks the hot spot, with the envelope beside it.
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::white);
  painter.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(0, 11), QPointF(3, 8), QPointF(8, 8)}));
  painter.setBrush(QColor(255, 255, 210));
  // Half-pixel coordinates put the one-pixel pen on pixel centres, so the envelope's edges stay
  // sharp.
  painter.drawRect(QRectF(9.5, 12.5, 20, 13));
  painter.drawPolyline(QPolygonF({QPointF(9.5, 12.5), QPointF(19.5, 20), QPointF(29.5, 12.5)}));
  // The painter is ended so that all drawing is finished before the pixmap becomes a cursor.
  painter.end();
  // The hot spot at (0, 0) is the arrow's tip.
  return QCursor(pixmap, 0, 0);
}

}  // namespace trovix
