#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace trovix::test {

/// What a command printed, and whether it ended by itself with status 0 in time.
struct CommandResult {
  bool Ok = false;
  std::string Output;
};

/// Runs a program (found on PATH) with its arguments, reads its standard
/// output and waits for it at most timeoutMs; a program still running then is
/// killed. Never waits longer.
CommandResult RunCommand(const std::vector<std::string>& argv, int timeoutMs, const std::string& display = {});

/// True when the program is found on PATH.
bool OnPath(const std::string& program);

/// A virtual X screen (Xvfb on a free display number) with the openbox window
/// manager running on it, for the time of one test program. Both processes end
/// with this object, and with the test program if it dies.
class VirtualDesktop {
 public:
  VirtualDesktop();
  ~VirtualDesktop();
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  /// True when the screen runs and the window manager manages it.
  bool Ok() const { return problem_.empty(); }
  /// Why the desktop is missing: empty when it runs.
  const std::string& Problem() const { return problem_; }
  /// True when the screen could run but a tool the tests need is missing, which
  /// is a fault of the set-up, not a reason to skip.
  bool ToolMissing() const { return toolMissing_; }
  /// The display name, such as ":3".
  const std::string& Display() const { return display_; }

 private:
  bool StartScreen();
  bool StartWindowManager();

  pid_t screen_ = -1;
  pid_t windowManager_ = -1;
  std::string display_;
  std::string problem_;
  bool toolMissing_ = false;
};

/// Ends a child process: SIGTERM, and SIGKILL when it has not ended within timeoutMs.
void EndProcess(pid_t& pid, int timeoutMs);

}  // namespace trovix::test
