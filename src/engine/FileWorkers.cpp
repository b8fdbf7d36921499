#include "engine/FileWorkers.h"

#include <sched.h>

#include <algorithm>
#include <utility>

namespace trovix {

int UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? static_cast<int>(online) : 1;
}

FileWorkers::FileWorkers(int threads, std::size_t ahead, Work work)
    : ahead_(ahead > 0 ? ahead : 1), work_(std::move(work)), ring_(ahead_) {
  const int count = threads < 1 ? 1 : threads > MaxWorkerThreads ? MaxWorkerThreads : threads;
  threads_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Serve(); });
}

FileWorkers::~FileWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  startable_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FileWorkers::Add(std::unique_ptr<FileTask> task) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    Slot& slot = ring_[added_ % ahead_];
    slot.Task = std::move(task);
    slot.Done.store(false, std::memory_order_relaxed);
    ++added_;
    // Idle workers are woken for a few tasks at a time rather than for each one:
    // a wake-up costs about as much as a small file. Before the run's thread
    // waits for anything, it wakes them for whatever is left (Flush).
    wake = idle_ > 0 && added_ - nextStart_ >= kWakeBatch && CanStart();
  }
  if (wake) startable_.notify_all();
}

std::size_t FileWorkers::NotStarted() const {
  const std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(added_ - nextStart_);
}

void FileWorkers::Flush() {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    wake = idle_ > 0 && CanStart();
  }
  if (wake) startable_.notify_all();
}

std::unique_ptr<FileTask> FileWorkers::TakeDone(std::chrono::milliseconds timeout, std::size_t depth) {
  if (taken_ == added_) return nullptr;
  Slot& slot = ring_[taken_ % ahead_];
  if (!slot.Done.load(std::memory_order_acquire)) {
    if (timeout.count() <= 0) return nullptr;
    // Waiting for the depth-th oldest task rather than the oldest: the tasks
    // before it are then mostly done too, and the taker wakes once for them all.
    const std::uint64_t awaited = taken_ + std::clamp<std::uint64_t>(depth, 1, added_ - taken_) - 1;
    Slot& last = ring_[awaited % ahead_];
    std::unique_lock lock(mutex_);
    if (idle_ > 0 && CanStart()) startable_.notify_all();
    awaited_ = awaited;
    takerWaiting_ = true;
    done_.wait_for(lock, timeout, [&last] { return last.Done.load(std::memory_order_relaxed); });
    takerWaiting_ = false;
    if (!slot.Done.load(std::memory_order_relaxed)) return nullptr;
  }
  // A task that is done is no longer touched by its worker.
  ++taken_;
  return std::move(slot.Task);
}

void FileWorkers::Hold(bool held) {
  {
    const std::lock_guard lock(mutex_);
    if (held_ == held) return;
    held_ = held;
  }
  if (!held) startable_.notify_all();
}

void FileWorkers::LimitRunning(std::size_t most) {
  {
    const std::lock_guard lock(mutex_);
    if (mostRunning_ == most) return;
    mostRunning_ = most;
  }
  startable_.notify_all();
}

std::size_t FileWorkers::StopStarting() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  return static_cast<std::size_t>(nextStart_ - taken_);
}

bool FileWorkers::CanStart() const {
  if (held_ || stopped_ || nextStart_ >= added_ || barrierRunning_) return false;
  if (mostRunning_ > 0 && running_ >= mostRunning_) return false;
  // A barrier waits for every earlier task to be done.
  return !ring_[nextStart_ % ahead_].Task->Barrier || running_ == 0;
}

void FileWorkers::Serve() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (!stopped_ && !CanStart()) {
      ++idle_;
      startable_.wait(lock, [this] { return stopped_ || CanStart(); });
      --idle_;
    }
    if (stopped_) return;
    const std::uint64_t number = nextStart_++;
    Slot& slot = ring_[number % ahead_];
    ++running_;
    FileTask& task = *slot.Task;
    const bool barrier = task.Barrier;
    if (barrier) barrierRunning_ = true;
    // Another worker may start the next task meanwhile.
    if (idle_ > 0 && CanStart()) startable_.notify_one();
    lock.unlock();
    work_(task);
    lock.lock();
    --running_;
    if (barrier) barrierRunning_ = false;
    slot.Done.store(true, std::memory_order_release);
    if (takerWaiting_ && number == awaited_) done_.notify_one();
    // The tasks that waited for this barrier may start now, on every worker. (A
    // barrier that waited for this task is started by this worker, next.)
    if (barrier && idle_ > 0 && CanStart()) startable_.notify_all();
  }
}

FolderLister::FolderLister(std::size_t ahead, NextFolder next, ListFiles list)
    : ahead_(ahead > 0 ? ahead : 1), next_(std::move(next)), list_(std::move(list)), thread_([this] { Serve(); }) {}

FolderLister::~FolderLister() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  room_.notify_all();
  thread_.join();
}

std::optional<FolderLister::Item> FolderLister::Take(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (items_.empty()) {
    if (timeout.count() <= 0) return std::nullopt;
    takerWaiting_ = true;
    const bool ready = ready_.wait_for(lock, timeout, [this] { return !items_.empty(); });
    takerWaiting_ = false;
    if (!ready) return std::nullopt;
  }
  Item item = std::move(items_.front());
  items_.pop_front();
  // The lister goes on once half its room is free, not for every folder taken.
  const bool wake = listerWaiting_ && items_.size() <= ahead_ / 2;
  lock.unlock();
  if (wake) room_.notify_one();
  return item;
}

void FolderLister::Serve() {
  while (true) {
    {
      std::unique_lock lock(mutex_);
      listerWaiting_ = true;
      room_.wait(lock, [this] { return stopped_ || items_.size() < ahead_; });
      listerWaiting_ = false;
      if (stopped_) return;
    }
    Item item;
    const std::optional<std::string> folder = next_(item.ReadError);
    if (folder) {
      item.Folder = *folder;
      item.Listing = list_(item.Folder);
    } else {
      item.End = true;
    }
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
      wake = takerWaiting_;
    }
    if (wake) ready_.notify_one();
    if (!folder) return;
  }
}

}  // namespace trovix
