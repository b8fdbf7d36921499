#pragma once

#include <chrono>
#include <csignal>
#include <string>

#include "engine/RunHost.h"

namespace trovix {

/// What the command line asked for.
struct CliRequest {
  std::string Folder;
  std::string Pattern;
  std::string FindText;
  std::string ReplaceText;
  bool Replace = false;
  bool IncludeSubfolders = false;
  bool IgnoreCase = false;
  bool Silent = false;
  std::string LogFile;
  /// Undo the latest replacing run instead of running.
  bool Undo = false;
  /// Replace without keeping a journal that could undo the run.
  bool NoUndo = false;
};

/// The command-line runner's host: message boxes on standard error (questions
/// asked on the terminal), progress on standard error when it is a terminal,
/// Ctrl-C acting as the Stop button.
class CliHost final : public RunHost {
 public:
  explicit CliHost(CliRequest request);

  std::string FolderPath() override { return folderPath_; }
  void SetFolderPath(std::string_view path) override { folderPath_.assign(path); }
  std::string FindText() override { return request_.FindText; }
  std::string ReplaceText() override { return request_.ReplaceText; }
  std::string FilePattern() override { return request_.Pattern; }
  int IncludeSubfoldersValue() override { return request_.IncludeSubfolders ? 1 : 0; }
  int IgnoreCaseValue() override { return request_.IgnoreCase ? 1 : 0; }
  int SilentModeValue() override { return request_.Silent ? 1 : 0; }

  MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
  void SetStatusText(std::string_view text) override;
  void ProcessPendingEvents() override;
  void EnableForm(std::string_view) override {}
  void EnableLogButtons() override {}
  LogBox& Log() override { return log_; }
  std::string DateTimeStamp() override { return LocalDateTimeStamp(); }
  RunFlags& Flags() override { return flags_; }
  void FileStarted(std::string_view filePath) override;

  /// The log as it stands, with LF line ends.
  std::string LogTextLf() const;
  const TextLogBox& LogText() const { return log_; }
  /// Clears the progress line before the final output.
  void EndProgress();

  /// Set by the SIGINT handler.
  static volatile std::sig_atomic_t interrupted;

 private:
  bool Ask(const std::string& question);
  void DrawProgress(bool force);

  CliRequest request_;
  std::string folderPath_;
  TextLogBox log_;
  RunFlags flags_;
  bool progress_ = false;     // standard error is a terminal
  bool interactive_ = false;  // standard input is a terminal
  std::string status_;
  std::string currentFile_;
  long long filesStarted_ = 0;
  std::chrono::steady_clock::time_point lastDraw_{};
  bool lineShown_ = false;
};

}  // namespace trovix
