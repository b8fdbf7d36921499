#pragma once

#include <functional>

#include "engine/RunHost.h"
#include "engine/RunSearch.h"

namespace trovix {

class frmMain;

/// The main window as the run driver sees it: the request read from its
/// controls, its message boxes, status bar, log and run flags.
class MainRunHost final : public RunHost {
 public:
  explicit MainRunHost(frmMain& form) : form_(form) {}

  std::string FolderPath() override;
  void SetFolderPath(std::string_view path) override;
  std::string FindText() override;
  std::string ReplaceText() override;
  std::string FilePattern() override;
  int IncludeSubfoldersValue() override;
  int IgnoreCaseValue() override;
  int SilentModeValue() override;

  MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
  void SetStatusText(std::string_view text) override;
  /// Runs the pending-events hook, then the window's pending events.
  void ProcessPendingEvents() override;
  /// Runs the hook, then waits for window events while the run stays paused,
  /// so that a paused run does not keep a processor busy.
  void WaitForEvents() override;
  void EnableForm(std::string_view mode) override;
  void EnableLogButtons() override;
  LogBox& Log() override;
  std::string DateTimeStamp() override;
  RunFlags& Flags() override;

  /// Called each time the run lets pending events run (tests press buttons from it).
  void SetPendingEventsHook(std::function<void()> hook) { hook_ = std::move(hook); }

  /// How the window's runs go about their work: as many worker threads as the
  /// program may use processors, unless set otherwise.
  RunOptions& Options() { return options_; }

 private:
  frmMain& form_;
  std::function<void()> hook_;
  RunOptions options_ = DefaultOptions();

  static RunOptions DefaultOptions();
};

}  // namespace trovix
