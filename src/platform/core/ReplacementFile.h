#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/ErrorNumbers.h"
#include "platform/core/UniqueFd.h"

namespace trovix {

/// What a new content must carry over, and what must still hold, when it
/// takes the place of a file.
struct CommitTerms {
  /// Permission bits of the new file.
  mode_t Mode = 0644;
  /// Give the new file this owner and group (only when running as root).
  bool KeepOwner = false;
  uid_t Owner = 0;
  gid_t Group = 0;
  /// The file the new content was made from, still open (-1: none). Its
  /// length and modification time must be those of SourceStatus at the
  /// moment of the rename, else another program changed it meanwhile and the
  /// new content is not put in place (number 75).
  int SourceFd = -1;
  struct stat SourceStatus {};
  /// Called after every check has passed, just before the rename, with the
  /// new file's status; false (error filled) leaves the target untouched.
  std::function<bool(const struct stat& written, ErrorInfo& error)> BeforeRename = {};
};

/// A new content for a file, written to a uniquely named hidden scratch file
/// beside it (".~~temprpl.<random>.tvq", opened without following links) and
/// renamed over the file in one step: whenever the program stops, the file
/// holds either its old or its new content. Until Commit succeeds, the scratch
/// file is removed when the object goes away, and the file is untouched.
/// Failures are reported through the ErrorInfo given, never a shared slot.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  /// Creates the scratch file in the folder of target.
  bool Open(const std::string& target, ErrorInfo& error);
  bool IsOpen() const { return scratch_.Valid(); }

  /// Appends bytes (buffered).
  bool Write(const char* data, std::size_t size, ErrorInfo& error);

  /// Flushes, gives the scratch file the terms' mode (and owner), checks the
  /// source, and renames it over the target. `written` receives the new file's
  /// status (its device and inode name the new content).
  bool Commit(const CommitTerms& terms, struct stat& written, ErrorInfo& error);

  /// Removes the scratch file, leaving the target as it was.
  void Abandon();

 private:
  bool Flush(ErrorInfo& error);

  std::string target_;
  std::string scratchPath_;
  UniqueFd scratch_;
  std::vector<char> buffer_;
};

/// Writes all of data to fd, going on after partial writes and interruptions.
bool WriteAll(int fd, const char* data, std::size_t size, ErrorInfo& error);

/// The permission bits a new file gets from the process's umask.
mode_t DefaultFileMode();

}  // namespace trovix
