#include "engine/modFileSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/FileScan.h"
#include "engine/Matcher.h"
#include "platform/core/CodePage.h"
#include "platform/core/FileOps.h"
#include "platform/core/ReplacementFile.h"

namespace trovix {

namespace {

// The rewritten content of one file on its way to its replacement file, and
// to whoever follows the changes. A dry run makes no replacement file: every
// check a rewrite makes before writing is made, and nothing is written.
class Rewrite {
 public:
  Rewrite(int sourceFd, const struct stat& st, std::string target, const FileScanOptions& options)
      : sourceFd_(sourceFd), st_(st), target_(std::move(target)), options_(options) {}

  // Opens the replacement file and writes the file's first `upTo` bytes into it.
  bool Begin(const std::string& filePath, std::int64_t upTo) {
    // A file whose owner may not write it is not rewritten, not even by root.
    if ((st_.st_mode & S_IWUSR) == 0) return FailScan(ErrorFromNumber(ErrorNumber::PathFileAccessError));
    ErrorInfo error;
    if (options_.DryRun) {
      // The replacement file would be made beside the target: its folder must take new files.
      const std::size_t slash = target_.rfind('/');
      const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
      if (access(folder.c_str(), W_OK | X_OK) != 0) return FailScan(ErrorFromErrno(errno));
    } else if (!out_.Open(target_, error)) {
      return FailScan(error);
    }
    if (options_.Changes != nullptr) {
      if (!options_.Changes->BeginFile(filePath, sourceFd_, st_.st_size)) return false;
      sinkOpen_ = true;
    }
    if (options_.DryRun && options_.Changes == nullptr) return true;
    std::vector<char> chunk(64 * 1024);
    for (std::int64_t at = 0; at < upTo;) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::int64_t>(upTo - at, static_cast<std::int64_t>(chunk.size())));
      const ssize_t n = CurrentFileOps().Pread(sourceFd_, chunk.data(), want, at);
      if (n < 0) {
        if (errno == EINTR) continue;
        return FailScan(ErrorFromErrno(errno));
      }
      if (n == 0) return FailScan(ErrorFromNumber(ErrorNumber::PathFileAccessError));  // the file shrank under us
      if (!Emit(chunk.data(), static_cast<std::size_t>(n))) return false;
      at += n;
    }
    return true;
  }
  ~Rewrite() {
    if (sinkOpen_) options_.Changes->AbandonFile();
  }
  Rewrite(const Rewrite&) = delete;
  Rewrite& operator=(const Rewrite&) = delete;

  // Bytes that stay as they are.
  bool Emit(const char* data, std::size_t size) {
    if (sinkOpen_ && !options_.Changes->Same(data, size)) return false;
    return Write(data, size);
  }

  // An occurrence: oldData is dropped, newData takes its place.
  bool Replace(const char* oldData, std::size_t oldSize, const std::string& newData) {
    if (sinkOpen_ && !options_.Changes->Change(oldData, oldSize, newData.data(), newData.size())) return false;
    return Write(newData.data(), newData.size());
  }

  // Puts the new content in place with the file's owner and permission bits,
  // unless the file changed while it was read. `written` names the new file
  // (in a dry run: the file as it is).
  bool Commit(struct stat& written) {
    // The follower has every change before the file is put in place; should the
    // commit then fail, it is told that the file stayed as it was.
    if (sinkOpen_) {
      sinkOpen_ = false;
      if (!options_.Changes->EndFile()) return false;
      sinkOpen_ = !options_.DryRun;
    }
    if (options_.DryRun) {
      written = st_;
      return true;
    }
    CommitTerms terms{.Mode = st_.st_mode,
                      .KeepOwner = true,
                      .Owner = st_.st_uid,
                      .Group = st_.st_gid,
                      .SourceFd = sourceFd_,
                      .SourceStatus = st_};
    if (options_.Journal != nullptr) {
      terms.BeforeRename = [this](const struct stat& next, ErrorInfo& error) {
        return options_.Journal->Record(target_, sourceFd_, st_, next, error);
      };
    }
    ErrorInfo error;
    if (!out_.Commit(terms, written, error)) return FailScan(error);
    sinkOpen_ = false;
    return true;
  }

 private:
  bool Write(const char* data, std::size_t size) {
    if (options_.DryRun) return true;
    ErrorInfo error;
    return out_.Write(data, size, error) || FailScan(error);
  }

