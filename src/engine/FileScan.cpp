/*
 * Helpers of the scan. FailScan stores an error in LastError and returns false. CachedMatcher
 * rebuilds the per-thread matcher only when the text or mode changes. OpenForScan opens a file
 * relative to a folder descriptor when one is given.
 */
#include "engine/FileScan.h"

#include <fcntl.h>

#include "platform/core/CodePage.h"

namespace trovix {

bool FailScan(const ErrorInfo& error) {
  LastError() = error;
  return false;
}

std::shared_ptr<const Matcher> CachedMatcher(std::string_view findText, CompareMode mode) {
  thread_local std::string cachedText;
  thread_local CompareMode cachedMode = CompareMode::Binary;
  thread_local std::shared_ptr<const Matcher> cached;
  if (!cached || cachedText != findText || cachedMode != mode) {
    // The find text is converted from UTF-8 to the system code page before matching.
    cached = std::make_shared<const Matcher>(CodePage::System().FromUtf8(findText), mode);
    cachedText.assign(findText);
    cachedMode = mode;
  }
  return cached;
}

bool OpenForScan(const std::string& path, UniqueFd& fd, struct stat& st, int folderFd) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const std::size_t slash = path.rfind('/');
  // With folderFd, only the name after the last slash is opened in that folder.
  const int raw = folderFd >= 0 && slash != std::string::npos
                      ? CurrentFileOps().OpenAt(folderFd, path.c_str() + slash + 1, path.c_str(), kFlags, 0)
                      : CurrentFileOps().Open(path.c_str(), kFlags, 0);
  if (raw < 0) return FailScan(ErrorFromErrno(errno));
  fd.Reset(raw);
  if (CurrentFileOps().Fstat(raw, &st) != 0) return FailScan(ErrorFromErrno(errno));
  if (!S_ISREG(st.st_mode)) return FailScan(ErrorFromNumber(ErrorNumber::PathFileAccessError));
  return true;
}

}  // namespace trovix
