#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>
#include <cstdlib>
#include <memory>

#include "DesktopChecks.h"
#include "VirtualDesktop.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::setlocale(LC_ALL, "");
  // Listing the tests (ctest's discovery) needs no screen.
  std::unique_ptr<trovix::test::VirtualDesktop> desktop;
  if (!::testing::GTEST_FLAG(list_tests)) desktop = std::make_unique<trovix::test::VirtualDesktop>();
  if (desktop != nullptr && desktop->Ok()) {
    // These tests look at real windows under a real window manager, whatever
    // the test runner chose for the other widget tests. Qt's own dialogs are
    // used, not those of a desktop's theme.
    setenv("DISPLAY", desktop->Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("QT_QPA_PLATFORMTHEME");
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("WAYLAND_DISPLAY");
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  int status = 0;
  {
    QApplication app(argc, argv);
    trovix::test::SetDesktop(desktop.get());
    status = RUN_ALL_TESTS();
    trovix::test::SetDesktop(nullptr);
  }
  // The window manager and the screen end after the application has let go of them.
  desktop.reset();
  return status;
}
