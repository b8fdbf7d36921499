#include "support/widgets/QtSaveDialog.h"

#include <QApplication>
#include <QFileDialog>

namespace trovix {

QStringList NameFiltersOf(const QString& filterList) {
  QStringList pieces = filterList.split(QChar(0));
  while (!pieces.isEmpty() && pieces.back().isEmpty()) pieces.removeLast();
  QStringList filters;
  for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
    QString description = pieces[i];
    const QString& pattern = pieces[i + 1];
    QString patterns = pattern.isEmpty() ? QStringLiteral("*") : pattern;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // The dialog reads the patterns from the parentheses that end a filter,
    // separated by spaces; a description that already shows them keeps its
    // wording.
    const QString shown = QLatin1Char('(') + pattern + QLatin1Char(')');
    if (!pattern.isEmpty() && description.endsWith(shown)) description.chop(shown.size());
    filters << description.trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}

void ConfigureSaveDialog(QFileDialog& dialog, const SaveDialogRequest& request) {
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (request.Title) dialog.setWindowTitle(*request.Title);
  if (request.InitialDir && !request.InitialDir->isEmpty()) dialog.setDirectory(*request.InitialDir);
  const QStringList filters = request.FilterList ? NameFiltersOf(*request.FilterList) : QStringList();
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const qsizetype index =
        request.FilterIndex >= 1 && request.FilterIndex <= filters.size() ? request.FilterIndex - 1 : 0;
    dialog.selectNameFilter(filters[index]);
  }
  if (request.DefaultExt) dialog.setDefaultSuffix(*request.DefaultExt);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, (request.Flags & SaveDialogFlag::OverwritePrompt) == 0);
}

std::unique_ptr<QFileDialog> NewSaveDialog(const SaveDialogRequest& request) {
  // With a parent the dialog is still a window of its own, but one that the
  // window manager keeps above its owner, also while the owner stays on top.
  QWidget* owner = request.Owner != nullptr ? request.Owner->window() : nullptr;
  auto dialog = std::make_unique<QFileDialog>(owner);
  ConfigureSaveDialog(*dialog, request);
  return dialog;
}

SaveDialogAnswer ConfirmedAnswer(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString title = path.mid(slash + 1);
  return SaveDialogAnswer{1, 0, path + QChar(0), title + QChar(0), static_cast<int>(slash + 1)};
}

SaveDialogAnswer RunQtSaveDialog(const SaveDialogRequest& request) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    return SaveDialogAnswer{0, SaveDialogError::Initialization, {}, {}, 0};
  const std::unique_ptr<QFileDialog> dialog = NewSaveDialog(request);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return SaveDialogAnswer{};
  return ConfirmedAnswer(dialog->selectedFiles().first());
}

}  // namespace trovix
