#pragma once

#include <QString>

class QWidget;

namespace trovix {

/// Modes of SetTopMost.
inline constexpr int TopMostMode = 0;
inline constexpr int NotTopMostMode = 1;

/// Mode 0 keeps the window above all ordinary windows, mode 1 makes it an
/// ordinary window again; only the stacking changes. False for a missing window
/// or any other mode, which change nothing.
bool SetTopMost(QWidget* window, int mode);

/// True while the window is kept on top.
bool IsTopMost(const QWidget* window);

/// What one switch of the window mode does.
struct WindowModeChange {
  int TopMost;
  const char* Caption;
  const char* PictureKey;
};

/// The switch for the WindowMode button's caption (the mode a click switches
/// to); force always switches to the normal mode.
WindowModeChange NextWindowMode(const QString& caption, bool force);

}  // namespace trovix
