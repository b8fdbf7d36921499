#include "modFileSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "CodePage.h"
#include "FileOps.h"
#include "Matcher.h"

namespace trovix {

namespace {

// Blocks read per system call: 16 (64 KiB) for the start of a file, which is
// all of most files, then 64 (256 KiB, still small enough to stay in the
// processor's cache while it is scanned), a quarter of the calls on a large
// file. The scan still works block by block in effect, every byte position
// being examined once.
constexpr std::size_t kFirstBlocksPerRead = 16;
constexpr std::size_t kBlocksPerRead = 64;
constexpr std::size_t kOutputBuffer = 64 * 1024;

// The matcher of the last call, reused while a run asks for the same text. A
// scan holds on to its matcher, so that a scan started from inside it (through
// the pending events) with another text cannot pull it away.
std::shared_ptr<const Matcher> CachedMatcher(std::string_view findText, CompareMode mode) {
  static std::string cachedText;
  static CompareMode cachedMode = CompareMode::Binary;
  static std::shared_ptr<const Matcher> cached;
  if (!cached || cachedText != findText || cachedMode != mode) {
    cached = std::make_shared<const Matcher>(CodePage::System().FromUtf8(findText), mode);
    cachedText.assign(findText);
    cachedMode = mode;
  }
  return cached;
}

bool Fail(const ErrorInfo& error) {
  LastError() = error;
  return false;
}

bool FailErrno(int err) { return Fail(ErrorFromErrno(err)); }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) CurrentFileOps().Close(fd_);
    fd_ = fd;
  }
  // Closes and reports the close's own failure (a delayed write error).
  int Close() {
    const int result = CurrentFileOps().Close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Opens a file for the scan: only a regular file is read, and opening never
// waits (a FIFO or device must not hang the run).
bool OpenForScan(const std::string& path, Fd& fd, struct stat& st, int folderFd = -1) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const std::size_t slash = path.rfind('/');
  const int raw = folderFd >= 0 && slash != std::string::npos
                      ? CurrentFileOps().OpenAt(folderFd, path.c_str() + slash + 1, path.c_str(), kFlags, 0)
                      : CurrentFileOps().Open(path.c_str(), kFlags, 0);
  if (raw < 0) return FailErrno(errno);
  fd.Reset(raw);
  if (CurrentFileOps().Fstat(raw, &st) != 0) return FailErrno(errno);
  if (!S_ISREG(st.st_mode)) return Fail(ErrorFromNumber(ErrorNumber::PathFileAccessError));
  return true;
}

// The read buffer of a scan. One buffer serves scan after scan, so that a run
// over many small files neither allocates nor clears one per file; a scan
// started from inside another (through the pending events) gets its own.
class ScanBuffer {
 public:
  explicit ScanBuffer(std::size_t size) {
    if (sharedInUse_) {
      own_ = std::make_unique_for_overwrite<unsigned char[]>(size);
      data_ = own_.get();
      return;
    }
    if (sharedSize_ < size) {
      shared_ = std::make_unique_for_overwrite<unsigned char[]>(size);
      sharedSize_ = size;
    }
    sharedInUse_ = true;
    data_ = shared_.get();
  }
  ~ScanBuffer() {
    if (!own_) sharedInUse_ = false;
  }
  ScanBuffer(const ScanBuffer&) = delete;
  ScanBuffer& operator=(const ScanBuffer&) = delete;
  unsigned char* Data() const { return data_; }

 private:
  static inline std::unique_ptr<unsigned char[]> shared_;
  static inline std::size_t sharedSize_ = 0;
  static inline bool sharedInUse_ = false;
  std::unique_ptr<unsigned char[]> own_;
  unsigned char* data_ = nullptr;
};

