#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ErrorNumbers.h"

namespace trovix {

/// The folder-list file of a run: one folder path per line, each line ending
/// with CR LF. A path that a line cannot carry as it is (one holding CR or LF,
/// or beginning with '%') is written as '%' and the path with '%', CR and LF
/// percent-encoded, so every listed folder reads back exactly.
class DirectoryListWriter {
 public:
  /// Creates or truncates the file, never following a symbolic link. A file of
  /// that name that another run still uses is left to it: its name is taken
  /// over by a new file.
  bool Open(const std::string& path, ErrorInfo& error);
  bool WriteLine(std::string_view folder, ErrorInfo& error);
  /// Writes what is buffered and closes the file; safe to call twice.
  bool Close(ErrorInfo& error);
  bool IsOpen() const { return fd_ >= 0; }
  /// A descriptor for reading back exactly the file written here, whatever
  /// happens to its name meanwhile; -1 when none. The caller owns it.
  int TakeReadBack();
  ~DirectoryListWriter();

 private:
  bool Flush(ErrorInfo& error);
  int fd_ = -1;
  int readBack_ = -1;
  std::string buffer_;
};

/// Reads the folder-list file back, line by line.
class DirectoryListReader {
 public:
  bool Open(const std::string& path, ErrorInfo& error);
  /// Reads from the beginning of an open descriptor (see TakeReadBack), which it then owns.
  bool Adopt(int fd, ErrorInfo& error);
  /// The next folder, or nothing at the end; a read failure fills error.
  std::optional<std::string> NextLine(ErrorInfo& error);
  ~DirectoryListReader();

 private:
  bool Fill(ErrorInfo& error);
  int fd_ = -1;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool eof_ = false;
};

/// The line that carries a folder path, without its CR LF.
std::string EncodeListLine(std::string_view folder);
/// The folder path a line carries.
std::string DecodeListLine(std::string_view line);

}  // namespace trovix
