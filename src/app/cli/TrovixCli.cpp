// trovix-cli: runs a search or a replacement over a folder without the window.
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/cli/CliHost.h"
#include "engine/FileWorkers.h"
#include "engine/RunSearch.h"
#include "engine/modFileSearch.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/ProgramVersion.h"
#include "support/core/ProTimer.h"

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
    "  --threads N      work on N files at a time (1 to 256; default: one per processor);\n"
    "                   the log is the same whatever N is\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "  --               end of options (for names beginning with '-')\n"
    "\n"
    "The activity log goes to standard output. A replacing run asks for confirmation on\n"
    "the terminal unless --silent is given. Ctrl-C stops the run after the files in hand\n"
    "(a replacing run logs every file it has rewritten).\n"
    "Exit status: 0 found, 1 nothing found, 2 refused or bad input (nothing searched or\n"
    "changed), 3 finished but some files or folders could not be read or rewritten (see the\n"
    "log's error entries) or the log could not be saved afterwards, 130 stopped.\n";

std::string VersionText() {
  return std::to_string(trovix::VersionMajor) + "." + std::to_string(trovix::VersionMinor) + ".0." +
         std::to_string(trovix::VersionRevision);
}

// The value of --threads: a whole number from 1 to the most workers a run starts.
std::optional<int> ThreadCount(const std::string& text) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int value = std::stoi(text);
  if (value < 1 || value > trovix::MaxWorkerThreads) return std::nullopt;
  return value;
}

// Parses the arguments; nothing when the run should not start (exit code set).
std::optional<CliRequest> ParseArguments(int argc, char** argv, int& exitCode, trovix::RunOptions& options) {
  CliRequest request;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  bool badUsage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
      continue;
    }
    const auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= argc) {
        std::cerr << "trovix-cli: " << name << " needs a value\n";
        badUsage = true;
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
    } else if (arg == "--threads") {
      const auto text = value("--threads");
      if (!text) break;
      const std::optional<int> threads = ThreadCount(*text);
      if (!threads) {
        std::cerr << "trovix-cli: --threads needs a whole number from 1 to " << trovix::MaxWorkerThreads << ", not "
                  << *text << "\n";
        badUsage = true;
        break;
      }
      options.Threads = *threads;
    } else if (arg == "--subdirs") {
      request.IncludeSubfolders = true;
    } else if (arg == "--ignore-case") {
      request.IgnoreCase = true;
    } else if (arg == "--silent") {
      request.Silent = true;
    } else {
      std::cerr << "trovix-cli: unknown option " << arg << "\n";
      badUsage = true;
      break;
    }
  }
  if (badUsage || positional.size() != 3) {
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

// Why FOLDER cannot be searched, or nothing when it can.
std::optional<std::string> FolderProblem(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) return "no such folder";
    if (errno == ENOTDIR) return "not a folder";
    return std::string("cannot be read (") + std::strerror(errno) + ")";
  }
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::string("cannot be read (") + std::strerror(errno) + ")";
  closedir(dir);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  int exitCode = Refused;
  trovix::RunOptions options;
  options.Threads = trovix::UsableProcessorCount();
  const std::optional<CliRequest> request = ParseArguments(argc, argv, exitCode, options);
  if (!request) return exitCode;
  // Bad input is refused before anything is searched or changed.
  if (const auto problem = FolderProblem(request->Folder)) {
    std::cerr << "trovix-cli: " << request->Folder << ": " << *problem << "\n";
    return Refused;
  }
  if (!request->LogFile.empty()) {
    trovix::ErrorInfo problem;
    if (!trovix::CanWriteTextFile(request->LogFile, problem)) {
      std::cerr << "trovix-cli: cannot save the log to " << request->LogFile << ": Error " << problem.Number << ": "
                << problem.Description << "\n";
      return Refused;
    }
  }

  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends the program at once
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  CliHost host(*request);
  trovix::ProTimer timer;
  timer.Start();
  const trovix::RunResult result = trovix::RunSearch(!request->Replace, host, options);
  timer.StopTime();
  host.EndProgress();

  std::cout << host.LogTextLf() << std::flush;
  if (!request->LogFile.empty()) {
    trovix::ErrorInfo error;
    if (!trovix::WriteTextFile(request->LogFile, host.LogText().View(), &error)) {
      // The run has already happened: its changes stand, and the exit status says
      // that something failed rather than that nothing was done.
      const bool changed = request->Replace && result.Counters.FilesMatched > 0;
      std::cerr << "trovix-cli: cannot save the log to " << request->LogFile << ": Error " << error.Number << ": "
                << error.Description << (changed ? " (the files listed in the log were changed)" : "") << "\n";
      return SomeFailed;
    }
  }
  if (isatty(STDERR_FILENO) != 0) std::cerr << "Elapse Process Time: " << timer.ElapsedString() << "\n";

  switch (result.Outcome) {
    case trovix::RunOutcome::Completed:
      if (result.AnyFailure()) return SomeFailed;
      return result.Counters.TotalMatches > 0 ? Found : NothingFound;
    case trovix::RunOutcome::Stopped:
      return Stopped;
    default:
      return Refused;
  }
}
