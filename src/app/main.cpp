#include <QApplication>
#include <QObject>

#include <clocale>

#include "ProgramVersion.h"
#include "frmMain.h"

// Start-up: shows the main window; the program ends when it has closed.
int main(int argc, char** argv) {
  // The code page and the date and number formats follow the user's locale.
  std::setlocale(LC_ALL, "");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(trovix::ProgramName));
  QApplication::setQuitOnLastWindowClosed(false);
  trovix::frmMain window;
  QObject::connect(&window, &trovix::frmMain::Unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  window.show();
  return QApplication::exec();
}
