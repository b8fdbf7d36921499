#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/modFileSearch.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/UniqueFd.h"

namespace trovix {

/// The folder that keeps the journals of this user's replacing runs:
/// $XDG_STATE_HOME/trovix/undo, else ~/.local/state/trovix/undo. Empty when
/// neither a state folder nor a home folder is known.
std::string DefaultUndoFolder();

/// What a file looked like at one moment: enough to tell whether it is still
/// the same file with the same content.
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;

  static FileIdentity Of(const struct stat& st);
  bool SameFile(const struct stat& st) const;    // device and inode
  bool SameStatus(const struct stat& st) const;  // size and modification time
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// One rewritten file as its journal keeps it.
struct UndoRecord {
  std::uint64_t Number = 0;  // also the name of its old content in the journal folder
  bool Linked = false;       // the old content is the old file itself (a hard link), else a copy
  std::string Path;          // the file that was renamed over (absolute, links resolved)
  mode_t Mode = 0;
  uid_t Owner = 0;
  gid_t Group = 0;
  FileIdentity Old;  // the file before the run
  FileIdentity New;  // the file the run left
};

/// The text form of journals, shared by the writer and the reader.
namespace UndoFormat {
inline constexpr const char* Manifest = "journal";
inline constexpr const char* UndoneMark = "undone";
/// The bytes of old content a journal keeps, in decimal (what pruning counts).
inline constexpr const char* KeptSize = "size";
inline constexpr const char* Magic = "trovix-undo";
inline constexpr int Version = 1;
/// Checksum of a record line's text (64-bit FNV-1a), written as 16 hex digits.
std::string Checksum(std::string_view text);
/// A path with every byte that could split or hide a field written as %XX.
std::string EscapePath(std::string_view path);
/// The reverse of EscapePath; false for a malformed escape.
bool UnescapePath(std::string_view text, std::string& path);
/// The header line and a record line, each ending with '\n'.
std::string HeaderLine(std::int64_t startedNs, uid_t user);
std::string RecordLine(const UndoRecord& record);
/// An absolute path without empty, "." or ".." parts: what a run renames over
/// once links are resolved, and all that a record may name.
bool CleanPath(const std::string& path);
/// True for a name that journal folders are given (they sort by time).
bool IsJournalName(std::string_view name);
}  // namespace UndoFormat

/// The journal a replacing run keeps so that it can be undone: a folder of its
/// own inside the undo folder holding a manifest (one self-checking record per
/// rewritten file, written before that file is renamed over) and each file's
/// old content, hard-linked where possible, else copied. Record may be called
/// from several threads at once.
class UndoJournal final : public ReplaceJournal {
 public:
  /// Makes this run's journal folder in undoFolder (created mode 0700 when
  /// missing) and writes the manifest's header to disk. Nothing with error
  /// filled when the journal cannot be kept.
  static std::unique_ptr<UndoJournal> Create(const std::string& undoFolder, ErrorInfo& error);
  ~UndoJournal() override;
  UndoJournal(const UndoJournal&) = delete;
  UndoJournal& operator=(const UndoJournal&) = delete;

  bool Record(const std::string& target, int sourceFd, const struct stat& source, const struct stat& written,
              ErrorInfo& error) override;

  /// The journal's folder.
  const std::string& Folder() const { return folder_; }
  /// How many files have been recorded.
  std::size_t Records() const { return records_; }

  /// Puts the manifest and the folder on disk and lets undo take the journal.
  bool Close(ErrorInfo& error);
  /// Removes the journal (a run that recorded nothing keeps none).
  void Drop();

 private:
  UndoJournal() = default;
  bool KeepOldContent(const std::string& name, int sourceFd, const struct stat& source, bool& linked, ErrorInfo& error);
  bool CopyOldContent(const std::string& name, int sourceFd, const struct stat& source, ErrorInfo& error);

  std::string folder_;
  UniqueFd folderFd_;
  UniqueFd manifest_;
  std::mutex writing_;  // guards the manifest's appends
  std::atomic<std::uint64_t> next_{1};
  std::atomic<std::size_t> records_{0};
  std::atomic<std::uint64_t> keptBytes_{0};
};

/// Checks that a folder of the undo store may be trusted: a real folder (not a
/// link), owned by this user, which no one else may write. False with a
/// message naming the folder otherwise.
bool TrustedFolder(int folderFd, const std::string& path, std::string& problem);

/// Writes the journal's kept-size file (see UndoFormat::KeptSize).
void WriteKeptSize(int journalFd, std::uint64_t bytes);

/// Opens the undo folder, creating it (and its parents, mode 0700) when create is set.
int OpenUndoFolder(const std::string& undoFolder, bool create, ErrorInfo& error);

}  // namespace trovix
