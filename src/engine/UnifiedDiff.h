#pragma once

// The unified diff of a replacing run: each file's changes turned into hunks
// as the replacement streams them (FileDiff), and the output file the hunks of
// every file are appended to, file by file, in the order the files are logged
// (DiffFile).

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/modFileSearch.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/UniqueFd.h"

namespace trovix {

/// The bytes a spool keeps in memory before it moves them to a temporary file.
inline constexpr std::size_t kDiffSpoolMemory = std::size_t{1} << 20;

/// The lines of context around each change, and the number of unchanged lines
/// between two changes below which they share one hunk.
inline constexpr int kDiffContextLines = 3;
inline constexpr int kDiffHunkGap = 2 * kDiffContextLines + 1;

/// Bytes written once, in order, and read back: in memory up to a limit, then
/// in an unlinked file of the private temporary folder (gone with the process).
class DiffSpool {
 public:
  explicit DiffSpool(std::size_t memoryLimit = kDiffSpoolMemory) : memoryLimit_(memoryLimit) {}
  bool Append(std::string_view bytes, ErrorInfo& error);
  std::int64_t Size() const { return size_; }
  /// Reads size bytes from offset (which must lie within the spool).
  bool Read(std::int64_t offset, char* buffer, std::size_t size, ErrorInfo& error) const;
  /// Writes what waits in the buffer to the file.
  bool Flush(ErrorInfo& error) const;
  /// Empties the spool; a temporary file is kept for the next use.
  void Clear();
  /// Empties the spool and gives its memory and temporary file back.
  void Release();

 private:
  std::size_t memoryLimit_;
  std::string memory_;
  UniqueFd file_;
  bool spilled_ = false;         // the bytes are in the file
  mutable std::string pending_;  // bytes on their way to the file
  std::int64_t size_ = 0;
};

/// The path in a diff's file names: prefix + rel, quoted the way the patch
/// tools read it back (in double quotes with C escapes when it holds a control
/// character, a quote, a backslash or a byte outside ASCII).
std::string DiffPathName(std::string_view prefix, std::string_view rel);

/// One file's part of the diff, built from the changes of its replacement:
/// "--- a/REL", "+++ b/REL" and the hunks, or the line "Binary files a/REL and
/// b/REL differ" for a file with a NUL byte in its first 8 KiB. REL is the path
/// below the run's root folder (of a symbolic link: of its target, the file the
/// replacement rewrites). Lines touched by a change form a group (its old
/// lines as '-' lines, then its new lines as '+' lines); three lines of context
/// surround each group, and groups fewer than seven unchanged lines apart share
/// a hunk. A group whose new lines are its old lines is left out.
///
/// Memory: the old lines are read back from the file itself (context included),
/// and only the new lines of the group being built, the hunk being built and the
/// finished text are kept, each in a DiffSpool of at most memoryLimit bytes
/// (beyond that in a temporary file): at most three times memoryLimit plus
/// 64 KiB buffers (two for reading, one per spool for writing), whatever the size of the file or the length of its
/// lines.
class FileDiff final : public ChangeSink {
 public:
  /// rootFolder: the run's root; every file reaching BeginFile lies below it.
  explicit FileDiff(std::string rootFolder, std::size_t memoryLimit = kDiffSpoolMemory);

  bool BeginFile(const std::string& filePath, int fd, std::int64_t length) override;
  bool Same(const char* data, std::size_t size) override;
  bool Change(const char* oldData, std::size_t oldSize, const char* newData, std::size_t newSize) override;
  bool EndFile() override;
  void AbandonFile() override;

  /// True when the file's diff is complete (EndFile succeeded) and not empty.
  bool HasText() const { return complete_ && text_.Size() > 0; }
  /// The diff's text (empty unless HasText()).
  const DiffSpool& Text() const { return text_; }

 private:
  // An unchanged line: where it lies in the file and its numbers in the old and the new content.
  struct Line {
    std::int64_t Offset;
    std::int64_t Length;
    std::int64_t OldNumber;
    std::int64_t NewNumber;
  };

  bool Fail(const ErrorInfo& error);
  bool UnchangedLine(const Line& line);
  bool CloseGroup(std::int64_t oldEnd);
  bool GroupIsUnchanged(std::int64_t oldEnd, bool& unchanged);
  bool WriteContext(const Line& line);
  // Writes the old file's bytes [from, to) as lines with the given prefix; lines receives their number.
  bool WriteFileLines(char prefix, std::int64_t from, std::int64_t to, std::int64_t& lines);
  bool WriteSpoolLines(char prefix, const DiffSpool& spool, std::int64_t& lines);
  // Appends bytes to the hunk, each line that starts among them getting the prefix.
  bool AppendPrefixed(char prefix, const char* p, std::size_t size, bool& atLineStart, std::int64_t& lines);
  bool CopyFileRange(std::int64_t from, std::int64_t to, DiffSpool& into);
  // Points data at the file's bytes [offset, offset + size), size at most 64 KiB, read through a cache of one block.
  bool OldBytes(std::int64_t offset, std::size_t size, const char*& data);
  bool FlushHunk();

  std::string root_;
  std::string rel_;
  int fd_ = -1;
  std::int64_t length_ = 0;
  bool binary_ = false;
  bool anyChange_ = false;  // a binary file: some occurrence was replaced by different bytes
  bool complete_ = false;

  std::int64_t oldPos_ = 0;         // bytes of the old content passed on so far
  std::int64_t oldLinesDone_ = 0;   // line ends among them
  std::int64_t newLinesDone_ = 0;   // line ends of the new content passed on
  std::int64_t lineStart_ = 0;      // where the current line began (both contents were at a line start)
  std::int64_t lineOldNumber_ = 1;  // its numbers
  std::int64_t lineNewNumber_ = 1;
  bool lineTouched_ = false;  // a change fell into the current line

  bool inGroup_ = false;
  std::int64_t groupStart_ = 0;
  std::int64_t groupOldFirst_ = 0;
  std::int64_t groupNewFirst_ = 0;
  DiffSpool groupNew_;  // the group's new lines so far

  std::deque<Line> before_;  // the last unchanged lines before the next hunk (up to three)
  std::vector<Line> after_;  // the unchanged lines after the hunk's last group
  bool inHunk_ = false;
  std::int64_t hunkOldStart_ = 0;
  std::int64_t hunkNewStart_ = 0;
  std::int64_t hunkOldCount_ = 0;
  std::int64_t hunkNewCount_ = 0;
  DiffSpool hunk_;  // the body of the hunk being built

  DiffSpool text_;
  std::vector<char> chunk_;  // reads of the file: the cached block
  std::int64_t cacheStart_ = 0;
  std::int64_t cacheSize_ = 0;
  std::vector<char> spare_;  // reads of the spools
};

/// The output file of a diff: created (or emptied) when opened, like a shell's
/// redirection, and written file by file.
class DiffFile {
 public:
  bool Open(const std::string& path, ErrorInfo& error);
  /// Appends the file's diff (nothing when it has none).
  bool Append(const FileDiff& diff, ErrorInfo& error);
  bool Close(ErrorInfo& error);
  bool IsOpen() const { return fd_.Valid(); }
  /// True when st is the output file itself.
  bool IsFile(const struct stat& st) const;

 private:
  UniqueFd fd_;
  struct stat status_ {};
};

}  // namespace trovix
