/*
 * Builds a status bar from sunken label panels that are added at the right end and addressed by
 * number from 1. AddPanel stores each label with its style in panels_. The first Time panel
 * creates one one-second timer that all panels share, and each tick refreshes every Time panel
 * through UpdateTimePanels. PanelText and SetPanelText map number n to panels_[n-1] and ignore
 * numbers outside 1..PanelCount.
 */
#include "platform/widgets/controls/NumberedStatusBar.h"

#include <QLabel>
#include <QLocale>
#include <QTime>
#include <QTimer>

#include "platform/widgets/controls/Units.h"

namespace trovix {

namespace {
constexpr int ClockIntervalMs = 1000;
}

NumberedStatusBar::NumberedStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

void NumberedStatusBar::AddPanel(PanelStyle style, int minimumWidthTwips, bool stretch) {
  auto* label = new QLabel(this);
  label->setFrameShape(QFrame::StyledPanel);
  label->setFrameShadow(QFrame::Sunken);
  // Twips become pixels at this bar's horizontal DPI; e.g. 1440 twips at 96 DPI gives 96 pixels.
  if (minimumWidthTwips > 0) label->setMinimumWidth(TwipsToPixels(minimumWidthTwips, logicalDpiX()));
  addPermanentWidget(label, stretch ? 1 : 0);
  panels_.push_back(Panel{style, label});
  if (style == PanelStyle::Time) {
    // Only the first Time panel starts the timer, and later ones share it.
    if (clock_ == nullptr) {
      clock_ = new QTimer(this);
      clock_->setInterval(ClockIntervalMs);
      connect(clock_, &QTimer::timeout, this, &NumberedStatusBar::UpdateTimePanels);
      clock_->start();
    }
    // Fills the new panel at once rather than leaving it blank until the first tick.
    UpdateTimePanels();
  }
}

QString NumberedStatusBar::PanelText(int number) const {
  if (number < 1 || number > PanelCount()) return QString();
  return panels_[static_cast<std::size_t>(number - 1)].Label->text();
}

void NumberedStatusBar::SetPanelText(int number, const QString& text) {
  if (number < 1 || number > PanelCount()) return;
  panels_[static_cast<std::size_t>(number - 1)].Label->setText(text);
}

QString NumberedStatusBar::TimeOfDayText() {
  return QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat);
}

void NumberedStatusBar::UpdateTimePanels() {
  const QString now = TimeOfDayText();
  for (const Panel& panel : panels_) {
    // A label that already shows the current time is not set again.
    if (panel.Style == PanelStyle::Time && panel.Label->text() != now) panel.Label->setText(now);
  }
}

}  // namespace trovix
