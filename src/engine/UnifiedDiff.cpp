/*
 * Builds the unified diff of a replacing run while the replacement streams each file. A FileDiff
 * gets BeginFile, then Same and Change calls that together cover the old content in order, then
 * EndFile or AbandonFile. Unchanged lines are tracked by offset and read back from the file
 * through a one-block cache, while new bytes are kept. Lines touched by changes gather into a
 * group, groups become hunks with context, and finished hunks go into the text spool. DiffSpool
 * holds each growing buffer, in memory and then in an unlinked temporary file, and DiffFile
 * appends each file's finished text to the output file.
 */
#include "engine/UnifiedDiff.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/core/FileOps.h"
#include "platform/core/FileSystem.h"

namespace trovix {

namespace {

// The block size for file reads and spool reads; chunk_ and spare_ have this size, so every n
// capped by it fits them.
constexpr std::size_t kReadChunk = 64 * 1024;
// The first bytes of a file looked at for a NUL byte (which makes it binary).
constexpr std::size_t kBinaryProbe = 8 * 1024;
// What a spool past its memory gathers before it writes to its file.
constexpr std::size_t kWriteBehind = 64 * 1024;
// Follows a last line that has no '\n'; its leading newline ends that partial line in the diff.
constexpr std::string_view kNoNewline = "\n\\ No newline at end of file\n";

// write may take only part of the bytes, so it loops; EINTR retries, and any other failure is
// reported through errno.
bool WriteAll(int fd, const char* data, std::size_t size, ErrorInfo& error) {
  while (size > 0) {
    const ssize_t n = CurrentFileOps().Write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = ErrorFromErrno(errno);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads at an explicit offset without moving the descriptor's position; a zero return means the
// file ended before size bytes were read.
bool PreadAll(int fd, char* buffer, std::size_t size, std::int64_t offset, ErrorInfo& error) {
  while (size > 0) {
    const ssize_t n = CurrentFileOps().Pread(fd, buffer, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = ErrorFromErrno(errno);
      return false;
    }
    if (n == 0) {  // the file shrank under us
      error = ErrorFromNumber(ErrorNumber::PathFileAccessError);
      return false;
    }
    buffer += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// An unlinked file in the private temporary folder, open for reading and writing.
int OpenTemporaryFile(ErrorInfo& error) {
  // An empty private folder falls back to "/tmp/".
  std::string folder = PrivateTempDirectory();
  if (folder.empty()) folder = "/tmp/";
  // O_TMPFILE makes a file with no name in that folder; file systems that lack it fail here and
  // take the mkostemp path.
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string name = folder + "~diff.XXXXXX";
  // mkostemp rewrites the XXXXXX in the buffer in place, which is why the string's own data is
  // passed.
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) {
    error = ErrorFromErrno(errno);
    return -1;
  }
  // After the unlink, the descriptor is the only way to the file, so closing it removes the file.
  unlink(name.c_str());
  return named;
}

// Used to move the line counters past the old and new bytes of a change.
std::int64_t CountLineEnds(const char* data, std::size_t size) {
  return static_cast<std::int64_t>(std::count(data, data + size, '\n'));
}

}  // namespace

// --- DiffSpool ------------------------------------------------------------------

bool DiffSpool::Append(std::string_view bytes, ErrorInfo& error) {
  // An empty append opens no file and leaves the spool as it is.
  if (bytes.empty()) return true;
  if (!spilled_) {
    // For example, with a 1 MiB limit and 1,000,000 bytes held, 100,000 more do not fit, so
    // everything moves to the file.
    if (memory_.size() + bytes.size() <= memoryLimit_) {
      if (memory_.capacity() < memoryLimit_) memory_.reserve(memoryLimit_);  // never more than the limit
      memory_.append(bytes);
      size_ += static_cast<std::int64_t>(bytes.size());
      return true;
    }
    // Too much for memory: what is held moves to the file, and the rest follows it there.
    if (!file_.Valid()) {
      // The file survives Clear, so it is opened only at the first spill.
      const int fd = OpenTemporaryFile(error);
      if (fd < 0) return false;
      file_.Reset(fd);
    }
    // The held bytes go first, so offsets in the file equal offsets in the spool.
    if (!WriteAll(file_.Get(), memory_.data(), memory_.size(), error)) return false;
    memory_.clear();
    spilled_ = true;
  }
  // Past the memory, small pieces gather in a buffer before they go to the file.
  size_ += static_cast<std::int64_t>(bytes.size());
  // For example, 60 KiB pending plus 10 KiB arriving exceeds 64 KiB, so the pending bytes are
  // flushed and the new ones written straight after them.
  if (pending_.size() + bytes.size() <= kWriteBehind) {
    pending_.append(bytes);
    return true;
  }
  return Flush(error) && WriteAll(file_.Get(), bytes.data(), bytes.size(), error);
}

// const because Read, a const method, must flush before it preads; pending_ is mutable. It is
// emptied even when the write fails.
bool DiffSpool::Flush(ErrorInfo& error) const {
  if (pending_.empty()) return true;
  const bool ok = WriteAll(file_.Get(), pending_.data(), pending_.size(), error);
  pending_.clear();
  return ok;
}

// No bounds check: offset + size must not exceed Size().
bool DiffSpool::Read(std::int64_t offset, char* buffer, std::size_t size, ErrorInfo& error) const {
  if (!spilled_) {
    std::memcpy(buffer, memory_.data() + offset, size);
    return true;
  }
  // The flush makes pending bytes visible to pread.
  return Flush(error) && PreadAll(file_.Get(), buffer, size, offset, error);
}

// The file and the memory capacity are kept for reuse. If the truncate or the seek fails, the file
// is dropped and the next spill opens a new one.
void DiffSpool::Clear() {
  memory_.clear();
  pending_.clear();
  size_ = 0;
  spilled_ = false;
  if (file_.Valid() && (ftruncate(file_.Get(), 0) != 0 || lseek(file_.Get(), 0, SEEK_SET) != 0)) file_.Reset();
}

// Swapping with empty strings gives their capacity back, which clear() does not.
void DiffSpool::Release() {
  std::string().swap(memory_);
  std::string().swap(pending_);
  size_ = 0;
  spilled_ = false;
  file_.Reset();
}

// --- Names --------------------------------------------------------------------

std::string DiffPathName(std::string_view prefix, std::string_view rel) {
  const std::string name = std::string(prefix) + std::string(rel);
  // A name made only of printable ASCII other than '"' and '\\' is returned as it is.
  const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u >= 0x7F || c == '"' || c == '\\';
  });
  if (plain) return name;
  std::string quoted = "\"";
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      default:
        // Other bytes become three octal digits: 0xE9 (233) gives 3, 5, 1, written as "\351".
        if (u < 0x20 || u >= 0x7F) {
          const char octal[] = {'\\', static_cast<char>('0' + (u >> 6)), static_cast<char>('0' + ((u >> 3) & 7)),
                                static_cast<char>('0' + (u & 7))};
          quoted.append(octal, sizeof octal);
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

// --- FileDiff -----------------------------------------------------------------

FileDiff::FileDiff(std::string rootFolder, std::size_t memoryLimit)
    : root_(std::move(rootFolder)), groupNew_(memoryLimit), hunk_(memoryLimit), text_(memoryLimit) {}

// Stores the error in LastError() and returns false, so callers can write "return Fail(error)".
bool FileDiff::Fail(const ErrorInfo& error) {
  LastError() = error;
  return false;
}

bool FileDiff::BeginFile(const std::string& filePath, int fd, std::int64_t length) {
  // The path below the root, without the separators that join them (the root's
  // own files arrive as "root//name"). A link is named by its target, which is
  // the file a replacement rewrites (always inside the root).
  std::string path = filePath;
  std::string root = root_;
  struct stat st {};
  char resolvedPath[PATH_MAX];
  char resolvedRoot[PATH_MAX];
  // Only a symbolic link whose path and root both resolve is renamed; its target is then measured
  // against the resolved root plus "/".
  if (CurrentFileOps().Lstat(filePath.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      realpath(filePath.c_str(), resolvedPath) != nullptr && realpath(root_.c_str(), resolvedRoot) != nullptr) {
    path = resolvedPath;
    root = std::string(resolvedRoot) + "/";
  }
  std::string_view rel = path;
  // For example, root "/r" and "/r//a/b" leave "//a/b", and stripping the slashes gives "a/b". A
  // path outside the root keeps all but its leading slashes.
  if (rel.starts_with(root)) rel.remove_prefix(root.size());
  while (rel.starts_with('/')) rel.remove_prefix(1);
  rel_.assign(rel);
  fd_ = fd;
  length_ = length;
  chunk_.resize(kReadChunk);
  spare_.resize(kReadChunk);
  // An empty file probes 0 bytes and is not binary.
  const std::size_t probe = static_cast<std::size_t>(std::min<std::int64_t>(length, kBinaryProbe));
  ErrorInfo error;
  if (!PreadAll(fd_, chunk_.data(), probe, 0, error)) return Fail(error);
  binary_ = std::memchr(chunk_.data(), '\0', probe) != nullptr;
  // Emptying the cache makes OldBytes read this file rather than serve a block of another.
  cacheStart_ = 0;
  cacheSize_ = 0;
  return true;
}

bool FileDiff::Same(const char* data, std::size_t size) {
  if (binary_) return true;
  ErrorInfo error;
  while (size > 0) {
    const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
    // take runs up to and including the line end, or to the end of the data.
    const std::size_t take = end == nullptr ? size : static_cast<std::size_t>(end - data) + 1;
    if (lineTouched_ && !groupNew_.Append({data, take}, error)) return Fail(error);
    oldPos_ += static_cast<std::int64_t>(take);
    if (end != nullptr) {
      ++oldLinesDone_;
      ++newLinesDone_;
      if (lineTouched_) {
        lineTouched_ = false;  // the group goes on until a whole line passes unchanged
      } else if (!UnchangedLine(Line{lineStart_, oldPos_ - lineStart_, lineOldNumber_, lineNewNumber_})) {
        return false;
      }
      lineStart_ = oldPos_;
      lineOldNumber_ = oldLinesDone_ + 1;
      lineNewNumber_ = newLinesDone_ + 1;
    }
    data += take;
    size -= take;
  }
  return true;
}

bool FileDiff::Change(const char* oldData, std::size_t oldSize, const char* newData, std::size_t newSize) {
  const bool unchanged = oldSize == newSize && std::memcmp(oldData, newData, oldSize) == 0;
  // A binary file only records whether anything differs; no lines or hunks are kept.
  if (binary_) {
    anyChange_ = anyChange_ || !unchanged;
    return true;
  }
  // An occurrence replaced by the very same bytes (a different case of the text) changes nothing.
  if (unchanged) return Same(oldData, oldSize);
  ErrorInfo error;
  // At the first change in a line, a group starts at that line's start unless one is open. The
  // line's bytes already passed are then copied in, so the group always holds whole new lines.
  if (!lineTouched_) {
    if (!inGroup_) {
      inGroup_ = true;
      groupStart_ = lineStart_;
      groupOldFirst_ = lineOldNumber_;
      groupNewFirst_ = lineNewNumber_;
      groupNew_.Clear();
    }
    // The line's bytes before the change are the same in the new content.
    if (!CopyFileRange(lineStart_, oldPos_, groupNew_)) return false;
    lineTouched_ = true;
  }
  if (!groupNew_.Append({newData, newSize}, error)) return Fail(error);
  oldPos_ += static_cast<std::int64_t>(oldSize);
  // lineStart_ does not move, so the group keeps spanning whole old lines from groupStart_.
  oldLinesDone_ += CountLineEnds(oldData, oldSize);
  newLinesDone_ += CountLineEnds(newData, newSize);
  return true;
}

bool FileDiff::EndFile() {
  ErrorInfo error;
  if (binary_) {
    if (anyChange_) {
      const std::string line =
          "Binary files " + DiffPathName("a/", rel_) + " and " + DiffPathName("b/", rel_) + " differ\n";
      if (!text_.Append(line, error)) return Fail(error);
    }
  } else {
    // The last line, when it has no line end.
    if (!lineTouched_ && oldPos_ > lineStart_ &&
        !UnchangedLine(Line{lineStart_, oldPos_ - lineStart_, lineOldNumber_, lineNewNumber_})) {
      return false;
    }
    // A group still open at the end of the file reaches to the last byte passed.
    if (inGroup_ && !CloseGroup(oldPos_)) return false;
    if (inHunk_) {
      // Fewer than three unchanged lines may follow the last group; all of them become context.
      const std::size_t context = std::min<std::size_t>(after_.size(), kDiffContextLines);
      for (std::size_t i = 0; i < context; ++i) {
        if (!WriteContext(after_[i])) return false;
      }
      if (!FlushHunk()) return false;
    }
  }
  // complete_ is set only here, and text_ stays for DiffFile::Append while the other buffers are
  // freed.
  complete_ = true;
  groupNew_.Release();
  hunk_.Release();
  std::vector<char>().swap(chunk_);
  std::vector<char>().swap(spare_);
  fd_ = -1;
  return true;
}

// text_ is freed too, so HasText() is false for an abandoned file.
void FileDiff::AbandonFile() {
  complete_ = false;
  groupNew_.Release();
  hunk_.Release();
  text_.Release();
  std::vector<char>().swap(chunk_);
  std::vector<char>().swap(spare_);
  fd_ = -1;
}

// An unchanged line first closes any open group that ends at its offset. Outside a hunk, only the
// last three such lines are kept, as leading context.
bool FileDiff::UnchangedLine(const Line& line) {
  if (inGroup_ && !CloseGroup(line.Offset)) return false;
  if (!inHunk_) {
    before_.push_back(line);
    if (before_.size() > kDiffContextLines) before_.pop_front();
    return true;
  }
  after_.push_back(line);
  if (after_.size() < kDiffHunkGap) return true;
  // Far enough from the last change: the hunk ends with its context, and the
  // last of these lines wait as the context before the next one.
  for (std::size_t i = 0; i < kDiffContextLines; ++i) {
    if (!WriteContext(after_[i])) return false;
  }
  if (!FlushHunk()) return false;
  before_.assign(after_.end() - kDiffContextLines, after_.end());
  after_.clear();
  return true;
}

bool FileDiff::GroupIsUnchanged(std::int64_t oldEnd, bool& unchanged) {
  unchanged = false;
  // A group whose new byte count differs from its old span cannot be unchanged.
  if (oldEnd - groupStart_ != groupNew_.Size()) return true;
  std::vector<char>& other = spare_;
  ErrorInfo error;
  for (std::int64_t at = 0; at < groupNew_.Size();) {
    // Compares one block at a time; it returns false only when a read fails.
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(groupNew_.Size() - at, kReadChunk));
    const char* old = nullptr;
    if (!OldBytes(groupStart_ + at, n, old)) return false;
    if (!groupNew_.Read(at, other.data(), n, error)) return Fail(error);
    if (std::memcmp(old, other.data(), n) != 0) return true;
    at += static_cast<std::int64_t>(n);
  }
  unchanged = true;
  return true;
}

bool FileDiff::CloseGroup(std::int64_t oldEnd) {
  inGroup_ = false;
  bool unchanged = false;
  if (!GroupIsUnchanged(oldEnd, unchanged)) return false;
  // A group whose changes cancel out is rescanned from the file, and each of its lines is passed
  // on as unchanged, numbered from the group's first line.
  if (unchanged) {
    // The changes of these lines cancel out: they are unchanged lines like any other.
    std::int64_t number = 0;
    std::int64_t start = groupStart_;
    ErrorInfo error;
    // A buffer of its own: the lines passed on are written with the others.
    std::vector<char> scan(kReadChunk);
    for (std::int64_t at = groupStart_; at < oldEnd;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(oldEnd - at, kReadChunk));
      if (!PreadAll(fd_, scan.data(), n, at, error)) return Fail(error);
      for (std::size_t i = 0; i < n; ++i) {
        if (scan[i] != '\n') continue;
        const std::int64_t end = at + static_cast<std::int64_t>(i) + 1;
        if (!UnchangedLine(Line{start, end - start, groupOldFirst_ + number, groupNewFirst_ + number})) return false;
        ++number;
        start = end;
      }
      at += static_cast<std::int64_t>(n);
    }
    // A final line without an end, which only EndFile's oldPos_ can leave, is passed on too.
    return start == oldEnd ||
           UnchangedLine(Line{start, oldEnd - start, groupOldFirst_ + number, groupNewFirst_ + number});
  }
  if (!inHunk_) {
    inHunk_ = true;
    hunk_.Clear();
    hunkOldCount_ = 0;
    hunkNewCount_ = 0;
    // A new hunk starts at its first leading context line, or at the group when there is none.
    hunkOldStart_ = before_.empty() ? groupOldFirst_ : before_.front().OldNumber;
    hunkNewStart_ = before_.empty() ? groupNewFirst_ : before_.front().NewNumber;
    for (const Line& line : before_) {
      if (!WriteContext(line)) return false;
    }
    before_.clear();
  } else {
    // Inside a hunk, the unchanged lines since the previous group, fewer than seven, become
    // context between the two groups.
    for (const Line& line : after_) {
      if (!WriteContext(line)) return false;
    }
    after_.clear();
  }
  std::int64_t oldLines = 0;
  std::int64_t newLines = 0;
  // The old lines are read back from the file as '-' lines, then the kept new lines follow as '+'
  // lines.
  if (!WriteFileLines('-', groupStart_, oldEnd, oldLines) || !WriteSpoolLines('+', groupNew_, newLines)) return false;
  hunkOldCount_ += oldLines;
  hunkNewCount_ += newLines;
  groupNew_.Clear();
  return true;
}

// A context line is read back from the file and counts once on each side.
bool FileDiff::WriteContext(const Line& line) {
  std::int64_t lines = 0;
  if (!WriteFileLines(' ', line.Offset, line.Offset + line.Length, lines)) return false;
  ++hunkOldCount_;
  ++hunkNewCount_;
  return true;
}

// atLineStart carries over between calls, so a line split across 64 KiB blocks gets only one
// prefix; lines counts the prefixes written.
bool FileDiff::AppendPrefixed(char prefix, const char* p, std::size_t size, bool& atLineStart, std::int64_t& lines) {
  ErrorInfo error;
  const char* end = p + size;
  while (p < end) {
    if (atLineStart) {
      if (!hunk_.Append({&prefix, 1}, error)) return Fail(error);
      ++lines;
    }
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = nl == nullptr ? end : nl + 1;
    if (!hunk_.Append({p, static_cast<std::size_t>(stop - p)}, error)) return Fail(error);
    atLineStart = nl != nullptr;
    p = stop;
  }
  return true;
}

bool FileDiff::WriteFileLines(char prefix, std::int64_t from, std::int64_t to, std::int64_t& lines) {
  ErrorInfo error;
  bool atLineStart = true;
  for (std::int64_t at = from; at < to;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(to - at, kReadChunk));
    const char* p = nullptr;
    if (!OldBytes(at, n, p)) return false;
    if (!AppendPrefixed(prefix, p, n, atLineStart, lines)) return false;
    at += static_cast<std::int64_t>(n);
  }
  // A range that ends without '\n' (the file's last line) gets the marker.
  if (!atLineStart && !hunk_.Append(kNoNewline, error)) return Fail(error);
  return true;
}

bool FileDiff::WriteSpoolLines(char prefix, const DiffSpool& spool, std::int64_t& lines) {
  ErrorInfo error;
  std::vector<char>& buffer = spare_;
  bool atLineStart = true;
  for (std::int64_t at = 0; at < spool.Size();) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(spool.Size() - at, kReadChunk));
    if (!spool.Read(at, buffer.data(), n, error)) return Fail(error);
    const char* p = buffer.data();
    if (!AppendPrefixed(prefix, p, n, atLineStart, lines)) return false;
    at += static_cast<std::int64_t>(n);
  }
  if (!atLineStart && !hunk_.Append(kNoNewline, error)) return Fail(error);
  return true;
}

