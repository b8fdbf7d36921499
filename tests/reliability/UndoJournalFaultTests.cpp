/*
 * Tests how a replacing run behaves when writes into its undo journal fail with ENOSPC, injected
 * by FaultyFileOps on paths containing "/trovix/undo/". A global environment points XDG_STATE_HOME
 * at a temporary folder for the whole test program. The fixture gives each case its own state and
 * tree folders and passes an undo folder under the state folder through RunOptions. A failure
 * before the first file refuses the run. A later failure leaves each unrecorded file as it was,
 * and the part of the journal that was written undoes the one file it recorded.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "FileOpsFaults.h"
#include "RecordingHost.h"
#include "TempFolder.h"
#include "engine/RunSearch.h"
#include "engine/UndoJournal.h"
#include "engine/UndoRun.h"

namespace trovix {
namespace {

namespace fs = std::filesystem;
using test::Fault;
using test::FaultyFileOps;
using test::Op;
using test::ReadFile;
using test::RecordingHost;
using test::ReplacingHost;
using test::TempFolder;

// The command-line runs of this program keep their journals in a state folder
// of its own, never in the user's.
class PrivateStateFolder : public ::testing::Environment {
 public:
  // One TempFolder serves the whole program; the overwrite flag 1 replaces any XDG_STATE_HOME
  // inherited from the caller.
  void SetUp() override {
    folder_ = std::make_unique<TempFolder>();
    setenv("XDG_STATE_HOME", folder_->Path().c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<TempFolder> folder_;
};
// Registering during static initialization hands the environment to gtest, which owns it and calls
// SetUp before the first test runs.
[[maybe_unused]] ::testing::Environment* const kState = ::testing::AddGlobalTestEnvironment(new PrivateStateFolder);

struct JournalOnFullDisk : ::testing::Test {
  TempFolder state;
  TempFolder tree;
  // This member is built from state, which is declared above it, so state already exists when this
  // initializer runs.
  std::string undoFolder = state.Path() + "/trovix/undo";
  RunOptions Options() const {
    RunOptions options;
    options.UndoFolder = undoFolder;
    return options;
  }
};

TEST_F(JournalOnFullDisk, BeforeTheFirstFileTheRunDoesNotStart) {
  tree.Write("a.txt", "the a");
  tree.Write("b.txt", "the b");
  RecordingHost host = ReplacingHost(tree.Path(), "the", "a");
  {
    // No Skip is given, so the very first journal write fails before any file is touched.
    FaultyFileOps faults({Fault{.Call = Op::Write, .PathPart = "/trovix/undo/", .Errno = ENOSPC}});
    const RunResult run = RunSearch(false, host, Options());
    EXPECT_EQ(run, RunOutcome::Refused);
    EXPECT_GT(faults.Injected(), 0);
  }
  // The injected ENOSPC is expected to appear in the message as "Error #61".
  EXPECT_NE(host.story.find("The undo journal cannot be written in " + undoFolder + ":\rError #61: "),
            std::string::npos)
      << host.story;
  EXPECT_EQ(host.story.find("[status ...searching files]"), std::string::npos) << "no file may be looked at";
  EXPECT_EQ(ReadFile(tree / "a.txt"), "the a");
  EXPECT_EQ(ReadFile(tree / "b.txt"), "the b");
  EXPECT_TRUE(fs::is_empty(undoFolder)) << "a journal that failed is not left behind";
}

TEST_F(JournalOnFullDisk, DuringTheRunEachFileNotRecordedIsLeftAsItWas) {
  // Old content that must be copied (a second name) needs room on the disk too.
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) tree.Write(name, std::string("the ") + name);
  // A second name for d.txt makes its old content something that has to be copied into the
  // journal.
  fs::create_hard_link(tree / "d.txt", tree / "d-other-name.bin");
  RecordingHost host = ReplacingHost(tree.Path(), "the", "a");
  RunResult run;
  {
    // The header and the first record are written; then the disk is full.
    FaultyFileOps faults({Fault{.Call = Op::Write, .PathPart = "/trovix/undo/", .Errno = ENOSPC, .Skip = 2}});
    run = RunSearch(false, host, Options());
  }
  EXPECT_EQ(run, RunOutcome::Completed);
  // Three files fail because their records could not be written, and only one is counted as
  // matched; which one is not fixed, so the loop below counts rewritten files instead of naming
  // one.
  EXPECT_EQ(run.FailedFiles, 3);
  EXPECT_EQ(run.Counters.FilesMatched, 1);
  int rewritten = 0;
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    const std::string now = ReadFile(tree / name);
    EXPECT_TRUE(now == std::string("the ") + name || now == std::string("a ") + name) << now;
    rewritten += now == std::string("a ") + name ? 1 : 0;
  }
  EXPECT_EQ(rewritten, 1);
  // The other name still shows the old text, so d.txt's inode was not changed in place.
  EXPECT_EQ(ReadFile(tree / "d-other-name.bin"), "the d.txt");

  // Undo restores the single recorded file; the three that failed were never changed, so
  // afterwards all four hold their old text.
  const UndoReport report = UndoJournalRun(run.UndoJournal);
  EXPECT_TRUE(report.Complete()) << UndoLogText(report);
  EXPECT_EQ(report.Restored.size(), 1u);
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    EXPECT_EQ(ReadFile(tree / name), std::string("the ") + name);
  }
}

}  // namespace
}  // namespace trovix
