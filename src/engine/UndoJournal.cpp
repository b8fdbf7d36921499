/*
 * Keeps an undo journal for replacing runs: one folder per run inside an undo folder, holding a
 * manifest of checksummed text lines (one per replaced file) and the old content of each file,
 * stored as a hard link or a copy named by its record number. Create opens or creates the undo
 * folder and checks that it belongs to the effective user and is not writable by group or others.
 * It then makes a folder named by the start time, opens the manifest exclusively, locks it and
 * writes a synced header. Record may be called from several threads: it keeps the old content
 * first, then appends the record line under a mutex. Close writes the kept size and syncs, Drop
 * removes what the journal made, and the UndoFormat helpers build and check the texts that undo
 * and pruning read.
 */
#include "engine/UndoJournal.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/core/FileOps.h"
#include "platform/core/ReplacementFile.h"

namespace trovix {

namespace {

// Sets error from the errno code and returns false, so a failure can be written as return
// Fail(...) or joined into a || chain.
bool Fail(ErrorInfo& error, int err) {
  error = ErrorFromErrno(err);
  return false;
}

// Joins seconds and nanoseconds into one count of nanoseconds; for example, 2 s and 5 ns give
// 2000000005.
std::int64_t NsOf(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
}

// Creates every missing folder of path, each mode 0700.
bool MakeFolders(const std::string& path, ErrorInfo& error) {
  // Visits each prefix that ends just before a slash, then the full path: for "/a/b" it tries
  // "/a", then "/a/b". Starting at 1 skips the empty prefix before the leading slash. Existing
  // folders (EEXIST) are passed over, and their modes are left as they are.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Fail(error, errno);
  }
  return true;
}

}  // namespace

// Tries $XDG_STATE_HOME/trovix/undo, then ~/.local/state/trovix/undo using HOME or else the
// password entry of the effective user. Empty text is returned when neither gives an absolute
// path, and OpenUndoFolder refuses empty text.
std::string DefaultUndoFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Only an absolute state folder counts; a relative one is ignored.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/trovix/undo";
  std::string home;
  if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') {
    home = env;
  } else if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
    home = pw->pw_dir;
  }
  if (home.empty()) return {};
  // Drops one trailing slash, so "/home/u/" gives "/home/u/.local/...". A home of "/" is kept
  // whole and yields "//.local/...".
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + "/.local/state/trovix/undo";
}

// Device and inode tell undo which file this is; size and modification time (in ns) tell it
// whether that file has changed since.
FileIdentity FileIdentity::Of(const struct stat& st) {
  return FileIdentity{.Device = static_cast<std::uint64_t>(st.st_dev),
                      .Inode = static_cast<std::uint64_t>(st.st_ino),
                      .Size = static_cast<std::int64_t>(st.st_size),
                      .ModifiedNs = NsOf(st.st_mtim)};
}

// Compares only device and inode. SameStatus below compares only size and mtime, so callers
// combine the two as they need.
bool FileIdentity::SameFile(const struct stat& st) const {
  return Device == static_cast<std::uint64_t>(st.st_dev) && Inode == static_cast<std::uint64_t>(st.st_ino);
}

bool FileIdentity::SameStatus(const struct stat& st) const {
  return Size == static_cast<std::int64_t>(st.st_size) && ModifiedNs == NsOf(st.st_mtim);
}

namespace UndoFormat {

// Starts from a fixed seed, then for each byte xors it in and multiplies by a fixed constant. The
// 64-bit result is printed as 16 lowercase hex digits, which fill the 17-byte buffer with its
// terminator.
std::string Checksum(std::string_view text) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016" PRIx64, hash);
  return out;
}

// Control bytes, space, DEL and '%' become %XX in uppercase hex, so a path never holds the spaces
// that separate fields or a newline that ends a line. For example, "a b" becomes "a%20b". Bytes
// above 0x7f pass through unchanged.
std::string EscapePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out.append(hex);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Reverses EscapePath and accepts only the uppercase hex that EscapePath writes; "%2f" fails.
bool UnescapePath(std::string_view text, std::string& path) {
  path.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      path.push_back(text[i]);
      continue;
    }
    // Both hex digits must be present: a '%' in either of the last two positions is a cut-off
    // escape.
    if (i + 2 >= text.size()) return false;
    unsigned value = 0;
    for (std::size_t k = i + 1; k <= i + 2; ++k) {
      const char h = text[k];
      value <<= 4;
      if (h >= '0' && h <= '9') {
        value |= static_cast<unsigned>(h - '0');
      } else if (h >= 'A' && h <= 'F') {
        value |= static_cast<unsigned>(h - 'A' + 10);
      } else {
        return false;
      }
    }
    path.push_back(static_cast<char>(value));
    i += 2;
  }
  return true;
}

