#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class QImage;
class QWidget;

namespace trovix::test {

class VirtualDesktop;

/// The desktop the tests run on; null while none was started.
void SetDesktop(const VirtualDesktop* desktop);

/// Skips the test when no X server could start on this machine, and fails it
/// when the set-up lacks a tool the tests need.
struct DesktopTest : ::testing::Test {
  void SetUp() override;
};

/// X window ids of the managed windows, bottom to top, as the window manager
/// reports them (_NET_CLIENT_LIST_STACKING).
std::vector<unsigned long> StackingOrder();

/// Processes events until condition holds or timeoutMs has passed; true when it held.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

/// Once find returns a shown window that the window manager manages, calls
/// action with it (from the event loop, so also while a modal dialog waits in
/// exec). When that does not happen within timeoutMs, fails the test and
/// closes every modal window, so that nothing waits for a person.
void WhenShown(const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& action,
               int timeoutMs = 15000);

/// Stops the WhenShown waits still running and returns how many there were.
int StopWaiting();

/// The window manager has window marked as transient for owner (WM_TRANSIENT_FOR),
/// and Qt has owner's window as its transient parent.
::testing::AssertionResult OwnedBy(QWidget* window, QWidget* owner);

/// The window manager stacks upper above lower (waits for it up to timeoutMs).
::testing::AssertionResult StackedAbove(QWidget* upper, QWidget* lower, int timeoutMs = 5000);

/// The window manager keeps window above ordinary windows (_NET_WM_STATE_ABOVE).
::testing::AssertionResult KeptOnTop(QWidget* window, int timeoutMs = 5000);

/// What the X server shows of the widget now (its pixels on the screen, read
/// back with ImageMagick's import), the part inside its window; a null image
/// when they cannot be read.
QImage OnScreen(QWidget* widget);

/// How many pixels differ in colour between two images of one size.
int PixelsDiffering(const QImage& a, const QImage& b);

/// Writes a picture of the whole screen to $TROVIX_DESKTOP_SHOTS/name.png
/// when that variable names a folder; nothing otherwise.
void Screenshot(const std::string& name);

}  // namespace trovix::test
