#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/DirectoryListFile.h"
#include "engine/RunHost.h"
#include "platform/core/FileSystem.h"

namespace trovix {

/// How a walk of the folder tree ended.
enum class WalkOutcome { Complete, Stopped, Abandoned };

/// How a walk ended and how many folders failed on the way.
struct WalkResult {
  WalkOutcome Outcome = WalkOutcome::Complete;
  int FailedFolders = 0;
  friend bool operator==(const WalkResult& result, WalkOutcome outcome) { return result.Outcome == outcome; }
};

/// Most subfolders of one folder that the walk keeps to descend into.
inline constexpr int MaxChildFolders = 513;

/// The files of the folders a walk comes to, kept so that a run that reads the
/// folder list back need not read each folder a second time. Only so many
/// names are kept; a folder whose files were not kept is listed again.
///
/// It can also hold the folder list's lines as the walk writes them, so that
/// their files can be listed while the walk goes on (TakeLine); only so many
/// lines are held, and the lines after the first that did not fit are not
/// held at all.
class WalkedFiles {
 public:
  /// pattern: the files' pattern; budget: roughly the most bytes the kept
  /// names take; lines: the most lines held for TakeLine (0: none).
  WalkedFiles(std::string pattern, std::size_t budget, std::size_t lines = 0)
      : pattern_(std::move(pattern)), budget_(budget), lineRoom_(lines) {}

  const std::string& Pattern() const { return pattern_; }

  /// The line of the folder list that names the root (which has no line of its own).
  static constexpr std::size_t RootLine = static_cast<std::size_t>(-1);

  /// Keeps the files of the folder on the given line (numbered from 0), if
  /// there is room and that line's files have not been taken yet.
  void Keep(std::size_t line, const std::string& folder, FolderListing files);
  /// Takes the kept files of the folder on the given line, with the folder open
  /// as a listing with KeepFolder::Open has it; none when they were not kept,
  /// the line names another folder, or the folder cannot be opened any more.
  /// Lines are taken in order: a line's files are never kept after this.
  std::optional<FolderListing> Take(std::size_t line, const std::string& folder);

  /// Keeps the subfolders of the folder on the given line, listed ahead of the
  /// walk, for the walk to take when it comes to the folder (if there is room).
  void KeepFolders(std::size_t line, const std::string& folder, FolderListing folders);
  /// The subfolders kept for the folder on the given line; none when they were
  /// not kept or the line names another folder.
  std::optional<FolderListing> TakeFolders(std::size_t line, const std::string& folder);

  /// The walk wrote this line (they come in order).
  void Line(const std::string& folder);
  /// The oldest line held, taken out; none when no line is held (yet).
  std::optional<std::string> TakeLine();

 private:
  struct Kept {
    std::string Folder;
    FolderListing Files;
    std::size_t Bytes = 0;
  };

  // Under mutex_: keeps a listing within the budget (one kept for the same line
  // is replaced), and takes one out (none when the line names another folder).
  void Put(std::unordered_map<std::size_t, Kept>& map, std::size_t line, const std::string& folder,
           FolderListing listing);
  std::optional<FolderListing> Pull(std::unordered_map<std::size_t, Kept>& map, std::size_t line,
                                    const std::string& folder);

  const std::string pattern_;
  const std::size_t budget_;
  const std::size_t lineRoom_;
  std::mutex mutex_;  // the walk, the lister and the run call on different threads
  std::size_t bytes_ = 0;
  std::unordered_map<std::size_t, Kept> kept_;
  std::unordered_map<std::size_t, Kept> keptFolders_;
  std::size_t takenUpTo_ = 0;  // lines below this one have been taken
  std::deque<std::string> lines_;
  bool linesCut_ = false;  // a line did not fit: no later one is held
};

/// Writes every subfolder below folder into the open folder-list file: all
/// subfolders of a folder (sorted) before any deeper one. Reports failures in
/// message boxes; a Stop while paused closes the file and ends the walk. With
/// files, each folder's files are listed in the same reading of the folder and
/// kept there (the root's on WalkedFiles::RootLine); the list and the boxes are the same.
/// between: called after each folder is listed and after each line written.
/// eventsInterval: the window handles its events after each line written, or
/// (above zero) after a line once this long has passed since it last did.
WalkResult BuildDirectoryList(const std::string& folder, RunHost& host, DirectoryListWriter& listFile,
                              WalkedFiles* files = nullptr, const std::function<void()>& between = {},
                              std::chrono::milliseconds eventsInterval = std::chrono::milliseconds(0));

}  // namespace trovix
