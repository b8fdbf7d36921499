/*
 * Walks a folder tree, writing each subfolder's path as a line of the folder list and, when given
 * a WalkedFiles, keeping each folder's files from the same reading of the folder.
 * BuildDirectoryList runs one DirectoryWalk from the root, which sits on WalkedFiles::RootLine.
 * Walk has ListChildren write all of a folder's subfolders, numbering them by line, and then
 * recurses into each one in turn. A Stop while paused or a No answer closes the list and ends
 * every level of the recursion. WalkedFiles is shared with other threads under its mutex: the walk
 * keeps files and lines there, and other callers take them by line number.
 */
#include "engine/BuildDirectoryList.h"

#include <vector>

#include "log/ActivityLog.h"
#include "platform/core/FileSystem.h"

namespace trovix {

namespace {

constexpr const char* kBoxTitle = "Directory Structure Error";

// A number as the program writes it after "#": a blank stands for its sign.
std::string SignedNumber(std::int32_t number) { return (number < 0 ? "" : " ") + std::to_string(number); }

// A kept name costs its characters and about as much again.
std::size_t NameBytes(const FolderListing& listing) {
  // Example: a listing holding the single name "abc" costs sizeof(FolderListing) +
  // sizeof(std::string) + 4.
  std::size_t bytes = sizeof(FolderListing);
  for (const std::string& name : listing.Names) bytes += sizeof(std::string) + name.size() + 1;
  return bytes;
}

// Once outcome_ leaves Complete, no further folder is listed and no further line is written.
class DirectoryWalk {
 public:
  DirectoryWalk(RunHost& host, DirectoryListWriter& listFile, WalkedFiles* files, const std::function<void()>& between,
                std::chrono::milliseconds eventsInterval)
      : host_(host), listFile_(listFile), files_(files), between_(between), eventsInterval_(eventsInterval) {}

  WalkResult Result() const { return WalkResult{.Outcome = outcome_, .FailedFolders = failures_}; }

  // line: the folder's line in the folder list.
  void Walk(const std::string& folder, std::size_t line) {
    // After a Stop or an abandonment, callers still on higher levels come back here and return
    // without listing anything.
    if (outcome_ != WalkOutcome::Complete) return;
    std::string p = folder;
    // The trailing slash lets ListChildren form each child's path as p + name; a root of "/" is
    // left as it is.
    if (p.empty() || p.back() != '/') p.push_back('/');

    std::vector<std::pair<std::string, std::size_t>> childFolders;
    // A folder that failed has none of its children descended into, but its siblings are still
    // walked while the outcome stays Complete.
    if (!ListChildren(p, folder, line, childFolders)) return;
    for (const auto& [child, childLine] : childFolders) {
      if (outcome_ != WalkOutcome::Complete) return;
      Walk(child, childLine);
    }
  }

