#pragma once

#include <string>

#include "engine/DirectoryListFile.h"
#include "engine/RunHost.h"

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

/// Writes every subfolder below folder into the open folder-list file: all
/// subfolders of a folder (sorted) before any deeper one. Reports failures in
/// message boxes; a Stop while paused closes the file and ends the walk.
WalkResult BuildDirectoryList(const std::string& folder, RunHost& host, DirectoryListWriter& listFile);

}  // namespace trovix
