#pragma once

// The per-file work of a run on a pool of threads. The run's own thread hands
// in its files in log order and takes the results back in the same order; the
// workers start the files strictly in that order too, so that the files that
// have started are always the oldest ones handed in.

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/modFileSearch.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/FileSystem.h"

namespace trovix {

/// The number of processors this process may run on (at least 1).
int UsableProcessorCount();

/// The most worker threads a run starts, whatever it is asked for.
inline constexpr int MaxWorkerThreads = 256;

/// One file of a run: what its work needs, and what the work found.
struct FileTask {
  std::string Path;
  /// This file's own copy of the scan options (its folder, its change sink).
  FileScanOptions Options;
  /// Keeps the folder that Options.FolderFd names open while the file waits.
  std::shared_ptr<const FolderHandle> Folder;
  /// Starts only when every earlier file is done, and no later file starts
  /// before it is done (a link that may lead to another file of the run).
  bool Barrier = false;
  /// A per-file receiver of the changes, made before the work starts and
  /// handed on when the file is logged (none: no one follows the changes).
  std::unique_ptr<ChangeSink> Changes;

  /// The count, or -1 with Error filled.
  std::int64_t Result = 0;
  ErrorInfo Error;
};

/// A pool of threads that carries out FileTasks, a bounded number of them
/// ahead of the oldest one not yet taken back.
class FileWorkers {
 public:
  using Work = std::function<void(FileTask&)>;

  /// threads: how many workers; ahead: how many tasks may be handed in and not
  /// yet taken back. work runs on the workers, one task at a time each.
  FileWorkers(int threads, std::size_t ahead, Work work);
  /// No task that has not started starts any more; waits for those in hand.
  ~FileWorkers();
  FileWorkers(const FileWorkers&) = delete;
  FileWorkers& operator=(const FileWorkers&) = delete;

  /// Tasks handed in and not yet taken back. Add, TakeDone and Pending are
  /// called by one thread, the one that hands the tasks in.
  std::size_t Pending() const { return static_cast<std::size_t>(added_ - taken_); }
  std::size_t Capacity() const { return ahead_; }
  /// Tasks handed in that no worker has started yet.
  std::size_t NotStarted() const;
  /// Hands in the next task (Pending() must be below Capacity()).
  void Add(std::unique_ptr<FileTask> task);
  /// The oldest task once it is done, taken out; waits at most timeout for it
  /// (none: it is not done by then, or nothing is pending). When it must wait,
  /// it waits for the depth oldest tasks (at least the oldest) to be done.
  std::unique_ptr<FileTask> TakeDone(std::chrono::milliseconds timeout, std::size_t depth = 1);
  /// Wakes idle workers for the tasks handed in that have not started.
  void Flush();
  /// While held, the workers start no task (those in hand carry on).
  void Hold(bool held);
  /// At most this many workers at work at once (0: all of them).
  void LimitRunning(std::size_t most);
  /// From now on no task starts; returns how many of the pending tasks have
  /// started (the oldest ones), which TakeDone still hands back once done.
  std::size_t StopStarting();

 private:
  struct Slot {
    std::unique_ptr<FileTask> Task;
    std::atomic<bool> Done{false};
  };

  bool CanStart() const;
  void Serve();

  const std::size_t ahead_;
  const Work work_;
  // The pending tasks, in a ring: task number n is in ring_[n % ahead_].
  std::vector<Slot> ring_;
  std::uint64_t taken_ = 0;  // tasks taken back (the run's own thread only)
  mutable std::mutex mutex_;
  std::condition_variable startable_;  // a worker may start a task
  std::condition_variable done_;       // the oldest task is done
  // Below: under mutex_ (added_ is written by the run's own thread only).
  std::uint64_t added_ = 0;
  std::uint64_t nextStart_ = 0;
  std::size_t running_ = 0;
  int idle_ = 0;  // workers waiting for a task
  bool barrierRunning_ = false;
  bool held_ = false;
  std::size_t mostRunning_ = 0;
  bool stopped_ = false;
  bool takerWaiting_ = false;
  std::uint64_t awaited_ = 0;  // the task the taker waits for
  std::vector<std::thread> threads_;

  static constexpr std::uint64_t kWakeBatch = 4;
};

/// Lists a run's folders on a thread of its own, a bounded number of them ahead
/// of the run's own thread, which takes them in the order they are read.
class FolderLister {
 public:
  /// The next folder to list; nothing at the end (error filled when the end
  /// is a failure to read). Called on the lister's thread only.
  using NextFolder = std::function<std::optional<std::string>(ErrorInfo& error)>;

  struct Item {
    std::string Folder;
    FolderListing Listing;
    /// No folder: the end of the folders (ReadError: why, when it is a failure).
    bool End = false;
    ErrorInfo ReadError;
  };

  /// The files of a folder, as ListFolder with Files and KeepFolder::Open
  /// gives them. Called on the lister's thread only, for each folder in turn.
  using ListFiles = std::function<FolderListing(const std::string& folder)>;

  FolderLister(std::size_t ahead, NextFolder next, ListFiles list);
  ~FolderLister();
  FolderLister(const FolderLister&) = delete;
  FolderLister& operator=(const FolderLister&) = delete;

  /// The next folder once it is listed; waits at most timeout for it.
  std::optional<Item> Take(std::chrono::milliseconds timeout);

 private:
  void Serve();

  const std::size_t ahead_;
  const NextFolder next_;
  const ListFiles list_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::condition_variable ready_;
  std::deque<Item> items_;
  bool stopped_ = false;
  bool takerWaiting_ = false;
  bool listerWaiting_ = false;
  std::thread thread_;
};

}  // namespace trovix
