#include "engine/FileWorkers.h"

#include <sched.h>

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
    : ahead_(ahead > 0 ? ahead : 1), work_(std::move(work)) {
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

std::size_t FileWorkers::Pending() const {
  const std::lock_guard lock(mutex_);
  return slots_.size();
}

void FileWorkers::Add(std::unique_ptr<FileTask> task) {
  {
    const std::lock_guard lock(mutex_);
    slots_.push_back(Slot{.Task = std::move(task)});
  }
  startable_.notify_one();
}

std::unique_ptr<FileTask> FileWorkers::TakeDone(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const auto frontDone = [this] { return !slots_.empty() && slots_.front().Now == State::Done; };
  if (!frontDone() && (timeout.count() <= 0 || !done_.wait_for(lock, timeout, frontDone))) return nullptr;
  std::unique_ptr<FileTask> task = std::move(slots_.front().Task);
  slots_.pop_front();
  --nextStart_;  // the oldest task was done, so it had started
  return task;
}

void FileWorkers::Hold(bool held) {
  {
    const std::lock_guard lock(mutex_);
    if (held_ == held) return;
    held_ = held;
  }
  if (!held) startable_.notify_all();
}

std::size_t FileWorkers::StopStarting() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  return nextStart_;
}

bool FileWorkers::CanStart() const {
  if (held_ || stopped_ || nextStart_ >= slots_.size() || barrierRunning_) return false;
  // A barrier waits for every earlier task to be done.
  return !slots_[nextStart_].Task->Barrier || running_ == 0;
}

void FileWorkers::Serve() {
  std::unique_lock lock(mutex_);
  while (true) {
    startable_.wait(lock, [this] { return stopped_ || CanStart(); });
    if (stopped_) return;
    Slot& slot = slots_[nextStart_++];
    slot.Now = State::Running;
    ++running_;
    const bool barrier = slot.Task->Barrier;
    if (barrier) barrierRunning_ = true;
    FileTask& task = *slot.Task;
    // Another worker may start the next task meanwhile.
    if (CanStart()) startable_.notify_one();
    lock.unlock();
    work_(task);
    lock.lock();
    slot.Now = State::Done;
    --running_;
    if (barrier) barrierRunning_ = false;
    done_.notify_one();
    // A barrier that waited for this task, or the tasks that waited for this barrier, may start now.
    if (barrier || running_ == 0) startable_.notify_all();
  }
}

FolderLister::FolderLister(std::size_t ahead, std::string pattern, NextFolder next)
    : ahead_(ahead > 0 ? ahead : 1), pattern_(std::move(pattern)), next_(std::move(next)), thread_([this] { Serve(); }) {}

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
  if (!ready_.wait_for(lock, timeout, [this] { return !items_.empty(); })) return std::nullopt;
  Item item = std::move(items_.front());
  items_.pop_front();
  lock.unlock();
  room_.notify_one();
  return item;
}

void FolderLister::Serve() {
  while (true) {
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [this] { return stopped_ || items_.size() < ahead_; });
      if (stopped_) return;
    }
    Item item;
    const std::optional<std::string> folder = next_(item.ReadError);
    if (folder) {
      item.Folder = *folder;
      item.Listing = ListFolder(item.Folder, EntryKind::Files, pattern_, KeepFolder::Open);
    } else {
      item.End = true;
    }
    {
      const std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
    if (!folder) return;
  }
}

}  // namespace trovix