// A hit needs the whole range inside the cached block. A miss reads up to 64 KiB from offset. For
// example, length 100,000 and offset 70,000 give n = 30,000, so asking for 40,000 bytes fails. The
// pointer stays valid only until the next miss.
bool FileDiff::OldBytes(std::int64_t offset, std::size_t size, const char*& data) {
  if (offset < cacheStart_ || offset + static_cast<std::int64_t>(size) > cacheStart_ + cacheSize_) {
    // The reads go forward through the file: a block from here on serves the next ones.
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(length_ - offset, kReadChunk));
    ErrorInfo error;
    if (n < size || !PreadAll(fd_, chunk_.data(), n, offset, error)) {
      cacheSize_ = 0;
      return Fail(n < size ? ErrorFromNumber(ErrorNumber::PathFileAccessError) : error);
    }
    cacheStart_ = offset;
    cacheSize_ = static_cast<std::int64_t>(n);
  }
  data = chunk_.data() + (offset - cacheStart_);
  return true;
}

// Copies through OldBytes, so copying a range refills the cache.
bool FileDiff::CopyFileRange(std::int64_t from, std::int64_t to, DiffSpool& into) {
  ErrorInfo error;
  for (std::int64_t at = from; at < to;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(to - at, kReadChunk));
    const char* data = nullptr;
    if (!OldBytes(at, n, data)) return false;
    if (!into.Append({data, n}, error)) return Fail(error);
    at += static_cast<std::int64_t>(n);
  }
  return true;
}

