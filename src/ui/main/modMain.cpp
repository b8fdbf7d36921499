/*
 * Sets or clears a window's stay-on-top hint, reports it, and works out what the next window-mode
 * button click switches to.
 */
#include "ui/main/modMain.h"

#include <QWidget>
#include <QWindow>

#include "ui/main/MainTexts.h"

namespace trovix {

bool SetTopMost(QWidget* window, int mode) {
  if (window == nullptr || (mode != TopMostMode && mode != NotTopMostMode)) return false;
  Qt::WindowFlags flags = window->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, mode == TopMostMode);
  // Without a native handle the window has not been created yet, so setting the flags cannot hide
  // it.
  if (QWindow* handle = window->windowHandle()) {
    // Telling the existing window directly changes only its stacking; setWindowFlags
    // would hide the window and create it anew.
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
  } else {
    window->setWindowFlags(flags);
  }
  return true;
}

bool IsTopMost(const QWidget* window) {
  return window != nullptr && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

WindowModeChange NextWindowMode(const QString& caption, bool force) {
  // A Normal caption or force gives NotTopMostMode with the on-top caption and picture; any other
  // caption gives TopMostMode with Normal for both.
  if (force || caption == QLatin1String(MainKey::Normal)) {
    return WindowModeChange{NotTopMostMode, MainKey::OnTopCaption, MainKey::OnTopPicture};
  }
  return WindowModeChange{TopMostMode, MainKey::Normal, MainKey::Normal};
}

}  // namespace trovix
