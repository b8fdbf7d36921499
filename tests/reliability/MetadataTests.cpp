// What a rewrite keeps: permission bits, owner, hard links' other names,
// symbolic links; and where it never reaches: outside the run's root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "FileOpsFaults.h"
#include "ReliabilityFixture.h"
#include "engine/modFileSearch.h"

namespace trovix {
namespace {

using test::Fault;
using test::FaultyFileOps;
using test::Op;
using test::ReadFile;
using test::RecordingHost;
using test::TempFolder;

// Uses lstat, so a symbolic link is described itself rather than its target; if the call fails,
// the test records a non-fatal failure naming the path and gets back the zeroed struct.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(RewriteMetadata, KeepsEveryPermissionBit) {
  TempFolder dir;
  // Covers the setuid, setgid and sticky bits alone and together (06711 has both set-ID bits); the
  // check below masks with 07777 so the file-type bits do not count.
  std::vector<mode_t> modes = {0600, 0644, 0640, 0604, 0700, 0755, 0751, 0666, 0777, 04755, 02755, 01644, 06711};
  if (geteuid() == 0) modes.push_back(0200);  // only root can read a file its owner may not read
  for (const mode_t mode : modes) {
    // Each mode gets its own file named by its decimal value, for example 0644 gives "f420.txt".
    const std::string path = dir.Write("f" + std::to_string(mode) + ".txt", "xxABCyy");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    // RootFolder is the run's root, which keeps the rewrite inside the temporary folder.
    EXPECT_EQ(ReplaceInFile("ABC", "Q", path, 0, {.RootFolder = dir.Path()}), 1) << std::oct << mode;
    EXPECT_EQ(StatOf(path).st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(ReadFile(path), "xxQyy");
  }
  // LeftoverScratchFiles counts names starting with ".~~temprpl" anywhere below the folder; none
  // may be left after all the rewrites.
  EXPECT_EQ(test::LeftoverScratchFiles(dir.Path()), 0);
}

TEST(RewriteMetadata, KeepsOwnerAndGroupWhenRunAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  TempFolder dir;
  const std::string path = dir.Write("owned.txt", "xxABCyy");
  // These ids differ from root's own, so a replacement that ended up owned by the running user
  // would be caught.
  ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
  // chmod comes after chown because a change of owner may clear the set-group-ID bit, as the last
  // check's message says.
  ASSERT_EQ(chmod(path.c_str(), 02750), 0);
  EXPECT_EQ(ReplaceInFile("ABC", "Q", path, 0, {.RootFolder = dir.Path()}), 1);
  const struct stat st = StatOf(path);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 02750u) << "changing the owner must not cost the set-group-ID bit";
}

TEST(RewriteMetadata, HardLinkedFileIsRewrittenInOneStepUnderTheNameGiven) {
  TempFolder dir;
  const std::string name = dir.Write("one.txt", "xxABCyy");
  const std::string other = dir / "other.txt";
  // The second name shares the inode, so st_nlink is 2.
  ASSERT_EQ(link(name.c_str(), other.c_str()), 0);
  {
    // A failed rename leaves both names with the old content.
    FaultyFileOps faults({{Op::Rename, "one.txt", EIO}});
    // The fault makes the rename onto "one.txt" fail with EIO; the scope ends at the brace, so
    // later calls run without faults.
    EXPECT_EQ(ReplaceInFile("ABC", "Q", name, 0, {.RootFolder = dir.Path()}), -1);
  }
  EXPECT_EQ(ReadFile(name), "xxABCyy");
  // Two links are still counted after the failure, so the shared inode was not replaced.
  EXPECT_EQ(StatOf(name).st_nlink, 2u);
  // When the rewrite succeeds, "one.txt" becomes a new file, so each name ends with a link count
  // of 1 and "other.txt" keeps the old bytes.
  EXPECT_EQ(ReplaceInFile("ABC", "Q", name, 0, {.RootFolder = dir.Path()}), 1);
  EXPECT_EQ(ReadFile(name), "xxQyy");
  EXPECT_EQ(ReadFile(other), "xxABCyy") << "the other link keeps the old content";
  EXPECT_EQ(StatOf(name).st_nlink, 1u);
  EXPECT_EQ(StatOf(other).st_nlink, 1u);
}

TEST(RewriteMetadata, LinksInsideTheRootStayLinksToTheirRewrittenTargets) {
  TempFolder dir;
  const std::string target = dir.Write("sub/target.txt", "xABCx");
  // Path is where the link is created; Points is the exact link text, compared unchanged with
  // read_symlink afterwards.
  struct Link {
    std::string Path, Points;
  };
  const std::vector<Link> links = {
      {dir / "relative.txt", "sub/target.txt"},
      {dir / "absolute.txt", target},
      {dir / "sub/up.txt", "../relative.txt"},  // a chain of two links
      {dir / "sub/dotted.txt", "./../sub/./target.txt"},
  };
  // All links exist before any rewrite, so "sub/up.txt" can resolve through "relative.txt" to the
  // target.
  for (const Link& l : links) ASSERT_EQ(symlink(l.Points.c_str(), l.Path.c_str()), 0);
  for (const Link& l : links) {
    // The target is made again before each link, so every rewrite starts from "xABCx".
    std::filesystem::remove(target);
    dir.Write("sub/target.txt", "xABCx");
    EXPECT_EQ(ReplaceInFile("ABC", "Q", l.Path, 0, {.RootFolder = dir.Path()}), 1) << l.Path;
    // A rewrite through a link must change the target and must not turn the link into a regular
    // file.
    EXPECT_TRUE(std::filesystem::is_symlink(l.Path)) << l.Path;
    EXPECT_EQ(std::filesystem::read_symlink(l.Path).string(), l.Points);
    EXPECT_EQ(ReadFile(target), "xQx") << l.Path;
  }
  EXPECT_EQ(test::LeftoverScratchFiles(dir.Path()), 0);
}

TEST(RewriteMetadata, LinksLeadingOutOfTheRootAreNeverRewritten) {
  TempFolder base;
  const std::string root = base.Folder("tree");
  // The resolved path of "prefix.txt" starts with the root's path string but lies outside the
  // root.
  const std::string sibling = base.Write("tree-sibling/secret.txt", "xABCx");  // shares the root's name as a prefix
  const std::string outside = base.Write("outside.txt", "xABCx");
  const std::vector<std::pair<std::string, std::string>> links = {
      {root + "/abs.txt", outside},
      {root + "/rel.txt", "../outside.txt"},
      {root + "/prefix.txt", sibling},
  };
  for (const auto& [path, points] : links) {
    ASSERT_EQ(symlink(points.c_str(), path.c_str()), 0);
    // Each link is refused with -1 and error number 75, and it is still a link afterwards.
    EXPECT_EQ(ReplaceInFile("ABC", "Q", path, 0, {.RootFolder = root}), -1) << path;
    EXPECT_EQ(LastError().Number, 75) << path;
    EXPECT_TRUE(std::filesystem::is_symlink(path));
  }
  // CountInFile takes no RootFolder, so counting through a link that leads outside still finds the
  // one occurrence.
  EXPECT_EQ(CountInFile("ABC", root + "/abs.txt", 0), 1) << "such a link is still searched";
  EXPECT_EQ(ReadFile(outside), "xABCx");
  EXPECT_EQ(ReadFile(sibling), "xABCx");
}

TEST(RewriteMetadata, RunLogsALinkOutOfTheRootAsError75) {
  TempFolder base;
  const std::string root = base.Folder("tree");
  const std::string outside = base.Write("outside.txt", "xABCx");
  base.Write("tree/inside.txt", "ABC");
  ASSERT_EQ(symlink(outside.c_str(), (root + "/link.txt").c_str()), 0);
  RecordingHost host;
  host.folder = root;
  host.find = "ABC";
  host.replace = "Q";
  host.silent = 1;
  // The refused link does not stop the run: the error is logged and inside.txt is still rewritten.
  EXPECT_EQ(RunSearch(false, host), RunOutcome::Completed);
  // The expected entry names the file in the root with a double slash, root + "//link.txt".
  EXPECT_NE(host.log.View().find(test::ErrorEntryFor(75, "Path/File access error", root + "//link.txt")),
            std::string::npos)
      << host.log.View();
  EXPECT_EQ(ReadFile(outside), "xABCx");
  EXPECT_EQ(ReadFile(root + "/inside.txt"), "Q");
  // Only inside.txt counts as matched; the refused link does not.
  EXPECT_EQ(SharedRunCounters().FilesMatched, 1);
}

TEST(RewriteMetadata, FolderSwappedForALinkDuringTheRunCannotSteerItOutside) {
  TempFolder base;
  const std::string root = base.Folder("tree");
  base.Write("tree/sub/mine.txt", "ABC");
  const std::string outside = base.Write("elsewhere/victim.txt", "ABC");
  RecordingHost host;
  host.folder = root;
  host.find = "ABC";
  host.replace = "Q";
  host.silent = 1;
  host.include = 1;
  // After the walk has listed "sub", someone puts a link to another folder in its place.
  const auto swap = [&](const std::string&) {
    std::filesystem::rename(root + "/sub", base / "moved");
    std::filesystem::create_directory_symlink(base / "elsewhere", root + "/sub");
  };
  {
    FaultyFileOps faults(
        {{.Call = Op::OpenDir, .PathPart = "/sub", .Errno = 0, .Skip = 1, .Times = 1, .Before = swap}});
    EXPECT_EQ(RunSearch(false, host), RunOutcome::Completed);
    EXPECT_EQ(faults.Injected(), 1);
  }
  EXPECT_EQ(ReadFile(outside), "ABC") << "a file outside the root was rewritten";
  // The refusal is logged under the path the walk used to reach the file, "tree/sub/victim.txt".
  EXPECT_NE(host.log.View().find(test::ErrorEntryFor(75, "Path/File access error", root + "/sub/victim.txt")),
            std::string::npos)
      << host.log.View();
  // The real folder, now outside the walk, keeps its content too.
  EXPECT_EQ(ReadFile(base / "moved/mine.txt"), "ABC");
}

TEST(RewriteMetadata, RootGivenThroughALinkIsRewrittenNormally) {
  TempFolder base;
  const std::string real = base.Folder("real");
  base.Write("real/a.txt", "ABC");
  base.Write("real/sub/b.txt", "ABC");
  ASSERT_EQ(symlink("b.txt", (real + "/sub/link.txt").c_str()), 0);
  // The run's root is "via", a link to "real", so every file's path passes through a link that the
  // root check has to accept.
  ASSERT_EQ(symlink(real.c_str(), (base / "via").c_str()), 0);
  RecordingHost host;
  host.folder = base / "via";
  host.find = "ABC";
  host.replace = "Q";
  host.silent = 1;
  host.include = 1;
  EXPECT_EQ(RunSearch(false, host), RunOutcome::Completed);
  // No "Error#" entry appears in the log at all.
  EXPECT_EQ(host.log.View().find("Error#"), std::string::npos) << host.log.View();
  EXPECT_EQ(ReadFile(real + "/a.txt"), "Q");
  EXPECT_EQ(ReadFile(real + "/sub/b.txt"), "Q");
  // The relative link "b.txt" inside sub is still a link after its target was rewritten.
  EXPECT_TRUE(std::filesystem::is_symlink(real + "/sub/link.txt"));
}

}  // namespace
}  // namespace trovix