// The file's "---" and "+++" header is written only before its first hunk, while text_ is still
// empty.
bool FileDiff::FlushHunk() {
  inHunk_ = false;
  ErrorInfo error;
  if (text_.Size() == 0) {
    // A name with a blank ends with a tab, so that the patch tools do not take
    // the part after the blank for a date.
    const char* end = rel_.find(' ') == std::string::npos ? "\n" : "\t\n";
    const std::string names = "--- " + DiffPathName("a/", rel_) + end + "+++ " + DiffPathName("b/", rel_) + end;
    if (!text_.Append(names, error)) return Fail(error);
  }
  // An empty range is named by the line before it.
  const auto range = [](std::int64_t start, std::int64_t count) {
    if (count == 1) return std::to_string(start);
    return std::to_string(count == 0 ? start - 1 : start) + "," + std::to_string(count);
  };
  const std::string header =
      "@@ -" + range(hunkOldStart_, hunkOldCount_) + " +" + range(hunkNewStart_, hunkNewCount_) + " @@\n";
  if (!text_.Append(header, error)) return Fail(error);
  std::vector<char>& buffer = spare_;
  // The body moves from hunk_ to text_ through spare_ in 64 KiB blocks, and hunk_ is then emptied
  // for the next hunk.
  for (std::int64_t at = 0; at < hunk_.Size();) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(hunk_.Size() - at, kReadChunk));
    if (!hunk_.Read(at, buffer.data(), n, error) || !text_.Append({buffer.data(), n}, error)) return Fail(error);
    at += static_cast<std::int64_t>(n);
  }
  hunk_.Clear();
  return true;
}