// Streams the file through the matcher. onMatch(position, buffer, base) is called
// for each occurrence (absolute position); onScanned(base, buffer, upTo) after
// each buffer, when every position before upTo has been examined. Either may
// return false to end the scan (its failure already recorded).
// The file is read up to the length it had when opened: one that keeps growing
// while it is read (a log being written) cannot hold the run.
template <class OnMatch, class OnScanned>
bool StreamFile(int fd, std::int64_t length, const Matcher& matcher, const PendingEvents& events, OnMatch&& onMatch,
                OnScanned&& onScanned) {
  const std::size_t m = matcher.Length();
  const std::size_t capacity = kBlocksPerRead * ChunkSize + m;
  std::size_t fillTo = kFirstBlocksPerRead * ChunkSize + m;
  const ScanBuffer buffer(capacity);
  unsigned char* buf = buffer.Data();
  constexpr std::int64_t kEventSpan = EventBlockInterval * static_cast<std::int64_t>(ChunkSize);
  std::int64_t fileOffset = 0;
  std::int64_t nextEvent = kEventSpan - static_cast<std::int64_t>(ChunkSize);  // the start of block 500
  std::int64_t base = 0;
  std::size_t have = 0;
  bool eof = false;
  bool ok = true;
  while (true) {
    while (!eof && have < fillTo) {
      if (fileOffset == nextEvent) {
        if (events) events();
        nextEvent += kEventSpan;
      }
      if (fileOffset >= length) {
        eof = true;
        break;
      }
      std::size_t want = fillTo - have;
      if (fileOffset + static_cast<std::int64_t>(want) > nextEvent) want = static_cast<std::size_t>(nextEvent - fileOffset);
      if (fileOffset + static_cast<std::int64_t>(want) > length) want = static_cast<std::size_t>(length - fileOffset);
      const ssize_t n = CurrentFileOps().Read(fd, buf + have, want);
      if (n < 0) {
        if (errno == EINTR) continue;
        return FailErrno(errno);
      }
      if (n == 0) {
        eof = true;
        break;
      }
      have += static_cast<std::size_t>(n);
      fileOffset += n;
    }
    // Without the end in sight, positions whose window is not yet complete wait for the next read.
    const std::size_t scanEnd = eof ? have : have - (m - 1);
    matcher.Scan(buf, scanEnd, have, [&](std::size_t j) {
      if (ok) ok = onMatch(base + static_cast<std::int64_t>(j), buf, base);
    });
    if (!ok) return false;
    if (!onScanned(base, buf, base + static_cast<std::int64_t>(scanEnd))) return false;
    if (eof) return true;
    std::memmove(buf, buf + scanEnd, have - scanEnd);
    fillTo = capacity;
    base += static_cast<std::int64_t>(scanEnd);
    have -= scanEnd;
  }
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Creates a uniquely named hidden scratch file in a folder, without following links.
int CreateScratchFile(const std::string& folder, std::string& scratchPath) {
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".~~temprpl.%016llx.tvq", static_cast<unsigned long long>(random()));
    scratchPath = folder + name;
    const int fd = CurrentFileOps().Open(scratchPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = CurrentFileOps().Write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailErrno(errno);
    }
    if (n == 0) return FailErrno(EIO);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The rewritten content of one file on its way to the scratch file.
class Rewrite {
 public:
  Rewrite(int sourceFd, const struct stat& st, std::string target) : sourceFd_(sourceFd), st_(st), target_(std::move(target)) {}
  ~Rewrite() {
    if (!committed_) Abandon();
  }

  bool Started() const { return scratch_.Get() >= 0; }

  // Opens the scratch file and writes the file's first `upTo` bytes into it.
  bool Begin(std::int64_t upTo) {
    // A file whose owner may not write it is not rewritten, not even by root.
    if ((st_.st_mode & S_IWUSR) == 0) return Fail(ErrorFromNumber(ErrorNumber::PathFileAccessError));
    const int fd = CreateScratchFile(FolderOf(target_), scratchPath_);
    if (fd < 0) return FailErrno(errno);
    scratch_.Reset(fd);
    out_.reserve(kOutputBuffer);
    std::vector<char> chunk(kOutputBuffer);
    for (std::int64_t at = 0; at < upTo;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(upTo - at, static_cast<std::int64_t>(chunk.size())));
      const ssize_t n = CurrentFileOps().Pread(sourceFd_, chunk.data(), want, at);
      if (n < 0) {
        if (errno == EINTR) continue;
        return FailErrno(errno);
      }
      if (n == 0) return Fail(ErrorFromNumber(ErrorNumber::PathFileAccessError));  // the file shrank under us
      if (!Emit(chunk.data(), static_cast<std::size_t>(n))) return false;
      at += n;
    }
    return true;
  }

  bool Emit(const char* data, std::size_t size) {
    if (out_.size() + size > kOutputBuffer) {
      if (!Flush()) return false;
      if (size >= kOutputBuffer) return WriteAll(scratch_.Get(), data, size);
    }
    out_.insert(out_.end(), data, data + size);
    return true;
  }

  // Flushes, gives the scratch file the file's owner and permission bits, and
  // renames it over the file. `written` receives the identity of the new file.
  bool Commit(struct stat& written) {
    if (!Flush()) return false;
    const int fd = scratch_.Get();
    if (geteuid() == 0 && CurrentFileOps().Fchown(fd, st_.st_uid, st_.st_gid) != 0) return FailErrno(errno);
    if (CurrentFileOps().Fchmod(fd, st_.st_mode & 07777) != 0) return FailErrno(errno);
    if (CurrentFileOps().Fstat(fd, &written) != 0) return FailErrno(errno);
    if (scratch_.Close() != 0) return FailErrno(errno);
    // A file that changed while it was read (another program writing it) is left
    // to that program: renaming over it would throw its changes away.
    struct stat now {};
    if (CurrentFileOps().Fstat(sourceFd_, &now) != 0) return FailErrno(errno);
    if (now.st_size != st_.st_size || now.st_mtim.tv_sec != st_.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != st_.st_mtim.tv_nsec) {
      return Fail(ErrorFromNumber(ErrorNumber::PathFileAccessError));
    }
    if (CurrentFileOps().Rename(scratchPath_.c_str(), target_.c_str()) != 0) return FailErrno(errno);
    committed_ = true;
    return true;
  }

 private:
  bool Flush() {
    if (out_.empty()) return true;
    const bool ok = WriteAll(scratch_.Get(), out_.data(), out_.size());
    out_.clear();
    return ok;
  }
  void Abandon() {
    if (scratchPath_.empty()) return;
    scratch_.Reset();
    CurrentFileOps().Unlink(scratchPath_.c_str());
    scratchPath_.clear();
  }

  int sourceFd_;
  struct stat st_;
  std::string target_;
  std::string scratchPath_;
  Fd scratch_;
  std::vector<char> out_;
  bool committed_ = false;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file a replacement rewrites, resolved: the file itself, or the target of
// a link, and only when it lies inside the root folder. Checking every file, not
// only links, keeps a folder that was swapped for a link after the walk listed
// it from steering the run outside. The file must also still be the one that is
// being read (opened: its status), so that what is written back comes from the
// file it replaces. Empty with LastError() filled when the file must not be
// rewritten.
std::string RewriteTarget(const std::string& filePath, const std::string& rootFolder, const struct stat& opened) {
  struct stat lst {};
  if (CurrentFileOps().Lstat(filePath.c_str(), &lst) != 0) {
    FailErrno(errno);
    return {};
  }
  const bool link = S_ISLNK(lst.st_mode);
  if (!link && !SameFile(lst, opened)) {
    Fail(ErrorFromNumber(ErrorNumber::PathFileAccessError));
    return {};
  }
  if (rootFolder.empty()) {
    if (!link) return filePath;
    Fail(ErrorFromNumber(ErrorNumber::PathFileAccessError));
    return {};
  }
  char resolved[PATH_MAX];
  char root[PATH_MAX];
  if (realpath(filePath.c_str(), resolved) == nullptr || realpath(rootFolder.c_str(), root) == nullptr) {
    FailErrno(errno);
    return {};
  }
  std::string rootText(root);
  if (rootText.back() != '/') rootText.push_back('/');
  const std::string target(resolved);
  if (target.compare(0, rootText.size(), rootText) != 0) {
    Fail(ErrorFromNumber(ErrorNumber::PathFileAccessError));
    return {};
  }
  struct stat resolvedStatus {};
  if (link && (CurrentFileOps().Lstat(target.c_str(), &resolvedStatus) != 0 || !SameFile(resolvedStatus, opened))) {
    Fail(ErrorFromNumber(ErrorNumber::PathFileAccessError));
    return {};
  }
  return target;
}

}  // namespace

