#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace trovix {

/// The system calls through which the engine touches files and folders. Tests
/// replace single entries to inject failures; the program uses the real calls.
struct FileOps {
  int (*Open)(const char* path, int flags, mode_t mode);
  /// Opens name inside the folder open as dirFd; path names the same file in
  /// full (what a test matches its faults against).
  int (*OpenAt)(int dirFd, const char* name, const char* path, int flags, mode_t mode);
  ssize_t (*Read)(int fd, void* buffer, size_t count);
  ssize_t (*Pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*Write)(int fd, const void* buffer, size_t count);
  int (*Close)(int fd);
  int (*Fstat)(int fd, struct stat* st);
  int (*Lstat)(const char* path, struct stat* st);
  int (*Fchmod)(int fd, mode_t mode);
  int (*Fchown)(int fd, uid_t owner, gid_t group);
  int (*Rename)(const char* from, const char* to);
  int (*Unlink)(const char* path);
  DIR* (*OpenDir)(const char* path);
  struct dirent* (*ReadDir)(DIR* dir);
  /// Opens a folder as a descriptor only, to open its files by name in it.
  int (*OpenFolder)(const char* path);
};

/// The operations in force; a test may assign to any member and must restore it.
FileOps& CurrentFileOps();

/// The real system calls.
const FileOps& SystemFileOps();

}  // namespace trovix