// --- DiffFile -----------------------------------------------------------------

bool DiffFile::Open(const std::string& path, ErrorInfo& error) {
  // The mode 0666 is reduced by the umask; the fstat records the device and inode that IsFile
  // compares.
  const int fd = CurrentFileOps().Open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || CurrentFileOps().Fstat(fd, &status_) != 0) {
    error = ErrorFromErrno(errno);
    if (fd >= 0) CurrentFileOps().Close(fd);
    return false;
  }
  fd_.Reset(fd);
  return true;
}

bool DiffFile::Append(const FileDiff& diff, ErrorInfo& error) {
  // Does nothing when no file is open or the diff has no text.
  if (!fd_.Valid() || !diff.HasText()) return true;
  const DiffSpool& text = diff.Text();
  std::vector<char> buffer(kReadChunk);
  for (std::int64_t at = 0; at < text.Size();) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(text.Size() - at, kReadChunk));
    if (!text.Read(at, buffer.data(), n, error) || !WriteAll(fd_.Get(), buffer.data(), n, error)) return false;
    at += static_cast<std::int64_t>(n);
  }
  return true;
}

bool DiffFile::Close(ErrorInfo& error) {
  if (!fd_.Valid()) return true;
  // A failing close is reported through errno.
  if (fd_.Close() != 0) {
    error = ErrorFromErrno(errno);
    return false;
  }
  return true;
}

// Device and inode identify the output file even when it is reached by another path.
bool DiffFile::IsFile(const struct stat& st) const {
  return fd_.Valid() && st.st_dev == status_.st_dev && st.st_ino == status_.st_ino;
}

}  // namespace trovix
