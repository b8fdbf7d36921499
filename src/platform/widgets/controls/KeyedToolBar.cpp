/*
 * Keeps in a map, for each key, the action its button was added with, along with its picture
 * number, tooltip and caption list. Every getter and setter looks the key up and does nothing, or
 * returns a neutral value, for an unknown key. Triggered actions reach ButtonClick with their key,
 * an event filter on each button widget stops captions showing as tooltips, and font or style
 * changes recompute the widths set by KeepWidestCaption.
 */
#include "platform/widgets/controls/KeyedToolBar.h"

#include <QAction>
#include <QEvent>
#include <QToolButton>

#include <algorithm>

#include "platform/widgets/controls/ImageList.h"

namespace trovix {

KeyedToolBar::KeyedToolBar(const ImageList* images, QWidget* parent) : QToolBar(parent), images_(images) {
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(16, 16));
}

void KeyedToolBar::AddButton(const QString& key, const QString& caption, int image, const QString& toolTip) {
  QAction* action = addAction(caption);
  action->setToolTip(toolTip);
  // The key is captured by value, so the signal carries the key as it was when the button was
  // added.
  connect(action, &QAction::triggered, this, [this, key] { Q_EMIT ButtonClick(key); });
  // Adding an existing key again replaces its map entry, while the earlier action stays on the
  // toolbar, still connected to the same key.
  buttons_[key] = Button{.Action = action, .Image = 0, .ToolTip = toolTip, .Captions = {}};
  // The filter lets eventFilter see the tooltip events of the tool button made for this action.
  if (QWidget* widget = widgetForAction(action)) widget->installEventFilter(this);
  // The picture number is stored here; 0 or a number outside the list gives a null icon.
  SetImage(key, image);
}

QAction* KeyedToolBar::AddSeparator() { return addSeparator(); }

bool KeyedToolBar::HasButton(const QString& key) const { return Find(key) != nullptr; }

bool KeyedToolBar::Enabled(const QString& key) const {
  const Button* b = Find(key);
  return b != nullptr && b->Action->isEnabled();
}

void KeyedToolBar::SetEnabled(const QString& key, bool enabled) {
  if (const Button* b = Find(key)) b->Action->setEnabled(enabled);
}

QString KeyedToolBar::Caption(const QString& key) const {
  const Button* b = Find(key);
  return b != nullptr ? b->Action->text() : QString();
}

void KeyedToolBar::SetCaption(const QString& key, const QString& caption) {
  if (const Button* b = Find(key)) b->Action->setText(caption);
}

int KeyedToolBar::Image(const QString& key) const {
  const Button* b = Find(key);
  return b != nullptr ? b->Image : 0;
}

void KeyedToolBar::SetImage(const QString& key, int image) {
  auto it = buttons_.find(key);
  if (it == buttons_.end()) return;
  it->second.Image = image;
  // With no image list the number is still stored, but the icon is null.
  it->second.Action->setIcon(images_ != nullptr ? images_->Picture(image) : QIcon());
}

void KeyedToolBar::SetImage(const QString& key, const QString& imageKey) {
  // An unknown image key, or no image list, gives number 0, which clears the picture.
  SetImage(key, images_ != nullptr ? images_->IndexOf(imageKey) : 0);
}

bool KeyedToolBar::Visible(const QString& key) const {
  const Button* b = Find(key);
  return b != nullptr && b->Action->isVisible();
}

void KeyedToolBar::SetVisible(const QString& key, bool visible) {
  if (const Button* b = Find(key)) b->Action->setVisible(visible);
}

QString KeyedToolBar::ToolTip(const QString& key) const {
  const Button* b = Find(key);
  return b != nullptr ? b->ToolTip : QString();
}

bool KeyedToolBar::eventFilter(QObject* watched, QEvent* event) {
  // A button without a tooltip of its own shows none, not its caption.
  if (event->type() == QEvent::ToolTip) {
    for (const auto& [key, button] : buttons_) {
      // Returning true swallows the event, so a button without its own tooltip shows none; false
      // passes the event on, so a tooltip set by AddButton is shown as usual.
      if (widgetForAction(button.Action) == watched) return button.ToolTip.isEmpty();
    }
  }
  return QToolBar::eventFilter(watched, event);
}

void KeyedToolBar::KeepWidestCaption(const QString& key, const QStringList& captions) {
  auto it = buttons_.find(key);
  if (it == buttons_.end()) return;
  it->second.Captions = captions;
  ApplyWidestCaption(it->second);
}

void KeyedToolBar::ApplyWidestCaption(const Button& button) const {
  auto* widget = qobject_cast<QToolButton*>(widgetForAction(button.Action));
  if (widget == nullptr || button.Captions.isEmpty()) return;
  // The widget's own size for each caption, with its icon, font and style;
  // its caption is put back afterwards.
  const QString shown = widget->text();
  // Example: captions measuring 60 and 84 pixels give a minimum width of 84, whichever caption is
  // shown.
  int widest = 0;
  for (const QString& caption : button.Captions) {
    widget->setText(caption);
    widest = std::max(widest, widget->sizeHint().width());
  }
  widget->setText(shown);
  // Only a minimum is set, so a caption wider than all listed ones can still widen the button.
  widget->setMinimumWidth(widest);
}

void KeyedToolBar::changeEvent(QEvent* event) {
  QToolBar::changeEvent(event);
  // Another font or style gives the captions other widths.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    for (const auto& [key, button] : buttons_) ApplyWidestCaption(button);
  }
}

void KeyedToolBar::Click(const QString& key) {
  const Button* b = Find(key);
  // trigger() emits triggered, which the connection made in AddButton turns into ButtonClick.
  if (b != nullptr && b->Action->isEnabled() && b->Action->isVisible()) b->Action->trigger();
}

QToolButton* KeyedToolBar::ButtonWidget(const QString& key) const {
  const Button* b = Find(key);
  return b != nullptr ? qobject_cast<QToolButton*>(widgetForAction(b->Action)) : nullptr;
}

const KeyedToolBar::Button* KeyedToolBar::Find(const QString& key) const {
  auto it = buttons_.find(key);
  return it != buttons_.end() ? &it->second : nullptr;
}

}  // namespace trovix
