#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/UndoJournal.h"
#include "platform/core/ErrorNumbers.h"

namespace trovix {

/// A journal as read back: where it is, when its run started and what it recorded.
struct UndoJournalInfo {
  std::string Folder;
  std::int64_t StartedNs = 0;
  std::vector<UndoRecord> Records;  // in the order they were written
  bool Undone = false;
};

/// What looking for a journal found.
struct UndoLookup {
  enum class Status {
    Found,    ///< Journal holds a run that can be undone
    Nothing,  ///< no run is left to undo
    Refused,  ///< a journal may not be trusted or is damaged (Problem says why)
    Busy,     ///< the run is still going, or another undo is restoring it
  };
  Status Result = Status::Nothing;
  UndoJournalInfo Journal;
  std::string Problem;
};

/// Reads the journal in folder: its owner and permissions, its header and every
/// complete record (a last line cut short by a killed run is ignored).
UndoLookup ReadUndoJournal(const std::string& folder);

/// The most recent replacing run in undoFolder that has not been undone (a run
/// that recorded no file is passed over). A damaged or foreign journal on the
/// way is refused rather than skipped, so that an older run is never undone
/// in place of a newer one.
UndoLookup FindLatestUndo(const std::string& undoFolder);

/// One file that undo could not put back.
struct UndoFailure {
  std::string Path;
  ErrorInfo Error;
};

/// What an undo did.
struct UndoReport {
  UndoLookup::Status Result = UndoLookup::Status::Nothing;  // Found: the undo took place
  std::string Problem;
  std::string Folder;
  std::int64_t StartedNs = 0;
  std::size_t Files = 0;
  std::vector<std::string> Restored;
  std::vector<std::string> AlreadyOld;  // the run never renamed over them
  std::vector<std::string> Changed;     // changed since the run: left alone
  std::vector<UndoFailure> Failed;

  bool Complete() const { return Result == UndoLookup::Status::Found && Changed.empty() && Failed.empty(); }
};

/// Undoes the run of the journal in folder: every recorded file that is still
/// exactly what the run left gets its old content back (newest record first),
/// files changed since are left alone, and the journal is marked undone. The
/// old content of files left alone stays in the journal.
UndoReport UndoJournalRun(const std::string& folder);

/// The local time of a run's start, as the log writes times.
std::string RunTimeText(std::int64_t startedNs);

/// The undo's log: "Files restored:", "Files changed since the replacement,
/// left alone:" and "Files that could not be restored:" sections and a
/// summary, CR LF line ends.
std::string UndoLogText(const UndoReport& report);

/// Removes the oldest journals of undoFolder beyond the newest keepRuns runs or
/// keepBytes of old content, whichever is reached first. The newest journal is
/// always kept, and so is one whose run is still going.
void PruneUndoJournals(const std::string& undoFolder, std::size_t keepRuns = 20,
                       std::uint64_t keepBytes = std::uint64_t{2} << 30);

}  // namespace trovix
