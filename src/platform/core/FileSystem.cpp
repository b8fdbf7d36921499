#include "platform/core/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/FileOps.h"
#include "platform/core/Wildcard.h"

namespace trovix {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// What an entry of a folder is to a run.
enum class Kind { Skip, File, Folder };

// Classifies an entry without following a link first; a link is followed only
// to learn whether it leads to a regular file. Folders are real folders only (a
// link to one is never descended); files are regular files and links to them.
// Everything else (dangling links, link loops, FIFOs, sockets, devices, entries
// that vanished meanwhile) is skipped: a failure to look at one entry must not
// end the listing of the rest.
Kind Classify(int dirFd, const dirent* e, bool& link) {
  unsigned char type = e->d_type;
  struct stat st {};
  if (type == DT_UNKNOWN) {
    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Skip;
    if (S_ISDIR(st.st_mode)) {
      type = DT_DIR;
    } else if (S_ISREG(st.st_mode)) {
      type = DT_REG;
    } else if (S_ISLNK(st.st_mode)) {
      type = DT_LNK;
    }
  }
  Kind kind = Kind::Skip;
  if (type == DT_DIR) {
    kind = Kind::Folder;
  } else if (type == DT_REG) {
    kind = Kind::File;
  } else if (type == DT_LNK && fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
    kind = Kind::File;
  }
  link = type == DT_LNK;
  return kind;
}

}  // namespace

namespace {

using Entries = std::vector<std::pair<std::string, bool>>;

// Reads a whole folder; each entry that is not hidden goes to take(fd, entry)
// (fd: the folder's). False, with the listing's error set, when the reading failed.
template <typename Take>
bool ReadFolder(DIR* dir, FolderListing& listing, Take&& take) {
  const int fd = dirfd(dir);
  while (true) {
    errno = 0;
    const dirent* e = CurrentFileOps().ReadDir(dir);
    if (e == nullptr) {
      if (errno == 0) return true;
      listing.Ok = false;
      listing.Error = ErrorFromErrno(errno);
      return false;
    }
    if (e->d_name[0] == '\0' || e->d_name[0] == '.') continue;
    take(fd, e);
  }
}

// The listing's names and links from entries, sorted.
void Fill(FolderListing& listing, Entries& entries) {
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
  listing.Names.reserve(entries.size());
  listing.Links.reserve(entries.size());
  for (auto& [name, link] : entries) {
    listing.Names.push_back(std::move(name));
    listing.Links.push_back(link);
  }
}

std::unique_ptr<DIR, DirCloser> Open(const std::string& folder) {
  return std::unique_ptr<DIR, DirCloser>(CurrentFileOps().OpenDir(folder.empty() ? "." : folder.c_str()));
}

}  // namespace

FolderListing ListFolder(const std::string& folder, EntryKind kind, std::string_view pattern, KeepFolder keep) {
  FolderListing listing;
  std::unique_ptr<DIR, DirCloser> dir = Open(folder);
  if (!dir) {
    const int err = errno;
    listing.Ok = false;
    listing.Error = ErrorFromNumber(ErrorNumber::BadFileName);
    if (err == ENOENT || err == ENOTDIR) listing.Error = ErrorFromNumber(ErrorNumber::PathNotFound);
    if (kind == EntryKind::Folders) listing.Error = ErrorFromNumber(ErrorNumber::BadFileName);
    return listing;
  }
  const Kind wanted = kind == EntryKind::Folders ? Kind::Folder : Kind::File;
  Entries entries;
  const bool read = ReadFolder(dir.get(), listing, [&](int fd, const dirent* e) {
    const std::string_view name(e->d_name);
    // The name is matched first: most entries of a large folder are not asked for.
    if (kind == EntryKind::Files && !MatchesWildcard(name, pattern)) return;
    bool link = false;
    if (Classify(fd, e, link) == wanted) entries.emplace_back(name, link);
  });
  if (!read) return listing;
  Fill(listing, entries);
  if (keep == KeepFolder::Open) listing.Folder = std::make_shared<const FolderHandle>(dir.release());
  return listing;
}

FoldersAndFiles ListFoldersAndFiles(const std::string& folder, std::string_view pattern, KeepFolder keep) {
  FoldersAndFiles both;
  std::unique_ptr<DIR, DirCloser> dir = Open(folder);
  if (!dir) {
    both.Folders.Ok = false;
    both.Folders.Error = ErrorFromNumber(ErrorNumber::BadFileName);
    both.Files = both.Folders;
    return both;
  }
  Entries folders;
  Entries files;
  const bool read = ReadFolder(dir.get(), both.Folders, [&](int fd, const dirent* e) {
    bool link = false;
    const Kind kind = Classify(fd, e, link);
    if (kind == Kind::Folder) folders.emplace_back(e->d_name, false);
    if (kind == Kind::File && MatchesWildcard(e->d_name, pattern)) files.emplace_back(e->d_name, link);
  });
  if (!read) {
    both.Files = both.Folders;
    return both;
  }
  Fill(both.Folders, folders);
  Fill(both.Files, files);
  if (keep == KeepFolder::Open) {
    // Kept as a descriptor only: the folder handle's reading buffer is released here
    // and now, on the thread that made it, not by whichever thread lets go of the folder last.
    const int fd = fcntl(dirfd(dir.get()), F_DUPFD_CLOEXEC, 0);
    both.Files.Folder =
        fd >= 0 ? std::make_shared<const FolderHandle>(fd) : std::make_shared<const FolderHandle>(dir.release());
  }
  return both;
}

std::shared_ptr<const FolderHandle> OpenFolder(const std::string& folder) {
  const int fd = CurrentFileOps().OpenFolder(folder.empty() ? "." : folder.c_str());
  if (fd < 0) return nullptr;
  return std::make_shared<const FolderHandle>(fd);
}

FolderHandle::~FolderHandle() {
  if (dir_ != nullptr) {
    closedir(dir_);
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::string PrivateTempDirectory() {
  const char* env = std::getenv("TMPDIR");
  std::string base = (env != nullptr && env[0] == '/') ? env : "/tmp";
  if (base.back() != '/') base.push_back('/');
  const uid_t uid = geteuid();
  const std::string dir = base + "trovix-" + std::to_string(uid);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return {};
  // Only a real folder of ours that nobody else can enter is safe for scratch files.
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0) return {};
  return dir + "/";
}

std::string ProgramFolder() {
  std::string buffer(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return "./";
  buffer.resize(static_cast<std::size_t>(n));
  const std::size_t slash = buffer.rfind('/');
  return slash == std::string::npos ? std::string("./") : buffer.substr(0, slash + 1);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace trovix