 private:
  // Lists p's subfolders into the folder-list file and into childFolders; false
  // when this folder's work ended early. The listing itself is released before
  // the walk descends, so memory holds one table per level.
  bool ListChildren(const std::string& p, const std::string& folder, std::size_t line,
                    std::vector<std::pair<std::string, std::size_t>>& childFolders) {
    FolderListing listing;
    std::optional<FolderListing> listedAhead;
    // Any folder but the root first looks for subfolders listed ahead under its line. Otherwise
    // the subfolders and the pattern's files come from one reading, and the files are kept only
    // when that reading succeeded.
    if (files_ == nullptr) {
      listing = ListFolder(p, EntryKind::Folders);
    } else if (line != WalkedFiles::RootLine && (listedAhead = files_->TakeFolders(line, folder))) {
      listing = std::move(*listedAhead);
    } else {
      FoldersAndFiles both = ListFoldersAndFiles(p, files_->Pattern());
      listing = std::move(both.Folders);
      if (listing.Ok) files_->Keep(line, folder, std::move(both.Files));
    }
    // Runs even when the listing failed, before the failure box.
    if (between_) between_();
    if (!listing.Ok) {
      Failure(p, "", listing.Error);
      return false;
    }
    int count = 0;
    for (const std::string& name : listing.Names) {
      ++count;
      const std::string path = p + name;
      ErrorInfo error;
      if (!listFile_.WriteLine(path, error)) {
        Failure(p, name, error);
        return false;
      }
      // Lines are numbered from 0 in the order they are written, so pathLine is this path's line;
      // each child carries it so that its files are kept under it.
      const std::size_t pathLine = lines_++;
      if (files_ != nullptr) files_->Line(path);
      EventsAfterLine();
      if (between_) between_();
      // The limit is checked after the line is written. With 513 allowed, the 514th subfolder is
      // written to the list, then the folder counts as failed and none of its children, not even
      // the first 513, are descended into.
      if (count > MaxChildFolders) {
        // The subfolder is already listed but there is no room to descend into it.
        childFolders.clear();
        Failure(p, name, ErrorFromNumber(ErrorNumber::SubscriptOutOfRange));
        return false;
      }
      childFolders.emplace_back(path, pathLine);
      if (!PauseWait()) return false;
    }
    return true;
  }

  void EventsAfterLine() {
    // With a zero interval, events are processed after every line; otherwise only after the
    // interval has passed since they were last processed.
    if (eventsInterval_.count() > 0) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastEvents_ < eventsInterval_) return;
      lastEvents_ = now;
    }
    host_.ProcessPendingEvents();
  }

  // Holds the walk while paused; false when a Stop ended it.
  bool PauseWait() {
    RunFlags& flags = host_.Flags();
    // A Stop is looked at only while the walk is paused; WaitForEvents is what lets the window
    // change the flags.
    while (flags.Paused) {
      if (flags.StopRequested) {
        EndWalk(WalkOutcome::Stopped);
        return false;
      }
      host_.WaitForEvents();
    }
    return true;
  }

  void EndWalk(WalkOutcome outcome) {
    ErrorInfo ignored;
    listFile_.Close(ignored);
    outcome_ = outcome;
  }

  void Failure(const std::string& p, const std::string& entry, const ErrorInfo& error) {
    ++failures_;
    // A BadFileName error gets an OK-only box and a log entry, and the walk goes on with the
    // outcome unchanged. Any other error asks whether to continue, and any answer but Yes abandons
    // the walk.
    if (error.Number == ErrorNumber::BadFileName) {
      host_.ShowMessage(MessageBoxRequest{.Text = "Error opening " + p + "\r" + SignedNumber(error.Number) + ": " +
                                                  error.Description + "\r" +
                                                  "occurred while getting directory structure.",
                                          .Buttons = MessageButtons::Ok,
                                          .Icon = MessageIcon::Critical,
                                          .Title = kBoxTitle,
                                          .Kind = MessageKind::Information});
      AppendFolderError(host_.Log(), host_.DateTimeStamp(), p);
      return;
    }
    const MessageAnswer answer = host_.ShowMessage(MessageBoxRequest{
        .Text = "Error # " + SignedNumber(error.Number) + "\r" + error.Description + "\r" + "Current file: " + "\r" +
                p + entry + "\r" + "This occurred while getting directory structure." + "\r" +
                "Do you want to continue ?",
        .Buttons = MessageButtons::YesNo,
        .Icon = MessageIcon::Critical,
        .Title = kBoxTitle,
        .Kind = MessageKind::DirectoryStructure});
    if (answer != MessageAnswer::Yes) EndWalk(WalkOutcome::Abandoned);
  }

  RunHost& host_;
  DirectoryListWriter& listFile_;
  WalkedFiles* files_;
  // Held by reference, so the caller's function must outlive the walk; BuildDirectoryList keeps
  // the walk local to its own call.
  const std::function<void()>& between_;
  const std::chrono::milliseconds eventsInterval_;
  std::chrono::steady_clock::time_point lastEvents_;  // the epoch: the first line processes them
  std::size_t lines_ = 0;                             // lines written to the folder list
  WalkOutcome outcome_ = WalkOutcome::Complete;
  // Counts every Failure call, including those the user chose to continue past.
  int failures_ = 0;
};

}  // namespace

