/*
 * Runs the log area of the main window: the show-log button, the read-only rich-text log and its
 * toolbar with Save, Print, Clear and Undo. Toolbar clicks arrive in tbLog_ButtonClick, which
 * saves through the save-dialog callback and SaveLogText, prints through the print callback,
 * resets the log, or undoes the last replacement from its journal folder. Save and Print stay
 * disabled until EnableLogButtons is called, and Undo until SetUndoJournal gets a folder. The
 * panel shows or hides the log by setting the window's outer height through its owner.
 */
#include "ui/main/LogPanel.h"

#include <QPushButton>

#include "engine/RunSearch.h"
#include "engine/UndoRun.h"
#include "engine/modFileSearch.h"
#include "log/ActivityLog.h"
#include "platform/core/ProgramVersion.h"
#include "platform/widgets/controls/KeyedToolBar.h"
#include "platform/widgets/controls/MessageBoxService.h"
#include "platform/widgets/richtext/modPrintRtb.h"
#include "ui/main/MainLayout.h"
#include "ui/main/MainTexts.h"

namespace trovix {

namespace {

constexpr double ShowLogFontPoints = 6;
constexpr int PrintMargin = 1440;  // one inch on every side

void ShowSaveFailure(MessageBoxService& messages, const std::string& text) {
  messages.Show(MessageBoxRequest{
      .Text = text, .Buttons = MessageButtons::Ok, .Icon = MessageIcon::Critical, .Title = ProgramName});
}

}  // namespace

// Each call uses a new clsCommonDialog, so no folder, filter index or name carries over. The file
// name is read only after a confirmed dialog, because on cancel or failure it is the empty buffer.
SaveChoice AskForLogFile(const SaveDialogRunner& runner, QWidget* owner) {
  clsCommonDialog dialog(runner);
  dialog.SetOwner(owner);
  dialog.SetDialogTitle(QString::fromUtf8(MainText::SaveDialogTitle));
  dialog.SetDefaultExt(QString::fromUtf8(MainText::SaveDefaultExt));
  dialog.SetFilter(QString::fromUtf8(MainText::SaveFilter));
  dialog.SetFlags(SaveDialogFlag::Explorer | SaveDialogFlag::HideReadOnly | SaveDialogFlag::OverwritePrompt);
  const int result = dialog.ShowSave();
  return SaveChoice{.Result = result, .FileName = result > 0 ? dialog.FileName().toStdString() : std::string()};
}

bool SaveLogText(const SaveChoice& choice, std::string_view text, MessageBoxService& messages) {
  // A result of 0 means the user cancelled and shows nothing. A negative result is the dialog's
  // error code negated, and it is shown as a positive number: -2 ends the message with "2".
  if (choice.Result == 0) return false;
  if (choice.Result < 0) {
    ShowSaveFailure(messages, MainText::SaveDialogFailed + std::to_string(-choice.Result));
    return false;
  }
  // When the write fails, the message quotes the file name and the error's Number and Description.
  ErrorInfo error;
  if (WriteTextFile(choice.FileName, text, &error)) return true;
  ShowSaveFailure(messages, MainText::SaveFailed + choice.FileName + "\r\n\r\nError #" + std::to_string(error.Number) +
                                ": " + error.Description);
  return false;
}

// The three controls and the panel itself are all parented to window, so the window owns them. The
// save callback runs the system dialog over that window. The print callback prints the box with
// one-inch margins and reports through the owner's message service.
LogPanel::LogPanel(QWidget* window, LogPanelWindow& owner, const ImageList* images)
    : QObject(window),
      owner_(owner),
      cmdShowLog_(new QPushButton(QString::fromUtf8(MainText::ShowLogCaption), window)),
      rtbLog_(new RichTextBox(window)),
      tbLog_(new KeyedToolBar(images, window)),
      logBox_(*rtbLog_),
      saveDialog_([window] { return AskForLogFile(RunQtSaveDialog, window); }),
      printer_([this](RichTextBox& box) {
        PrintRichText(box, PrintMargin, PrintMargin, PrintMargin, PrintMargin, owner_.Messages());
      }) {
  QFont thin(QStringLiteral("Arial"));
  thin.setPointSizeF(ShowLogFontPoints);
  cmdShowLog_->setFont(thin);
  cmdShowLog_->setToolTip(QString::fromUtf8(MainText::ShowLogToolTip));
  // The button takes focus only by Tab, so a mouse click on it does not take the focus.
  cmdShowLog_->setFocusPolicy(Qt::TabFocus);
  connect(cmdShowLog_, &QPushButton::clicked, this, &LogPanel::cmdShowLog_Click);

  rtbLog_->setReadOnly(true);
  rtbLog_->setLineWrapMode(QTextEdit::NoWrap);
  ResetLog(logBox_);

  tbLog_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbLog_->AddButton(MainKey::Save, MainKey::Save, Picture::Save);
  tbLog_->AddSeparator();
  tbLog_->AddButton(MainKey::Print, MainKey::Print, Picture::Print);
  tbLog_->AddSeparator();
  tbLog_->AddButton(MainKey::Clear, MainKey::Clear);
  tbLog_->AddSeparator();
  tbLog_->AddButton(MainKey::Undo, MainKey::Undo, 0, QString::fromUtf8(MainText::UndoToolTip));
  // Undo, Save and Print start disabled; EnableLogButtons and SetUndoJournal turn them on.
  tbLog_->SetEnabled(MainKey::Undo, false);
  tbLog_->SetEnabled(MainKey::Save, false);
  tbLog_->SetEnabled(MainKey::Print, false);
  connect(tbLog_, &KeyedToolBar::ButtonClick, this, &LogPanel::tbLog_ButtonClick);
}

void LogPanel::PlaceControls() {
  PlaceInTwips(*cmdShowLog_, MainLayout::cmdShowLog);
  PlaceInTwips(*rtbLog_, MainLayout::rtbLog);
  PlaceInTwips(*tbLog_, MainLayout::tbLog);
}

void LogPanel::EnableLogButtons() {
  tbLog_->SetEnabled(MainKey::Save, true);
  tbLog_->SetEnabled(MainKey::Print, true);
}

void LogPanel::SetUndoJournal(std::string folder) {
  undoJournal_ = std::move(folder);
  // An empty folder means there is nothing to undo, so it also disables Undo.
  tbLog_->SetEnabled(MainKey::Undo, !undoJournal_.empty());
}

void LogPanel::UndoClick() {
  // Does nothing when there is no journal or while a run is going.
  if (undoJournal_.empty() || RunInProgress()) return;
  MessageBoxService& messages = owner_.Messages();
  const UndoLookup lookup = ReadUndoJournal(undoJournal_);
  // A journal that can't be read, holds no file or was already undone is dropped after the
  // message, so Undo stays disabled from then on.
  if (lookup.Result != UndoLookup::Status::Found || lookup.Journal.Undone) {
    const std::string why = lookup.Result == UndoLookup::Status::Refused ? lookup.Problem
                            : lookup.Journal.Undone                      ? "It has already been undone."
                                                                         : "Its journal holds no file.";
    messages.Show(MessageBoxRequest{.Text = MainText::UndoGone + why,
                                    .Buttons = MessageButtons::Ok,
                                    .Icon = MessageIcon::Information,
                                    .Title = ProgramName});
    SetUndoJournal({});
    return;
  }
  const std::size_t files = lookup.Journal.Records.size();
  const std::string question = "Undo the replacement of " + RunTimeText(lookup.Journal.StartedNs) + " in " +
                               std::to_string(files) + (files == 1 ? " file" : " files") +
                               "?\r\n\r\nEvery file still as the replacement left it gets its old content back; "
                               "files changed since are left alone.";
  if (messages.Show(MessageBoxRequest{.Text = question,
                                      .Buttons = MessageButtons::YesNo,
                                      .Title = MainText::UndoTitle,
                                      .Kind = MessageKind::Confirmation}) != MessageAnswer::Yes) {
    // Any answer but Yes keeps the journal, so Undo stays enabled.
    return;
  }
  const UndoReport report = UndoJournalRun(undoJournal_);
  // The journal is cleared before the outcome is checked, so it runs at most once from here,
  // whether the undo worked or not.
  SetUndoJournal({});
  if (report.Result != UndoLookup::Status::Found) {
    messages.Show(MessageBoxRequest{.Text = MainText::UndoGone + report.Problem,
                                    .Buttons = MessageButtons::Ok,
                                    .Icon = MessageIcon::Information,
                                    .Title = ProgramName});
    return;
  }
  std::string entry(LogText::CrLf);
  entry.append(UndoLogText(report));
  // Moving the selection to the end makes SetSelText append. The leading CrLf starts the report on
  // a new line, and the log is then shown.
  logBox_.SetSelStart(logBox_.Length());
  logBox_.SetSelText(entry);
  owner_.SetOuterHeightTwips(MainLayout::ShownLogHeight);
}

void LogPanel::cmdShowLog_Click() {
  // Only the exact shown height counts as shown; any other height switches the log to shown.
  owner_.SetOuterHeightTwips(owner_.OuterHeightTwips() == MainLayout::ShownLogHeight ? MainLayout::HiddenLogHeight
                                                                                     : MainLayout::ShownLogHeight);
}

void LogPanel::tbLog_ButtonClick(const QString& key) {
  if (key == QLatin1String(MainKey::Save)) {
    if (saveDialog_) SaveLogText(saveDialog_(), logBox_.Text(), owner_.Messages());
  } else if (key == QLatin1String(MainKey::Print)) {
    if (printer_) printer_(*rtbLog_);
  } else if (key == QLatin1String(MainKey::Undo)) {
    UndoClick();
  } else if (key == QLatin1String(MainKey::Clear)) {
    // Clear resets the log and hides it, but leaves Save and Print enabled.
    ResetLog(logBox_);
    owner_.SetOuterHeightTwips(MainLayout::HiddenLogHeight);
  }
}

}  // namespace trovix
