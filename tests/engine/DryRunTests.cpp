#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "FileOpsFaults.h"
#include "RecordingHost.h"
#include "TempFolder.h"
#include "engine/RunSearch.h"

namespace trovix {
namespace {

using test::ReadFile;
using test::RecordingHost;
using test::ReplacingHost;
using test::TempFolder;

RunOptions WithDiff(const std::string& diffPath, bool dryRun = false, int threads = 1) {
  RunOptions options;
  options.Threads = threads;
  options.DryRun = dryRun;
  options.DiffPath = diffPath;
  return options;
}

std::string Shell(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Every entry below a folder: its content (a link: its target), modification time and mode.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    std::string state = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                        std::to_string(st.st_mode) + " ";
    if (entry.is_symlink()) {
      state += std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      state += ReadFile(entry.path());
    }
    entries[std::filesystem::relative(entry.path(), folder).string()] = state;
  }
  return entries;
}

// A tree of the cases a replacement must get right: the root's own files, a
// subfolder, CR LF line ends, no final newline, an occurrence across the block
// border, a read-only file, a link to a file of the tree and a second name of a file.
void WriteTree(const TempFolder& dir) {
  dir.Write("a.txt", "one foo\ntwo\n");
  dir.Write("crlf.txt", "foo\r\nbar\r\nfoo");
  dir.Write("sub/deep.txt", std::string(4094, '.') + "foo\n" + std::string(10, '-') + "\nfoofoo");
  dir.Write("sub/none.txt", "nothing here\n");
  dir.Write("sub/with space.txt", "x foo y\n");
  chmod(dir.Write("readonly.txt", "foo\n").c_str(), 0444);
  symlink("a.txt", (dir / "link.txt").c_str());
  dir.Write("sub/z.txt", "z foo\n");
  symlink("sub/z.txt", (dir / "b-link.txt").c_str());  // reached before its target
  link((dir / "sub/deep.txt").c_str(), (dir / "sub/hard.txt").c_str());
}

// A dry run changes nothing, not even a modification time, asks no
// confirmation and logs what the replacing run then logs; its diff, applied
// with patch to a copy taken before, gives what the replacing run leaves.
// On worker threads the diff is the one a single thread writes.
TEST(DryRun, ChangesNothingAndForetellsTheReplacingRun) {
  std::map<std::string, std::string> oneThreadDiffs;
  for (const int threads : {1, 2, 8})
    for (const std::string replace : {"FOO", "", "ffoo"}) {
      SCOPED_TRACE("replace by '" + replace + "' on " + std::to_string(threads) + " threads");
      TempFolder dir;
      const TempFolder copy;
      const TempFolder out;
      WriteTree(dir);
      std::system(("cp -a " + Shell(dir.Path()) + "/. " + Shell(copy.Path())).c_str());
      const auto before = Snapshot(dir.Path());

      RecordingHost dry = ReplacingHost(dir.Path(), "foo", replace);
      dry.silent = 0;
      const RunResult dryResult = RunSearch(false, dry, WithDiff(out / "dry.diff", true, threads));
      EXPECT_EQ(dryResult, RunOutcome::Completed);
      EXPECT_EQ(dry.story.find("[box Confirmation"), std::string::npos) << dry.story;
      EXPECT_EQ(Snapshot(dir.Path()), before);

      RecordingHost real = ReplacingHost(dir.Path(), "foo", replace);
      const RunResult realResult = RunSearch(false, real, WithDiff(out / "real.diff", false, threads));
      EXPECT_EQ(dry.log.View(), real.log.View());
      EXPECT_EQ(dryResult.Counters.TotalMatches, realResult.Counters.TotalMatches);
      EXPECT_EQ(dryResult.FailedFiles, 1) << "the read-only file";
      EXPECT_EQ(realResult.FailedFiles, 1);
      const std::string diff = ReadFile(out / "dry.diff");
      EXPECT_EQ(ReadFile(out / "real.diff"), diff);
      if (threads == 1) oneThreadDiffs[replace] = diff;
      EXPECT_EQ(diff, oneThreadDiffs[replace]);

      chmod((copy / "readonly.txt").c_str(), 0644);
      const std::string patch = "patch -p1 --batch --silent -d " + Shell(copy.Path()) + " < " + Shell(out / "dry.diff");
      EXPECT_EQ(std::system((patch + " >/dev/null 2>&1").c_str()), 0) << diff;
      chmod((copy / "readonly.txt").c_str(), 0444);
      const auto patched = Snapshot(copy.Path());
      const auto replaced = Snapshot(dir.Path());
      for (const auto& [name, state] : replaced) {
        if (!std::filesystem::is_regular_file(dir / name)) continue;
        EXPECT_EQ(ReadFile(copy / name), ReadFile(dir / name)) << name << "\n" << diff;
      }
      EXPECT_EQ(patched.size(), replaced.size()) << "patch leaves no other file";
    }
}

TEST(DryRun, DiffFileThatCannotBeOpenedRefusesTheRun) {
  TempFolder dir;
  const std::string file = dir.Write("a.txt", "foo");
  RecordingHost host = ReplacingHost(dir.Path(), "foo", "bar");
  const std::string diffPath = dir / "no/such/folder.diff";
  const RunResult result = RunSearch(false, host, WithDiff(diffPath));
  EXPECT_EQ(result, RunOutcome::Refused);
  EXPECT_EQ(result.FailedSteps, 1);
  EXPECT_NE(host.story.find("[box Trovix: Cannot write the diff to " + diffPath + ": Error "), std::string::npos)
      << host.story;
  EXPECT_EQ(host.log.View(), "");
  EXPECT_EQ(ReadFile(file), "foo");
}

// A diff file that fails while the run goes on is one failure of the run's
// steps, reported once; the user may let the replacement go on.
TEST(DryRun, DiffFileFailingMidRunIsReportedOnce) {
  TempFolder dir;
  const TempFolder out;
  dir.Write("a.txt", "foo\n");
  dir.Write("b.txt", "foo\n");
  RecordingHost host = ReplacingHost(dir.Path(), "foo", "bar");
  host.answers = {MessageAnswer::No};
  RunResult result;
  {
    const test::FaultyFileOps faults({test::Fault{.Call = test::Op::Write, .PathPart = "d.diff", .Errno = ENOSPC}});
    result = RunSearch(false, host, WithDiff(out / "d.diff"));
  }
  EXPECT_EQ(result, RunOutcome::Completed);
  EXPECT_EQ(result.FailedSteps, 1);
  EXPECT_EQ(result.FailedFiles, 0);
  const std::size_t box = host.story.find("[box Error: Error # 61: Disk full\r" + out / "d.diff");
  EXPECT_NE(box, std::string::npos) << host.story;
  EXPECT_EQ(host.story.find("[box", box + 1), std::string::npos) << "once";
  EXPECT_EQ(ReadFile(dir / "b.txt"), "bar\n");
}

// The diff file may lie in the folder and match the pattern: it is written,
// never searched or rewritten.
TEST(DryRun, DiffFileInsideTheFolderIsNotSearched) {
  TempFolder dir;
  dir.Write("a.txt", "foo\n");
  dir.Write("changes.txt", "old content foo\n");
  RecordingHost host = ReplacingHost(dir.Path(), "foo", "bar");
  const RunResult result = RunSearch(false, host, WithDiff(dir / "changes.txt"));
  EXPECT_EQ(result, RunOutcome::Completed);
  EXPECT_EQ(result.Counters.FilesMatched, 1);
  EXPECT_EQ(ReadFile(dir / "changes.txt"), "--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-foo\n+bar\n");
  EXPECT_EQ(ReadFile(dir / "a.txt"), "bar\n");
}

}  // namespace
}  // namespace trovix
