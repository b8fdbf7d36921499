#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "LogBox.h"

namespace trovix {

/// Buttons of a message box.
enum class MessageButtons { Ok, YesNo, YesNoCancel };
/// Icon of a message box.
enum class MessageIcon { None, Critical, Information };
/// The button that answered a message box (values as the window system numbers them).
enum class MessageAnswer : std::int32_t { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

/// What a message box is for, so that a host that cannot ask a person (the
/// command-line runner without a terminal) answers by purpose, never by text.
enum class MessageKind {
  Unspecified,         ///< a question of no known kind: never answered on someone's behalf
  Information,         ///< a notice with an OK button only
  Confirmation,        ///< "go ahead with the replacement?"; Yes rewrites files
  StopAfterFailure,    ///< a step of the run failed; Yes stops the run
  DirectoryStructure,  ///< a folder of the tree failed; Yes goes on with the walk
};

/// One message box: text (a CR or CR LF is a line break), buttons, icon, title
/// and what it is for.
struct MessageBoxRequest {
  std::string Text;
  MessageButtons Buttons = MessageButtons::Ok;
  MessageIcon Icon = MessageIcon::None;
  std::string Title;
  MessageKind Kind = MessageKind::Unspecified;
};

/// The main window's run flags, set by the toolbar and read between files.
struct RunFlags {
  bool Paused = false;
  bool StopRequested = false;
};

/// Everything a run needs of the window that drives it. The window, the
/// command-line runner and test fakes implement it.
class RunHost {
 public:
  virtual ~RunHost() = default;

  // The request, read at the moment each step needs it.
  /// The folder tree's selected folder.
  virtual std::string FolderPath() = 0;
  /// Selects a folder; later reads of FolderPath return exactly this text.
  virtual void SetFolderPath(std::string_view path) = 0;
  virtual std::string FindText() = 0;
  virtual std::string ReplaceText() = 0;
  virtual std::string FilePattern() = 0;
  /// Values of the three check boxes: 0 unchecked, 1 checked.
  virtual int IncludeSubfoldersValue() = 0;
  virtual int IgnoreCaseValue() = 0;
  virtual int SilentModeValue() = 0;

  /// Shows a message box and waits for its answer.
  virtual MessageAnswer ShowMessage(const MessageBoxRequest& request) = 0;
  /// Replaces the text of status bar panel 2.
  virtual void SetStatusText(std::string_view text) = 0;
  /// Lets pending window events run (Pause, Resume and Stop clicks among them).
  virtual void ProcessPendingEvents() = 0;
  /// Called repeatedly while a run is paused: processes events, and may block
  /// until some arrive so that a pause does not spin.
  virtual void WaitForEvents() { ProcessPendingEvents(); }
  /// "start" switches the window to its idle state, anything else to running.
  virtual void EnableForm(std::string_view mode) = 0;
  /// Enables the log toolbar's "Save" and "Print".
  virtual void EnableLogButtons() = 0;
  /// The activity log box.
  virtual LogBox& Log() = 0;
  /// The current local date and time in the locale's general form.
  virtual std::string DateTimeStamp() = 0;
  /// The window's Paused and StopRequested flags.
  virtual RunFlags& Flags() = 0;

  /// Told before each file is handed to the counter or the replacer (progress display).
  virtual void FileStarted(std::string_view /*filePath*/) {}
};

/// The current local date and time as the C library's locale writes it
/// (short date, a blank, long time).
std::string LocalDateTimeStamp();

}  // namespace trovix
