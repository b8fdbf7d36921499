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
#include "engine/UndoJournal.h"
#include "engine/UndoRun.h"
#include "engine/modFileSearch.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/ProgramVersion.h"
#include "support/core/ProTimer.h"

namespace {

using trovix::CliHost;
using trovix::CliRequest;

// 130 follows the shell's convention for a program ended by SIGINT, 128 plus signal number 2.
enum ExitCode { Found = 0, NothingFound = 1, Refused = 2, SomeFailed = 3, Stopped = 130 };

// Printed on standard output for --help, and on standard error before a usage refusal.
constexpr const char* kUsage =
    "Usage: trovix-cli [options] FOLDER PATTERN FIND\n"
    "       trovix-cli --undo\n"
    "Finds FIND in every file of FOLDER whose name matches PATTERN (2 to 5 characters\n"
    "beginning with '*', such as '*.htm'), and optionally replaces it.\n"
    "\n"
    "Options:\n"
    "  --replace TEXT   replace every occurrence by TEXT (an empty TEXT deletes them)\n"
    "  --subdirs        include every subfolder below FOLDER\n"
    "  --ignore-case    compare letters without regard to case\n"
    "  --silent         replace without asking for confirmation\n"
    "  --log FILE       also save the activity log to FILE (CR LF line ends)\n"
    "  --dry-run        with --replace: change no file, only log what would be replaced\n"
    "  --diff FILE      with --replace: write a unified diff of every change to FILE\n"
    "                   (apply it with: patch -p1 -d FOLDER < FILE)\n"
    "  --no-undo        replace without keeping a journal to undo the run\n"
    "  --undo           undo this user's latest replacing run not yet undone: every file\n"
    "                   still as the run left it gets its old content back; files changed\n"
    "                   since are left alone and listed (takes no other argument)\n"
    "  --threads N      work on N files at a time (1 to 256; default: one per processor);\n"
    "                   the log is the same whatever N is\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "  --               end of options (for names beginning with '-')\n"
    "\n"
    "The activity log goes to standard output. A replacing run asks for confirmation on\n"
    "the terminal unless --silent or --dry-run is given. Ctrl-C stops the run after the files\n"
    "in hand (a replacing run logs every file it has rewritten).\n"
    "Exit status: 0 found, 1 nothing found, 2 refused or bad input (nothing searched or\n"
    "changed), 3 finished but some files or folders could not be read or rewritten (see the\n"
    "log's error entries) or the log could not be saved afterwards, 130 stopped.\n"
    "A replacing run keeps a journal in $XDG_STATE_HOME/trovix/undo (default\n"
    "~/.local/state/trovix/undo; the last 20 runs, at most 2 GiB of old content). --undo\n"
    "exits 0 when every file was restored, 1 when there is nothing to undo, 2 when the\n"
    "journal is refused (damaged, another user's, its run still going), 3 when some files\n"
    "were changed since the run or could not be restored.\n";

std::string VersionText() {
  return std::to_string(trovix::VersionMajor) + "." + std::to_string(trovix::VersionMinor) + ".0." +
         std::to_string(trovix::VersionRevision);
}

// The value of --threads: a whole number from 1 to the most workers a run starts.
std::optional<int> ThreadCount(const std::string& text) {
  // Digits only rejects signs, spaces and "0x"; at most three digits keeps std::stoi from throwing
  // on overflow. "007" passes as 7, and "0" fails the range check below.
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
  // It lets --undo be refused when mixed with any run option, while --undo itself is not counted.
  int runOptions = 0;  // options of a run, which an undo does not take
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An empty argument, a lone "-" and everything after "--" are positional, so "-" can be FIND
    // and "-x" can be passed after "--".
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
      continue;
    }
    // It consumes the next argument by advancing i. When none is left it sets badUsage, and each
    // caller then breaks out of the loop.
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
      // Breaking leaves the remaining arguments unread; the badUsage check below turns this into
      // exit status 2.
      if (!text) break;
      request.Replace = true;
      request.ReplaceText = *text;
      ++runOptions;
    } else if (arg == "--log") {
      const auto file = value("--log");
      if (!file) break;
      request.LogFile = *file;
      ++runOptions;
    } else if (arg == "--diff") {
      const auto file = value("--diff");
      if (!file) break;
      // An empty value is refused here because an empty DiffPath is how the rest of main tells
      // that no diff was asked for.
      if (file->empty()) {
        std::cerr << "trovix-cli: --diff needs a file name\n";
        badUsage = true;
        break;
      }
      options.DiffPath = *file;
      ++runOptions;
    } else if (arg == "--dry-run") {
      options.DryRun = true;
      ++runOptions;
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
      ++runOptions;
    } else if (arg == "--subdirs") {
      request.IncludeSubfolders = true;
      ++runOptions;
    } else if (arg == "--ignore-case") {
      request.IgnoreCase = true;
      ++runOptions;
    } else if (arg == "--silent") {
      request.Silent = true;
      ++runOptions;
    } else if (arg == "--undo") {
      request.Undo = true;
    } else if (arg == "--no-undo") {
      request.NoUndo = true;
      ++runOptions;
    } else {
      std::cerr << "trovix-cli: unknown option " << arg << "\n";
      badUsage = true;
      break;
    }
  }
  // An undo request comes back with Folder, Pattern and FindText empty; "--undo --subdirs" or
  // "--undo x" is refused.
  if (request.Undo && !badUsage) {
    if (positional.empty() && runOptions == 0) return request;
    std::cerr << "trovix-cli: --undo takes no other option or argument\n";
    badUsage = true;
  }
  // A dry run and a diff are of a replacing run.
  if (!badUsage && !request.Replace && (options.DryRun || !options.DiffPath.empty())) {
    std::cerr << "trovix-cli: " << (options.DryRun ? "--dry-run" : "--diff") << " needs --replace\n";
    badUsage = true;
  }
  // Also reached after any break, so every usage error prints the full help and exits 2.
  if (badUsage || positional.size() != 3) {
    std::cerr << kUsage;
    exitCode = Refused;
    return std::nullopt;
  }
  std::error_code ec;
  // "src/../docs" run from /home/u becomes "/home/u/docs". If absolute fails, the folder is kept
  // as typed.
  const std::filesystem::path folder = std::filesystem::absolute(positional[0], ec);
  request.Folder = ec ? positional[0] : folder.lexically_normal().string();
  request.Pattern = positional[1];
  request.FindText = positional[2];
  return request;
}

