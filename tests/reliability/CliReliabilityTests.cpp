// The command-line runner with hostile names and failures: nothing that failed
// is reported as success, and a run nobody can answer goes on after a failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "CliRunner.h"
#include "DeepTree.h"
#include "ReliabilityFixture.h"

namespace trovix {
namespace {

using test::ReadFile;
using test::TempFolder;

using test::CliResult;
using test::Quoted;
using test::RunCli;

// The "--" ends the options, so "-rf", "*.txt" and "-x" are taken as folder, pattern and search
// text even though they begin with a dash. "-y" is the value of --replace. Both "-x.txt" files
// must be rewritten, including the one under a folder literally named "--".
TEST(CliReliability, NamesBeginningWithADash) {
  TempFolder dir;
  dir.Write("-rf/-x.txt", "a -x b");
  dir.Write("-rf/--/-x.txt", "-x");
  const CliResult result = RunCli("--silent --subdirs --replace -y -- -rf '*.txt' -x", dir.Path());
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(ReadFile(dir / "-rf/-x.txt"), "a -y b");
  EXPECT_EQ(ReadFile(dir / "-rf/--/-x.txt"), "-y");
}

// link.txt leads out of the searched root. Rewriting through it is refused with error 75, and the
// run must end in status 3 while the other file is still replaced.
TEST(CliReliability, FailedRewriteIsNoSuccess) {
  TempFolder base;
  const std::string root = base.Folder("tree");
  base.Write("tree/good.txt", "ABC");
  const std::string outside = base.Write("outside.txt", "ABC");
  ASSERT_EQ(symlink(outside.c_str(), (root + "/link.txt").c_str()), 0);
  const CliResult result = RunCli("--silent --replace Q " + Quoted(root) + " '*.txt' ABC", base.Path());
  EXPECT_EQ(result.ExitCode, 3) << "a refused rewrite must not end in the success status";
  EXPECT_NE(result.Out.find("Error# 75: Path/File access error"), std::string::npos) << result.Out;
  EXPECT_EQ(ReadFile(outside), "ABC");
  EXPECT_EQ(ReadFile(root + "/good.txt"), "Q");
  // The reverse run turns good.txt back to "ABC". The link's target holds no "Q", so nothing is
  // refused and the status is 0.
  EXPECT_EQ(RunCli("--silent --replace ABC " + Quoted(root) + " '*.txt' Q", base.Path()).ExitCode, 0);
}

// Each 200-character name pushes the path close to the longest allowed. A 255-character child then
// cannot be opened, while the sibling "z" can.
TEST(CliReliability, UnattendedRunGoesOnAfterAFolderFailure) {
  test::MemoryFolder dir;
  // A chain of long folder names close to the longest path: a child with a
  // long name cannot be opened, one with a short name can.
  std::string deep = dir.Path();
  while (deep.size() < 3800) deep += "/" + std::string(200, 'n');
  std::filesystem::create_directories(deep);
  const std::string longName(255, 'L');
  // The long child is created relative to a descriptor, because its full path may be too long to
  // hand to mkdirat.
  const int deepFd = test::OpenDeepFolder(deep);
  ASSERT_EQ(mkdirat(deepFd, longName.c_str(), 0755), 0);
  std::filesystem::create_directory(deep + "/z");
  test::WriteAt(deep + "/z", "found.txt", "ABC");
  // With no one to answer, the runner answers the failure box No itself. It reports that in the
  // error output and walks on, so "z/found.txt" is still reached. The final status is 3 because of
  // the failure.
  const CliResult result = RunCli("--silent --subdirs --replace Q " + Quoted(dir.Path()) + " '*.txt' ABC", "/");
  // The cleanup runs before the EXPECTs, and also goes through the descriptor, because the long
  // folder may have no usable path.
  unlinkat(deepFd, longName.c_str(), AT_REMOVEDIR);
  close(deepFd);
  EXPECT_EQ(result.ExitCode, 3) << result.Err.substr(result.Err.size() - 300);
  EXPECT_NE(result.Err.find("(answered No)"), std::string::npos);
  EXPECT_EQ(ReadFile(deep + "/z/found.txt"), "Q") << "the run stopped at the failure";
  EXPECT_NE(result.Out.find("found 1 times in 1 files"), std::string::npos)
      << result.Out.substr(result.Out.size() - 300);
}

// The log is saved through run.log, a relative link. The link must survive the save, and its
// target must receive the new log.
TEST(CliReliability, SavedLogThroughALinkKeepsTheLink) {
  TempFolder dir;
  dir.Write("a.txt", "x");
  const std::string target = dir.Write("logs/real.log", "old");
  ASSERT_EQ(symlink("logs/real.log", (dir / "run.log").c_str()), 0);
  EXPECT_EQ(RunCli("--log run.log " + Quoted(dir.Path()) + " '*.txt' x", dir.Path()).ExitCode, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "run.log"));
  EXPECT_NE(ReadFile(target).find("total files searched."), std::string::npos);
}

}  // namespace
}  // namespace trovix
