#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/FileOps.h"

namespace trovix::test {

/// The file operations a fault can strike.
enum class Op { Open, Read, Pread, Write, Close, Fstat, Lstat, Fchmod, Fchown, Rename, Unlink, OpenDir, ReadDir };

/// One planned fault. A call matches when it is of the given kind and its path
/// (for calls on a descriptor or folder handle: the path it was opened with;
/// for Rename: the source or the destination) contains PathPart.
struct Fault {
  Op Call;
  std::string PathPart;
  /// The errno of the failure; 0 lets the real call run (after Before).
  int Errno = EIO;
  /// Matching calls let through before the fault strikes.
  int Skip = 0;
  /// Matching calls that fail after the skipped ones; -1 for all of them.
  int Times = -1;
  /// Runs just before a striking call (for example to delete the file).
  std::function<void(const std::string& path)> Before = {};
  /// Read or Write: transfer only part of the bytes asked for, without failing.
  bool Short = false;
};

/// Routes the engine's file operations through a list of faults for as long as
/// it lives, then puts the operations in force before it back. A run's workers
/// call the operations from several threads: the plan is consulted and kept
/// under one lock (with several threads, which call a Skip or Times count
/// meets depends on their timing; faults meant for such runs name their file).
class FaultyFileOps {
 public:
  explicit FaultyFileOps(std::vector<Fault> faults) : saved_(CurrentFileOps()), faults_(std::move(faults)) {
    const std::lock_guard lock(Lock());
    Active() = this;
    FileOps& ops = CurrentFileOps();
    ops.Open = &OpenHook;
    ops.OpenAt = &OpenAtHook;
    ops.Read = &ReadHook;
    ops.Pread = &PreadHook;
    ops.Write = &WriteHook;
    ops.Close = &CloseHook;
    ops.Fstat = &FstatHook;
    ops.Lstat = &LstatHook;
    ops.Fchmod = &FchmodHook;
    ops.Fchown = &FchownHook;
    ops.Rename = &RenameHook;
    ops.Unlink = &UnlinkHook;
    ops.OpenDir = &OpenDirHook;
    ops.ReadDir = &ReadDirHook;
    ops.OpenFolder = &OpenFolderHook;
  }
  ~FaultyFileOps() {
    const std::lock_guard lock(Lock());
    CurrentFileOps() = saved_;
    Active() = nullptr;
  }
  FaultyFileOps(const FaultyFileOps&) = delete;
  FaultyFileOps& operator=(const FaultyFileOps&) = delete;

  /// How many calls this plan has struck (failed, cut short or preceded by Before).
  int Injected() const { return injected_; }
  /// How many calls the whole test program has struck.
  static int& TotalInjected() {
    static int total = 0;
    return total;
  }

 private:
  // Held while the plan or the table of open paths is read or changed.
  static std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
  }
  static void Remember(int fd, const char* path) {
    const std::lock_guard lock(Lock());
    if (fd >= 0 && Active() != nullptr) Active()->fdPaths_[fd] = path;
  }
  static FaultyFileOps*& Active() {
    static FaultyFileOps* active = nullptr;
    return active;
  }
  static const FileOps& Real() { return SystemFileOps(); }

