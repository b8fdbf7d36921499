/*
 * Draws every toolbar picture and window picture in code with QPainter instead of loading image
 * files. Paint runs a drawing function on a transparent square pixmap, scaling the 16-unit design
 * grid to the requested pixel size, and wraps the result in a QIcon. MakeToolbarPictures adds
 * twelve pictures in the order of the Picture numbers and gives two of them keys, so the
 * WindowMode button can switch its picture by key. ProgramIcon and HelpPicture reuse the same grid
 * at 32 pixels.
 */
#include "ui/main/ToolbarPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

#include "ui/main/MainTexts.h"

namespace trovix {

namespace {

constexpr int Size = 16;

// Shapes are drawn on a 16-unit grid. At size 32 the scale is 2, so the magnifier's lens at
// (2,2,8,8) covers pixels 4 to 20. Half-unit coordinates such as 1.5 centre one-unit outlines on a
// pixel row at 16 px.
QIcon Paint(const std::function<void(QPainter&)>& draw, int size = Size) {
  QPixmap pixmap(size, size);
  // A new QPixmap's contents are undefined, so it is cleared before drawing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / double(Size), size / double(Size));
  draw(painter);
  // Painting ends before the pixmap is wrapped, so all drawing is finished when the icon takes it.
  painter.end();
  return QIcon(pixmap);
}

// Colours shared by several pictures.
const QColor Ink(40, 40, 40);
const QColor Blue(30, 90, 200);
const QColor Green(30, 150, 60);
const QColor Red(200, 40, 40);

void Magnifier(QPainter& p) {
  p.setPen(QPen(Ink, 2));
  p.setBrush(QColor(200, 225, 255));
  p.drawEllipse(QRectF(2, 2, 8, 8));
  // The handle is drawn after the lens, with a thicker round-capped pen starting at the lens edge.
  p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(10, 10), QPointF(14, 14));
}

void Information(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(Blue);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(7, 3.5, 2, 2));
  p.drawRect(QRectF(7, 7, 2, 5.5));
}

// Drawing order matters: paper, then the printer body over it, then the output sheet over the
// body.
void Printer(QPainter& p) {
  p.setPen(QPen(Ink, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 1.5, 7, 5));
  p.setBrush(QColor(150, 150, 150));
  p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 10.5, 7, 4));
}

void Swap(QPainter& p) {
  p.setPen(QPen(Blue, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(2, 5), QPointF(13, 5));
  // The arrowhead is centred on the line's end at (13,5); the green arrow below mirrors it and
  // points left.
  p.drawPolyline(QPolygonF({QPointF(10, 2), QPointF(13, 5), QPointF(10, 8)}));
  p.setPen(QPen(Green, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(14, 11), QPointF(3, 11));
  p.drawPolyline(QPolygonF({QPointF(6, 8), QPointF(3, 11), QPointF(6, 14)}));
}

void Disk(QPainter& p) {
  p.setPen(QPen(Ink, 1));
  p.setBrush(Blue);
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 1.5, 7, 5));
  p.setBrush(QColor(220, 220, 220));
  p.drawRect(QRectF(3.5, 9.5, 9, 5));
}

void Door(QPainter& p) {
  p.setPen(QPen(Ink, 1));
  p.setBrush(QColor(180, 120, 60));
  p.drawRect(QRectF(1.5, 1.5, 8, 13));
  p.setPen(QPen(Red, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(7, 8), QPointF(14, 8));
  p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(14, 8), QPointF(11, 11)}));
}

void StopSquare(QPainter& p) {
  p.setPen(QPen(Red.darker(), 1));
  p.setBrush(Red);
  p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
}

// Two overlapping windows; the front one is drawn in the given colour.
void Windows(QPainter& p, const QColor& front, bool pinned) {
  p.setPen(QPen(Ink, 1));
  p.setBrush(QColor(230, 230, 230));
  p.drawRect(QRectF(1.5, 1.5, 9, 8));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(5.5, 6.5, 9, 8));
  p.setPen(Qt::NoPen);
  p.setBrush(front);
  p.drawRect(QRectF(6, 7, 8, 2));
  // Picture 8 adds the red pin head above the windows; picture 9 leaves it out.
  if (pinned) {
    p.setBrush(Red);
    p.drawEllipse(QRectF(8, 1, 5, 5));
    p.setPen(QPen(Ink, 1));
    p.drawLine(QPointF(10.5, 6), QPointF(10.5, 8));
  }
}

void Bars(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(Blue);
  p.drawRect(QRectF(3.5, 2.5, 3, 11));
  p.drawRect(QRectF(9.5, 2.5, 3, 11));
}

void Play(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(Green);
  p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(14, 8), QPointF(4, 14)}));
}

void Gear(QPainter& p) {
  p.setPen(QPen(Ink, 2.5, Qt::SolidLine, Qt::RoundCap));
  // Four lines through the centre at 45-degree steps give eight teeth. save and restore keep each
  // rotation from stacking on the previous one, and the hub drawn afterwards covers the crossing.
  for (int i = 0; i < 4; ++i) {
    p.save();
    p.translate(8, 8);
    p.rotate(45.0 * i);
    p.drawLine(QPointF(0, -6.5), QPointF(0, 6.5));
    p.restore();
  }
  p.setPen(QPen(Ink, 1));
  p.setBrush(QColor(180, 180, 180));
  p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(6, 6, 4, 4));
}

}  // namespace

// The image list numbers pictures in the order they are added, so the trailing numbers are the
// Picture values; inserting or reordering an entry shifts every later number.
ImageList MakeToolbarPictures() {
  ImageList images;
  images.Add(Paint(Magnifier));                                                           // 1 Search
  images.Add(Paint(Information));                                                         // 2 About
  images.Add(Paint(Printer));                                                             // 3 Print
  images.Add(Paint(Swap));                                                                // 4 Replace
  images.Add(Paint(Disk));                                                                // 5 Save
  images.Add(Paint(Door));                                                                // 6 Exit
  images.Add(Paint(StopSquare));                                                          // 7 Stop
  // Only these two get keys, because frmMain::SetWindowMode sets the WindowMode button's image by
  // the key that NextWindowMode returns.
  images.Add(Paint([](QPainter& p) { Windows(p, Blue, true); }), MainKey::OnTopPicture);  // 8
  images.Add(Paint([](QPainter& p) { Windows(p, Blue, false); }), MainKey::Normal);       // 9
  images.Add(Paint(Bars));                                                                // 10 Pause
  images.Add(Paint(Play));                                                                // 11 Resume
  images.Add(Paint(Gear));                                                                // 12 Options
  return images;
}

// At 32 px the 0.5-unit page outline becomes one pixel, and the magnifier is drawn over the page.
QIcon ProgramIcon() {
  return Paint(
      [](QPainter& p) {
        p.setPen(QPen(Ink, 0.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 0.5, 10, 14));
        Magnifier(p);
      },
      32);
}

// The hook path is two cubic curves, the arc of the question mark and its stem, and the dot is
// filled separately below it.
QIcon HelpPicture() {
  return Paint(
      [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath hook;
        hook.moveTo(5.5, 6);
        hook.cubicTo(5.5, 2.5, 10.5, 2.5, 10.5, 6);
        hook.cubicTo(10.5, 8, 8, 8, 8, 10);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(7, 11.5, 2, 2));
      },
      32);
}

}  // namespace trovix
