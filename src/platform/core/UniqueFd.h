#pragma once

#include "platform/core/FileOps.h"

namespace trovix {

/// Owns one file descriptor and closes it (through the file operations in
/// force) when it goes out of scope.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }

  /// Closes the descriptor held, if any, and takes fd instead.
  void Reset(int fd = -1) {
    if (fd_ >= 0) CurrentFileOps().Close(fd_);
    fd_ = fd;
  }

  /// Gives the descriptor up without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  /// Closes the descriptor and returns the close's own result: a write error
  /// the system reports only then must not go unseen.
  int Close() {
    const int result = fd_ >= 0 ? CurrentFileOps().Close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_ = -1;
};

}  // namespace trovix