  int sourceFd_;
  struct stat st_;
  std::string target_;
  const FileScanOptions& options_;
  ReplacementFile out_;
  bool sinkOpen_ = false;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file a replacement rewrites, resolved: the file itself, or the target of
// a link, and only when it lies inside the root folder. Checking every file, not
// only links, keeps a folder that was swapped for a link after the walk listed
// it from steering the run outside. The file must also still be the one that is
// being read (opened: its status), so that what is written back comes from the
// file it replaces. Empty with LastError() filled when the file must not be
// rewritten.
std::string RewriteTarget(const std::string& filePath, const std::string& rootFolder, const struct stat& opened) {
  struct stat lst {};
  if (CurrentFileOps().Lstat(filePath.c_str(), &lst) != 0) {
    FailScan(ErrorFromErrno(errno));
    return {};
  }
  const bool link = S_ISLNK(lst.st_mode);
  if (!link && !SameFile(lst, opened)) {
    FailScan(ErrorFromNumber(ErrorNumber::PathFileAccessError));
    return {};
  }
  if (rootFolder.empty()) {
    if (!link) return filePath;
    FailScan(ErrorFromNumber(ErrorNumber::PathFileAccessError));
    return {};
  }
  char resolved[PATH_MAX];
  char root[PATH_MAX];
  if (realpath(filePath.c_str(), resolved) == nullptr || realpath(rootFolder.c_str(), root) == nullptr) {
    FailScan(ErrorFromErrno(errno));
    return {};
  }
  std::string rootText(root);
  if (rootText.back() != '/') rootText.push_back('/');
  const std::string target(resolved);
  if (target.compare(0, rootText.size(), rootText) != 0) {
    FailScan(ErrorFromNumber(ErrorNumber::PathFileAccessError));
    return {};
  }
  struct stat resolvedStatus {};
  if (link && (CurrentFileOps().Lstat(target.c_str(), &resolvedStatus) != 0 || !SameFile(resolvedStatus, opened))) {
    FailScan(ErrorFromNumber(ErrorNumber::PathFileAccessError));
    return {};
  }
  return target;
}

// The path with every link and "." or ".." resolved (as given when that fails).
std::string ResolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace

ErrorInfo& LastError() {
  // One slot per thread: a scan on another thread never writes over this one's.
  thread_local ErrorInfo slots;
  return slots;
}

std::int64_t CountInFile(std::string_view findText, const std::string& filePath, std::int32_t compareMode,
                         const FileScanOptions& options) {
  if (options.ProcessEvents) options.ProcessEvents();
  const std::shared_ptr<const Matcher> held = CachedMatcher(findText, CompareModeFromValue(compareMode));
  const Matcher& matcher = *held;
  UniqueFd fd;
  struct stat st {};
  if (!OpenForScan(filePath, fd, st, options.FolderFd)) return -1;
  if (matcher.Length() == 0) return 0;
  std::int64_t count = 0;
  const bool ok = StreamFile(
      fd.Get(), st.st_size, matcher, options.ProcessEvents,
      [&](std::int64_t, const unsigned char*, std::int64_t) {
        ++count;
        return true;
      },
      [](std::int64_t, const unsigned char*, std::int64_t) { return true; });
  return ok ? count : -1;
}

std::int64_t ReplaceInFile(std::string_view findText, std::string_view replaceText, const std::string& filePath,
                           std::int32_t compareMode, const FileScanOptions& options) {
  if (options.ProcessEvents) options.ProcessEvents();
  const std::shared_ptr<const Matcher> held = CachedMatcher(findText, CompareModeFromValue(compareMode));
  const Matcher& matcher = *held;
  const std::string replacement = CodePage::System().FromUtf8(replaceText);
  UniqueFd fd;
  struct stat st {};
  if (!OpenForScan(filePath, fd, st, options.FolderFd)) return -1;
  const std::int64_t m = static_cast<std::int64_t>(matcher.Length());
  if (m == 0) return 0;
  if (options.Rewritten != nullptr && options.Rewritten->Contains(st.st_dev, st.st_ino) &&
      (!options.DryRun || options.Rewritten->ContainsPath(ResolvedPath(filePath)))) {
    return 0;
  }

  std::unique_ptr<Rewrite> active;
  std::int64_t count = 0;
  std::int64_t next = 0;  // the first byte not yet written or dropped
  const auto emitUpTo = [&](const unsigned char* buf, std::int64_t base, std::int64_t upTo) {
    if (upTo <= next) return true;
    if (options.DryRun && options.Changes == nullptr) {
      next = upTo;
      return true;
    }
    const bool ok =
        active->Emit(reinterpret_cast<const char*>(buf + (next - base)), static_cast<std::size_t>(upTo - next));
    next = upTo;
    return ok;
  };
  const bool ok = StreamFile(
      fd.Get(), st.st_size, matcher, options.ProcessEvents,
      [&](std::int64_t position, const unsigned char* buf, std::int64_t base) {
        if (!active) {
          const std::string target = RewriteTarget(filePath, options.RootFolder, st);
          if (target.empty()) return false;
          active = std::make_unique<Rewrite>(fd.Get(), st, target, options);
          if (!active->Begin(filePath, base)) return false;
          next = base;
        }
        // Bytes between occurrences pass; bytes inside one are dropped.
        if (!emitUpTo(buf, base, position)) return false;
        // Of an occurrence that overlaps the one before, only its bytes past that one are dropped here.
        const std::int64_t dropFrom = std::max(next, position);
        if (!active->Replace(reinterpret_cast<const char*>(buf + (dropFrom - base)),
                             static_cast<std::size_t>(position + m - dropFrom), replacement)) {
          return false;
        }
        next = std::max(next, position + m);
        ++count;
        return true;
      },
      [&](std::int64_t base, const unsigned char* buf, std::int64_t upTo) {
        return !active || emitUpTo(buf, base, upTo);
      });
  if (!ok) return -1;
  if (count == 0) return 0;
  struct stat written {};
  if (!active->Commit(written)) return -1;
  if (options.Rewritten != nullptr) {
    options.Rewritten->Add(written.st_dev, written.st_ino);
    if (options.DryRun) options.Rewritten->AddPath(ResolvedPath(filePath));
  }
  return count;
}

void DeleteFileQuietly(const std::string& path) { CurrentFileOps().Unlink(path.c_str()); }

namespace {

// Where a text file given by path is written and on what terms: through a
// symbolic link, its target (the link stays); an existing file keeps its mode
// and owner, and one that is not a regular file or is read-only is refused
// (number 75). lstatErrno receives the failure of looking at the file (0: it
// exists, ENOENT: a new file).
std::string TextFileTarget(const std::string& givenPath, CommitTerms& terms, ErrorInfo& failure, int& lstatErrno) {
  std::string path = givenPath;
  struct stat st {};
  char resolved[PATH_MAX];
  if (CurrentFileOps().Lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      realpath(path.c_str(), resolved) != nullptr) {
    path = resolved;
  }
  terms = CommitTerms{.Mode = DefaultFileMode()};
  lstatErrno = CurrentFileOps().Lstat(path.c_str(), &st) == 0 ? 0 : errno;
  // A dangling link is replaced like a missing file.
  if (lstatErrno == 0 && S_ISLNK(st.st_mode)) lstatErrno = ENOENT;
  if (lstatErrno == 0) {
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
      failure = ErrorFromNumber(ErrorNumber::PathFileAccessError);
    }
    terms.Mode = st.st_mode;
    terms.KeepOwner = true;
    terms.Owner = st.st_uid;
    terms.Group = st.st_gid;
  }
  return path;
}

}  // namespace

