/*
 * Writes new file content to a scratch file beside the target and renames it into place. Open
 * creates the scratch file, and Write buffers up to 64 KiB before handing bytes to WriteAll.
 * Commit flushes, sets mode and owner, checks that the source is unchanged and renames. Abandon,
 * also run by the destructor, closes and unlinks any scratch file still named.
 */
#include "platform/core/ReplacementFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace trovix {

namespace {

constexpr std::size_t kWriteBuffer = 64 * 1024;

bool Fail(ErrorInfo& error, int err) {
  error = ErrorFromErrno(err);
  return false;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "dir/a.txt" gives "dir/"; a bare name gives "./", so the scratch file lands in the current
  // folder.
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Creates a uniquely named hidden scratch file in a folder, without following links.
int CreateScratchFile(const std::string& folder, std::string& scratchPath) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".~~temprpl.%016llx.tvq", static_cast<unsigned long long>(random()));
    scratchPath = folder + name;
    const int fd =
        CurrentFileOps().Open(scratchPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name collision (EEXIST from O_EXCL) is retried, with a fresh random name; any other
    // failure returns at once with errno set.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool WriteAll(int fd, const char* data, std::size_t size, ErrorInfo& error) {
  while (size > 0) {
    const ssize_t n = CurrentFileOps().Write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(error, errno);
    }
    // A write of zero bytes is reported as EIO rather than retried, which could loop forever.
    if (n == 0) return Fail(error, EIO);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

mode_t DefaultFileMode() {
  // The umask can only be read by setting it, so it is 0 between these two calls and then
  // restored; with 022 the result is 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

ReplacementFile::~ReplacementFile() { Abandon(); }

bool ReplacementFile::Open(const std::string& target, ErrorInfo& error) {
  Abandon();
  target_ = target;
  const int fd = CreateScratchFile(FolderOf(target), scratchPath_);
  if (fd < 0) {
    const int err = errno;
    scratchPath_.clear();
    return Fail(error, err);
  }
  scratch_.Reset(fd);
  buffer_.reserve(kWriteBuffer);
  return true;
}

bool ReplacementFile::Write(const char* data, std::size_t size, ErrorInfo& error) {
  if (buffer_.size() + size > kWriteBuffer) {
    if (!Flush(error)) return false;
    // With 60 KiB buffered, a 10 KiB write flushes and then buffers; a write of 64 KiB or more
    // goes straight past the emptied buffer.
    if (size >= kWriteBuffer) return WriteAll(scratch_.Get(), data, size, error);
  }
  buffer_.insert(buffer_.end(), data, data + size);
  return true;
}

bool ReplacementFile::Flush(ErrorInfo& error) {
  if (buffer_.empty()) return true;
  const bool ok = WriteAll(scratch_.Get(), buffer_.data(), buffer_.size(), error);
  buffer_.clear();
  return ok;
}

bool ReplacementFile::Commit(const CommitTerms& terms, struct stat& written, ErrorInfo& error) {
  if (!Flush(error)) return false;
  const int fd = scratch_.Get();
  if (terms.KeepOwner && geteuid() == 0 && CurrentFileOps().Fchown(fd, terms.Owner, terms.Group) != 0) {
    return Fail(error, errno);
  }
  if (CurrentFileOps().Fchmod(fd, terms.Mode & 07777) != 0) return Fail(error, errno);
  if (CurrentFileOps().Fstat(fd, &written) != 0) return Fail(error, errno);
  // The scratch descriptor is closed before the source check and rename; written already holds the
  // status taken while it was open.
  if (scratch_.Close() != 0) return Fail(error, errno);
  if (terms.SourceFd >= 0) {
    // A file that changed while it was read (another program writing it) is left
    // to that program: renaming over it would throw its changes away.
    struct stat now {};
    if (CurrentFileOps().Fstat(terms.SourceFd, &now) != 0) return Fail(error, errno);
    const struct stat& then = terms.SourceStatus;
    if (now.st_size != then.st_size || now.st_mtim.tv_sec != then.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != then.st_mtim.tv_nsec) {
      error = ErrorFromNumber(ErrorNumber::PathFileAccessError);
      return false;
    }
  }
  if (terms.BeforeRename && !terms.BeforeRename(written, error)) return false;
  if (CurrentFileOps().Rename(scratchPath_.c_str(), target_.c_str()) != 0) return Fail(error, errno);
  // Emptying the path keeps the destructor's Abandon from unlinking what is now the target's name.
  scratchPath_.clear();
  buffer_.clear();
  return true;
}

void ReplacementFile::Abandon() {
  scratch_.Reset();
  buffer_.clear();
  if (scratchPath_.empty()) return;
  CurrentFileOps().Unlink(scratchPath_.c_str());
  scratchPath_.clear();
}

}  // namespace trovix
