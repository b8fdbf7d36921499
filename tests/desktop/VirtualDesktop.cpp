/*
 * Starts and supervises child processes for desktop tests: a virtual X server, a window manager on
 * it, and short helper commands whose output is captured. ExecImage builds argv and envp before
 * fork, Spawn forks and execs with redirected descriptors and a parent-death signal, ReadUntilEnd
 * drains a pipe against a deadline, and Exited and EndProcess reap or stop children.
 * VirtualDesktop starts Xvfb, reads the display number from a pipe, then starts openbox on that
 * display and polls xprop until the window manager shows up; the destructor ends them in reverse
 * order. Failures are recorded as a message in problem_, never thrown.
 */
#include "VirtualDesktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

// The process environment, copied into each child's envp by ExecImage.
extern char** environ;

namespace trovix::test {

namespace {

using Clock = std::chrono::steady_clock;

// Limits in milliseconds: for Xvfb to report its display, for openbox to appear on the root
// window, and for a child to end after SIGTERM before SIGKILL follows.
constexpr int ScreenStartMs = 30000;
constexpr int WindowManagerStartMs = 30000;
constexpr int EndMs = 3000;

// Clamped at 0 so the value can go straight to poll, where 0 returns at once instead of blocking
// as a negative timeout would.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// argv and envp built before fork: the child only calls functions that are
// safe after fork in a program with threads.
struct ExecImage {
  // argv and envp point into the strings of args and env, so those must not be changed after
  // construction and the pointers are valid only while this object lives.
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::vector<char*> argv;
  std::vector<char*> envp;

