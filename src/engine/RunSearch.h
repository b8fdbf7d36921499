#pragma once

#include <cstdint>
#include <string>

#include "engine/RunHost.h"
#include "log/ActivityLog.h"

namespace trovix {

/// How a run ended.
enum class RunOutcome {
  Busy,       ///< another run was in progress; nothing was done
  Refused,    ///< bad input, or the confirmation was declined
  Stopped,    ///< Stop was pressed; no summary
  Abandoned,  ///< a failure of the run's own steps, and the user chose to stop
  Completed,  ///< the summary was written
};

/// What one run did: how it ended, its counters, and how many files and
/// folders failed (each failed file is an error entry of the log; each failed
/// folder or step of the run was reported in a box).
struct RunResult {
  RunOutcome Outcome = RunOutcome::Busy;
  RunCounters Counters;
  std::int64_t FailedFiles = 0;
  std::int64_t FailedFolders = 0;
  /// Failures of the run's own steps (its scratch files, the folder list).
  std::int64_t FailedSteps = 0;

  /// The folder of the journal that can undo this run's replacements (empty: none kept).
  std::string UndoJournal;

  bool AnyFailure() const { return FailedFiles + FailedFolders + FailedSteps > 0; }
  friend bool operator==(const RunResult& result, RunOutcome outcome) { return result.Outcome == outcome; }
};

/// How a run goes about its work, beyond what the window's controls ask for.
struct RunOptions {
  /// Worker threads for the per-file work (1: every file on the run's own thread).
  int Threads = 1;
  /// Where replacing runs keep the journals that undo them (empty: no journal).
  std::string UndoFolder;
  /// A replacing run that writes nothing: the log is the one the run would write.
  bool DryRun = false;
  /// Where a replacing run writes a unified diff of every change (empty: none).
  std::string DiffPath;
};

/// Names of the run's scratch files in the temporary folder.
inline constexpr const char* DirectoryListFile = "~lstdr.tvq";
inline constexpr const char* StaleScratchFile = "~~temp.tvq";

/// Texts of the run's message boxes and status panel.
namespace RunText {
inline constexpr const char* InvalidDirectory = "Please select a valid directory";
inline constexpr const char* NoSearchString = "You must specify SEARCH STRING.";
inline constexpr const char* InvalidExtension = "Invalid FILE EXTENSION selection.";
inline constexpr const char* NoSearchPath = "You must specify SEARCH PATH.";
inline constexpr const char* SameText =
    "The Search text is the same as the Replace text.\rTo search without replacing, select the Search Only option.";
inline constexpr const char* ConfirmationTitle = "Confirmation";
inline constexpr const char* Starting = "...starting process";
inline constexpr const char* BuildingTree = "...building directory tree";
inline constexpr const char* Processing = "...processing";
inline constexpr const char* Searching = "...searching files";
/// The question that ends the box for a failure of the run's own steps (Yes stops the run).
inline constexpr const char* StopQuestion = "Would you like to stop the program?";
}  // namespace RunText

/// The counters of the last run, published when it ends, for readers that
/// look at them after a run (the result of RunSearch carries the same).
RunCounters& SharedRunCounters();

/// True while a run is in progress.
bool RunInProgress();

/// The private temporary folder with its trailing separator, or empty text.
std::string GetTempDirectory();

/// The text of the confirmation asked before a replacing run.
std::string ConfirmationText(const std::string& findText, const std::string& replaceText,
                             const std::string& filePattern, const std::string& rootFolder, bool includeSubfolders,
                             bool ignoreCase);

/// Carries out one run: validates the request read from the host, asks for
/// confirmation before replacing, lists the subfolders when asked, counts or
/// replaces in every matching file and logs each outcome and the summary. A
/// call made while a run is in progress returns Busy at once.
RunResult RunSearch(bool searchOnly, RunHost& host, const RunOptions& options = {});

}  // namespace trovix