ErrorInfo& LastError() {
  static ErrorInfo slots;
  return slots;
}

std::int64_t CountInFile(std::string_view findText, const std::string& filePath, std::int32_t compareMode,
                         const FileScanOptions& options) {
  if (options.ProcessEvents) options.ProcessEvents();
  const std::shared_ptr<const Matcher> held = CachedMatcher(findText, CompareModeFromValue(compareMode));
  const Matcher& matcher = *held;
  Fd fd;
  struct stat st {};
  if (!OpenForScan(filePath, fd, st, options.FolderFd)) return -1;
  if (matcher.Length() == 0) return 0;
  std::int64_t count = 0;
  const bool ok = StreamFile(
      fd.Get(), st.st_size, matcher, options.ProcessEvents,
      [&](std::int64_t, const unsigned char*, std::int64_t) {
        ++count;
        return true;
      },
      [](std::int64_t, const unsigned char*, std::int64_t) { return true; });
  return ok ? count : -1;
}

std::int64_t ReplaceInFile(std::string_view findText, std::string_view replaceText, const std::string& filePath,
                           std::int32_t compareMode, const FileScanOptions& options) {
  if (options.ProcessEvents) options.ProcessEvents();
  const std::shared_ptr<const Matcher> held = CachedMatcher(findText, CompareModeFromValue(compareMode));
  const Matcher& matcher = *held;
  const std::string replacement = CodePage::System().FromUtf8(replaceText);
  Fd fd;
  struct stat st {};
  if (!OpenForScan(filePath, fd, st, options.FolderFd)) return -1;
  const std::int64_t m = static_cast<std::int64_t>(matcher.Length());
  if (m == 0) return 0;
  if (options.Rewritten != nullptr && options.Rewritten->Contains(st.st_dev, st.st_ino)) return 0;

  std::unique_ptr<Rewrite> active;
  std::int64_t count = 0;
  std::int64_t next = 0;  // the first byte not yet written or dropped
  const auto emitUpTo = [&](const unsigned char* buf, std::int64_t base, std::int64_t upTo) {
    if (upTo <= next) return true;
    const bool ok = active->Emit(reinterpret_cast<const char*>(buf + (next - base)), static_cast<std::size_t>(upTo - next));
    next = upTo;
    return ok;
  };
  const bool ok = StreamFile(
      fd.Get(), st.st_size, matcher, options.ProcessEvents,
      [&](std::int64_t position, const unsigned char* buf, std::int64_t base) {
        if (!active) {
          const std::string target = RewriteTarget(filePath, options.RootFolder, st);
          if (target.empty()) return false;
          active = std::make_unique<Rewrite>(fd.Get(), st, target);
          if (!active->Begin(base)) return false;
          next = base;
        }
        // Bytes between occurrences pass; bytes inside one are dropped.
        if (!emitUpTo(buf, base, position)) return false;
        if (!active->Emit(replacement.data(), replacement.size())) return false;
        next = std::max(next, position + m);
        ++count;
        return true;
      },
      [&](std::int64_t base, const unsigned char* buf, std::int64_t upTo) {
        return !active || emitUpTo(buf, base, upTo);
      });
  if (!ok) return -1;
  if (count == 0) return 0;
  struct stat written {};
  if (!active->Commit(written)) return -1;
  if (options.Rewritten != nullptr) options.Rewritten->Add(written.st_dev, written.st_ino);
  return count;
}

