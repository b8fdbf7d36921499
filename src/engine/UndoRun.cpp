/*
 * Reads, checks and undoes the journals that replacing runs keep, and prunes old ones.
 * ReadJournalAt checks a journal's manifest (file type, owner, write bits), keeps only complete
 * lines whose checksums match, and expects a header line and then one record per rewritten file.
 * FindLatestUndo walks the journal folders newest first and skips undone ones; it reports Busy
 * while a run still holds the manifest's lock. UndoJournalRun takes that lock exclusively,
 * restores records last-written first through a Restorer, then writes the kept size and an undone
 * mark. PruneUndoJournals removes older journals beyond a run count and byte budget, and
 * UndoLogText turns an UndoReport into log text.
 */
#include "engine/UndoRun.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>

#include "log/ActivityLog.h"
#include "platform/core/FileOps.h"
#include "platform/core/ProgramVersion.h"
#include "platform/core/ReplacementFile.h"
#include "platform/core/UniqueFd.h"

namespace trovix {

namespace {

using Status = UndoLookup::Status;

// The message always names the folder, e.g. "The undo journal <folder> cannot be used: it is
// damaged (...).".
UndoLookup Refuse(const std::string& folder, const std::string& why) {
  UndoLookup lookup;
  lookup.Result = Status::Refused;
  lookup.Problem = "The undo journal " + folder + " cannot be used: " + why + ".";
  return lookup;
}

// Splits on each single space and keeps empty fields: "a  b" gives "a", "", "b"; a trailing space
// adds an empty last field; an empty line gives one empty field. The loop runs while at <= size so
// that the last field is taken, and stops once at reaches size + 1.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at <= line.size()) {
    const std::size_t space = line.find(' ', at);
    const std::size_t end = space == std::string_view::npos ? line.size() : space;
    fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

// Accepts only text that from_chars consumes completely, so empty text, "12x" and out-of-range
// values all fail. For unsigned types a leading '-' is rejected too.
template <typename T>
bool Number(std::string_view text, T& value, int base = 10) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// A line whose checksum (its last field) matches the text before it; text receives that part.
bool Checked(std::string_view line, std::string_view& text) {
  // The checksum is whatever follows the last space, so a line with no space at all can never
  // check out.
  const std::size_t space = line.rfind(' ');
  if (space == std::string_view::npos) return false;
  text = line.substr(0, space);
  return UndoFormat::Checksum(text) == line.substr(space + 1);
}

// A record body has 15 space-separated fields: "R", number, "L" or "C", octal mode, owner, group,
// then device, inode, size and modification time before the run and after it, and last the escaped
// path. Escaping keeps spaces out of the path, which is why the field count is exact.
bool ParseRecord(std::string_view text, UndoRecord& r) {
  const std::vector<std::string_view> f = Fields(text);
  if (f.size() != 15 || f[0] != "R" || (f[2] != "L" && f[2] != "C")) return false;
  unsigned mode = 0;
  unsigned owner = 0;
  unsigned group = 0;
  const bool ok = Number(f[1], r.Number) && Number(f[3], mode, 8) && Number(f[4], owner) && Number(f[5], group) &&
                  Number(f[6], r.Old.Device) && Number(f[7], r.Old.Inode) && Number(f[8], r.Old.Size) &&
                  Number(f[9], r.Old.ModifiedNs) && Number(f[10], r.New.Device) && Number(f[11], r.New.Inode) &&
                  Number(f[12], r.New.Size) && Number(f[13], r.New.ModifiedNs) &&
                  UndoFormat::UnescapePath(f[14], r.Path);
  // Numbers start at 1 when the journal hands them out, so 0 marks damage. Only the permission and
  // special bits (up to 07777) may be set. Only a clean absolute path is accepted, so a record can
  // never lead restore through "..".
  if (!ok || r.Number == 0 || mode > 07777 || !UndoFormat::CleanPath(r.Path)) return false;
  r.Linked = f[2] == "L";
  r.Mode = static_cast<mode_t>(mode);
  r.Owner = static_cast<uid_t>(owner);
  r.Group = static_cast<gid_t>(group);
  return true;
}

// Opens a journal's folder and checks it may be trusted.
int OpenJournalFolder(const std::string& folder, std::string& problem) {
  // O_NOFOLLOW makes a link in place of the journal folder fail to open. TrustedFolder then checks
  // owner and write bits on the descriptor that was actually opened.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    problem = ErrorFromErrno(errno).Description;
    return -1;
  }
  if (!TrustedFolder(fd, folder, problem)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads the journal whose folder is open as folderFd; manifest receives the
// manifest, open, so that the caller can lock it.
UndoLookup ReadJournalAt(int folderFd, const std::string& folder, UniqueFd& manifest) {
  manifest.Reset(openat(folderFd, UndoFormat::Manifest, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  // A run killed before it wrote its manifest recorded nothing.
  if (!manifest.Valid() && errno == ENOENT) return UndoLookup{};
  // Only ENOENT counts as "nothing recorded"; any other open error refuses the journal.
  if (!manifest.Valid())
    return Refuse(folder, "its manifest cannot be read (" + ErrorFromErrno(errno).Description + ")");
  struct stat st {};
  if (fstat(manifest.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return Refuse(folder, "its manifest is not a file");
  if (st.st_uid != geteuid()) return Refuse(folder, "it was written by another user");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Refuse(folder, "other users may write its manifest");
  std::string text;
  // The buffer is sized from fstat. A short read or EOF ends the loop and the text is cut to what
  // was read, so bytes appended after fstat are not seen.
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  while (have < text.size()) {
    const ssize_t n = pread(manifest.Get(), text.data() + have, text.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  text.resize(have);

  UndoLookup lookup;
  lookup.Journal.Folder = folder;
  struct stat mark {};
  // The undone mark counts if any entry of that name exists; it is not followed if it is a link.
  lookup.Journal.Undone = fstatat(folderFd, UndoFormat::UndoneMark, &mark, AT_SYMLINK_NOFOLLOW) == 0;
  // A run killed while it wrote a line leaves that line without its end: only
  // complete lines count. A complete line that does not check out is damage.
  std::size_t at = 0;
  bool header = false;
  while (true) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    std::string_view body;
    if (!Checked(line, body)) return Refuse(folder, "it is damaged (a record does not match its checksum)");
    // The first complete line must be the header with exactly 4 fields: magic, version, start time
    // in nanoseconds and the writing user. Every later line is a record.
    if (!header) {
      const std::vector<std::string_view> f = Fields(body);
      int version = 0;
      unsigned user = 0;
      if (f.size() != 4 || f[0] != UndoFormat::Magic) return Refuse(folder, "it is not an undo journal");
      if (!Number(f[1], version) || version != UndoFormat::Version) {
        return Refuse(folder, "it was written in another format (version " + std::string(f[1]) + ")");
      }
      if (!Number(f[2], lookup.Journal.StartedNs) || !Number(f[3], user))
        return Refuse(folder, "its header is damaged");
      if (user != geteuid()) return Refuse(folder, "it was written by another user");
      header = true;
      continue;
    }
    UndoRecord record;
    if (!ParseRecord(body, record)) return Refuse(folder, "it is damaged (a record cannot be read)");
    lookup.Journal.Records.push_back(std::move(record));
  }
  // A manifest with no complete line, or only a header, yields Nothing, so the journal is treated
  // as having recorded no files.
  lookup.Result = lookup.Journal.Records.empty() ? Status::Nothing : Status::Found;
  return lookup;
}

// The journal folders of undoFolder, newest first.
std::vector<std::string> JournalNames(int undoFd) {
  std::vector<std::string> names;
  // fdopendir takes over the descriptor and closedir closes it, so a duplicate is used to keep
  // undoFd open for the caller.
  const int fd = dup(undoFd);
  if (fd < 0) return names;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    if (UndoFormat::IsJournalName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  // Journal names sort by time, so descending string order lists the newest first.
  std::sort(names.begin(), names.end(), std::greater<>());
  return names;
}

// True while the journal's run (or an undo of it) holds the manifest's lock.
bool Locked(int manifestFd) {
  // A shared non-blocking lock fails with EWOULDBLOCK only when an exclusive lock is held through
  // another open file. On success the lock is released at once. Any other error counts as not
  // locked.
  if (flock(manifestFd, LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  flock(manifestFd, LOCK_UN);
  return false;
}

// For the clean absolute paths that records hold: "/a/b" gives "/a" and "/a" gives "/".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The path a descriptor stands for, as the system sees it now.
std::string PathOfFd(int fd) {
  // Uses Linux's /proc/self/fd. The result is empty when readlink fails or could have been cut off
  // (n equal to the buffer size). An empty result never equals a clean parent path, so Restore
  // treats it as Changed.
  char path[PATH_MAX];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  return n > 0 && static_cast<std::size_t>(n) < sizeof path ? std::string(path, static_cast<std::size_t>(n))
                                                            : std::string();
}

// Copies exactly size bytes from offset 0 in 256 KiB chunks; pread leaves the source offset alone.
// A source that ends early gives n == 0 and fails with PathFileAccessError instead of producing a
// short copy.
bool CopyAll(int from, int to, std::int64_t size, ErrorInfo& error) {
  std::vector<char> buffer(256 * 1024);
  for (std::int64_t at = 0; at < size;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size - at, buffer.size()));
    const ssize_t n = pread(from, buffer.data(), want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ErrorFromErrno(errno);
      return false;
    }
    if (n == 0) {
      error = ErrorFromNumber(ErrorNumber::PathFileAccessError);
      return false;
    }
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(n), error)) return false;
    at += n;
  }
  return true;
}

// Each outcome goes to its own list in UndoReport: Restored, AlreadyOld, Changed or Failed.
enum class FileOutcome { Restored, AlreadyOld, Changed, Failed };

// One Restorer serves one undo. It keeps the journal folder's descriptor, which it does not own,
// and remembers the files it has put back so that hard-linked names can be joined again.
class Restorer {
 public:
  explicit Restorer(int journalFd) : journalFd_(journalFd) {}

  FileOutcome Restore(const UndoRecord& r, ErrorInfo& error) {
    const std::string parent = FolderOf(r.Path);
    const std::string name = r.Path.substr(r.Path.rfind('/') + 1);
    // The parent is opened following links; the PathOfFd check below rejects a parent that
    // resolved anywhere else.
    UniqueFd folder(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) {
      // A parent that is gone or is no longer a folder means the file was changed, not that the
      // undo failed.
      if (errno == ENOENT || errno == ENOTDIR) return FileOutcome::Changed;
      error = ErrorFromErrno(errno);
      return FileOutcome::Failed;
    }
    // The run's path had no links in it; a folder on the way that has been
    // moved or turned into a link since leads elsewhere, and is not followed.
    if (PathOfFd(folder.Get()) != parent) return FileOutcome::Changed;
    struct stat now {};
    if (fstatat(folder.Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return FileOutcome::Changed;
      error = ErrorFromErrno(errno);
      return FileOutcome::Failed;
    }
    if (!S_ISREG(now.st_mode)) return FileOutcome::Changed;
    if (!(r.New.SameFile(now) && r.New.SameStatus(now))) {
      // The run was stopped before this file's rename: it still holds its old content.
      const bool old = r.Old.SameStatus(now) && (!r.Linked || r.Old.SameFile(now));
      return old ? FileOutcome::AlreadyOld : FileOutcome::Changed;
    }
    // A record's old content is kept in the journal folder under its number in decimal, e.g.
    // record 7 in "7".
    const std::string content = std::to_string(r.Number);
    UniqueFd source(openat(journalFd_, content.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat kept {};
    if (!source.Valid() || fstat(source.Get(), &kept) != 0) {
      error = ErrorFromErrno(errno);
      return FileOutcome::Failed;
    }
    // The journal's content must be what the run kept.
    const bool intact = S_ISREG(kept.st_mode) && kept.st_size == r.Old.Size &&
                        (r.Linked ? r.Old.SameFile(kept) && r.Old.SameStatus(kept) : kept.st_uid == geteuid());
    if (!intact) {
      error = ErrorInfo{.Number = ErrorNumber::PathFileAccessError,
                        .Description = "The old content kept in the journal has changed"};
      return FileOutcome::Failed;
    }
    // Two names of one file before the run become one file again: the second
    // restored is made a link to the first.
    const auto same = restoredInodes_.find({r.Old.Device, r.Old.Inode});
    // LinkBack is tried only when an earlier record with the same old device and inode has already
    // been restored.
    bool done = same != restoredInodes_.end() && LinkBack(r, same->second, folder.Get(), name);
    bool renamed = false;
    if (!done && r.Linked) {
      done = renamed = RenameBack(r, source.Get(), content, folder.Get(), name, error);
      // RenameBack returns false with an empty error only on EXDEV; the code then falls through to
      // copying.
      if (!done && error.Number != 0) return FileOutcome::Failed;
    }
    // Copying serves copied records, a failed LinkBack, and linked records that could not be
    // renamed across mounts.
    if (!done && !CopyBack(r, source.Get(), folder.Get(), name, error)) return FileOutcome::Failed;
    // The journal's content was put in place, or is no longer needed.
    if (!renamed) unlinkat(journalFd_, content.c_str(), 0);
    struct stat restored {};
    // Only the first restore of an old inode is remembered. Later names of that inode link to it
    // rather than replacing the entry.
    if (same == restoredInodes_.end() && fstatat(folder.Get(), name.c_str(), &restored, AT_SYMLINK_NOFOLLOW) == 0) {
      restoredInodes_[{r.Old.Device, r.Old.Inode}] = Restored{r.Path, FileIdentity::Of(restored)};
    }
    return FileOutcome::Restored;
  }

 private:
  // The file still is what the run left, checked again just before the rename.
  static bool StillNew(const UndoRecord& r, int folderFd, const std::string& name, ErrorInfo& error) {
    struct stat now {};
    if (fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode) &&
        r.New.SameFile(now) && r.New.SameStatus(now)) {
      return true;
    }
    error = ErrorInfo{.Number = ErrorNumber::PathFileAccessError,
                      .Description = "The file changed while it was being restored"};
    return false;
  }

  // Owner and group are only set when the effective user is root; the mode is always set.
  static bool Terms(const UndoRecord& r, int fd, ErrorInfo& error) {
    if (geteuid() == 0 && fchown(fd, r.Owner, r.Group) != 0) {
      error = ErrorFromErrno(errno);
      return false;
    }
    if (fchmod(fd, r.Mode) != 0) {
      error = ErrorFromErrno(errno);
      return false;
    }
    return true;
  }

  // The no-copy restore: the journal's link to the old file is renamed into
  // place. False with error empty when that cannot be done across the two
  // folders (another mount of the file system): then the content is copied.
  bool RenameBack(const UndoRecord& r, int source, const std::string& content, int folderFd, const std::string& name,
                  ErrorInfo& error) {
    // The kept link and the restored file are one inode, so mode and owner are set on it before it
    // is renamed into place.
    if (!Terms(r, source, error)) return false;
    if (!StillNew(r, folderFd, name, error)) return false;
    if (renameat(journalFd_, content.c_str(), folderFd, name.c_str()) == 0) return true;
    if (errno != EXDEV) error = ErrorFromErrno(errno);
    return false;
  }

  // Where an old file was put back and how it looked right after, so that later names of the same
  // old inode can be linked to it.
  struct Restored {
    std::string Path;
    FileIdentity Now;
  };

  // Makes name another link to the file restored before it; false (nothing
  // changed) when that cannot be done.
  static bool LinkBack(const UndoRecord& r, const Restored& other, int folderFd, const std::string& name) {
    // Only one random scratch name is tried, in the target's own folder, so the final rename stays
    // within one folder. If linkat fails (name taken, another mount), the caller falls back to
    // rename or copy.
    thread_local std::mt19937_64 random{std::random_device{}()};
    char text[64];
    std::snprintf(text, sizeof text, ".~~temprpl.%016llx.tvq", static_cast<unsigned long long>(random()));
    const std::string scratch = text;
    if (linkat(AT_FDCWD, other.Path.c_str(), folderFd, scratch.c_str(), 0) != 0) return false;
    struct stat st {};
    ErrorInfo ignored;
    // The scratch link must be the file restored earlier and still have the old size and time, and
    // the target must still be what the run left. StillNew's error is dropped so a failed link is
    // not reported; the scratch name is removed instead.
    const bool ok = fstatat(folderFd, scratch.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && other.Now.SameFile(st) &&
                    r.Old.SameStatus(st) && StillNew(r, folderFd, name, ignored) &&
                    renameat(folderFd, scratch.c_str(), folderFd, name.c_str()) == 0;
    if (!ok) unlinkat(folderFd, scratch.c_str(), 0);
    return ok;
  }

  // Restores a copy of the old content the way a replacement is committed:
  // scratch file beside the file, mode and owner, then the rename.
  static bool CopyBack(const UndoRecord& r, int source, int folderFd, const std::string& name, ErrorInfo& error) {
    // Up to 100 random names are tried with O_EXCL so an existing file is never reused. Only
    // EEXIST retries; any other error stops at once. The file starts as 0600 until Terms sets the
    // recorded mode.
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string scratch;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      char text[64];
      std::snprintf(text, sizeof text, ".~~temprpl.%016llx.tvq", static_cast<unsigned long long>(random()));
      scratch = text;
      fd = openat(folderFd, scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      error = ErrorFromErrno(errno);
      return false;
    }
    UniqueFd out(fd);
    // The old modification time comes back with the old content.
    const timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(r.Old.ModifiedNs / 1000000000), static_cast<long>(r.Old.ModifiedNs % 1000000000)}};
    // Order: copy, owner and mode, time, close (its error counts), recheck, rename. Any failure
    // removes the scratch file and leaves the target untouched.
    bool ok = CopyAll(source, out.Get(), r.Old.Size, error) && Terms(r, out.Get(), error);
    if (ok && futimens(out.Get(), times) != 0) {
      error = ErrorFromErrno(errno);
      ok = false;
    }
    if (out.Close() != 0 && ok) {
      error = ErrorFromErrno(errno);
      ok = false;
    }
    ok = ok && StillNew(r, folderFd, name, error);
    if (ok && renameat(folderFd, scratch.c_str(), folderFd, name.c_str()) != 0) {
      error = ErrorFromErrno(errno);
      ok = false;
    }
    if (!ok) unlinkat(folderFd, scratch.c_str(), 0);
    return ok;
  }

  // Borrowed from UndoJournalRun, whose descriptor outlives the Restorer.
  int journalFd_;
  // The old files put back so far (by their device and inode before the run).
  std::map<std::pair<std::uint64_t, std::uint64_t>, Restored> restoredInodes_;
};

// Returns 0 when the journal folder cannot be opened.
std::uint64_t KeptBytes(int undoFd, const std::string& name) {
  std::uint64_t bytes = 0;
  const int fd = openat(undoFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  // A journal that was closed or undone wrote down its size; one of a killed run is counted.
  const int sizeFd = openat(fd, UndoFormat::KeptSize, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (sizeFd >= 0) {
    char text[32];
    const ssize_t n = read(sizeFd, text, sizeof text - 1);
    close(sizeFd);
    // Needs at least one digit followed by a newline within 31 bytes, e.g. "4096\n" gives 4096.
    // Anything else falls back to counting.
    if (n > 1 && text[n - 1] == '\n' && Number(std::string_view(text, static_cast<std::size_t>(n - 1)), bytes)) {
      close(fd);
      return bytes;
    }
    bytes = 0;
  }
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return 0;
  }
  // Counts regular entries whose names start with 1 to 9, the numbered old-content files, so the
  // manifest and the marks are left out.
  while (const dirent* entry = readdir(dir)) {
    struct stat st {};
    if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' &&
        fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      bytes += static_cast<std::uint64_t>(st.st_size);
    }
  }
  closedir(dir);
  return bytes;
}

// Removes a journal folder and the files in it (nothing else is ever put there).
void RemoveJournal(int undoFd, const std::string& name) {
  const int fd = openat(undoFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  // Names are collected before any unlink so the folder is not changed while it is being read.
  // Errors are ignored, and the folder stays if anything in it cannot be removed.
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view n = entry->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  for (const std::string& n : names) unlinkat(fd, n.c_str(), 0);
  closedir(dir);
  unlinkat(undoFd, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

// Reads a named journal without taking its lock; the manifest closes on return.
UndoLookup ReadUndoJournal(const std::string& folder) {
  std::string problem;
  const UniqueFd folderFd(OpenJournalFolder(folder, problem));
  if (!folderFd.Valid()) return Refuse(folder, problem);
  UniqueFd manifest;
  return ReadJournalAt(folderFd.Get(), folder, manifest);
}

UndoLookup FindLatestUndo(const std::string& undoFolder) {
  ErrorInfo error;
  const UniqueFd undoFd(OpenUndoFolder(undoFolder, false, error));
  if (!undoFd.Valid()) {
    // A missing undo folder means there is nothing to undo (the default lookup), not a refusal.
    if (error.Number == ErrorFromErrno(ENOENT).Number) return UndoLookup{};
    UndoLookup lookup;
    lookup.Result = Status::Refused;
    lookup.Problem = "The undo folder cannot be used: " + error.Description;
    return lookup;
  }
  for (const std::string& name : JournalNames(undoFd.Get())) {
    const std::string folder = undoFolder + "/" + name;
    struct stat mark {};
    // Undone journals are skipped before their folder is opened or checked.
    if (fstatat(undoFd.Get(), (name + "/" + UndoFormat::UndoneMark).c_str(), &mark, AT_SYMLINK_NOFOLLOW) == 0) {
      continue;
    }
    std::string problem;
    const UniqueFd folderFd(OpenJournalFolder(folder, problem));
    // An untrusted or unreadable journal stops the search with Refused instead of passing on to an
    // older one.
    if (!folderFd.Valid()) return Refuse(folder, problem);
    UniqueFd manifest;
    UndoLookup lookup = ReadJournalAt(folderFd.Get(), folder, manifest);
    if (lookup.Result == Status::Refused) return lookup;
    if (lookup.Journal.Undone) continue;
    // Busy is reported even for a running journal that has no records yet, because the lock is
    // checked before the result.
    if (manifest.Valid() && Locked(manifest.Get())) {
      lookup.Result = Status::Busy;
      lookup.Problem = "The replacing run of " + RunTimeText(lookup.Journal.StartedNs) + " is still in progress.";
      return lookup;
    }
    // A journal with only a header is passed over for an older one.
    if (lookup.Result == Status::Found) return lookup;
  }
  return UndoLookup{};
}

UndoReport UndoJournalRun(const std::string& folder) {
  UndoReport report;
  report.Folder = folder;
  std::string problem;
  const UniqueFd folderFd(OpenJournalFolder(folder, problem));
  if (!folderFd.Valid()) {
    const UndoLookup refused = Refuse(folder, problem);
    report.Result = refused.Result;
    report.Problem = refused.Problem;
    return report;
  }
  UniqueFd manifest;
  UndoLookup lookup = ReadJournalAt(folderFd.Get(), folder, manifest);
  report.StartedNs = lookup.Journal.StartedNs;
  report.Files = lookup.Journal.Records.size();
  // A journal already undone is reported as Nothing.
  if (lookup.Result == Status::Found && lookup.Journal.Undone) lookup.Result = Status::Nothing;
  // The run (or another undo) still holds the journal: nothing is touched.
  if (lookup.Result == Status::Found && flock(manifest.Get(), LOCK_EX | LOCK_NB) != 0) {
    lookup.Result = Status::Busy;
    lookup.Problem = "The replacing run of " + RunTimeText(report.StartedNs) + " is still in progress.";
  }
  report.Result = lookup.Result;
  report.Problem = lookup.Problem;
  if (lookup.Result != Status::Found) return report;

  Restorer restorer(folderFd.Get());
  const std::vector<UndoRecord>& records = lookup.Journal.Records;
  // Records are undone last-written first. When two names share one old file, the later-recorded
  // name is restored first and the earlier one is linked to it.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    ErrorInfo error;
    switch (restorer.Restore(*it, error)) {
      case FileOutcome::Restored:
        report.Restored.push_back(it->Path);
        break;
      case FileOutcome::AlreadyOld:
        report.AlreadyOld.push_back(it->Path);
        // Its kept content is no longer needed.
        unlinkat(folderFd.Get(), std::to_string(it->Number).c_str(), 0);
        break;
      case FileOutcome::Changed:
        report.Changed.push_back(it->Path);
        break;
      case FileOutcome::Failed:
        report.Failed.push_back(UndoFailure{it->Path, error});
        break;
    }
  }
  // What stays in the journal is the old content of the files left alone.
  std::uint64_t kept = 0;
  // Sums the old content still kept, e.g. for Changed and Failed files, so pruning can read the
  // size instead of listing the folder.
  for (const UndoRecord& r : records) {
    struct stat st {};
    if (fstatat(folderFd.Get(), std::to_string(r.Number).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      kept += static_cast<std::uint64_t>(st.st_size);
    }
  }
  WriteKeptSize(folderFd.Get(), kept);
  // The mark is written even when some files were Changed or Failed, so later searches skip this
  // journal. O_EXCL means an existing mark is left as it is.
  const UniqueFd mark(
      openat(folderFd.Get(), UndoFormat::UndoneMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (mark.Valid()) {
    const std::string when = std::to_string(std::time(nullptr)) + "\n";
    ErrorInfo ignored;
    WriteAll(mark.Get(), when.data(), when.size(), ignored);
    fsync(mark.Get());
  }
  // Syncs the folder so the new entries for the size file and the mark reach the disk.
  fsync(folderFd.Get());
  return report;
}

// Shows the start time in the locale's date and time form. strftime returns 0 when the text does
// not fit, giving an empty string.
std::string RunTimeText(std::int64_t startedNs) {
  const auto seconds = static_cast<std::time_t>(startedNs / 1000000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, "%x %X", &local);
  return std::string(text, n);
}

// Every line ends with LogText::CrLf. The heading reads "Trovix v<major>.<minor>.0.<revision>
// Undo".
std::string UndoLogText(const UndoReport& report) {
  const std::string_view crlf = LogText::CrLf;
  const std::string& sep = SeparatorLine();
  std::string text;
  text.append(sep).append(crlf);
  text.append("Trovix v")
      .append(std::to_string(VersionMajor))
      .append(".")
      .append(std::to_string(VersionMinor))
      .append(".0.")
      .append(std::to_string(VersionRevision))
      .append(" Undo")
      .append(crlf);
  text.append(sep).append(crlf);
  text.append("Replacing run of ").append(RunTimeText(report.StartedNs)).append(crlf);
  text.append("Journal: ").append(report.Folder).append(crlf);
  text.append(sep).append(crlf).append(crlf);
  text.append("Files restored:").append(crlf);
  for (const std::string& path : report.Restored) text.append("...").append(path).append(crlf);
  for (const std::string& path : report.AlreadyOld) {
    text.append("...").append(path).append(" (the run had not rewritten it)").append(crlf);
  }
  if (!report.Changed.empty()) {
    text.append(crlf).append("Files changed since the replacement, left alone:").append(crlf);
    for (const std::string& path : report.Changed) text.append("...").append(path).append(crlf);
  }
  for (const UndoFailure& failure : report.Failed) {
    text.append(crlf).append(sep).append(crlf);
    text.append("* Error# ").append(std::to_string(failure.Error.Number)).append(": ");
    text.append(failure.Error.Description).append(crlf);
    text.append("File that could not be restored: ").append(failure.Path).append(crlf);
    text.append(sep).append(crlf);
  }
  text.append(crlf).append(sep).append(crlf).append(crlf);
  // Files that already held their old content count as restored: 3 restored and 1 already old out
  // of 5 gives "4 of 5 files restored".
  const std::size_t restored = report.Restored.size() + report.AlreadyOld.size();
  text.append(std::to_string(restored))
      .append(" of ")
      .append(std::to_string(report.Files))
      .append(" files restored, ")
      .append(std::to_string(report.Changed.size()))
      .append(" changed since the replacement, ")
      .append(std::to_string(report.Failed.size()))
      .append(" could not be restored.")
      .append(crlf);
  if (!report.Changed.empty() || !report.Failed.empty()) {
    text.append("The old content of the files not restored is kept in ").append(report.Folder).append(crlf);
  }
  return text;
}

// Pruning is best effort: if the undo folder cannot be opened, nothing is done.
void PruneUndoJournals(const std::string& undoFolder, std::size_t keepRuns, std::uint64_t keepBytes) {
  ErrorInfo error;
  const UniqueFd undoFd(OpenUndoFolder(undoFolder, false, error));
  if (!undoFd.Valid()) return;
  const std::vector<std::string> names = JournalNames(undoFd.Get());
  std::size_t runs = 0;
  std::uint64_t bytes = 0;
  for (const std::string& name : names) {
    const std::uint64_t kept = KeptBytes(undoFd.Get(), name);
    // The newest journal is always kept. Each later one is kept only while fewer than keepRuns
    // come before it and the running total, its own bytes included, stays within keepBytes. The
    // total also counts removed journals, so once over the budget every older one goes. With
    // keepRuns 3, keepBytes 100 and sizes 80, 30, 10: the first is kept, then 110 and 120 exceed
    // the budget.
    const bool keep = runs == 0 || (runs < keepRuns && bytes + kept <= keepBytes);
    ++runs;
    bytes += kept;
    if (keep) continue;
    // Only this user's journals are removed, and never one whose run is still going.
    std::string problem;
    const UniqueFd folderFd(OpenJournalFolder(undoFolder + "/" + name, problem));
    // A folder that cannot be opened or is not trusted is skipped, never removed.
    if (!folderFd.Valid()) continue;
    const UniqueFd manifest(openat(folderFd.Get(), UndoFormat::Manifest, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (manifest.Valid() && Locked(manifest.Get())) continue;
    RemoveJournal(undoFd.Get(), name);
  }
}

}  // namespace trovix