// Why the diff cannot be written to path, or nothing when it can as far as can
// be told beforehand: an existing file must be writable (it is emptied, like a
// shell's redirection, so any writable file will do), a new one needs a folder
// that takes new files.
std::optional<trovix::ErrorInfo> DiffFileProblem(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    // A directory cannot be opened as the diff file, even though access() would report it
    // writable.
    if (S_ISDIR(st.st_mode)) return trovix::ErrorFromNumber(trovix::ErrorNumber::PathFileAccessError);
    if (access(path.c_str(), W_OK) != 0) return trovix::ErrorFromErrno(errno);
    return std::nullopt;
  }
  // Any stat failure other than a missing file, such as EACCES on a parent folder, is reported as
  // it is.
  if (errno != ENOENT) return trovix::ErrorFromErrno(errno);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare name such as "out.diff" has an empty parent and is checked against the current folder.
  // Creating an entry needs both write and search permission.
  if (access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
    // A missing parent folder gets the program's own not-found error instead of the raw errno.
    return errno == ENOENT ? trovix::ErrorFromNumber(trovix::ErrorNumber::PathNotFound) : trovix::ErrorFromErrno(errno);
  }
  return std::nullopt;
}

// It only stores a sig_atomic_t flag, which a signal handler may do; CliHost::ProcessPendingEvents
// polls it and raises the stop flags.
void OnInterrupt(int) { CliHost::interrupted = 1; }

// Undoes the latest replacing run of this user; its log goes to standard output.
int UndoLatestRun() {
  const std::string undoFolder = trovix::DefaultUndoFolder();
  const trovix::UndoLookup lookup = trovix::FindLatestUndo(undoFolder);
  // Refused and Busy both map to exit status 2 with the lookup's own explanation.
  switch (lookup.Result) {
    case trovix::UndoLookup::Status::Nothing:
      std::cerr << "trovix-cli: nothing to undo (no replacing run left in " << undoFolder << ")\n";
      return NothingFound;
    case trovix::UndoLookup::Status::Refused:
    case trovix::UndoLookup::Status::Busy:
      std::cerr << "trovix-cli: " << lookup.Problem << "\n";
      return Refused;
    case trovix::UndoLookup::Status::Found:
      break;
  }
  const trovix::UndoReport report = trovix::UndoJournalRun(lookup.Journal.Folder);
  // The journal can still turn out empty or unusable when it is applied; Nothing maps to 1, any
  // other result to 2.
  if (report.Result != trovix::UndoLookup::Status::Found) {
    std::cerr << "trovix-cli: " << (report.Problem.empty() ? "nothing to undo" : report.Problem) << "\n";
    return report.Result == trovix::UndoLookup::Status::Nothing ? NothingFound : Refused;
  }
  std::string text = trovix::UndoLogText(report);
  std::string lf;
  // Every CR is dropped, lone ones too, unlike CliHost::LogTextLf, which removes only the CR of a
  // CR LF pair.
  for (const char c : text) {
    if (c != '\r') lf.push_back(c);
  }
  std::cout << lf << std::flush;
  // Complete gives 0; files changed since the run or not restored give 3.
  return report.Complete() ? Found : SomeFailed;
}

