/*
 * Emits Clicked only when a left press and the left release that follows both land on the label,
 * and can restyle itself as an underlined link; Click emits the signal with no mouse at all.
 */
#include "platform/widgets/controls/ClickLabel.h"

#include <QMouseEvent>
#include <QPalette>

#include "platform/widgets/controls/Units.h"

namespace trovix {

namespace {
constexpr std::uint32_t LinkColour = 0xFF0000;  // blue, 0x00BBGGRR
}

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

void ClickLabel::ShowAsLink() {
  QFont linkFont = font();
  linkFont.setUnderline(true);
  setFont(linkFont);
  QPalette linkPalette = palette();
  linkPalette.setColor(QPalette::WindowText, ColorFromBgr(LinkColour));
  setPalette(linkPalette);
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the label, or one after a press with another button, is not a click;
  // pressed_ is cleared either way, so a later stray release cannot fire.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) Q_EMIT Clicked();
}

}  // namespace trovix