void WalkedFiles::Keep(std::size_t line, const std::string& folder, FolderListing files) {
  const std::lock_guard lock(mutex_);
  // A line below takenUpTo_ is refused, since Take has already passed it; the root's files are
  // always offered to Put.
  if (line != RootLine && line < takenUpTo_) return;
  Put(kept_, line, folder, std::move(files));
}

std::optional<FolderListing> WalkedFiles::Take(std::size_t line, const std::string& folder) {
  std::optional<FolderListing> files;
  {
    const std::lock_guard lock(mutex_);
    if (line != RootLine && line >= takenUpTo_) takenUpTo_ = line + 1;
    files = Pull(kept_, line, folder);
  }
  if (!files) return std::nullopt;
  // The files are opened by name in the folder, as in a listing that keeps it open.
  files->Folder = OpenFolder(folder);
  if (!files->Folder) return std::nullopt;
  return files;
}

void WalkedFiles::KeepFolders(std::size_t line, const std::string& folder, FolderListing folders) {
  const std::lock_guard lock(mutex_);
  Put(keptFolders_, line, folder, std::move(folders));
}

std::optional<FolderListing> WalkedFiles::TakeFolders(std::size_t line, const std::string& folder) {
  const std::lock_guard lock(mutex_);
  return Pull(keptFolders_, line, folder);
}

void WalkedFiles::Put(std::unordered_map<std::size_t, Kept>& map, std::size_t line, const std::string& folder,
                      FolderListing listing) {
  const std::size_t bytes = NameBytes(listing) + folder.size();
  const auto old = map.find(line);
  const std::size_t replaced = old == map.end() ? 0 : old->second.Bytes;
  // Example: with bytes_ at 900 and a budget of 1000, replacing a 200-byte entry with a 250-byte
  // one gives 950 and is kept. A 350-byte one would give 1050 and is dropped, leaving the old
  // entry in place.
  if (bytes_ - replaced + bytes > budget_) return;
  bytes_ = bytes_ - replaced + bytes;
  map.insert_or_assign(line, Kept{.Folder = folder, .Files = std::move(listing), .Bytes = bytes});
}

std::optional<FolderListing> WalkedFiles::Pull(std::unordered_map<std::size_t, Kept>& map, std::size_t line,
                                               const std::string& folder) {
  const auto found = map.find(line);
  if (found == map.end()) return std::nullopt;
  Kept kept = std::move(found->second);
  map.erase(found);
  bytes_ -= kept.Bytes;
  // The entry is removed and its bytes freed even when it names another folder, so a mismatched
  // line does not hold budget.
  if (kept.Folder != folder) return std::nullopt;
  return std::move(kept.Files);
}

void WalkedFiles::Line(const std::string& folder) {
  const std::lock_guard lock(mutex_);
  // Once one line is refused, every later one is refused too, even after TakeLine makes room, so
  // the lines handed out never skip one; a room of 0 refuses the first line.
  if (linesCut_ || lines_.size() >= lineRoom_) {
    linesCut_ = true;
    return;
  }
  lines_.push_back(folder);
}

std::optional<std::string> WalkedFiles::TakeLine() {
  const std::lock_guard lock(mutex_);
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

WalkResult BuildDirectoryList(const std::string& folder, RunHost& host, DirectoryListWriter& listFile,
                              WalkedFiles* files, const std::function<void()>& between,
                              std::chrono::milliseconds eventsInterval) {
  DirectoryWalk walk(host, listFile, files, between, eventsInterval);
  walk.Walk(folder, WalkedFiles::RootLine);
  return walk.Result();
}

}  // namespace trovix