bool WriteTextFile(const std::string& givenPath, std::string_view text, ErrorInfo* error) {
  std::string bytes = CodePage::System().FromUtf8(text);
  bytes.append("\r\n");
  ErrorInfo failure;
  CommitTerms terms;
  int lstatErrno = 0;
  const std::string path = TextFileTarget(givenPath, terms, failure, lstatErrno);
  ReplacementFile out;
  struct stat written {};
  const bool ok = failure.Number == 0 && out.Open(path, failure) && out.Write(bytes.data(), bytes.size(), failure) &&
                  out.Commit(terms, written, failure);
  if (!ok && error != nullptr) *error = failure;
  return ok;
}

bool CanWriteTextFile(const std::string& givenPath, ErrorInfo& error) {
  CommitTerms terms;
  int lstatErrno = 0;
  const std::string path = TextFileTarget(givenPath, terms, error, lstatErrno);
  if (error.Number != 0) return false;
  if (lstatErrno != 0 && lstatErrno != ENOENT) {
    error = ErrorFromErrno(lstatErrno);
    return false;
  }
  // The new content is made beside the file: its folder must take new files.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    error = errno == ENOENT ? ErrorFromNumber(ErrorNumber::PathNotFound) : ErrorFromErrno(errno);
    return false;
  }
  return true;
}

}  // namespace trovix