// Why FOLDER cannot be searched, or nothing when it can.
std::optional<std::string> FolderProblem(const std::string& folder) {
  struct stat st {};
  // ENOTDIR arises when a component of the path is a file, as in "notes.txt/sub".
  if (stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) return "no such folder";
    if (errno == ENOTDIR) return "not a folder";
    return std::string("cannot be read (") + std::strerror(errno) + ")";
  }
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  // stat succeeds on a folder without read permission; opening it is what proves it can be listed.
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::string("cannot be read (") + std::strerror(errno) + ")";
  closedir(dir);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // Stays 2 unless parsing sets it; --help and --version set it to 0.
  int exitCode = Refused;
  trovix::RunOptions options;
  // Set before parsing so that --threads can override it.
  options.Threads = trovix::UsableProcessorCount();
  const std::optional<CliRequest> request = ParseArguments(argc, argv, exitCode, options);
  if (!request) return exitCode;
  // An undo has no folder, so it skips every check below.
  if (request->Undo) return UndoLatestRun();
  // Bad input is refused before anything is searched or changed.
  if (const auto problem = FolderProblem(request->Folder)) {
    std::cerr << "trovix-cli: " << request->Folder << ": " << *problem << "\n";
    return Refused;
  }
  if (!request->LogFile.empty()) {
    trovix::ErrorInfo problem;
    // Checked before the run, so a replacing run never changes files and then fails to keep its
    // log.
    if (!trovix::CanWriteTextFile(request->LogFile, problem)) {
      std::cerr << "trovix-cli: cannot save the log to " << request->LogFile << ": Error " << problem.Number << ": "
                << problem.Description << "\n";
      return Refused;
    }
  }
  if (!options.DiffPath.empty()) {
    if (const auto problem = DiffFileProblem(options.DiffPath)) {
      std::cerr << "trovix-cli: cannot write the diff to " << options.DiffPath << ": Error " << problem->Number << ": "
                << problem->Description << "\n";
      return Refused;
    }
  }

  if (request->Replace && !request->NoUndo && !options.DryRun && trovix::DefaultUndoFolder().empty()) {
    std::cerr << "trovix-cli: no folder for the undo journal (neither XDG_STATE_HOME nor HOME is set); "
                 "pass --no-undo to replace without one\n";
    return Refused;
  }

  // Installed only after every refusal, so Ctrl-C during the checks ends the program with the
  // default action.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends the program at once
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  CliHost host(*request);
  trovix::ProTimer timer;
  timer.Start();
  if (request->Replace && !request->NoUndo && !options.DryRun) options.UndoFolder = trovix::DefaultUndoFolder();
  // The first argument is true exactly when no --replace was given.
  const trovix::RunResult result = trovix::RunSearch(!request->Replace, host, options);
  timer.StopTime();
  // The progress line and the log can share one terminal, so the line is wiped before the log is
  // printed.
  host.EndProgress();

  // The log reaches standard output before the log file is tried, so a failed save still leaves it
  // on screen.
  std::cout << host.LogTextLf() << std::flush;
  if (!request->LogFile.empty()) {
    trovix::ErrorInfo error;
    // The file gets the log as kept, with CR LF line ends, while standard output got the LF form.
    if (!trovix::WriteTextFile(request->LogFile, host.LogText().View(), &error)) {
      // The run has already happened: its changes stand, and the exit status says
      // that something failed rather than that nothing was done.
      const bool changed = request->Replace && !options.DryRun && result.Counters.FilesMatched > 0;
      std::cerr << "trovix-cli: cannot save the log to " << request->LogFile << ": Error " << error.Number << ": "
                << error.Description << (changed ? " (the files listed in the log were changed)" : "") << "\n";
      return SomeFailed;
    }
  }
  // Printed only when standard error is a terminal, so redirected or piped runs get just the log.
  if (isatty(STDERR_FILENO) != 0) std::cerr << "Elapse Process Time: " << timer.ElapsedString() << "\n";

  switch (result.Outcome) {
    case trovix::RunOutcome::Completed:
      // A failure in any file wins over matches: a completed run with matches and one unreadable
      // file exits 3.
      if (result.AnyFailure()) return SomeFailed;
      return result.Counters.TotalMatches > 0 ? Found : NothingFound;
    case trovix::RunOutcome::Stopped:
      return Stopped;
    // Any outcome other than completed or stopped exits 2.
    default:
      return Refused;
  }
}