void DeleteFileQuietly(const std::string& path) { CurrentFileOps().Unlink(path.c_str()); }

bool WriteTextFile(const std::string& givenPath, std::string_view text, ErrorInfo* error) {
  std::string bytes = CodePage::System().FromUtf8(text);
  bytes.append("\r\n");
  // A symbolic link is written through: its target gets the text, the link stays.
  std::string path = givenPath;
  struct stat lst {};
  char resolved[PATH_MAX];
  if (CurrentFileOps().Lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) &&
      realpath(path.c_str(), resolved) != nullptr) {
    path = resolved;
  }
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && (st.st_mode & S_IWUSR) == 0) {
    if (error != nullptr) *error = ErrorFromNumber(ErrorNumber::PathFileAccessError);
    return false;
  }
  std::string scratchPath;
  const int fd = CreateScratchFile(FolderOf(path), scratchPath);
  bool ok = fd >= 0;
  if (!ok) FailErrno(errno);
  if (ok) ok = WriteAll(fd, bytes.data(), bytes.size());
  if (ok) {
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~[] { const mode_t u = umask(0); umask(u); return u; }());
    if (CurrentFileOps().Fchmod(fd, mode) != 0) ok = FailErrno(errno);
  }
  if (fd >= 0 && CurrentFileOps().Close(fd) != 0 && ok) ok = FailErrno(errno);
  if (ok && CurrentFileOps().Rename(scratchPath.c_str(), path.c_str()) != 0) ok = FailErrno(errno);
  if (!ok && fd >= 0) CurrentFileOps().Unlink(scratchPath.c_str());
  if (!ok && error != nullptr) *error = LastError();
  return ok;
}

}  // namespace trovix
