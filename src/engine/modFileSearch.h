#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "platform/core/ErrorNumbers.h"

namespace trovix {

/// The block size of the per-file scans; pending events are processed before
/// every EventBlockInterval-th block.
inline constexpr std::size_t ChunkSize = 4096;
inline constexpr std::int64_t EventBlockInterval = 500;

/// The error slots: the last failure of CountInFile or ReplaceInFile on the
/// calling thread. Written before those return -1, never cleared.
ErrorInfo& LastError();

/// Lets the window (or whoever drives the scan) handle its pending events.
using PendingEvents = std::function<void()>;

/// The files (device and inode) a replacing run has written. A second path that
/// leads to one of them (a link to a file the run already rewrote) must not
/// rewrite it again: with a replacement that holds the search text, that would
/// replace the replacement.
///
/// A dry run keeps the files it would have written, with the paths they were
/// reached by (resolved): a rewrite gives the path a new file, while any other
/// name of the old one (a hard link) keeps the old content, which the
/// replacing run would then rewrite too.
///
/// Safe to share between the threads that rewrite a run's files.
class RewrittenFiles {
 public:
  bool Contains(std::uint64_t device, std::uint64_t inode) const {
    const std::lock_guard lock(mutex_);
    return files_.contains({device, inode});
  }
  void Add(std::uint64_t device, std::uint64_t inode) {
    const std::lock_guard lock(mutex_);
    files_.insert({device, inode});
  }
  bool ContainsPath(const std::string& resolvedPath) const {
    const std::lock_guard lock(mutex_);
    return paths_.contains(resolvedPath);
  }
  void AddPath(std::string resolvedPath) {
    const std::lock_guard lock(mutex_);
    paths_.insert(std::move(resolvedPath));
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> files_;
  std::set<std::string> paths_;  // a dry run's
};

/// Keeps what a replacement needs to be undone. Told about each file just
/// before its new content is renamed into place; a false answer (error filled)
/// leaves the file as it was. Called from whichever thread rewrites the file.
class ReplaceJournal {
 public:
  virtual ~ReplaceJournal() = default;
  /// target: the path that is renamed over (a link's target, resolved);
  /// sourceFd/source: the old content, open, and its status; written: the
  /// status of the new content that is about to take its place.
  virtual bool Record(const std::string& target, int sourceFd, const struct stat& source, const struct stat& written,
                      ErrorInfo& error) = 0;
};

/// Receives the changes of one file's replacement as a stream, in file order:
/// the bytes that stay, and each occurrence with what takes its place. A false
/// answer (with LastError() filled) fails the file's replacement, which then
/// leaves the file as it is. AbandonFile also follows an EndFile when the new
/// content could not be put in place after all.
class ChangeSink {
 public:
  virtual ~ChangeSink() = default;
  /// The file is about to be changed (its first occurrence was found). fd is
  /// the file, open for reading at any offset; length its size.
  virtual bool BeginFile(const std::string& filePath, int fd, std::int64_t length) = 0;
  virtual bool Same(const char* data, std::size_t size) = 0;
  virtual bool Change(const char* oldData, std::size_t oldSize, const char* newData, std::size_t newSize) = 0;
  /// Every byte of the file has been passed on.
  virtual bool EndFile() = 0;
  /// The file's replacement failed; what was passed on for it is void.
  virtual void AbandonFile() = 0;
};

/// What a per-file operation needs besides the text, the path and the compare mode.
struct FileScanOptions {
  /// Called on entry and before every 500th block; may be empty.
  PendingEvents ProcessEvents = {};
  /// The run's root folder: a symbolic link is rewritten (its target) only when
  /// the target lies inside it. Empty: links are never rewritten.
  std::string RootFolder = {};
  /// The folder that holds the file, open (-1: none). The file is then opened
  /// by its name in that folder, which spares the system walking the whole path
  /// again for every file. A replacement rewrites the file only while its path
  /// still leads to the file that was opened.
  int FolderFd = -1;
  /// A replacing run's record of the files it wrote (none: every path is
  /// rewritten). A file found in it is left alone and reported as holding no
  /// occurrence; a file rewritten is added.
  RewrittenFiles* Rewritten = nullptr;
  /// A replacement that writes nothing: the file is read, counted and checked
  /// as for a rewrite (it must be writable, inside the root), and left as it is.
  bool DryRun = false;
  /// Told before each rewritten file is renamed into place (none: no journal).
  ReplaceJournal* Journal = nullptr;
  /// Receives the changes of each file that holds the text (none: no one).
  ChangeSink* Changes = nullptr;
};

/// Counts the occurrences of findText (UTF-8, converted to the code page) in the
/// file, overlapping ones included; -1 when the file cannot be read, with
/// LastError() filled. compareMode 0 compares exactly, any other value without
/// regard to case. The file is never changed.
std::int64_t CountInFile(std::string_view findText, const std::string& filePath, std::int32_t compareMode,
                         const FileScanOptions& options = {});

/// Replaces every occurrence of findText by replaceText and returns how many were
/// replaced; bytes covered by an occurrence are dropped, all others kept. The new
/// content is written to a hidden scratch file beside the file and renamed over
/// it in one step, keeping its permission bits (and owner, when run as root). A
/// file without occurrences is not touched. -1 on failure, with LastError()
/// filled; the file is then unchanged and no scratch file is left.
std::int64_t ReplaceInFile(std::string_view findText, std::string_view replaceText, const std::string& filePath,
                           std::int32_t compareMode, const FileScanOptions& options = {});

/// Deletes a file, ignoring every failure.
void DeleteFileQuietly(const std::string& path);

/// Writes text (UTF-8, converted to the code page) followed by CR LF to path,
/// creating or replacing the file in one step (through a symbolic link: its
/// target, the link staying a link). False with error filled on failure; an
/// existing file is then unchanged.
bool WriteTextFile(const std::string& path, std::string_view text, ErrorInfo* error = nullptr);

/// True when WriteTextFile could write path as far as can be told beforehand:
/// the file, when present, is a writable regular file and its folder (through
/// a link: the target's) takes new files. False with error filled otherwise.
bool CanWriteTextFile(const std::string& path, ErrorInfo& error);

}  // namespace trovix
