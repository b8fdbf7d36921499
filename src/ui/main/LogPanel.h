#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <string_view>

#include "platform/widgets/richtext/RichTextBox.h"
#include "support/widgets/clsCommonDialog.h"
#include "ui/main/RichTextLogBox.h"

class QPushButton;

namespace trovix {

class ImageList;
class KeyedToolBar;
class MessageBoxService;

/// What the log panel needs of its window.
class LogPanelWindow {
 public:
  virtual ~LogPanelWindow() = default;
  virtual int OuterHeightTwips() const = 0;
  virtual void SetOuterHeightTwips(int twips) = 0;
  virtual MessageBoxService& Messages() = 0;
};

/// What the save dialog answered: its result (above 0 confirmed, 0 cancelled,
/// below 0 the dialog failed) and, when confirmed, the chosen file's full path.
struct SaveChoice {
  int Result = 0;
  std::string FileName;
};

/// Asks the user for the file to save the log in.
using SaveDialog = std::function<SaveChoice()>;
/// Prints the whole log box.
using LogPrinter = std::function<void(RichTextBox&)>;

/// Asks for the file to save the log in through a fresh clsCommonDialog that
/// shows its dialog with runner: title "Select a file: ", default extension
/// "txt", the filter "Log files (*.log)|*.log" and a question before an
/// existing file is replaced. The dialog is owned by owner, when given.
SaveChoice AskForLogFile(const SaveDialogRunner& runner = RunQtSaveDialog, QWidget* owner = nullptr);

/// Writes the log text to the chosen file. A cancelled dialog writes nothing; a
/// failed dialog or a failed write shows a box that names the file and the
/// reason, and leaves the log as it is. True when the file was written.
bool SaveLogText(const SaveChoice& choice, std::string_view text, MessageBoxService& messages);

/// The lower part of the main window: the thin button that shows or hides the
/// log area, the activity log box and the log toolbar (Save, Print, Clear, Undo).
class LogPanel : public QObject {
  Q_OBJECT

 public:
  /// Creates the controls on window; images must outlive the panel.
  LogPanel(QWidget* window, LogPanelWindow& owner, const ImageList* images);

  /// Places the controls at their twips positions.
  void PlaceControls();

  QPushButton* cmdShowLog() const { return cmdShowLog_; }
  RichTextBox* rtbLog() const { return rtbLog_; }
  KeyedToolBar* tbLog() const { return tbLog_; }
  /// The log box as the activity log writes to it.
  LogBox& Log() { return logBox_; }

  /// Enables "Save" and "Print" (at the normal end of a run; never disabled again).
  void EnableLogButtons();

  /// The journal that "Undo" restores from (empty: Undo disabled). Set after
  /// each replacing run that kept one.
  void SetUndoJournal(std::string folder);
  const std::string& UndoJournal() const { return undoJournal_; }

  /// Replaces the save dialog (tests answer it without a screen).
  void SetSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }
  /// Replaces the printer (tests print nothing or to a file).
  void SetPrinter(LogPrinter printer) { printer_ = std::move(printer); }

  /// Shows the log area when hidden, hides it when shown.
  void cmdShowLog_Click();
  /// Handles a click on a log toolbar button, by key.
  void tbLog_ButtonClick(const QString& key);

 private:
  /// Asks, then gives the files of the last replacing run their old content
  /// back and appends what was done to the log.
  void UndoClick();

  LogPanelWindow& owner_;
  QPushButton* cmdShowLog_;
  RichTextBox* rtbLog_;
  KeyedToolBar* tbLog_;
  RichTextLogBox logBox_;
  SaveDialog saveDialog_;
  LogPrinter printer_;
  std::string undoJournal_;
};

}  // namespace trovix