  // With a non-empty display every inherited DISPLAY= entry is dropped and one with the given
  // value appended, e.g. ":3" gives DISPLAY=:3; with an empty display the environment passes
  // through unchanged.
  ExecImage(const std::vector<std::string>& arguments, const std::string& display) : args(arguments) {
    for (char** e = environ; *e != nullptr; ++e) {
      if (!display.empty() && std::string_view(*e).starts_with("DISPLAY=")) continue;
      env.emplace_back(*e);
    }
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
};

// Starts the program with stdout to outFd (or /dev/null when -1), stderr to
// /dev/null, and keepFd left open across exec. The child dies with this process.
pid_t Spawn(const ExecImage& image, int outFd, int keepFd) {
  // Opened with O_CLOEXEC so it never leaks into the exec'd program; the copies made by dup2 below
  // carry no such flag and survive exec.
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  // Taken before fork so the child can tell whether its parent died before prctl took effect.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  // The parent path, also taken when fork fails and returns -1, which the caller then sees.
  if (pid != 0) {
    if (devNull >= 0) close(devNull);
    return pid;
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent already died, the death signal would never arrive, so the child gives up.
  if (getppid() != parent) _exit(127);
  // Without /dev/null the child keeps the inherited standard descriptors.
  if (devNull >= 0) {
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDERR_FILENO);
    dup2(outFd >= 0 ? outFd : devNull, STDOUT_FILENO);
  }
  // Clearing FD_CLOEXEC keeps the pipe's write end open in Xvfb, which is told its number by
  // -displayfd.
  if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
  execvpe(image.argv[0], image.argv.data(), image.envp.data());
  _exit(127);
}

// WNOHANG makes waitpid return 0 while the child runs; ECHILD means it was already reaped, so
// calls after reaping keep answering true.
bool Exited(pid_t pid, int* status) {
  const pid_t done = waitpid(pid, status, WNOHANG);
  return done == pid || (done < 0 && errno == ECHILD);
}

// Reads from fd until EOF or the deadline; true at EOF.
bool ReadUntilEnd(int fd, Clock::time_point deadline, std::string& out, std::string_view stopAfter = {}) {
  char buffer[4096];
  for (;;) {
    if (!stopAfter.empty() && out.find(stopAfter) != std::string::npos) return true;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, MsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

// Empty PATH entries are skipped, so "/a::/b" tries only /a and /b; an unset PATH falls back to
// "/usr/bin:/bin". Only execute permission is checked.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return false;
}

// Ok is true only for a normal exit with status 0 before the deadline; a command still running is
// ended and its result keeps whatever output was read.
CommandResult RunCommand(const std::vector<std::string>& argv, int timeoutMs, const std::string& display) {
  const ExecImage image(argv, display);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  pid_t pid = Spawn(image, fds[1], -1);
  // Closing the parent's write end lets the read see EOF once the child closes its stdout.
  close(fds[1]);
  CommandResult result;
  if (pid < 0) {
    close(fds[0]);
    return result;
  }
  const bool ended = ReadUntilEnd(fds[0], deadline, result.Output);
  close(fds[0]);
  int status = 0;
  // After EOF the child may still be exiting, so it is polled every 5 ms until the deadline.
  while (ended && !Exited(pid, &status) && MsLeft(deadline) > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!Exited(pid, &status)) {
    EndProcess(pid, EndMs);
    return result;
  }
  result.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// A pid of 0 or below is ignored, and the pid is set to -1 afterwards, so a second call does
// nothing.
void EndProcess(pid_t& pid, int timeoutMs) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (!Exited(pid, &status)) {
    if (MsLeft(deadline) == 0) {
      kill(pid, SIGKILL);
      // After SIGKILL the blocking wait reaps the child so no zombie remains.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid = -1;
}

VirtualDesktop::VirtualDesktop() {
  // The window manager needs a display, so it is started only once the screen is up.
  if (StartScreen()) StartWindowManager();
}

VirtualDesktop::~VirtualDesktop() {
  // The window manager goes first, while the screen it draws on still exists.
  EndProcess(windowManager_, EndMs);
  EndProcess(screen_, EndMs);
}

bool VirtualDesktop::StartScreen() {
  // Xvfb picks a free display number itself and writes it to the pipe once it
  // accepts connections, so tests running side by side never collide.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    problem_ = std::string("no pipe for Xvfb: ") + std::strerror(errno);
    return false;
  }
  const ExecImage image(
      {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", "1280x1024x24"}, {});
  screen_ = Spawn(image, -1, fds[1]);
  // Closing the write end here means an Xvfb that dies without writing gives EOF with an empty
  // number.
  close(fds[1]);
  std::string number;
  // Stops at the first newline because Xvfb keeps the pipe open after writing its number.
  const bool ended = ReadUntilEnd(fds[0], Clock::now() + std::chrono::milliseconds(ScreenStartMs), number, "\n");
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (screen_ < 0 || !ended || number.empty()) {
    problem_ = screen_ < 0 ? "Xvfb could not be started"
                           : (ended ? "Xvfb did not start (is the package xvfb installed?)"
                                    : "Xvfb gave no display number within 15 s");
    EndProcess(screen_, EndMs);
    return false;
  }
  // E.g. "3\n" from Xvfb, trimmed to "3", gives ":3".
  display_ = ":" + number;
  return true;
}

bool VirtualDesktop::StartWindowManager() {
  const ExecImage image({"openbox", "--sm-disable"}, display_);
  windowManager_ = Spawn(image, -1, -1);
  if (windowManager_ < 0) {
    problem_ = "openbox could not be started";
    return false;
  }
  // openbox announces itself on the root window once it manages the screen.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(WindowManagerStartMs);
  int status = 0;
  while (MsLeft(deadline) > 0) {
    // A reaped openbox needs no EndProcess, so only the pid is cleared.
    if (Exited(windowManager_, &status)) {
      windowManager_ = -1;
      problem_ = "openbox did not start on " + display_ + " (is the package openbox installed?)";
      return false;
    }
    // Each check is limited to 3 s so one hanging xprop cannot use up the whole wait.
    const CommandResult check = RunCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, 3000, display_);
    if (check.Ok && check.Output.find("window id #") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Without xprop the loop could never succeed, so that case is reported as a missing tool instead
  // of an openbox failure.
  if (!OnPath("xprop")) {
    problem_ = "xprop could not be run (package x11-utils)";
    toolMissing_ = true;
  } else {
    problem_ = "openbox did not manage " + display_ + " within 30 s";
  }
  EndProcess(windowManager_, EndMs);
  return false;
}

}  // namespace trovix::test
