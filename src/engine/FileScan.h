#pragma once

// The scan shared by counting and replacing: opening a file for it, one read
// buffer reused from file to file, and the stream of a file's bytes through
// the matcher.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Matcher.h"
#include "engine/modFileSearch.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/FileOps.h"
#include "platform/core/UniqueFd.h"

namespace trovix {

// Blocks read per system call: 16 (64 KiB) for the start of a file, which is
// all of most files, then 64 (256 KiB, still small enough to stay in the
// processor's cache while it is scanned), a quarter of the calls on a large
// file. The scan still works block by block in effect, every byte position
// being examined once.
inline constexpr std::size_t kFirstBlocksPerRead = 16;
inline constexpr std::size_t kBlocksPerRead = 64;

/// Records a failure of the scan in the error slots; false, so that callers can return it.
bool FailScan(const ErrorInfo& error);

/// The matcher for findText, kept (per thread) while a run asks for the same text. A scan
/// holds on to its matcher, so that a scan started from inside it (through the
/// pending events) with another text cannot pull it away.
std::shared_ptr<const Matcher> CachedMatcher(std::string_view findText, CompareMode mode);

/// Opens a file for the scan: only a regular file is read, and opening never
/// waits (a FIFO or device must not hang the run). With folderFd, the file is
/// opened by its name in that folder. False with the error slots filled.
bool OpenForScan(const std::string& path, UniqueFd& fd, struct stat& st, int folderFd = -1);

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
  static inline thread_local std::unique_ptr<unsigned char[]> shared_;
  static inline thread_local std::size_t sharedSize_ = 0;
  static inline thread_local bool sharedInUse_ = false;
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
      if (fileOffset + static_cast<std::int64_t>(want) > nextEvent)
        want = static_cast<std::size_t>(nextEvent - fileOffset);
      if (fileOffset + static_cast<std::int64_t>(want) > length) want = static_cast<std::size_t>(length - fileOffset);
      const ssize_t n = CurrentFileOps().Read(fd, buf + have, want);
      if (n < 0) {
        if (errno == EINTR) continue;
        return FailScan(ErrorFromErrno(errno));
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

}  // namespace trovix
