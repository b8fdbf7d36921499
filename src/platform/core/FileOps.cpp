/*
 * Holds the table of real system calls and the one mutable copy the engine calls through, so tests
 * can swap single entries.
 */
#include "platform/core/FileOps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace trovix {

namespace {

int SysOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
// The full path argument is ignored here; only test replacements match against it.
int SysOpenAt(int dirFd, const char* name, const char*, int flags, mode_t mode) {
  return ::openat(dirFd, name, flags, mode);
}
int SysOpenFolder(const char* path) { return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

const FileOps kSystem{
    .Open = SysOpen,
    .OpenAt = SysOpenAt,
    .Read = ::read,
    .Pread = ::pread,
    .Write = ::write,
    .Close = ::close,
    .Fstat = ::fstat,
    .Lstat = ::lstat,
    .Fchmod = ::fchmod,
    .Fchown = ::fchown,
    .Rename = ::rename,
    .Unlink = ::unlink,
    .OpenDir = ::opendir,
    .ReadDir = ::readdir,
    .OpenFolder = SysOpenFolder,
};

}  // namespace

const FileOps& SystemFileOps() { return kSystem; }

FileOps& CurrentFileOps() {
  // Copied from the real table on the first call; later assignments persist until restored.
  static FileOps current = kSystem;
  return current;
}

}  // namespace trovix
