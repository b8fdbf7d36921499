/*
 * Drives RunSearch end to end against a temporary folder and a RecordingHost. The host holds the
 * form's inputs, scripted answers for message boxes and an onEvents callback that the run invokes
 * while it works. It also records each user-interface step in story and the activity log text in
 * log. Tests compare the log with golden text built from ExpectedHeader and ExpectedSummary. They
 * cover validation order and texts, confirmation, stopping and pausing, failed files and folders,
 * and how links, FIFOs and hard links are counted and rewritten. ThreadedRunFixture repeats
 * several of these tests with 1, 2 and 8 worker threads.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "GoldenLog.h"
#include "RecordingHost.h"
#include "TempFolder.h"
#include "engine/RunSearch.h"

namespace trovix {
namespace {

using test::ReadFile;
using test::RecordingHost;
using test::TempFolder;

using test::ExpectedHeader;
using test::ExpectedSummary;
// The rule line that frames each error entry in the log.
const std::string& kSep = test::kLogRule;

// Each test gets a fresh temporary folder as its root and the search text "abc". Other inputs keep
// RecordingHost's defaults, which the expected headers show as pattern *.txt with both options
// OFF.
struct RunFixture : ::testing::Test {
  TempFolder dir;
  RecordingHost host;
  void SetUp() override {
    host.folder = dir.Path();
    host.find = "abc";
  }
};

// The golden logs below are the same whatever the number of worker threads.
struct ThreadedRunFixture : RunFixture, ::testing::WithParamInterface<int> {
  // Only the thread count comes from the test parameter; every other RunOptions field keeps its
  // default.
  RunResult Run(bool searchOnly) {
    RunOptions options;
    options.Threads = GetParam();
    return RunSearch(searchOnly, host, options);
  }
};
INSTANTIATE_TEST_SUITE_P(Threads, ThreadedRunFixture, ::testing::Values(1, 2, 8));

TEST_P(ThreadedRunFixture, SearchOnlyLogGoldenText) {
  dir.Write("a.txt", "abc abc");
  dir.Write("B.txt", "nothing");
  // Five copies of "abc" with nothing between them, all counted.
  dir.Write("c.txt", "xxabcabcabcabcabc");
  dir.Write("d.htm", "abc");
  dir.Write(".hidden.txt", "abc");
  // A folder whose name matches *.txt must not be searched as a file.
  dir.Folder("sub.txt");
  host.ignore = 1;
  EXPECT_EQ(Run(true), RunOutcome::Completed);
  const std::string root = dir.Path() + "/";
  // The summary reads 7 matches (2 in a.txt, 5 in c.txt), 2 files matched and 3 searched. B.txt is
  // searched but has no match, while d.htm, the hidden file and the folder are not searched at
  // all.
  EXPECT_EQ(host.log.View(), ExpectedHeader("abc", "", "*.txt", "OFF", "ON", root) + ".../a.txt\r\n" + ".../c.txt\r\n" +
                                 ExpectedSummary(7, 2, 3));
  // The run writes the root, with its separator added, back into the host's folder field.
  EXPECT_EQ(host.folder, root) << "the root gets its trailing separator";
  // Each run first disables the form's start controls and re-enables them as its last step.
  EXPECT_EQ(host.story,
            "[form stop][status ...starting process][status ...processing][status ...searching files]"
            "[log buttons][form start]");
}

TEST_F(RunFixture, ValidationOrderAndTexts) {
  struct Case {
    std::string folder, find, replace, pattern, message;
  };
  // The table order shows which check wins when several inputs are bad. Special folder names are
  // refused first, then an empty search string, then a bad extension, then an empty path, and last
  // identical search and replace texts.
  const Case cases[] = {
      {"Desktop", "", "", "", "Please select a valid directory"},
      {"My Computer", "x", "", "*.txt", "Please select a valid directory"},
      {"", "", "", "", "You must specify SEARCH STRING."},
      {"", "x", "", "*", "Invalid FILE EXTENSION selection."},
      {"", "x", "", "x.txt", "Invalid FILE EXTENSION selection."},
      {"", "x", "", "*.html", "Invalid FILE EXTENSION selection."},
      {"", "x", "", "*.\xC3\x89\xC3\x89\xC3\x89\xC3\x89", "Invalid FILE EXTENSION selection."},  // six characters
      {"", "x", "", "*.txt", "You must specify SEARCH PATH."},
      {"/tmp", "same", "same", "*.txt",
       "The Search text is the same as the Replace text.\rTo search without replacing, select the Search Only option."},
  };
  for (const Case& c : cases) {
    RecordingHost h;
    h.folder = c.folder;
    h.find = c.find;
    h.replace = c.replace;
    h.pattern = c.pattern;
    // The log is seeded so the check below proves that a refused run leaves it untouched.
    h.log.SetText("before");
    EXPECT_EQ(RunSearch(true, h), RunOutcome::Refused);
    // Message boxes are recorded as "[box Title: text]".
    EXPECT_NE(h.story.find("[box Trovix: " + c.message + "]"), std::string::npos) << h.story;
    // 12 is the length of "[form start]", so the story must end with it.
    EXPECT_EQ(h.story.rfind("[form start]"), h.story.size() - 12) << "every way out ends idle";
    EXPECT_EQ(h.log.View(), "before");
  }
}

TEST_F(RunFixture, ReplaceAsksForConfirmationUnlessSilent) {
  const std::string file = dir.Write("a.txt", "abc");
  host.replace = "X";
  // The scripted No answers the confirmation box, so nothing is replaced and the run counts as
  // refused.
  host.answers = {MessageAnswer::No};
  EXPECT_EQ(RunSearch(false, host), RunOutcome::Refused);
  const std::string root = dir.Path() + "/";
  EXPECT_NE(
      host.story.find("[box Confirmation: Search for:  abc\r\nReplace with:  X\r\n\r\nExtension:  *.txt  files\r\n"
                      "Path: " +
                      root +
                      "\r\n\r\nInclude subdirectories:  OFF\r\nIgnore case:  OFF\r\n\r\n"
                      "***Warning - Replacement changes are permanent***\r\n\r\nIs this correct?]"),
      std::string::npos)
      << host.story;
  EXPECT_EQ(ReadFile(file), "abc");

  host.story.clear();
  // With silent set, no confirmation box is shown and the replacement goes ahead.
  host.silent = 1;
  EXPECT_EQ(RunSearch(false, host), RunOutcome::Completed);
  EXPECT_EQ(host.story.find("[box"), std::string::npos);
  EXPECT_EQ(ReadFile(file), "X");
  EXPECT_EQ(host.log.View(),
            ExpectedHeader("abc", "X", "*.txt", "OFF", "OFF", root) + ".../a.txt\r\n" + ExpectedSummary(1, 1, 1));
}

TEST_P(ThreadedRunFixture, SubfoldersAreWalkedInListOrder) {
  // A comma in a folder name and a hidden folder; the file under .hidden must not appear in the
  // log.
  for (const char* f : {"A/A1/X", "A/A2", "B/B1", "C,comma", ".hidden"}) dir.Folder(f);
  for (const char* f :
       {"r.txt", "A/a.txt", "A/A1/X/x.txt", "A/A2/a2.txt", "B/B1/b1.txt", "C,comma/c.txt", ".hidden/h.txt"})
    dir.Write(f, "abc");
  host.include = 1;
  EXPECT_EQ(Run(true), RunOutcome::Completed);
  const std::string log = host.log.View();
  // All subfolders of a folder come before any deeper one.
  const std::string expected =
      ".../r.txt\r\n...A/a.txt\r\n...C,comma/c.txt\r\n...A/A2/a2.txt\r\n...A/A1/X/x.txt\r\n"
      "...B/B1/b1.txt\r\n";
  // Six files are found, each holding one match, so the summary is 6, 6, 6.
  EXPECT_NE(log.find(expected + ExpectedSummary(6, 6, 6)), std::string::npos) << log;
}

TEST_F(RunFixture, PatternLengthCountsCharactersNotBytes) {
  dir.Write("x.\xC3\xA9\xC3\xA9", "abc");          // x.éé
  dir.Write("y.\xE5\x8F\xB2\xE5\x8F\xB2", "abc");  // y.史史
  // Ignoring case lets the uppercase patterns below fold onto the lowercase file names.
  host.ignore = 1;
  // The two extensions have the same number of characters but different byte lengths. Each must
  // match exactly its one file, so the pattern's length limit counts characters.
  for (const char* pattern : {"*.\xC3\x89\xC3\x89", "*.\xE5\x8F\xB2\xE5\x8F\xB2"}) {  // *.ÉÉ and *.史史
    host.pattern = pattern;
    host.story.clear();
    EXPECT_EQ(RunSearch(true, host), RunOutcome::Completed) << host.story;
    EXPECT_EQ(SharedRunCounters().FilesMatched, 1) << pattern;
  }
}

// Dangling links, a link loop, a FIFO and a link to a folder, named so that they
// match the pattern and so that they do not, in the root and in a subfolder:
// none of them is a file of the run, and none costs the rest of its folder.
TEST_P(ThreadedRunFixture, EntriesThatAreNotFilesNeverCostAFolder) {
  std::vector<std::string> files;
  for (const std::string folder : {"", "sub/"}) {
    for (int i = 1; i <= 3; ++i) {
      files.push_back(dir.Write(folder + "f" + std::to_string(i) + ".txt", "abc"));
      // Dangling links without the .txt extension, one per file.
      ASSERT_EQ(symlink(("missing" + std::to_string(i)).c_str(), (dir / (folder + "link" + std::to_string(i))).c_str()),
                0);
    }
    ASSERT_EQ(symlink("missing", (dir / (folder + "dangling.txt")).c_str()), 0);
    ASSERT_EQ(symlink("loop.txt", (dir / (folder + "loop.txt")).c_str()), 0);
    ASSERT_EQ(mkfifo((dir / (folder + "fifo.txt")).c_str(), 0644), 0);
    // A link named like a matching file that leads back to the root folder; following it would
    // walk the tree again.
    ASSERT_EQ(symlink(dir.Path().c_str(), (dir / (folder + "folder.txt")).c_str()), 0);
    ASSERT_EQ(symlink("gone", (dir / (folder + "gonefolder")).c_str()), 0);
  }
  host.include = 1;
  host.replace = "X";
  host.silent = 1;
  // The search-only pass and the replace pass must skip the same entries. The summary shows 6, 6,
  // 6 both times because the replace pass still finds "abc" before rewriting.
  for (const bool searchOnly : {true, false}) {
    host.story.clear();
    EXPECT_EQ(Run(searchOnly), RunOutcome::Completed);
    EXPECT_EQ(host.story.find("[box"), std::string::npos) << host.story;
    EXPECT_EQ(host.log.View().find("Error#"), std::string::npos) << host.log.View();
    EXPECT_NE(host.log.View().find(ExpectedSummary(6, 6, 6)), std::string::npos) << host.log.View();
  }
  // Each of the six real files was rewritten, in the root and in sub.
  for (const std::string& file : files) EXPECT_EQ(ReadFile(file), "X") << file;
}

// A file reached by several paths holds the replacement once, whichever path
// comes first; hard links are separate names, each rewritten once.
TEST_P(ThreadedRunFixture, FileReachedByTwoPathsIsRewrittenOnce) {
  const std::string a = dir.Write("a.txt", "abc");
  // The search sees five paths to "abc": a.txt, b.txt and sub/c.txt all lead to one file, and
  // h1.txt and h2.txt are two names of another.
  ASSERT_EQ(symlink("a.txt", (dir / "b.txt").c_str()), 0);
  dir.Folder("sub");
  ASSERT_EQ(symlink("../a.txt", (dir / "sub/c.txt").c_str()), 0);
  const std::string h1 = dir.Write("h1.txt", "abc");
  ASSERT_EQ(link(h1.c_str(), (dir / "h2.txt").c_str()), 0);
  host.include = 1;

  EXPECT_EQ(Run(true), RunOutcome::Completed);
  EXPECT_NE(host.log.View().find(ExpectedSummary(5, 5, 5)), std::string::npos) << "a search counts every path";

  // The replacement contains the search text, so a file rewritten twice would read "abcabcabcabc"
  // and the checks below would catch it.
  host.replace = "abcabc";
  host.silent = 1;
  EXPECT_EQ(Run(false), RunOutcome::Completed);
  EXPECT_EQ(ReadFile(a), "abcabc");
  EXPECT_EQ(ReadFile(h1), "abcabc");
  EXPECT_EQ(ReadFile(dir / "h2.txt"), "abcabc");
  const std::string root = dir.Path() + "/";
  // The summary is 3 matches in 3 files out of 5 searched: a.txt, h1.txt and h2.txt are rewritten,
  // and the two links to a.txt are only searched.
  EXPECT_EQ(host.log.View(), ExpectedHeader("abc", "abcabc", "*.txt", "ON", "OFF", root) +
                                 ".../a.txt\r\n.../h1.txt\r\n"
                                 ".../h2.txt\r\n" +
                                 ExpectedSummary(3, 3, 5))
      << "the link is searched but not rewritten again";
}

TEST_P(ThreadedRunFixture, StopDuringTheListingWritesNoHeader) {
  for (int i = 0; i < 5; ++i) dir.Write("f" + std::to_string(i) + "/b.txt", "abc");
  dir.Write("a.txt", "abc");
  host.include = 1;
  host.log.SetText("...activity log");
  // Both flags are set at the first event, which comes while the five subfolders are still being
  // listed.
  host.onEvents = [&] { host.flags.Paused = host.flags.StopRequested = true; };
  EXPECT_EQ(Run(true), RunOutcome::Stopped);
  // A run stopped before its header keeps the seeded log text and leaves the log buttons disabled.
  EXPECT_EQ(host.log.View(), "...activity log");
  EXPECT_EQ(host.logButtonsEnabled, 0);
}

TEST_F(RunFixture, StopAfterTheHeaderEndsWithoutSummary) {
  dir.Write("a.txt", "abc");
  dir.Write("b.txt", "abc");
  // Without subfolders the first event comes after the header and the first file, so the log ends
  // after a.txt with no summary.
  host.onEvents = [&] { host.flags.Paused = host.flags.StopRequested = true; };
  EXPECT_EQ(RunSearch(true, host), RunOutcome::Stopped);
  const std::string root = dir.Path() + "/";
  EXPECT_EQ(host.log.View(), ExpectedHeader("abc", "", "*.txt", "OFF", "OFF", root) + ".../a.txt\r\n");
}

TEST_F(RunFixture, PausedRunWaitsUntilResumed) {
  dir.Write("a.txt", "abc");
  dir.Write("b.txt", "abc");
  int waits = 0;
  host.onEvents = [&] {
    // On the first call Paused is still false, so this line does nothing and the next one pauses.
    // Each later call while paused counts a wait, and the third resumes the run.
    if (host.flags.Paused && ++waits == 3) host.flags.Paused = false;  // Resume after a while
    if (waits == 0) host.flags.Paused = true;                          // Pause on the first file
  };
  EXPECT_EQ(RunSearch(true, host), RunOutcome::Completed);
  EXPECT_GE(waits, 3);
  EXPECT_NE(host.log.View().find(ExpectedSummary(2, 2, 2)), std::string::npos);
}

TEST_F(RunFixture, FailedFileGetsAnErrorEntryAndTheRunGoesOn) {
  dir.Write("a.txt", "abc");
  const std::string vanishing = dir.Write("b.txt", "abc");
  // The first event removes b.txt after it has been listed, so opening it fails.
  host.onEvents = [&] { std::filesystem::remove(vanishing); };  // listed, then gone before it is opened
  EXPECT_EQ(RunSearch(true, host), RunOutcome::Completed);
  const std::string root = dir.Path() + "/";
  // The failed file still counts as searched: the summary is 1 match, 1 file matched and 2 files
  // searched.
  EXPECT_EQ(host.log.View(), ExpectedHeader("abc", "", "*.txt", "OFF", "OFF", root) + ".../a.txt\r\n" + "\r\n" + kSep +
                                 "\r\n* STAMP Error# 53: File not found\r\nCurrent file at time of error: " + root +
                                 "/b.txt\r\n" + kSep + "\r\n" + ExpectedSummary(1, 1, 2));
}

TEST_F(RunFixture, ResultCarriesCountersAndFailures) {
  dir.Write("a.txt", "abc abc");
  const std::string vanishing = dir.Write("b.txt", "abc");
  dir.Write("c.txt", "none");
  host.onEvents = [&] { std::filesystem::remove(vanishing); };
  const RunResult result = RunSearch(true, host);
  EXPECT_EQ(result.Outcome, RunOutcome::Completed);
  // a.txt gives 2 matches, b.txt fails, and c.txt has none: 2 matches, 1 file matched, 3 searched.
  EXPECT_EQ(result.Counters.TotalMatches, 2);
  EXPECT_EQ(result.Counters.FilesMatched, 1);
  EXPECT_EQ(result.Counters.FilesSearched, 3);
  EXPECT_EQ(result.FailedFiles, 1);
  EXPECT_EQ(result.FailedFolders + result.FailedSteps, 0);
  EXPECT_TRUE(result.AnyFailure());

  RecordingHost missing;
  missing.folder = dir / "missing";
  missing.find = "abc";
  // Answering No to the stop question lets the run finish as Completed, with the root that could
  // not be listed counted as one failed step.
  missing.answers = {MessageAnswer::No};
  const RunResult failed = RunSearch(true, missing);
  EXPECT_EQ(failed.Outcome, RunOutcome::Completed);
  EXPECT_EQ(failed.FailedSteps, 1) << "the root could not be listed";
  EXPECT_EQ(failed.Counters.FilesSearched, 0);
}

TEST_F(RunFixture, TableFullOn514thSubfolder) {
  // Names start at 1000 so all have four digits and sort in creation order; the 514th folder is
  // d1513, the one the message names.
  for (int i = 0; i < 514; ++i) dir.Folder("d" + std::to_string(1000 + i) + "/inner");
  host.include = 1;
  // Yes answers the "continue ?" question, so the run completes after the error.
  host.answers = {MessageAnswer::Yes};
  EXPECT_EQ(RunSearch(true, host), RunOutcome::Completed);
  const std::string root = dir.Path() + "/";
  EXPECT_NE(
      host.story.find("[box Directory Structure Error: Error #  9\rSubscript out of range\rCurrent file: \r" + root +
                      "d1513\rThis occurred while getting directory structure.\rDo you want to continue ?]"),
      std::string::npos)
      << host.story.substr(0, 400);
  const std::string list = ReadFile(GetTempDirectory() + DirectoryListFile);
  EXPECT_TRUE(list.empty()) << "a finished run deletes its folder list";
}

TEST_F(RunFixture, UnreadableFolderShowsTheOpeningErrorAndLogsIt) {
  const std::string locked = dir.Folder("locked");
  // Mode 0 removes every permission, so listing the folder fails for any user but root.
  chmod(locked.c_str(), 0);
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder; the fault tests cover this case";
  host.include = 1;
  EXPECT_EQ(RunSearch(true, host), RunOutcome::Completed);
  EXPECT_NE(host.story.find("[box Directory Structure Error: Error opening " + locked +
                            "/\r 52: Bad file name or number\r"
                            "occurred while getting directory structure.]"),
            std::string::npos)
      << host.story;
}

TEST_F(RunFixture, SecondRunInsideARunIsRefused) {
  dir.Write("a.txt", "abc");
  RunOutcome inner = RunOutcome::Completed;
  // Starts a second run with a separate host from inside the first one's event callback.
  host.onEvents = [&] {
    RecordingHost other;
    inner = RunSearch(true, other).Outcome;
  };
  EXPECT_EQ(RunSearch(true, host), RunOutcome::Completed);
  // The nested run is refused as Busy while the outer one still completes normally.
  EXPECT_EQ(inner, RunOutcome::Busy);
}

TEST_F(RunFixture, MissingRootAsksWhetherToStop) {
  host.folder = dir / "missing";
  EXPECT_EQ(RunSearch(true, host), RunOutcome::Abandoned);
  // The missing root is reported with its trailing separator added, and the run ends as Abandoned.
  EXPECT_NE(host.story.find("[box Error: Error # 76: Path not found\r" + dir / "missing/" +
                            "\r\rWould you like to stop the program?]"),
            std::string::npos)
      << host.story;
}

}  // namespace
}  // namespace trovix