// The fields are the magic, the format version, the run start in ns and the effective user id,
// followed by a checksum of those fields joined by spaces.
std::string HeaderLine(std::int64_t startedNs, uid_t user) {
  const std::string text =
      std::string(Magic) + " " + std::to_string(Version) + " " + std::to_string(startedNs) + " " + std::to_string(user);
  return text + " " + Checksum(text) + "\n";
}

// After "R" come the record number, L (linked) or C (copied), the octal mode, owner, group, then
// device, inode, size and mtime ns of the old file and the same four of the written one. The
// escaped path comes last so that no space can shift a field, and the checksum covers the whole
// line.
std::string RecordLine(const UndoRecord& r) {
  char numbers[512];
  std::snprintf(numbers, sizeof numbers,
                "R %" PRIu64 " %c %o %u %u %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 " %" PRIu64 " %" PRIu64
                " %" PRId64 " %" PRId64 " ",
                r.Number, r.Linked ? 'L' : 'C', static_cast<unsigned>(r.Mode), static_cast<unsigned>(r.Owner),
                static_cast<unsigned>(r.Group), r.Old.Device, r.Old.Inode, r.Old.Size, r.Old.ModifiedNs, r.New.Device,
                r.New.Inode, r.New.Size, r.New.ModifiedNs);
  const std::string text = numbers + EscapePath(r.Path);
  return text + " " + Checksum(text) + "\n";
}

// Accepts only absolute paths with no trailing slash, no NUL, and no empty, "." or ".." component.
// "/a/b" passes; "/a//b" and "/a/./b" fail.
bool CleanPath(const std::string& path) {
  if (path.size() < 2 || path[0] != '/' || path.back() == '/' || path.find('\0') != std::string::npos) return false;
  std::size_t at = 1;
  while (at <= path.size()) {
    // The last component ends at the end of the text, so the slash position is clamped to size,
    // and the loop ends once at passes it.
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view part(path.data() + at, slash - at);
    if (part.empty() || part == "." || part == "..") return false;
    at = slash + 1;
  }
  return true;
}

// Checks the shape of the names Create makes: at least 28 characters, with T, '.', 'Z' and '-' at
// fixed places and only digits or '-' elsewhere. This covers the pid and an optional -k suffix.
bool IsJournalName(std::string_view name) {
  // yyyymmddThhmmss.nnnnnnnnnZ-pid[-k]
  if (name.size() < 28 || name[8] != 'T' || name[15] != '.' || name[25] != 'Z' || name[26] != '-') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i == 8 || i == 15 || i == 25 || i == 26) continue;
    const char c = name[i];
    if (!(c >= '0' && c <= '9') && c != '-') return false;
  }
  return true;
}

}  // namespace UndoFormat

// The checks use the open descriptor, so they apply to the folder actually opened. On refusal,
// problem names the path and the reason.
bool TrustedFolder(int folderFd, const std::string& path, std::string& problem) {
  struct stat st {};
  if (fstat(folderFd, &st) != 0) {
    problem = path + ": " + ErrorFromErrno(errno).Description;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    problem = path + " is not a folder";
  } else if (st.st_uid != geteuid()) {
    problem = path + " belongs to another user";
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    problem = path + " may be written by other users";
  } else {
    return true;
  }
  return false;
}

// Empty or relative paths are refused as PathNotFound. O_NOFOLLOW makes the open fail when the
// last component is a symbolic link. The caller owns the returned descriptor; -1 means error is
// set.
int OpenUndoFolder(const std::string& undoFolder, bool create, ErrorInfo& error) {
  if (undoFolder.empty() || undoFolder[0] != '/') {
    error = ErrorFromNumber(ErrorNumber::PathNotFound);
    return -1;
  }
  if (create && !MakeFolders(undoFolder, error)) return -1;
  const int fd = open(undoFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Fail(error, errno);
    return -1;
  }
  std::string problem;
  if (!TrustedFolder(fd, undoFolder, problem)) {
    close(fd);
    error = ErrorInfo{.Number = ErrorNumber::PermissionDenied, .Description = problem};
    return -1;
  }
  return fd;
}

