#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QObject>

#include <clocale>

#include "platform/core/ProgramVersion.h"
#include "ui/main/frmMain.h"

namespace {

// The program's icon in every size built into the program (the sizes the desktop entry's
// icon is installed in).
QIcon ApplicationIcon() {
  QIcon icon;
  QDirIterator sizes(QStringLiteral(":/icon"), QDir::Files);
  while (sizes.hasNext()) {
    icon.addFile(sizes.next());
  }
  return icon;
}

}  // namespace

// Start-up: shows the main window; the program ends when it has closed.
int main(int argc, char** argv) {
  // The code page and the date and number formats follow the user's locale.
  std::setlocale(LC_ALL, "");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(trovix::ProgramName));
  // Ties the windows to the installed desktop entry, so that the desktop shows its name and icon.
  QApplication::setDesktopFileName(QStringLiteral(TROVIX_APP_ID));
  const QIcon icon = ApplicationIcon();
  QApplication::setWindowIcon(icon);
  QApplication::setQuitOnLastWindowClosed(false);
  trovix::frmMain window;
  window.setWindowIcon(icon);
  QObject::connect(&window, &trovix::frmMain::Unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  window.show();
  return QApplication::exec();
}
