#include "engine/RunSearch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

#include "engine/BuildDirectoryList.h"
#include "engine/DirectoryListFile.h"
#include "engine/FileWorkers.h"
#include "engine/UndoJournal.h"
#include "engine/UndoRun.h"
#include "engine/UnifiedDiff.h"
#include "engine/modFileSearch.h"
#include "platform/core/FileOps.h"
#include "platform/core/FileSystem.h"
#include "platform/core/ProgramVersion.h"

namespace trovix {

namespace {

// How many files a run's workers may be ahead of the file being logged, per worker.
constexpr std::size_t kFilesAheadPerWorker = 256;
constexpr std::size_t kFilesAheadPerWorkerWithDiff = 4;

// With workers, the run's own thread lets the window handle its events at least
// this often, and whenever it moves on to another folder.
constexpr std::chrono::milliseconds kEventsInterval{5};

// How many folders are listed ahead of the one whose files are handed out.
constexpr std::size_t kFoldersAhead = 64;

// The most bytes of file names the walk keeps for a run with workers.
constexpr std::size_t kWalkedFilesBytes = std::size_t{16} << 20;

// The most lines of the folder list a search holds for listing their files
// while the walk goes on.
constexpr std::size_t kLinesAhead = 16384;

// While the walk goes on, each worker has at least this many files handed out
// and not started after each of the walk's steps.
constexpr std::size_t kFeedFilesPerWorker = 64;

// How many files a search's workers may be ahead of the file being logged, per
// worker, and in all: a search's file waiting to be logged holds little, and
// files handed out while the walk goes on wait for the walk's end.
constexpr std::size_t kSearchFilesAheadPerWorker = 8192;
constexpr std::size_t kMostFilesAhead = 32768;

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
        // With workers, the walk keeps each folder's files for them: each folder is read once.
        // A search also hands the workers files while the walk goes on.
        const bool feed = searchOnly_ && options_.Threads > 1;
        if (options_.Threads > 1) {
          walkedFiles_ = std::make_unique<WalkedFiles>(host_.FilePattern(), kWalkedFilesBytes, feed ? kLinesAhead : 0);
        }
        if (feed) StartFeeding(findText, replaceText);
        const std::function<void()> between = feed ? std::function<void()>([this] { FeedAhead(); }) : nullptr;
        // With workers the window's events are handled on the same time budget as in the files' work.
        const auto eventsInterval = options_.Threads > 1 ? kEventsInterval : std::chrono::milliseconds(0);
        result_.FailedFolders +=
            BuildDirectoryList(root_, host_, listFile, walkedFiles_.get(), between, eventsInterval).FailedFolders;
        if (feed) StopFeeding();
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
    // The files handed out during the walk were searched as the run was asked then.
    // (The workers read what the work depends on: it is set only while none is at work.)
    if (workers_ && !SameFileWork(findText, replaceText)) DropFed();
    if (!workers_) {
      PrepareFileWork(findText, replaceText);
      StartWorkers();
    }
    host_.SetStatusText(RunText::Searching);

    // The walk read the folders with the pattern of its time.
    if (walkedFiles_ && walkedFiles_->Pattern() != pattern_) walkedFiles_.reset();
    // The root's own files; the doubled separator of root + "/" + name is kept.
    if (!rootFed_) {
      FolderListing rootFiles = rootFiles_ ? std::move(*rootFiles_) : ListFiles(root_, WalkedFiles::RootLine);
      if (const auto ended = RunEnded(SearchFolder(root_, root_ + "/", &rootFiles))) return *ended;
    }
    if (host_.IncludeSubfoldersValue() == 1 && listBuilt) {
      if (const auto ended = RunEnded(WalkListedFolders())) return *ended;
    }
    // The files still with the workers.
    if (workers_) workers_->Flush();
    if (const auto ended = RunEnded(LogFinishedFiles(0))) return *ended;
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

  // How the run ends after a step that stopped or abandoned it (none: it goes on).
  static std::optional<RunOutcome> RunEnded(Step step) {
    if (step == Step::Stop) return RunOutcome::Stopped;
    if (step == Step::Abandon) return RunOutcome::Abandoned;
    return std::nullopt;
  }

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

