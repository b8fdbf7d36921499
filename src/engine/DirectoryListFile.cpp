/*
 * Writes and reads the folder-list file. EncodeListLine and DecodeListLine turn a path into one
 * line and back. The writer buffers lines and writes them in 64 KiB batches, and the reader splits
 * the file back into lines. The writer's Open takes an exclusive flock on its file and keeps a
 * duplicate descriptor that a reader Adopts through TakeReadBack.
 */
#include "engine/DirectoryListFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/FileOps.h"

namespace trovix {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

bool NeedsEncoding(std::string_view folder) {
  // Example: "%a" is encoded as "%%25a", and "a\nb" as "%a%0Ab".
  return (!folder.empty() && folder.front() == '%') || folder.find_first_of("\r\n") != std::string_view::npos;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EncodeListLine(std::string_view folder) {
  if (!NeedsEncoding(folder)) return std::string(folder);
  std::string line = "%";
  for (const char c : folder) {
    if (c == '%')
      line += "%25";
    else if (c == '\r')
      line += "%0D";
    else if (c == '\n')
      line += "%0A";
    else
      line += c;
  }
  return line;
}

std::string DecodeListLine(std::string_view line) {
  // A '%' followed by two hex digits gives one byte; any other '%' after the first is kept as it
  // is.
  if (line.empty() || line.front() != '%') return std::string(line);
  std::string folder;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '%' && i + 2 < line.size() && HexValue(line[i + 1]) >= 0 && HexValue(line[i + 2]) >= 0) {
      folder += static_cast<char>(HexValue(line[i + 1]) * 16 + HexValue(line[i + 2]));
      i += 2;
    } else {
      folder += line[i];
    }
  }
  return folder;
}

bool DirectoryListWriter::Open(const std::string& path, ErrorInfo& error) {
  // Runs of the same user share the temporary folder. Each run holds a lock on
  // its own list for as long as it reads it, and never empties a locked one:
  // it takes the name over with a new file instead.
  for (int attempt = 0; attempt < 10 && fd_ < 0; ++attempt) {
    fd_ = CurrentFileOps().Open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error = ErrorFromErrno(errno);
      return false;
    }
    // When another run holds the lock, its file is unlinked and the next pass creates a new one
    // under the name; after ten such passes the open fails with EBUSY.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      CurrentFileOps().Close(fd_);
      fd_ = -1;
      CurrentFileOps().Unlink(path.c_str());
    }
  }
  if (fd_ < 0) {
    error = ErrorFromErrno(EBUSY);
    return false;
  }
  if (ftruncate(fd_, 0) != 0) {
    error = ErrorFromErrno(errno);
    ErrorInfo ignored;
    Close(ignored);
    return false;
  }
  if (readBack_ >= 0) CurrentFileOps().Close(readBack_);
  // The duplicate shares the open file, its offset and its flock lock, so the lock stays held
  // after Close for as long as the read-back descriptor is open.
  readBack_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  buffer_.clear();
  return true;
}

int DirectoryListWriter::TakeReadBack() {
  const int fd = readBack_;
  readBack_ = -1;
  return fd;
}

bool DirectoryListWriter::WriteLine(std::string_view folder, ErrorInfo& error) {
  buffer_ += EncodeListLine(folder);
  buffer_ += "\r\n";
  // Lines wait in memory until the buffer reaches 64 KiB, so a write failure may only show on a
  // later line or on Close.
  return buffer_.size() < kBufferSize || Flush(error);
}

bool DirectoryListWriter::Flush(ErrorInfo& error) {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = CurrentFileOps().Write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of nothing counts as EIO; on any failure the buffered lines are dropped.
    if (n <= 0) {
      error = ErrorFromErrno(n < 0 ? errno : EIO);
      buffer_.clear();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

bool DirectoryListWriter::Close(ErrorInfo& error) {
  if (fd_ < 0) return true;
  bool ok = Flush(error);
  if (CurrentFileOps().Close(fd_) != 0 && ok) {
    error = ErrorFromErrno(errno);
    ok = false;
  }
  fd_ = -1;
  return ok;
}

DirectoryListWriter::~DirectoryListWriter() {
  ErrorInfo ignored;
  Close(ignored);
  if (readBack_ >= 0) CurrentFileOps().Close(readBack_);
}

bool DirectoryListReader::Adopt(int fd, ErrorInfo& error) {
  fd_ = fd;
  // The writer left the shared offset at the end of the file, hence the seek to 0.
  if (fd_ < 0 || lseek(fd_, 0, SEEK_SET) != 0) {
    error = ErrorFromErrno(fd_ < 0 ? EBADF : errno);
    return false;
  }
  return true;
}

bool DirectoryListReader::Open(const std::string& path, ErrorInfo& error) {
  fd_ = CurrentFileOps().Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd_ < 0) {
    error = ErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool DirectoryListReader::Fill(ErrorInfo& error) {
  // Consumed bytes are dropped before up to 64 KiB more is read, so the buffer holds only the
  // unread rest plus one read.
  buffer_.erase(0, pos_);
  pos_ = 0;
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kBufferSize);
  ssize_t n;
  do {
    n = CurrentFileOps().Read(fd_, buffer_.data() + old, kBufferSize);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    buffer_.resize(old);
    error = ErrorFromErrno(errno);
    return false;
  }
  buffer_.resize(old + static_cast<std::size_t>(n));
  if (n == 0) eof_ = true;
  return true;
}

std::optional<std::string> DirectoryListReader::NextLine(ErrorInfo& error) {
  while (true) {
    const std::size_t lf = buffer_.find('\n', pos_);
    if (lf != std::string::npos) {
      std::size_t end = lf;
      // Either LF or CR LF ends a line. A last line without LF is returned at the end of the file,
      // and an empty file gives nothing at once.
      if (end > pos_ && buffer_[end - 1] == '\r') --end;
      std::string line = DecodeListLine(std::string_view(buffer_).substr(pos_, end - pos_));
      pos_ = lf + 1;
      return line;
    }
    if (eof_) {
      if (pos_ >= buffer_.size()) return std::nullopt;
      std::string line = DecodeListLine(std::string_view(buffer_).substr(pos_));
      pos_ = buffer_.size();
      return line;
    }
    if (!Fill(error)) return std::nullopt;
  }
}

DirectoryListReader::~DirectoryListReader() {
  if (fd_ >= 0) CurrentFileOps().Close(fd_);
}

}  // namespace trovix
