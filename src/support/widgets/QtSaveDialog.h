#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "support/widgets/clsCommonDialog.h"

class QFileDialog;

namespace trovix {

/// The dialog's name filters for a filter list (description, NUL, pattern,
/// NUL, ...): "Log files (*.log)" with "*.log" stays as it is, "Text" with
/// "*.txt;*.log" becomes "Text (*.txt *.log)".
QStringList NameFiltersOf(const QString& filterList);

/// Sets a save dialog up for the request: title, starting folder, filters and
/// the one selected first, the extension added to a name typed without one,
/// and the question before an existing file is replaced (only with
/// SaveDialogFlag::OverwritePrompt).
void ConfigureSaveDialog(QFileDialog& dialog, const SaveDialogRequest& request);

/// A save dialog set up for the request, owned by the request's Owner (a
/// window of its own, kept above the owner), not shown yet.
std::unique_ptr<QFileDialog> NewSaveDialog(const SaveDialogRequest& request);

/// The confirmed answer for the chosen path, buffers ended by a NUL.
SaveDialogAnswer ConfirmedAnswer(const QString& path);

}  // namespace trovix
