/*
 * Reads a whole regular file through a POSIX descriptor that FileDescriptor closes on every return
 * path. Open, stat and read failures become the program's errors. Also tests whether the start of
 * a byte string holds a NUL.
 */
#include "platform/widgets/richtext/RichTextFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace trovix {

namespace {

// Owns one descriptor and closes it when destroyed; a negative value from a failed open is never
// closed. Copying is deleted so that only one object closes a descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadFileBytes(const QString& path, std::string& bytes, ErrorInfo& error) {
  const QByteArray name = QFile::encodeName(path);
  // Non-blocking, so that opening a named pipe does not wait for a writer.
  const FileDescriptor file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) {
    error = ErrorFromErrno(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) {
    error = ErrorFromErrno(errno);
    return false;
  }
  // A folder reports EISDIR; other files that are not regular, such as pipes, devices and sockets,
  // get BadFileName.
  if (S_ISDIR(st.st_mode)) {
    error = ErrorFromErrno(EISDIR);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = ErrorFromNumber(ErrorNumber::BadFileName);
    return false;
  }
  bytes.clear();
  // st_size only sizes the reservation; the loop reads until read returns 0, not a fixed count of
  // st_size bytes.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is retried.
      if (errno == EINTR) continue;
      error = ErrorFromErrno(errno);
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

bool LooksLikeText(std::string_view bytes) {
  // substr clamps to the string's length, so input shorter than TextSniffLength is checked whole
  // and empty input counts as text.
  return bytes.substr(0, TextSniffLength).find('\0') == std::string_view::npos;
}

}  // namespace trovix
