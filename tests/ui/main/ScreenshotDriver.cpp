// Shows the main window on the current X display, optionally picks a folder and
// runs a search or drops the folder tree down, then writes a PNG of the window
// with ImageMagick's import. Used by scripts/screenshot; not a test.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <cstdio>

#include "platform/widgets/controls/FolderTree.h"
#include "platform/widgets/controls/KeyedToolBar.h"
#include "platform/widgets/controls/MessageBoxService.h"
#include "ui/main/SettingsFrame.h"
#include "ui/main/frmMain.h"

namespace {

// Message boxes go to standard error and are answered at once.
class PrintedMessages final : public trovix::MessageBoxService {
 public:
  trovix::MessageAnswer Show(const trovix::MessageBoxRequest& request) override {
    std::fprintf(stderr, "[%s] %s\n", request.Title.c_str(), request.Text.c_str());
    return request.Buttons == trovix::MessageButtons::Ok ? trovix::MessageAnswer::Ok : trovix::MessageAnswer::No;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments();
  args.removeFirst();
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: trovix_screenshot_driver OUT.png [--folder F] [--find TEXT] [--dropdown]\n");
    return 2;
  }
  const QString out = args.takeFirst();
  QString folder;
  QString find;
  bool dropDown = false;
  while (!args.isEmpty()) {
    const QString option = args.takeFirst();
    if (option == "--folder" && !args.isEmpty())
      folder = args.takeFirst();
    else if (option == "--find" && !args.isEmpty())
      find = args.takeFirst();
    else if (option == "--dropdown")
      dropDown = true;
  }

  trovix::frmMain window;
  window.SetMessageBoxService(std::make_unique<PrintedMessages>());
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window was not shown\n");
  if (!folder.isEmpty()) {
    // As the user would: drop the tree down, pick the folder, close the tree.
    trovix::FolderTree* tree = window.ftv();
    tree->SetFolderPath(QStringLiteral("/"));
    if (QTreeWidgetItem* item = tree->ItemForPath(folder)) tree->setCurrentItem(item);
  }
  if (!find.isEmpty()) {
    window.Settings()->txtFind()->setText(find);
    window.tbMain()->Click(QStringLiteral("Search"));
  }
  if (dropDown)
    QTest::mouseClick(window.cboDirectory(), Qt::LeftButton, {}, QPoint(window.cboDirectory()->width() - 8, 8));

  int status = 1;
  QTimer::singleShot(700, &app, [&] {
    status =
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QString::number(window.winId()), out});
    QApplication::quit();
  });
  QApplication::exec();
  return status;
}