std::unique_ptr<UndoJournal> UndoJournal::Create(const std::string& undoFolder, ErrorInfo& error) {
  UniqueFd undoFd(OpenUndoFolder(undoFolder, true, error));
  if (!undoFd.Valid()) return nullptr;

  // The folder is named by the run's start, to the nanosecond, so that the
  // journals sort by time; the process id keeps two runs of one moment apart.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &utc);
  char base[128];
  // The name is the UTC stamp, nine digits of nanoseconds, 'Z', '-', then the process id, which is
  // the shape IsJournalName accepts.
  std::snprintf(base, sizeof base, "%s.%09ldZ-%d", stamp, static_cast<long>(now.tv_nsec), static_cast<int>(getpid()));
  std::string name = base;
  // A clash tries base-1, base-2 and so on up to base-100 before giving up; any other mkdirat
  // error fails at once.
  for (int k = 1; mkdirat(undoFd.Get(), name.c_str(), 0700) != 0; ++k) {
    if (errno != EEXIST || k > 100) {
      Fail(error, errno);
      return nullptr;
    }
    name = std::string(base) + "-" + std::to_string(k);
  }

  std::unique_ptr<UndoJournal> journal(new UndoJournal());
  journal->folder_ = undoFolder + "/" + name;
  journal->folderFd_.Reset(openat(undoFd.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!journal->folderFd_.Valid()) {
    Fail(error, errno);
    // Removes the empty folder just made, since no journal will use it.
    unlinkat(undoFd.Get(), name.c_str(), AT_REMOVEDIR);
    return nullptr;
  }
  const std::string manifest = journal->folder_ + "/" + UndoFormat::Manifest;
  // O_EXCL fails if a manifest already exists. O_APPEND keeps every record line at the end, even
  // when threads write in turn.
  journal->manifest_.Reset(
      CurrentFileOps().Open(manifest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
  // The lock tells undo (and pruning) that the run is still going.
  const bool ok = journal->manifest_.Valid() ? flock(journal->manifest_.Get(), LOCK_EX) == 0 || Fail(error, errno)
                                             : Fail(error, errno);
  // Covers both a failed open and a failed lock; Drop removes whatever was made.
  if (!ok) {
    journal->Drop();
    return nullptr;
  }
  const std::string header = UndoFormat::HeaderLine(NsOf(now), geteuid());
  // Syncs the manifest, the run's folder and the undo folder so that the header and both new
  // directory entries reach the disk before any file is replaced. Any failure sets error and drops
  // the journal.
  if (!WriteAll(journal->manifest_.Get(), header.data(), header.size(), error) ||
      (fsync(journal->manifest_.Get()) != 0 && !Fail(error, errno)) ||
      (fsync(journal->folderFd_.Get()) != 0 && !Fail(error, errno)) ||
      (fsync(undoFd.Get()) != 0 && !Fail(error, errno))) {
    journal->Drop();
    return nullptr;
  }
  return journal;
}

UndoJournal::~UndoJournal() = default;

// source describes the file as it was and sourceFd is open on it; written describes its
// replacement. Only the permission bits of the mode (07777) are kept.
bool UndoJournal::Record(const std::string& target, int sourceFd, const struct stat& source, const struct stat& written,
                         ErrorInfo& error) {
  if (!manifest_.Valid()) return Fail(error, EBADF);
  // Undo restores only what a record names in full; a file named otherwise is not rewritten.
  if (!UndoFormat::CleanPath(target)) {
    error = ErrorFromNumber(ErrorNumber::PathFileAccessError);
    return false;
  }
  // fetch_add gives each call a distinct number, even when calls run at once; the number also
  // names the kept-content file.
  UndoRecord record{.Number = next_.fetch_add(1),
                    .Path = target,
                    .Mode = source.st_mode & 07777,
                    .Owner = source.st_uid,
                    .Group = source.st_gid,
                    .Old = FileIdentity::Of(source),
                    .New = FileIdentity::Of(written)};
  const std::string name = std::to_string(record.Number);
  // The old content is kept before its record is written, outside the lock:
  // a record always has its content, and other threads need not wait for it.
  if (!KeepOldContent(name, sourceFd, source, record.Linked, error)) return false;
  const std::string line = UndoFormat::RecordLine(record);
  bool ok = false;
  {
    const std::lock_guard<std::mutex> lock(writing_);
    ok = WriteAll(manifest_.Get(), line.data(), line.size(), error);
  }
  // A kept content without a record line is removed. Its number is still used up, and Drop later
  // tries it anyway.
  if (!ok) {
    unlinkat(folderFd_.Get(), name.c_str(), 0);
    return false;
  }
  // Adds the old size whether the content was linked or copied; Close writes this total.
  keptBytes_ += static_cast<std::uint64_t>(source.st_size);
  ++records_;
  return true;
}

bool UndoJournal::KeepOldContent(const std::string& name, int sourceFd, const struct stat& source, bool& linked,
                                 ErrorInfo& error) {
  // A file with other names keeps its inode after the rename: an edit through
  // another name would change the journal's content, so it is copied.
  if (source.st_nlink == 1) {
    // Linking /proc/self/fd/N with AT_SYMLINK_FOLLOW links the inode behind the descriptor.
    const std::string self = "/proc/self/fd/" + std::to_string(sourceFd);
    // The link is made from the open file itself, never from its name, which
    // may lead elsewhere by now.
    if (linkat(AT_FDCWD, self.c_str(), folderFd_.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      linked = true;
      return true;
    }
    // Another file system, or no link possible: a copy.
  }
  linked = false;
  return CopyOldContent(name, sourceFd, source, error);
}

// Reads by offset with pread, so the source descriptor's position is not moved. A read interrupted
// by a signal (EINTR) is retried. Reaching end of file before st_size bytes, as when the file
// shrank, fails as PathFileAccessError.
bool UndoJournal::CopyOldContent(const std::string& name, int sourceFd, const struct stat& source, ErrorInfo& error) {
  const std::string path = folder_ + "/" + name;
  UniqueFd out(CurrentFileOps().Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.Valid()) return Fail(error, errno);
  std::vector<char> buffer(256 * 1024);
  bool ok = true;
  for (std::int64_t at = 0; ok && at < source.st_size;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(source.st_size - at, buffer.size()));
    const ssize_t n = CurrentFileOps().Pread(sourceFd, buffer.data(), want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n < 0 ? Fail(error, errno) : (error = ErrorFromNumber(ErrorNumber::PathFileAccessError), false);
      break;
    }
    ok = WriteAll(out.Get(), buffer.data(), static_cast<std::size_t>(n), error);
    at += n;
  }
  // A copy must outlive a restart of the machine, as the old file would have.
  if (ok && fdatasync(out.Get()) != 0) ok = Fail(error, errno);
  // A close failure is reported only when nothing failed before it. On any failure the partial
  // copy is removed.
  if (out.Close() != 0 && ok) ok = Fail(error, errno);
  if (!ok) unlinkat(folderFd_.Get(), name.c_str(), 0);
  return ok;
}

// Errors here are ignored. O_TRUNC replaces any earlier value.
void WriteKeptSize(int journalFd, std::uint64_t bytes) {
  const std::string text = std::to_string(bytes) + "\n";
  const int fd = openat(journalFd, UndoFormat::KeptSize, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ErrorInfo ignored;
  WriteAll(fd, text.data(), text.size(), ignored);
  close(fd);
}

// A journal that is already closed, or never opened, returns true.
bool UndoJournal::Close(ErrorInfo& error) {
  if (!manifest_.Valid()) return true;
  // Pruning reads the size here rather than looking at every kept file.
  WriteKeptSize(folderFd_.Get(), keptBytes_);
  // Writing ok last in each && still runs every step after an earlier one fails; error keeps the
  // last failure. Closing the manifest releases its lock, which marks the run as over.
  bool ok = fsync(manifest_.Get()) == 0 || Fail(error, errno);
  ok = (fsync(folderFd_.Get()) == 0 || Fail(error, errno)) && ok;
  ok = (manifest_.Close() == 0 || Fail(error, errno)) && ok;
  folderFd_.Reset();
  return ok;
}

// Resetting the manifest first releases its lock. The loop unlinks every number below next_; names
// that were never made just fail. rmdir by path fails quietly if anything is left in the folder.
void UndoJournal::Drop() {
  manifest_.Reset();
  if (folderFd_.Valid()) {
    unlinkat(folderFd_.Get(), UndoFormat::Manifest, 0);
    unlinkat(folderFd_.Get(), UndoFormat::KeptSize, 0);
    for (std::uint64_t n = 1; n < next_; ++n) unlinkat(folderFd_.Get(), std::to_string(n).c_str(), 0);
    folderFd_.Reset();
  }
  if (!folder_.empty()) rmdir(folder_.c_str());
}

}  // namespace trovix
