#include "engine/RunSearch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>

#include <sys/stat.h>

#include "engine/BuildDirectoryList.h"
#include "engine/DirectoryListFile.h"
#include "engine/UndoJournal.h"
#include "engine/UndoRun.h"
#include "engine/UnifiedDiff.h"
#include "engine/modFileSearch.h"
#include "platform/core/FileOps.h"
#include "platform/core/FileSystem.h"
#include "platform/core/ProgramVersion.h"

namespace trovix {

namespace {

// Only one run at a time: the folder-list file and the window's flags exist once.
std::atomic<bool> g_runInProgress{false};

// The number of characters of a UTF-8 text (every byte that does not continue a sequence).
std::size_t CharacterCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Ends the mark of a run in progress (set by RunSearch) when the run ends.
class RunGuard {
 public:
  RunGuard() = default;
  ~RunGuard() { g_runInProgress = false; }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;
};

class Run {
 public:
  Run(bool searchOnly, RunHost& host, const RunOptions& options)
      : searchOnly_(searchOnly), host_(host), options_(options) {}
  ~Run() {
    if (listReadBack_ >= 0) CurrentFileOps().Close(listReadBack_);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  RunResult Execute() {
    RunFlags& flags = host_.Flags();
    flags.StopRequested = false;
    flags.Paused = false;
    host_.EnableForm("stop");
    result_.Outcome = Steps();
    FinishJournal();
    host_.EnableForm("start");
    return result_;
  }

 private:
  RunOutcome Steps() {
    if (!Validate()) return RunOutcome::Refused;
    host_.SetStatusText(RunText::Starting);
    std::string root = host_.FolderPath();
    if (root.empty() || root.back() != '/') {
      root.push_back('/');
      host_.SetFolderPath(root);
    }
    root_ = root;
    const std::string findText = host_.FindText();
    const std::string replaceText = host_.ReplaceText();
    if (findText == replaceText) {
      Message(RunText::SameText);
      return RunOutcome::Refused;
    }
    // A dry run changes nothing: there is nothing to confirm.
    if (host_.SilentModeValue() == 0 && !searchOnly_ && !options_.DryRun && !Confirmed(findText, replaceText)) {
      return RunOutcome::Refused;
    }
    if (!searchOnly_ && !options_.DiffPath.empty()) {
      ErrorInfo error;
      if (!diff_.Open(options_.DiffPath, error)) {
        ++result_.FailedSteps;
        Message("Cannot write the diff to " + options_.DiffPath + ": Error " + std::to_string(error.Number) + ": " +
                error.Description);
        return RunOutcome::Refused;
      }
    }
    if (!StartJournal()) return RunOutcome::Refused;

    if (!ClearScratchFiles()) return RunOutcome::Abandoned;
    bool listBuilt = false;
    if (host_.IncludeSubfoldersValue() == 1) {
      host_.SetStatusText(RunText::BuildingTree);
      DirectoryListWriter listFile;
      ErrorInfo error;
      listPath_ = GetTempDirectory() + DirectoryListFile;
      if (listFile.Open(listPath_, error)) {
        listReadBack_ = listFile.TakeReadBack();
        result_.FailedFolders += BuildDirectoryList(root_, host_, listFile).FailedFolders;
        if (!listFile.Close(error) && StopProgram(error, listPath_)) return RunOutcome::Abandoned;
        listBuilt = true;
      } else if (StopProgram(error, listPath_)) {
        return RunOutcome::Abandoned;
      }
    }
    if (host_.Flags().StopRequested) return RunOutcome::Stopped;

    host_.SetStatusText(RunText::Processing);
    WriteLogHeader(host_.Log(), LogHeaderInputs{.FindText = host_.FindText(),
                                                .ReplaceText = host_.ReplaceText(),
                                                .FilePattern = host_.FilePattern(),
                                                .IncludeSubfolders = host_.IncludeSubfoldersValue() != 0,
                                                .IgnoreCase = host_.IgnoreCaseValue() != 0,
                                                .RootPath = host_.FolderPath()});
    result_.Counters = RunCounters{};
    SharedRunCounters() = result_.Counters;
    pattern_ = host_.FilePattern();
    compareMode_ = host_.IgnoreCaseValue() == 1 ? 1 : 0;
    findText_ = findText;
    replaceText_ = replaceText;
    scanOptions_.ProcessEvents = [this] { host_.ProcessPendingEvents(); };
    scanOptions_.RootFolder = root_;
    if (!searchOnly_) scanOptions_.Rewritten = &rewritten_;
    scanOptions_.DryRun = options_.DryRun;
    host_.SetStatusText(RunText::Searching);

    // The root's own files; the doubled separator of root + "/" + name is kept.
    switch (SearchFolder(root_, root_ + "/")) {
      case Step::Stop:
        return RunOutcome::Stopped;
      case Step::Abandon:
        return RunOutcome::Abandoned;
      case Step::Next:
        break;
    }
    if (host_.IncludeSubfoldersValue() == 1 && listBuilt) {
      switch (WalkListedFolders()) {
        case Step::Stop:
          return RunOutcome::Stopped;
        case Step::Abandon:
          return RunOutcome::Abandoned;
        case Step::Next:
          break;
      }
    }
    if (host_.Flags().StopRequested) return RunOutcome::Stopped;

    if (diff_.IsOpen()) {
      ErrorInfo error;
      if (!diff_.Close(error) && !diffFailed_ && StopProgram(error, options_.DiffPath)) return RunOutcome::Abandoned;
    }
    AppendLogSummary(host_.Log(), result_.Counters);
    if (!ClearScratchFiles()) return RunOutcome::Abandoned;
    host_.EnableLogButtons();
    return RunOutcome::Completed;
  }

  enum class Step { Next, Stop, Abandon };

  // A replacing run keeps a journal that can undo it; one that cannot be kept
  // is reported before any file is touched, and the run does not start.
  bool StartJournal() {
    if (searchOnly_ || options_.DryRun || options_.UndoFolder.empty()) return true;
    ErrorInfo error;
    journal_ = UndoJournal::Create(options_.UndoFolder, error);
    if (!journal_) {
      ++result_.FailedSteps;
      Message("The undo journal cannot be written in " + options_.UndoFolder + ":\rError #" +
              std::to_string(error.Number) + ": " + error.Description +
              "\r\rNo file has been changed. Free some space or make the folder writable to replace with undo.");
      return false;
    }
    scanOptions_.Journal = journal_.get();
    return true;
  }

  // However the run ended: a journal that recorded no file is dropped, any
  // other is put on disk for undo, and the oldest journals are pruned.
  void FinishJournal() {
    if (!journal_) return;
    scanOptions_.Journal = nullptr;
    if (journal_->Records() == 0) {
      journal_->Drop();
    } else {
      ErrorInfo error;
      journal_->Close(error);
      result_.UndoJournal = journal_->Folder();
    }
    journal_.reset();
    PruneUndoJournals(options_.UndoFolder);
  }

  bool Validate() {
    const std::string folder = host_.FolderPath();
    if (folder == "Desktop" || folder == "My Computer") return Message(RunText::InvalidDirectory);
    if (host_.FindText().empty()) return Message(RunText::NoSearchString);
    const std::string pattern = host_.FilePattern();
    const std::size_t characters = CharacterCount(pattern);
    if (characters < 2 || pattern.front() != '*' || characters > 5) return Message(RunText::InvalidExtension);
    if (host_.FolderPath().empty()) return Message(RunText::NoSearchPath);
    return true;
  }

  // Shows an OK box with the program's title; false so that callers can return it.
  bool Message(const std::string& text) {
    host_.ShowMessage(MessageBoxRequest{
        .Text = text, .Buttons = MessageButtons::Ok, .Title = ProgramName, .Kind = MessageKind::Information});
    return false;
  }

  bool Confirmed(const std::string& findText, const std::string& replaceText) {
    const std::string text = ConfirmationText(findText, replaceText, host_.FilePattern(), root_,
                                              host_.IncludeSubfoldersValue() == 1, host_.IgnoreCaseValue() == 1);
    return host_.ShowMessage(MessageBoxRequest{.Text = text,
                                               .Buttons = MessageButtons::YesNo,
                                               .Title = RunText::ConfirmationTitle,
                                               .Kind = MessageKind::Confirmation}) == MessageAnswer::Yes;
  }

  // The box for a failure of the run's own steps, naming the failure and the
  // path it concerns; true when the user chose to stop.
  bool StopProgram(const ErrorInfo& error, const std::string& path) {
    ++result_.FailedSteps;
    const std::string number = (error.Number < 0 ? "" : " ") + std::to_string(error.Number);
    const MessageAnswer answer = host_.ShowMessage(MessageBoxRequest{
        .Text = "Error #" + number + ": " + error.Description + "\r" + path + "\r\r" + RunText::StopQuestion,
        .Buttons = MessageButtons::YesNoCancel,
        .Icon = MessageIcon::Critical,
        .Title = "Error",
        .Kind = MessageKind::StopAfterFailure});
    return answer == MessageAnswer::Yes;
  }

  // Deletes scratch files left by earlier runs; false when the user chose to stop.
  bool ClearScratchFiles() {
    const std::string temp = GetTempDirectory();
    for (const char* name : {StaleScratchFile, DirectoryListFile}) {
      const std::string path = temp + name;
      if (!PathExists(path)) continue;
      if (CurrentFileOps().Unlink(path.c_str()) != 0 && errno != ENOENT && StopProgram(ErrorFromErrno(errno), path)) {
        return false;
      }
    }
    return true;
  }

  Step SearchFolder(const std::string& folder, const std::string& prefix) {
    // Each file is opened by its name in the folder as it was listed.
    const FolderListing listing = ListFolder(folder, EntryKind::Files, pattern_, KeepFolder::Open);
    if (!listing.Ok) return StopProgram(listing.Error, folder) ? Step::Abandon : Step::Next;
    FileScanOptions options = scanOptions_;
    options.FolderFd = listing.FolderFd();
    RunFlags& flags = host_.Flags();
    for (const std::string& name : listing.Names) {
      if (flags.StopRequested) return Step::Stop;
      const std::string filePath = prefix + name;
      if (IsDiffFile(options.FolderFd, name, filePath)) continue;
      host_.FileStarted(filePath);
      // Each file's changes go to a diff of their own, appended once the file is logged.
      std::optional<FileDiff> fileDiff;
      if (diff_.IsOpen() && !diffFailed_) options.Changes = &fileDiff.emplace(root_);
      const std::int64_t result = searchOnly_ ? CountInFile(findText_, filePath, compareMode_, options)
                                              : ReplaceInFile(findText_, replaceText_, filePath, compareMode_, options);
      LogFileResult(host_.Log(), result_.Counters, result, filePath, host_.FolderPath(), LastError(),
                    result == -1 ? host_.DateTimeStamp() : std::string());
      if (result == -1) ++result_.FailedFiles;
      if (fileDiff && result > 0 && !AppendDiff(*fileDiff)) return Step::Abandon;
      options.Changes = nullptr;
      SharedRunCounters() = result_.Counters;  // the window's view, as each file is logged
      while (flags.Paused) {
        if (flags.StopRequested) return Step::Stop;
        host_.WaitForEvents();
      }
    }
    return Step::Next;
  }

  // The diff file is written while the run goes on: it is never searched itself.
  bool IsDiffFile(int folderFd, const std::string& name, const std::string& filePath) const {
    if (!diff_.IsOpen()) return false;
    struct stat st {};
    const int found = folderFd < 0 ? stat(filePath.c_str(), &st) : fstatat(folderFd, name.c_str(), &st, 0);
    return found == 0 && diff_.IsFile(st);
  }

  // Appends a file's diff; a diff file that cannot be written is reported once.
  // False when the user chose to stop.
  bool AppendDiff(const FileDiff& fileDiff) {
    ErrorInfo error;
    if (diffFailed_ || diff_.Append(fileDiff, error)) return true;
    diffFailed_ = true;
    return !StopProgram(error, options_.DiffPath);
  }

  Step WalkListedFolders() {
    // The list is read back from the file this run wrote, not by its name,
    // which another run of the same user may have taken over meanwhile.
    DirectoryListReader reader;
    ErrorInfo error;
    const int fd = listReadBack_;
    listReadBack_ = -1;
    if (!reader.Adopt(fd, error)) {
      return StopProgram(error, listPath_) ? Step::Abandon : Step::Next;
    }
    while (true) {
      if (host_.Flags().StopRequested) return Step::Next;
      error = ErrorInfo{};
      const std::optional<std::string> folder = reader.NextLine(error);
      if (!folder) {
        if (error.Number != 0 && StopProgram(error, listPath_)) return Step::Abandon;
        return Step::Next;
      }
      const Step step = SearchFolder(*folder, *folder + "/");
      if (step != Step::Next) return step;
    }
  }

  bool searchOnly_;
  RunHost& host_;
  const RunOptions& options_;
  std::string root_;
  std::string listPath_;
  std::string pattern_;
  std::string findText_;
  std::string replaceText_;
  std::int32_t compareMode_ = 0;
  FileScanOptions scanOptions_;
  RewrittenFiles rewritten_;
  DiffFile diff_;
  bool diffFailed_ = false;  // the diff file failed to be written (reported)
  std::unique_ptr<UndoJournal> journal_;
  RunResult result_;
  int listReadBack_ = -1;  // the folder-list file as this run wrote it
};

}  // namespace

RunCounters& SharedRunCounters() {
  static RunCounters counters;
  return counters;
}

bool RunInProgress() { return g_runInProgress; }

std::string GetTempDirectory() { return PrivateTempDirectory(); }

std::string ConfirmationText(const std::string& findText, const std::string& replaceText,
                             const std::string& filePattern, const std::string& rootFolder, bool includeSubfolders,
                             bool ignoreCase) {
  const char* crlf = "\r\n";
  std::string text;
  text.append("Search for:  ").append(findText).append(crlf);
  text.append("Replace with:  ").append(replaceText).append(crlf);
  text.append(crlf);
  text.append("Extension:  ").append(filePattern).append("  files").append(crlf);
  text.append("Path: ").append(rootFolder).append(crlf);
  text.append(crlf);
  text.append("Include subdirectories:  ").append(includeSubfolders ? "ON" : "OFF").append(crlf);
  text.append("Ignore case:  ").append(ignoreCase ? "ON" : "OFF").append(crlf);
  text.append(crlf);
  text.append("***Warning - Replacement changes are permanent***").append(crlf);
  text.append(crlf);
  text.append("Is this correct?");
  return text;
}

RunResult RunSearch(bool searchOnly, RunHost& host, const RunOptions& options) {
  if (g_runInProgress.exchange(true)) return RunResult{};  // Busy
  RunGuard guard;
  Run run(searchOnly, host, options);
  return run.Execute();
}

}  // namespace trovix