  // What the files' work depends on, as the run is asked now.
  void PrepareFileWork(const std::string& findText, const std::string& replaceText) {
    pattern_ = host_.FilePattern();
    compareMode_ = host_.IgnoreCaseValue() == 1 ? 1 : 0;
    findText_ = findText;
    replaceText_ = replaceText;
    scanOptions_.ProcessEvents = [this] { host_.ProcessPendingEvents(); };
    scanOptions_.RootFolder = root_;
    if (!searchOnly_) scanOptions_.Rewritten = &rewritten_;
    scanOptions_.DryRun = options_.DryRun;
  }

  bool SameFileWork(const std::string& findText, const std::string& replaceText) {
    return pattern_ == host_.FilePattern() && compareMode_ == (host_.IgnoreCaseValue() == 1 ? 1 : 0) &&
           findText_ == findText && replaceText_ == replaceText;
  }

  // A search with workers hands them files while the walk goes on: the root's,
  // then those of each folder whose line the walk has written, in log order,
  // a few at a time between the walk's own steps. Nothing is logged and no box
  // is shown before the walk is over; a folder that cannot be listed, or whose
  // files do not all fit ahead, ends the handing out, and the run goes on from
  // there once the walk is over.
  void StartFeeding(const std::string& findText, const std::string& replaceText) {
    PrepareFileWork(findText, replaceText);
    StartWorkers();
    // The walk keeps a processor of its own: the whole run waits for its end.
    feedWorkers_ = static_cast<std::size_t>(std::max(1, std::min(options_.Threads, MaxWorkerThreads) - 1));
    workers_->LimitRunning(feedWorkers_);
    feeding_ = true;
  }

  void StopFeeding() {
    feeding_ = false;
    workers_->LimitRunning(0);
    // A pause that ended with the walk no longer holds the workers.
    workers_->Hold(host_.Flags().Paused);
  }

  // Called by the walk between folders and lines.
  void FeedAhead() {
    workers_->Hold(host_.Flags().Paused);
    if (!feeding_ || host_.Flags().Paused) return;
    if (!rootFed_) {
      FolderListing root = ListFiles(root_, WalkedFiles::RootLine);
      if (!FitsAhead(root)) {
        rootFiles_ = std::move(root);
        feeding_ = false;
        return;
      }
      Feed(root, root_ + "/");
      rootFed_ = true;
    }
    // Enough files for the workers to go on with while the walk takes its next step.
    while (workers_->NotStarted() < kFeedFilesPerWorker * feedWorkers_) {
      const std::optional<std::string> folder = walkedFiles_->TakeLine();
      if (!folder) return;
      FolderListing files = ListFiles(*folder, fedFolders_.size(), true);
      if (!FitsAhead(files)) {
        // This folder and the later ones are listed again after the walk.
        feeding_ = false;
        return;
      }
      fedFolders_.push_back(FedFolder{.Folder = *folder, .Files = Feed(files, *folder + "/")});
    }
  }

  bool FitsAhead(const FolderListing& listing) const {
    return listing.Ok && workers_->Pending() + listing.Names.size() <= workers_->Capacity();
  }

  // Hands the workers a folder's files; how many.
  std::size_t Feed(const FolderListing& listing, const std::string& prefix) {
    for (std::size_t i = 0; i < listing.Names.size(); ++i)
      workers_->Add(MakeTask(prefix + listing.Names[i], listing, i));
    return listing.Names.size();
  }

  // The files handed out during the walk are dropped; the run hands them out again.
  void DropFed() {
    workers_.reset();
    rootFed_ = false;
    rootFiles_.reset();
    fedFolders_.clear();
  }

  // The folder list, read back, does not name the folder-th folder whose files
  // were handed out during the walk (it could not be read, or not all of it
  // was written): the files of that folder and the later ones are dropped,
  // once those before them are logged, so that the log goes on as it would
  // without them. Stop when a Stop ended the run meanwhile.
  Step DropFedFrom(std::size_t folder) {
    heldBack_ = 0;
    for (std::size_t i = folder; i < fedFolders_.size(); ++i) heldBack_ += fedFolders_[i].Files;
    const Step step = LogFinishedFiles(0);
    heldBack_ = 0;
    if (step != Step::Next) return step;
    // The pool goes with the files it still holds; the run goes on with a new one.
    workers_.reset();
    StartWorkers();
    fedFolders_.resize(folder);
    return Step::Next;
  }

