/*
 * Checks the helpers that turn a save-dialog request into a QFileDialog. NameFiltersOf converts a
 * NUL-separated list of description and pattern pairs into Qt name filters, ConfigureSaveDialog
 * applies title, folder, filters, default suffix and overwrite option, NewSaveDialog builds the
 * dialog for an owner widget, and ConfirmedAnswer packs a chosen path back into NUL-terminated
 * buffers. The widget tests rely on the QApplication made by the test main.
 */
#include "support/widgets/QtSaveDialog.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace trovix {
namespace {

const QChar Nul(0);

TEST(NameFiltersOf, GivesTheDialogPatternsItCanRead) {
  // The list ends in two NULs; a description that already holds its patterns in parentheses is
  // kept as it is.
  EXPECT_EQ(NameFiltersOf(QStringLiteral("Log files (*.log)") + Nul + QStringLiteral("*.log") + Nul + Nul),
            QStringList{QStringLiteral("Log files (*.log)")});
  // A bare description gets its pattern appended in parentheses, and semicolons between patterns
  // become spaces.
  EXPECT_EQ(NameFiltersOf(QStringLiteral("Text") + Nul + QStringLiteral("*.txt;*.log") + Nul +
                          QStringLiteral("All (*.*)") + Nul + QStringLiteral("*.*") + Nul + Nul),
            (QStringList{QStringLiteral("Text (*.txt *.log)"), QStringLiteral("All (*.*)")}));
  EXPECT_EQ(NameFiltersOf(QStringLiteral("Both (*.a;*.b)") + Nul + QStringLiteral("*.a;*.b") + Nul + Nul),
            QStringList{QStringLiteral("Both (*.a *.b)")});
  // A lone NUL holds no pairs and yields no filters.
  EXPECT_TRUE(NameFiltersOf(QString(Nul)).isEmpty());
}

TEST(ConfigureSaveDialog, SetsTheDialogUpAsRequested) {
  QTemporaryDir dir;
  SaveDialogRequest request;
  request.Title = QStringLiteral("Select a file: ");
  request.InitialDir = dir.path();
  request.FilterList = QStringLiteral("Log files (*.log)") + Nul + QStringLiteral("*.log") + Nul +
                       QStringLiteral("Text") + Nul + QStringLiteral("*.txt") + Nul + Nul;
  // FilterIndex counts from one, so 2 selects the second filter, "Text (*.txt)".
  request.FilterIndex = 2;
  request.DefaultExt = QStringLiteral("txt");
  request.Flags = SaveDialogFlag::Explorer | SaveDialogFlag::HideReadOnly | SaveDialogFlag::OverwritePrompt;

  QFileDialog dialog;
  ConfigureSaveDialog(dialog, request);
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select a file: "));
  EXPECT_EQ(dialog.directory().absolutePath(), QDir(dir.path()).absolutePath());
  EXPECT_EQ(dialog.nameFilters(), (QStringList{QStringLiteral("Log files (*.log)"), QStringLiteral("Text (*.txt)")}));
  EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("Text (*.txt)"));
  EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("txt"));
  EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));

  request.Flags = SaveDialogFlag::Explorer;
  ConfigureSaveDialog(dialog, request);
  // Without OverwritePrompt the dialog is told not to confirm overwriting.
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
}

TEST(NewSaveDialog, IsAWindowOwnedByTheWindowItBelongsTo) {
  QWidget owner;
  auto* child = new QWidget(&owner);
  owner.show();
  SaveDialogRequest request;
  request.Owner = child;
  const std::unique_ptr<QFileDialog> dialog = NewSaveDialog(request);
  // The dialog's parent is the owner's top-level window, not the child widget named in the
  // request.
  EXPECT_EQ(dialog->parentWidget(), &owner) << "the window of the widget it was asked from";
  EXPECT_TRUE(dialog->isWindow());
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave) << "set up as requested";
  dialog->show();
  ASSERT_NE(dialog->windowHandle(), nullptr);
  EXPECT_EQ(dialog->windowHandle()->transientParent(), owner.windowHandle()) << "kept above its owner";
  dialog->hide();

  const std::unique_ptr<QFileDialog> alone = NewSaveDialog(SaveDialogRequest{});
  EXPECT_EQ(alone->parentWidget(), nullptr);
}

TEST(ConfirmedAnswer, SplitsThePathAtItsLastSeparator) {
  const SaveDialogAnswer answer = ConfirmedAnswer(QStringLiteral("/home/me/logs/run.txt"));
  EXPECT_GT(answer.Result, 0);
  EXPECT_EQ(answer.FileBuffer, QStringLiteral("/home/me/logs/run.txt") + Nul);
  EXPECT_EQ(answer.FileTitleBuffer, QStringLiteral("run.txt") + Nul);
  // 14 is the length of "/home/me/logs/", so the offset is the index where the file title begins.
  EXPECT_EQ(answer.FileOffset, 14);
}

}  // namespace
}  // namespace trovix
