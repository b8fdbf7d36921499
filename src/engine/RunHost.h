#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "log/LogBox.h"
#include "platform/core/MessageBox.h"

namespace trovix {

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
