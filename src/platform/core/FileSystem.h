#pragma once

#include <dirent.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ErrorNumbers.h"

namespace trovix {

/// What a folder listing returns.
enum class EntryKind { Files, Folders };

/// Whether a listing keeps its folder open for the caller.
enum class KeepFolder { No, Open };

/// A folder kept open so that its files can be opened by name in it: as the
/// folder handle it was read with, or as a descriptor only.
class FolderHandle {
 public:
  explicit FolderHandle(DIR* dir) : dir_(dir), fd_(dirfd(dir)) {}
  explicit FolderHandle(int fd) : fd_(fd) {}
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  int Fd() const { return fd_; }

 private:
  DIR* dir_ = nullptr;
  int fd_ = -1;
};

/// The names of one folder, sorted, or the failure that stopped the listing.
struct FolderListing {
  std::vector<std::string> Names;
  /// Beside each name: whether the entry is a symbolic link (to a regular file;
  /// a listing of files only), so that a run can tell which names may lead to
  /// a file it reaches by another path as well.
  std::vector<bool> Links;
  bool Ok = true;
  ErrorInfo Error;
  /// With KeepFolder::Open, the folder that was listed, still open: its files
  /// can be opened by name in it without the system walking the whole path again.
  std::shared_ptr<const FolderHandle> Folder;

  /// The descriptor of the kept folder, or -1.
  int FolderFd() const { return Folder ? Folder->Fd() : -1; }
};

/// Lists the names in a folder: with Files, every regular file (or link to one)
/// whose name matches the pattern; with Folders, every real subfolder (links to
/// folders are never listed). Other entries (dangling links, link loops, FIFOs,
/// sockets, devices) and hidden names (beginning with '.') are never listed, and
/// one of them that cannot be examined never ends the listing. A folder that
/// cannot be opened gives Ok false with number 52 (76 for a missing folder's files).
FolderListing ListFolder(const std::string& folder, EntryKind kind, std::string_view pattern = "*",
                         KeepFolder keep = KeepFolder::No);

/// A folder's subfolders and its files, from one reading of the folder.
struct FoldersAndFiles {
  FolderListing Folders;
  FolderListing Files;
};

/// What ListFolder gives with Folders and with Files (for the pattern), from
/// one reading of the folder; keep applies to the files. When the reading
/// fails, both listings fail with what ListFolder with Folders would give.
FoldersAndFiles ListFoldersAndFiles(const std::string& folder, std::string_view pattern,
                                    KeepFolder keep = KeepFolder::No);

/// Opens a folder as a listing with KeepFolder::Open keeps it, as a descriptor
/// only (none: it cannot be opened).
std::shared_ptr<const FolderHandle> OpenFolder(const std::string& folder);

/// The private temporary folder with a trailing '/', created on first use with
/// mode 0700, or empty text when no safe folder is available.
std::string PrivateTempDirectory();

/// The folder of the running executable, with a trailing '/'.
std::string ProgramFolder();

/// True when path names an existing entry (without following a final link).
bool PathExists(const std::string& path);

}  // namespace trovix
