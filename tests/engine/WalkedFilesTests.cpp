/*
 * Tests how a walk keeps file listings alongside its folder list. ListFoldersAndFiles must give,
 * in one reading, what two ListFolder calls give. A WalkedFiles passed to BuildDirectoryList holds
 * each written line's file listing, with its folder open, until Take claims it once. The
 * WalkWithFiles fixture writes the folder list and reads it back, so tests can pair line indexes
 * with folder paths. WalkedFiles also queues lines up to a count and keeps folder listings for
 * TakeFolders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "RecordingHost.h"
#include "TempFolder.h"
#include "engine/BuildDirectoryList.h"
#include "engine/DirectoryListFile.h"

namespace trovix {
namespace {

using test::TempFolder;

// A folder with every kind of entry a listing tells apart.
void OddEntries(const TempFolder& dir, const std::string& at) {
  // The entries cover an upper-case extension, a hidden file, a folder named like a .txt file,
  // links to a file, to nothing and to a folder, and a FIFO.
  dir.Write(at + "/b.txt", "x");
  dir.Write(at + "/A.TXT", "x");
  dir.Write(at + "/c.htm", "x");
  dir.Write(at + "/.hidden.txt", "x");
  dir.Folder(at + "/sub.txt");
  dir.Folder(at + "/.hidden");
  // Link targets are relative to the link's own folder, so b.txt resolves to the file beside it.
  symlink("b.txt", (dir / (at + "/link.txt")).c_str());
  symlink("nowhere", (dir / (at + "/dangling.txt")).c_str());
  symlink("sub.txt", (dir / (at + "/folderlink")).c_str());
  // The FIFO matches *.txt by name, yet the test expects it outside the file listing.
  mkfifo((dir / (at + "/pipe.txt")).c_str(), 0600);
}

// The open folder descriptor is left out of the comparison, since one listing may keep it and the
// other not.
void ExpectSameListing(const FolderListing& actual, const FolderListing& expected) {
  EXPECT_EQ(actual.Ok, expected.Ok);
  EXPECT_EQ(actual.Error.Number, expected.Error.Number);
  EXPECT_EQ(actual.Names, expected.Names);
  EXPECT_EQ(actual.Links, expected.Links);
}

TEST(FoldersAndFiles, OneReadingGivesWhatTwoListingsGive) {
  TempFolder dir;
  OddEntries(dir, "f");
  const std::string folder = dir / "f";
  const FoldersAndFiles both = ListFoldersAndFiles(folder, "*.txt");
  ExpectSameListing(both.Folders, ListFolder(folder, EntryKind::Folders));
  ExpectSameListing(both.Files, ListFolder(folder, EntryKind::Files, "*.txt"));
  // Matching ignores case, so A.TXT is listed, as is the link to a file. The dangling link, the
  // hidden file, the FIFO and the folder sub.txt are not.
  EXPECT_EQ(both.Files.Names, (std::vector<std::string>{"A.TXT", "b.txt", "link.txt"}));
  EXPECT_EQ(both.Files.FolderFd(), -1) << "the folder is not kept open";

  const FoldersAndFiles missing = ListFoldersAndFiles(dir / "missing", "*.txt");
  ExpectSameListing(missing.Folders, ListFolder(dir / "missing", EntryKind::Folders));
  // For a missing folder the file half fails as well, and only its Ok flag is checked.
  EXPECT_FALSE(missing.Files.Ok);
}

struct WalkWithFiles : ::testing::Test {
  TempFolder dir;
  TempFolder listDir;
  test::RecordingHost host;

  // Walks dir, keeping files within budget; the folder list as written.
  std::vector<std::string> Walk(WalkedFiles& files) {
    DirectoryListWriter writer;
    ErrorInfo error;
    EXPECT_TRUE(writer.Open(listDir / "list", error));
    // files is filled as the walk runs, and the walk must end as Complete.
    EXPECT_EQ(BuildDirectoryList(dir.Path() + "/", host, writer, &files), WalkOutcome::Complete);
    EXPECT_TRUE(writer.Close(error));
    DirectoryListReader reader;
    EXPECT_TRUE(reader.Open(listDir / "list", error));
    std::vector<std::string> lines;
    while (auto line = reader.NextLine(error)) lines.push_back(*line);
    return lines;
  }
};

TEST_F(WalkWithFiles, EachLineTakesTheFilesOfItsFolderWithTheFolderOpen) {
  OddEntries(dir, "a");
  OddEntries(dir, "a/deeper");
  dir.Write("z/only.txt", "x");
  dir.Folder("empty");
  dir.Write("top.txt", "x");
  // The budget is large enough for every folder's files to be kept.
  WalkedFiles files("*.txt", 1 << 20);
  const std::vector<std::string> lines = Walk(files);
  ASSERT_EQ(lines.size(), 6u);

  // The root has no line of its own, and its files are claimed through RootLine.
  const std::optional<FolderListing> root = files.Take(WalkedFiles::RootLine, dir.Path() + "/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Names, std::vector<std::string>{"top.txt"});
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::optional<FolderListing> kept = files.Take(i, lines[i]);
    ASSERT_TRUE(kept);
    ExpectSameListing(*kept, ListFolder(lines[i], EntryKind::Files, "*.txt"));
    // The folder stays open, so each name resolves relative to FolderFd without a fresh path
    // lookup.
    ASSERT_GE(kept->FolderFd(), 0);
    for (const std::string& name : kept->Names) {
      struct stat st {};
      EXPECT_EQ(fstatat(kept->FolderFd(), name.c_str(), &st, 0), 0) << name << " opens in the kept folder";
    }
    // A listing is handed out once, so a second Take of the same line returns nothing.
    EXPECT_FALSE(files.Take(i, lines[i])) << "a folder's files are taken once";
  }
}

TEST_F(WalkWithFiles, FilesNotKeptAreListedAgain) {
  dir.Write("a/one.txt", "x");
  dir.Write("b/two.txt", "x");
  dir.Write("c/three.txt", "x");
  {
    // A zero budget keeps nothing, so the files of every folder would have to be listed again.
    WalkedFiles none("*.txt", 0);
    const std::vector<std::string> lines = Walk(none);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FALSE(none.Take(0, lines[0])) << "nothing fits a budget of nothing";
  }
  WalkedFiles files("*.txt", 1 << 20);
  const std::vector<std::string> lines = Walk(files);
  // Take checks the path against the line index, and a mismatch returns nothing.
  EXPECT_FALSE(files.Take(0, lines[1])) << "the line names another folder";
  std::filesystem::remove_all(lines[2]);
  // A listing taken after its folder was removed returns nothing.
  EXPECT_FALSE(files.Take(2, lines[2])) << "the folder is gone since the walk";
  EXPECT_FALSE(files.Take(7, lines[1])) << "no such line";
}

TEST(WalkedFilesLines, LinesAreHeldInOrderUntilOneDoesNotFit) {
  // The third argument, 2, bounds how many lines are held at once.
  WalkedFiles files("*.txt", 1 << 20, 2);
  EXPECT_FALSE(files.TakeLine());
  files.Line("/a");
  files.Line("/b");
  files.Line("/c");  // no room: neither it nor any later line is held
  EXPECT_EQ(files.TakeLine(), "/a");
  // Taking /a freed a place, yet /d is still not held.
  files.Line("/d");
  EXPECT_EQ(files.TakeLine(), "/b");
  EXPECT_FALSE(files.TakeLine());
}

TEST(WalkedFilesLines, SubfoldersListedAheadGoToTheWalkOnce) {
  TempFolder dir;
  dir.Folder("top/x");
  dir.Folder("top/y");
  WalkedFiles files("*.txt", 1 << 20);
  const std::string top = dir / "top";
  // A TakeFolders for another folder returns nothing. Because the listing is kept again before the
  // matching take, the outcome does not depend on whether that failed take dropped it.
  files.KeepFolders(3, top, ListFolder(top, EntryKind::Folders));
  EXPECT_FALSE(files.TakeFolders(3, dir / "other")) << "the line names another folder";
  files.KeepFolders(3, top, ListFolder(top, EntryKind::Folders));
  const std::optional<FolderListing> kept = files.TakeFolders(3, top);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Names, (std::vector<std::string>{"x", "y"}));
  // The listing goes to the walk once, so a second take returns nothing.
  EXPECT_FALSE(files.TakeFolders(3, top));
}

}  // namespace
}  // namespace trovix
