// trovix-cli: runs a search or a replacement over a folder without the window.
#include <clocale>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "CliHost.h"
#include "ProTimer.h"
#include "ProgramVersion.h"
#include "RunSearch.h"
#include "modFileSearch.h"

namespace {

using trovix::CliHost;
using trovix::CliRequest;

enum ExitCode { Found = 0, NothingFound = 1, Refused = 2, SomeFailed = 3, Stopped = 130 };

constexpr const char* kUsage =
    "Usage: trovix-cli [options] FOLDER PATTERN FIND\n"
    "Finds FIND in every file of FOLDER whose name matches PATTERN (2 to 5 characters\n"
    "beginning with '*', such as '*.htm'), and optionally replaces it.\n"
    "\n"
    "Options:\n"
    "  --replace TEXT   replace every occurrence by TEXT (an empty TEXT deletes them)\n"
    "  --subdirs        include every subfolder below FOLDER\n"
    "  --ignore-case    compare letters without regard to case\n"
    "  --silent         replace without asking for confirmation\n"
    "  --log FILE       also save the activity log to FILE (CR LF line ends)\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "  --               end of options (for names beginning with '-')\n"
    "\n"
    "The activity log goes to standard output. A replacing run asks for confirmation on\n"
    "the terminal unless --silent is given. Ctrl-C stops the run after the current file.\n"
    "Exit status: 0 found, 1 nothing found, 2 refused or bad input, 3 finished but some\n"
    "files or folders could not be read or rewritten (see the log's error entries), 130 stopped.\n";

std::string VersionText() {
  return std::to_string(trovix::VersionMajor) + "." + std::to_string(trovix::VersionMinor) + ".0." +
         std::to_string(trovix::VersionRevision);
}

// Parses the arguments; nothing when the run should not start (exit code set).
std::optional<CliRequest> ParseArguments(int argc, char** argv, int& exitCode) {
  CliRequest request;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
      continue;
    }
    const auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= argc) {
        std::cerr << "trovix-cli: " << name << " needs a value\n";
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      exitCode = Found;
      return std::nullopt;
    } else if (arg == "--version") {
      std::cout << "trovix-cli " << VersionText() << "\n";
      exitCode = Found;
      return std::nullopt;
    } else if (arg == "--replace") {
      const auto text = value("--replace");
      if (!text) break;
      request.Replace = true;
      request.ReplaceText = *text;
    } else if (arg == "--log") {
      const auto file = value("--log");
      if (!file) break;
      request.LogFile = *file;
    } else if (arg == "--subdirs") {
      request.IncludeSubfolders = true;
    } else if (arg == "--ignore-case") {
      request.IgnoreCase = true;
    } else if (arg == "--silent") {
      request.Silent = true;
    } else {
      std::cerr << "trovix-cli: unknown option " << arg << "\n";
      positional.clear();
      break;
    }
  }
  if (positional.size() != 3) {
    std::cerr << kUsage;
    exitCode = Refused;
    return std::nullopt;
  }
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(positional[0], ec);
  request.Folder = ec ? positional[0] : folder.lexically_normal().string();
  request.Pattern = positional[1];
  request.FindText = positional[2];
  return request;
}

void OnInterrupt(int) { CliHost::interrupted = 1; }

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  int exitCode = Refused;
  const std::optional<CliRequest> request = ParseArguments(argc, argv, exitCode);
  if (!request) return exitCode;

  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends the program at once
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  CliHost host(*request);
  trovix::ProTimer timer;
  timer.Start();
  // Only a file that fails fills the error slots, so a filled slot after the
  // run means the log holds an error entry.
  trovix::LastError() = {};
  const trovix::RunOutcome outcome = trovix::RunSearch(!request->Replace, host);
  timer.StopTime();
  host.EndProgress();

  std::cout << host.LogTextLf() << std::flush;
  if (!request->LogFile.empty()) {
    trovix::ErrorInfo error;
    if (!trovix::WriteTextFile(request->LogFile, host.LogText().View(), &error)) {
      std::cerr << "trovix-cli: cannot save the log to " << request->LogFile << ": Error " << error.Number << ": "
                << error.Description << "\n";
      exitCode = Refused;
      return exitCode;
    }
  }
  if (isatty(STDERR_FILENO) != 0) std::cerr << "Elapse Process Time: " << timer.ElapsedString() << "\n";

  switch (outcome) {
    case trovix::RunOutcome::Completed:
      if (trovix::LastError().Number != 0 || host.FailureReported()) return SomeFailed;
      return trovix::SharedRunCounters().TotalMatches > 0 ? Found : NothingFound;
    case trovix::RunOutcome::Stopped: return Stopped;
    default: return Refused;
  }
}
