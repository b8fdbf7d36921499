#include "engine/BuildDirectoryList.h"

#include <vector>

#include "log/ActivityLog.h"
#include "platform/core/FileSystem.h"

namespace trovix {

namespace {

constexpr const char* kBoxTitle = "Directory Structure Error";

// A number as the program writes it after "#": a blank stands for its sign.
std::string SignedNumber(std::int32_t number) { return (number < 0 ? "" : " ") + std::to_string(number); }

class DirectoryWalk {
 public:
  DirectoryWalk(RunHost& host, DirectoryListWriter& listFile) : host_(host), listFile_(listFile) {}

  WalkResult Result() const { return WalkResult{.Outcome = outcome_, .FailedFolders = failures_}; }

  void Walk(const std::string& folder) {
    if (outcome_ != WalkOutcome::Complete) return;
    std::string p = folder;
    if (p.empty() || p.back() != '/') p.push_back('/');

    std::vector<std::string> childFolders;
    if (!ListChildren(p, childFolders)) return;
    for (const std::string& child : childFolders) {
      if (outcome_ != WalkOutcome::Complete) return;
      Walk(child);
    }
  }

 private:
  // Lists p's subfolders into the folder-list file and into childFolders; false
  // when this folder's work ended early. The listing itself is released before
  // the walk descends, so memory holds one table per level.
  bool ListChildren(const std::string& p, std::vector<std::string>& childFolders) {
    const FolderListing listing = ListFolder(p, EntryKind::Folders);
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
      host_.ProcessPendingEvents();
      if (count > MaxChildFolders) {
        // The subfolder is already listed but there is no room to descend into it.
        childFolders.clear();
        Failure(p, name, ErrorFromNumber(ErrorNumber::SubscriptOutOfRange));
        return false;
      }
      childFolders.push_back(path);
      if (!PauseWait()) return false;
    }
    return true;
  }

  // Holds the walk while paused; false when a Stop ended it.
  bool PauseWait() {
    RunFlags& flags = host_.Flags();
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
  WalkOutcome outcome_ = WalkOutcome::Complete;
  int failures_ = 0;
};

}  // namespace

WalkResult BuildDirectoryList(const std::string& folder, RunHost& host, DirectoryListWriter& listFile) {
  DirectoryWalk walk(host, listFile);
  walk.Walk(folder);
  return walk.Result();
}

}  // namespace trovix
