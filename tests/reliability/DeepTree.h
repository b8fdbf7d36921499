#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace trovix::test {

// Paths of deep trees can pass PATH_MAX, so these helpers go down one folder
// at a time from descriptors instead of handing whole paths to the system.

/// Opens a folder by a path of any length; -1 on failure.
inline int OpenDeepFolder(const std::string& path) {
  int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::size_t at = 0;
  while (fd >= 0 && at < path.size()) {
    const std::size_t slash = path.find('/', at);
    const std::string part = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    at = slash == std::string::npos ? path.size() : slash + 1;
    if (part.empty()) continue;
    const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  return fd;
}

/// Makes a chain of `levels` folders named "d" below top; returns the lowest one's path.
inline std::string MakeDeepTree(const std::string& top, int levels) {
  std::string path = top;
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < levels && fd >= 0; ++i) {
    mkdirat(fd, "d", 0755);
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    path += "/d";
  }
  if (fd >= 0) close(fd);
  return path;
}

/// Writes a file in a folder given by a path of any length.
inline void WriteAt(const std::string& folder, const std::string& name, const std::string& content) {
  const int dir = OpenDeepFolder(folder);
  const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t n = write(fd, content.data(), content.size());
    close(fd);
  }
  if (dir >= 0) close(dir);
}

/// Reads a file in a folder given by a path of any length.
inline std::string ReadAt(const std::string& folder, const std::string& name) {
  const int dir = OpenDeepFolder(folder);
  const int fd = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
  std::string content;
  char buffer[4096];
  ssize_t n;
  while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<std::size_t>(n));
  if (fd >= 0) close(fd);
  if (dir >= 0) close(dir);
  return content;
}

/// Cuts a chain made by MakeDeepTree into pieces of at most 500 levels, each
/// moved up to top, so that ordinary removal can reach every folder.
inline void ShortenDeepTree(const std::string& top, int levels) {
  const int topFd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string start = "d";
  for (int piece = 0; levels > 500 && topFd >= 0; ++piece, levels -= 500) {
    int fd = openat(topFd, start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 1; i < 500 && fd >= 0; ++i) {
      const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = next;
    }
    start = "piece" + std::to_string(piece);
    if (fd >= 0) {
      renameat(fd, "d", topFd, start.c_str());
      close(fd);
    }
  }
  if (topFd >= 0) close(topFd);
}

}  // namespace trovix::test