  // The fault striking this call, if any; runs its Before and counts it.
  static Fault* Strike(Op op, const std::string& path, const std::string& other = {}) {
    const std::lock_guard lock(Lock());
    FaultyFileOps* self = Active();
    if (self == nullptr) return nullptr;
    for (Fault& f : self->faults_) {
      if (f.Call != op) continue;
      const bool matches =
          path.find(f.PathPart) != std::string::npos || (!other.empty() && other.find(f.PathPart) != std::string::npos);
      if (!matches) continue;
      if (f.Skip > 0) {
        --f.Skip;
        continue;
      }
      if (f.Times == 0) continue;
      if (f.Times > 0) --f.Times;
      if (f.Before) f.Before(path);
      if (f.Errno != 0 || f.Short || f.Before) {
        ++self->injected_;
        ++TotalInjected();
      }
      return &f;
    }
    return nullptr;
  }
  static std::string PathOf(int fd) {
    const std::lock_guard lock(Lock());
    FaultyFileOps* self = Active();
    if (self == nullptr) return {};
    const auto it = self->fdPaths_.find(fd);
    if (it != self->fdPaths_.end()) return it->second;
    // A descriptor opened before the plan, or duplicated: ask the kernel.
    char path[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
  }
  static std::string PathOf(DIR* dir) {
    const std::lock_guard lock(Lock());
    FaultyFileOps* self = Active();
    if (self == nullptr) return {};
    const auto it = self->dirPaths_.find(dir);
    return it == self->dirPaths_.end() ? std::string() : it->second;
  }
  static bool Failing(const Fault* f) {
    if (f == nullptr || f->Errno == 0) return false;
    errno = f->Errno;
    return true;
  }

  static int OpenHook(const char* path, int flags, mode_t mode) {
    const Fault* f = Strike(Op::Open, path);
    if (Failing(f)) return -1;
    const int fd = Real().Open(path, flags, mode);
    Remember(fd, path);
    return fd;
  }
  // Opening by name in an open folder is an Open of the file's full path.
  static int OpenAtHook(int dirFd, const char* name, const char* path, int flags, mode_t mode) {
    const Fault* f = Strike(Op::Open, path);
    if (Failing(f)) return -1;
    const int fd = Real().OpenAt(dirFd, name, path, flags, mode);
    Remember(fd, path);
    return fd;
  }
  static ssize_t ReadHook(int fd, void* buffer, size_t count) {
    const Fault* f = Strike(Op::Read, PathOf(fd));
    if (f != nullptr && f->Short) return Real().Read(fd, buffer, std::max<size_t>(1, count / 3));
    if (Failing(f)) return -1;
    return Real().Read(fd, buffer, count);
  }
  static ssize_t PreadHook(int fd, void* buffer, size_t count, off_t offset) {
    const Fault* f = Strike(Op::Pread, PathOf(fd));
    if (f != nullptr && f->Short) return Real().Pread(fd, buffer, std::max<size_t>(1, count / 3), offset);
    if (Failing(f)) return -1;
    return Real().Pread(fd, buffer, count, offset);
  }
  static ssize_t WriteHook(int fd, const void* buffer, size_t count) {
    const Fault* f = Strike(Op::Write, PathOf(fd));
    if (f != nullptr && f->Short) return Real().Write(fd, buffer, std::max<size_t>(1, count / 3));
    if (Failing(f)) return -1;
    return Real().Write(fd, buffer, count);
  }
  static int CloseHook(int fd) {
    const std::string path = PathOf(fd);
    {
      const std::lock_guard lock(Lock());
      if (Active() != nullptr) Active()->fdPaths_.erase(fd);
    }
    const Fault* f = Strike(Op::Close, path);
    const int result = Real().Close(fd);  // the descriptor is gone either way, as with a delayed write error
    if (Failing(f)) return -1;
    return result;
  }
  static int FstatHook(int fd, struct stat* st) {
    if (Failing(Strike(Op::Fstat, PathOf(fd)))) return -1;
    return Real().Fstat(fd, st);
  }
  static int LstatHook(const char* path, struct stat* st) {
    if (Failing(Strike(Op::Lstat, path))) return -1;
    return Real().Lstat(path, st);
  }
  static int FchmodHook(int fd, mode_t mode) {
    if (Failing(Strike(Op::Fchmod, PathOf(fd)))) return -1;
    return Real().Fchmod(fd, mode);
  }
  static int FchownHook(int fd, uid_t owner, gid_t group) {
    if (Failing(Strike(Op::Fchown, PathOf(fd)))) return -1;
    return Real().Fchown(fd, owner, group);
  }
  static int RenameHook(const char* from, const char* to) {
    if (Failing(Strike(Op::Rename, from, to))) return -1;
    return Real().Rename(from, to);
  }
  static int UnlinkHook(const char* path) {
    if (Failing(Strike(Op::Unlink, path))) return -1;
    return Real().Unlink(path);
  }
  // Opening a folder as a descriptor is struck by the faults for opening it as a folder.
  static int OpenFolderHook(const char* path) {
    if (Failing(Strike(Op::OpenDir, path))) return -1;
    return Real().OpenFolder(path);
  }
  static DIR* OpenDirHook(const char* path) {
    if (Failing(Strike(Op::OpenDir, path))) return nullptr;
    DIR* dir = Real().OpenDir(path);
    const std::lock_guard lock(Lock());
    if (dir != nullptr && Active() != nullptr) Active()->dirPaths_[dir] = path;
    return dir;
  }
  static struct dirent* ReadDirHook(DIR* dir) {
    if (Failing(Strike(Op::ReadDir, PathOf(dir)))) return nullptr;
    return Real().ReadDir(dir);
  }

  FileOps saved_;
  std::vector<Fault> faults_;
  std::map<int, std::string> fdPaths_;
  std::map<DIR*, std::string> dirPaths_;
  int injected_ = 0;
};

}  // namespace trovix::test
