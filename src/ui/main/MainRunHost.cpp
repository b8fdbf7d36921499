/*
 * Adapts the main window to the run driver's RunHost interface. Each request value (folder, texts,
 * pattern, options) is read live from the window's controls at the moment the driver asks and is
 * converted between QString and UTF-8 std::string. Messages, status text, form state, log and run
 * flags are forwarded to the window and its log panel. The two event methods first run the
 * optional test hook and then let Qt handle events, so Pause and Stop clicks can reach the run
 * flags while a run's loop is still executing.
 */
#include "ui/main/MainRunHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>

#include "engine/FileWorkers.h"
#include "platform/widgets/controls/FolderTree.h"
#include "platform/widgets/controls/MessageBoxService.h"
#include "platform/widgets/controls/NumberedStatusBar.h"
#include "ui/main/LogPanel.h"
#include "ui/main/SettingsFrame.h"
#include "ui/main/frmMain.h"

namespace trovix {

namespace {

// The same status bar panel that frmMain writes the elapsed run time to.
constexpr int StatusPanel = 2;

std::string Utf8(const QString& text) { return text.toStdString(); }
QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// A checkbox as the 1/0 value the driver expects; only isChecked is tested.
int Value(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

}  // namespace

std::string MainRunHost::FolderPath() { return Utf8(form_.ftv()->FolderPath()); }

void MainRunHost::SetFolderPath(std::string_view path) { form_.ftv()->SetFolderPath(FromUtf8(path)); }

std::string MainRunHost::FindText() { return Utf8(form_.Settings()->txtFind()->text()); }

std::string MainRunHost::ReplaceText() { return Utf8(form_.Settings()->txtReplace()->text()); }

std::string MainRunHost::FilePattern() { return Utf8(form_.Settings()->cboFileType()->currentText()); }

int MainRunHost::IncludeSubfoldersValue() { return Value(form_.Settings()->chkInclude()); }

int MainRunHost::IgnoreCaseValue() { return Value(form_.Settings()->chkIgnore()); }

int MainRunHost::SilentModeValue() { return Value(form_.Settings()->cbAutoMode()); }

MessageAnswer MainRunHost::ShowMessage(const MessageBoxRequest& request) { return form_.Messages().Show(request); }

void MainRunHost::SetStatusText(std::string_view text) { form_.sb()->SetPanelText(StatusPanel, FromUtf8(text)); }

// Evaluated once, by the options_ member initializer; only Threads differs from the RunOptions
// defaults.
RunOptions MainRunHost::DefaultOptions() {
  RunOptions options;
  options.Threads = UsableProcessorCount();
  return options;
}

void MainRunHost::ProcessPendingEvents() {
  if (hook_) hook_();
  QCoreApplication::processEvents();
}

// A stop also sets Paused, so without the StopRequested test a stopped run would block here
// waiting for yet another event before it noticed the stop.
void MainRunHost::WaitForEvents() {
  if (hook_) hook_();
  const RunFlags& flags = form_.Flags();
  if (flags.Paused && !flags.StopRequested) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void MainRunHost::EnableForm(std::string_view mode) { form_.EnableForm(mode); }

void MainRunHost::EnableLogButtons() { form_.logPanel()->EnableLogButtons(); }

LogBox& MainRunHost::Log() { return form_.logPanel()->Log(); }

std::string MainRunHost::DateTimeStamp() { return LocalDateTimeStamp(); }

RunFlags& MainRunHost::Flags() { return form_.Flags(); }

}  // namespace trovix