  // The files of the folder on the given line of the folder list: as the walk
  // listed them when it kept them, or as the folder has them now.
  // ahead: the walk has yet to come to the folder, and takes its subfolders from here.
  FolderListing ListFiles(const std::string& folder, std::size_t line, bool ahead = false) {
    if (walkedFiles_) {
      if (std::optional<FolderListing> kept = walkedFiles_->Take(line, folder)) return std::move(*kept);
      if (ahead) {
        // Listed ahead of the walk: the walk takes the subfolders from here.
        FoldersAndFiles both = ListFoldersAndFiles(folder, pattern_, KeepFolder::Open);
        if (both.Folders.Ok) walkedFiles_->KeepFolders(line, folder, std::move(both.Folders));
        if (both.Files.Ok) return std::move(both.Files);
      }
    }
    return ListFolder(folder, EntryKind::Files, pattern_, KeepFolder::Open);
  }

  // listed: the folder's listing when it was made ahead (none: it is listed here).
  Step SearchFolder(const std::string& folder, const std::string& prefix, FolderListing* listed = nullptr) {
    if (workers_) EventsNow();
    // Each file is opened by its name in the folder as it was listed.
    const FolderListing listing =
        listed != nullptr ? std::move(*listed) : ListFolder(folder, EntryKind::Files, pattern_, KeepFolder::Open);
    if (!listing.Ok) {
      // The box comes after the files before this folder are logged, as it would on one thread.
      if (const Step step = LogFinishedFiles(0); step != Step::Next) return step;
      return StopProgram(listing.Error, folder) ? Step::Abandon : Step::Next;
    }
    RunFlags& flags = host_.Flags();
    for (std::size_t i = 0; i < listing.Names.size(); ++i) {
      if (IsDiffFile(listing.FolderFd(), listing.Names[i], prefix + listing.Names[i])) continue;
      if (workers_) {
        // The file goes to the workers once there is room ahead of the file being logged;
        // when there is none, the run waits until half the room is free, not file by file.
        if (workers_->Pending() >= workers_->Capacity()) {
          if (const Step step = LogFinishedFiles(workers_->Capacity() / 2); step != Step::Next) return step;
        }
        if (const Step step = LogFinishedFiles(workers_->Capacity()); step != Step::Next) return step;
        workers_->Add(MakeTask(prefix + listing.Names[i], listing, i));
        continue;
      }
      if (flags.StopRequested) return Step::Stop;
      const std::unique_ptr<FileTask> task = MakeTask(prefix + listing.Names[i], listing, i);
      host_.FileStarted(task->Path);
      DoFile(*task);
      if (!LogFile(*task)) return Step::Abandon;
      if (!PauseWait()) return Step::Stop;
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

  // One file's work, as a task that may run on a worker.
  std::unique_ptr<FileTask> MakeTask(std::string filePath, const FolderListing& listing, std::size_t index) const {
    auto task = std::make_unique<FileTask>();
    task->Path = std::move(filePath);
    task->Options = scanOptions_;
    task->Options.FolderFd = listing.FolderFd();
    task->Folder = listing.Folder;
    // Each file's changes go to a diff of its own, appended once the file is logged.
    if (diff_.IsOpen() && !diffFailed_) {
      task->Changes = std::make_unique<FileDiff>(root_);
      task->Options.Changes = task->Changes.get();
    }
    if (workers_) {
      // A worker never runs the window's events: the run's own thread does, between results.
      task->Options.ProcessEvents = nullptr;
      // A link may lead to a file that another name of the run rewrites too: it is
      // rewritten alone, so that whichever path comes first in the log rewrites the file.
      task->Barrier = !searchOnly_ && listing.Links[index];
    }
    return task;
  }

  // Counts or replaces; on a worker, or on the run's own thread with one thread.
  void DoFile(FileTask& task) const {
    task.Result = searchOnly_ ? CountInFile(findText_, task.Path, compareMode_, task.Options)
                              : ReplaceInFile(findText_, replaceText_, task.Path, compareMode_, task.Options);
    if (task.Result == -1) task.Error = LastError();
  }

  // The file's line or error entry, the counters and the file's diff; on the
  // run's own thread, in log order. False when the diff file failed to be
  // written and the user chose to stop.
  bool LogFile(FileTask& task) {
    LogFileResult(host_.Log(), result_.Counters, task.Result, task.Path, host_.FolderPath(), task.Error,
                  task.Result == -1 ? host_.DateTimeStamp() : std::string());
    if (task.Result == -1) ++result_.FailedFiles;
    SharedRunCounters() = result_.Counters;  // the window's view, as each file is logged
    const bool keepOn = !task.Changes || task.Result <= 0 || AppendDiff(static_cast<const FileDiff&>(*task.Changes));
    task.Changes.reset();
    return keepOn;
  }

  // Holds the run while it is paused; false when a Stop came meanwhile.
  bool PauseWait() {
    RunFlags& flags = host_.Flags();
    if (!flags.Paused) return true;
    if (workers_) workers_->Hold(true);
    while (flags.Paused) {
      if (flags.StopRequested) return false;
      host_.WaitForEvents();
    }
    if (workers_) workers_->Hold(false);
    return true;
  }

  void StartWorkers() {
    const int threads = std::min(options_.Threads, MaxWorkerThreads);
    if (threads <= 1) return;
    // A file waiting to be logged holds its diff (up to a few MiB in memory): with a
    // diff, only a few files per worker go ahead.
    const std::size_t ahead = searchOnly_      ? kSearchFilesAheadPerWorker
                              : diff_.IsOpen() ? kFilesAheadPerWorkerWithDiff
                                               : kFilesAheadPerWorker;
    workers_ = std::make_unique<FileWorkers>(
        threads, std::min(ahead * static_cast<std::size_t>(threads), kMostFilesAhead), [this](FileTask& task) {
          DoFile(task);
          // The folder is only needed to open the file; many folders' files may wait to be logged.
          task.Folder.reset();
        });
    lastEvents_ = std::chrono::steady_clock::now();
  }

  void EventsNow() {
    host_.ProcessPendingEvents();
    lastEvents_ = std::chrono::steady_clock::now();
  }

  void EventsOnTime() {
    if (std::chrono::steady_clock::now() - lastEvents_ >= kEventsInterval) EventsNow();
  }

  // With workers: logs the files that are done, in order, and waits for them
  // until no more than `keep` are pending. Stop and Pause are seen here, between
  // files. Stop when a Stop ended the run (its started files logged).
  Step LogFinishedFiles(std::size_t keep) {
    if (!workers_) return Step::Next;
    RunFlags& flags = host_.Flags();
    while (true) {
      if (flags.StopRequested) return StopFiles();
      if (flags.Paused && !PauseWait()) return StopFiles();
      const std::size_t pending = workers_->Pending();
      // The newest files held back are neither logged nor waited for.
      if (pending <= heldBack_) return Step::Next;
      const std::size_t least = std::max(keep, heldBack_);
      const bool mustWait = pending > least;
      std::unique_ptr<FileTask> task = mustWait ? workers_->TakeDone(kEventsInterval, pending - least)
                                                : workers_->TakeDone(std::chrono::milliseconds(0));
      if (!task) {
        if (!mustWait) return Step::Next;
        EventsOnTime();
        continue;
      }
      host_.FileStarted(task->Path);
      if (!LogFile(*task)) {
        StopFiles();
        return Step::Abandon;
      }
      EventsOnTime();
    }
  }

  // A Stop with workers: no file starts any more. A search drops the files not
  // yet logged; a replacing run waits for every file that has started (it may
  // have been rewritten) and logs it, so that the log shows every file changed.
  Step StopFiles() {
    const std::size_t started = workers_->StopStarting();
    if (searchOnly_) return Step::Stop;
    for (std::size_t i = 0; i < started;) {
      std::unique_ptr<FileTask> task = workers_->TakeDone(kEventsInterval);
      if (!task) {
        EventsOnTime();
        continue;
      }
      host_.FileStarted(task->Path);
      LogFile(*task);  // a diff file that failed is reported once, before this
      ++i;
    }
    return Step::Stop;
  }

  Step WalkListedFolders() {
    // The list is read back from the file this run wrote, not by its name,
    // which another run of the same user may have taken over meanwhile.
    DirectoryListReader reader;
    ErrorInfo error;
    const int fd = listReadBack_;
    listReadBack_ = -1;
    if (!reader.Adopt(fd, error)) {
      if (const Step step = LogFinishedFiles(0); step != Step::Next) return step;
      return StopProgram(error, listPath_) ? Step::Abandon : Step::Next;
    }
    if (workers_) return WalkListedFoldersAhead(reader);
    while (true) {
      if (host_.Flags().StopRequested) return Step::Next;
      error = ErrorInfo{};
      const std::optional<std::string> folder = reader.NextLine(error);
      if (!folder) {
        if (error.Number == 0) return Step::Next;
        if (const Step step = LogFinishedFiles(0); step != Step::Next) return step;
        return StopProgram(error, listPath_) ? Step::Abandon : Step::Next;
      }
      const Step step = SearchFolder(*folder, *folder + "/");
      if (step != Step::Next) return step;
    }
  }

  // With workers: the folders are listed on a thread of their own, ahead of
  // the folder whose files are handed to the workers.
  Step WalkListedFoldersAhead(DirectoryListReader& reader) {
    // The lines that name the folders whose files were handed out during the
    // walk, in the same order, are read past on the lister's thread (confirmed
    // counts them); from the first line that does not, every line is a folder
    // to list. lines counts every line read.
    const std::size_t fed = fedFolders_.size();
    std::size_t lines = 0;
    std::size_t confirmed = 0;
    FolderLister lister(
        kFoldersAhead,
        [this, &reader, &lines, &confirmed, fed](ErrorInfo& error) {
          std::optional<std::string> folder = reader.NextLine(error);
          for (; folder; folder = reader.NextLine(error)) {
            ++lines;
            if (confirmed == lines - 1 && confirmed < fed && *folder == fedFolders_[confirmed].Folder) {
              ++confirmed;
              continue;
            }
            break;
          }
          return folder;
        },
        [this, &lines](const std::string& folder) { return ListFiles(folder, lines - 1); });
    // The files handed out for the listed folders are logged only once the list,
    // read back, is known to name those folders (the lister's first item).
    heldBack_ = 0;
    for (const FedFolder& folder : fedFolders_) heldBack_ += folder.Files;
    while (true) {
      // A pause seen while waiting for the lister holds the workers at once.
      if (host_.Flags().Paused) PauseWait();
      if (host_.Flags().StopRequested) return Step::Next;
      workers_->Flush();
      // With plenty of files at work, the run logs them rather than wait for the next folder.
      // (Not while files are held back: there may be none to log.)
      const bool busy =
          heldBack_ == 0 && workers_->NotStarted() >= kFeedFilesPerWorker * static_cast<std::size_t>(options_.Threads);
      std::optional<FolderLister::Item> item = lister.Take(busy ? std::chrono::milliseconds(0) : kEventsInterval);
      if (!item) {
        // Meanwhile the files that are done are logged.
        const std::size_t keep = busy ? workers_->Pending() / 2 : workers_->Capacity();
        if (const Step step = LogFinishedFiles(keep); step != Step::Next) return step;
        EventsOnTime();
        continue;
      }
      if (heldBack_ > 0) {
        heldBack_ = 0;
        if (confirmed < fed) {
          if (const Step step = DropFedFrom(confirmed); step != Step::Next) return step;
        }
      }
      if (item->End) {
        if (item->ReadError.Number == 0) return Step::Next;
        if (const Step step = LogFinishedFiles(0); step != Step::Next) return step;
        return StopProgram(item->ReadError, listPath_) ? Step::Abandon : Step::Next;
      }
      const Step step = SearchFolder(item->Folder, item->Folder + "/", &item->Listing);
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
  std::chrono::steady_clock::time_point lastEvents_;
  std::unique_ptr<WalkedFiles> walkedFiles_;  // the files the walk kept (none: every folder is listed again)
  // Handing out files while the walk goes on (a search with workers).
  bool feeding_ = false;
  std::size_t feedWorkers_ = 0;  // the workers at work meanwhile
  bool rootFed_ = false;
  std::optional<FolderListing> rootFiles_;  // the root's files, listed during the walk and not handed out
  // The folders of the list whose files were handed out, in order, and how many files each.
  struct FedFolder {
    std::string Folder;
    std::size_t Files = 0;
  };
  std::vector<FedFolder> fedFolders_;
  std::size_t heldBack_ = 0;  // the newest pending files, not to be logged yet
  // Last, so that the workers are gone before what their files use.
  std::unique_ptr<FileWorkers> workers_;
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
