// Two runs of the same user at once (two command-line runs, or one beside the
// window) share the temporary folder: neither may walk the other's folders.
#include <gtest/gtest.h>

#include "ReliabilityFixture.h"
#include "engine/DirectoryListFile.h"
#include "engine/modFileSearch.h"

namespace trovix {
namespace {

using test::ReadFile;
using test::RecordingHost;
using test::TempFolder;

TEST(ConcurrentRuns, AnotherRunsFolderListNeverSteersThisRun) {
  for (const bool otherDeletesFirst : {true, false}) {
    SCOPED_TRACE(otherDeletesFirst ? "the other run clears the scratch files first" : "both cleared before");
    TempFolder base;
    const std::string root = base.Folder("mine");
    base.Write("mine/a.txt", "ABC");
    base.Write("mine/sub/b.txt", "ABC");
    const std::string victim = base.Write("theirs/victim.txt", "ABC");
    RecordingHost host;
    host.folder = root;
    host.find = "ABC";
    host.replace = "Q";
    host.silent = 1;
    host.include = 1;
    bool started = false;
    // After this run has listed its folders, another run lists its own.
    host.onEvents = [&] {
      if (started) return;
      started = true;
      const std::string listPath = GetTempDirectory() + DirectoryListFile;
      if (otherDeletesFirst) DeleteFileQuietly(listPath);
      DirectoryListWriter other;
      ErrorInfo error;
      ASSERT_TRUE(other.Open(listPath, error));
      ASSERT_TRUE(other.WriteLine(base / "theirs", error));
      ASSERT_TRUE(other.Close(error));
    };
    EXPECT_EQ(RunSearch(false, host), RunOutcome::Completed);
    EXPECT_EQ(ReadFile(victim), "ABC") << "this run replaced in the other run's folder";
    EXPECT_EQ(ReadFile(root + "/sub/b.txt"), "Q");
    EXPECT_EQ(ReadFile(root + "/a.txt"), "Q");
  }
}

}  // namespace
}  // namespace trovix
