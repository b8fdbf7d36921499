// Injected failures of the file operations: every one gives its error entry or
// box with the right number, leaves the file as it was and lets the run go on.
#include <gtest/gtest.h>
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
using test::TempFolder;
using test::TreeRun;

// The faults below match this path part, so they strike the scratch file written inside "bad/"
// during replacement and never b.txt itself.
constexpr const char* kScratchInBad = "bad/.~~temprpl";

struct FileFaultCase {
  const char* Name;
  std::vector<Fault> Faults;
  bool SearchOnly;
  // Number and Description must appear together in the file's error entry.
  int Number;  // 0: the faults must not make the file fail
  std::string Description;
  // RootOnly cases are skipped unless the effective user is root.
  bool RootOnly = false;
  // PrintTo makes gtest print only the case name instead of the raw bytes of the struct.
  friend void PrintTo(const FileFaultCase& c, std::ostream* os) { *os << c.Name; }
};

// The table maps each injected errno to the engine's number. ENOSPC and EDQUOT give 61, EIO gives
// 57, EACCES and EPERM give 70, EROFS and EBUSY give 75, EMFILE gives 67, EXDEV gives 5, and a
// file that vanished gives 53. Short reads and writes alone give no failure.
std::vector<FileFaultCase> FileFaultCases() {
  // With Errno 0 the open itself still runs, but it finds the file already removed.
  const auto vanish = [](const std::string& path) { std::filesystem::remove(path); };
  return {
      {"write ENOSPC", {{Op::Write, kScratchInBad, ENOSPC}}, false, 61, "Disk full"},
      {"write EDQUOT", {{Op::Write, kScratchInBad, EDQUOT}}, false, 61, "Disk full"},
      {"write EIO", {{Op::Write, kScratchInBad, EIO}}, false, 57, "Device I/O error"},
      {"short writes then ENOSPC",
       {{.Call = Op::Write, .PathPart = kScratchInBad, .Times = 3, .Short = true}, {Op::Write, kScratchInBad, ENOSPC}},
       false,
       61,
       "Disk full"},
      {"read EIO while replacing", {{Op::Read, "bad/b.txt", EIO}}, false, 57, "Device I/O error"},
      {"read EIO after the first block",
       {{.Call = Op::Read, .PathPart = "bad/b.txt", .Errno = EIO, .Skip = 1}},
       false,
       57,
       "Device I/O error"},
      {"read-back EIO before the first occurrence", {{Op::Pread, "bad/b.txt", EIO}}, false, 57, "Device I/O error"},
      {"file cannot be opened", {{Op::Open, "bad/b.txt", EACCES}}, false, 70, "Permission denied"},
      {"folder refuses the scratch file", {{Op::Open, kScratchInBad, EACCES}}, false, 70, "Permission denied"},
      {"read-only file system", {{Op::Open, kScratchInBad, EROFS}}, false, 75, "Path/File access error"},
      {"too many open files", {{Op::Open, kScratchInBad, EMFILE}}, false, 67, "Too many files"},
      {"fstat EIO", {{Op::Fstat, "bad/b.txt", EIO}}, false, 57, "Device I/O error"},
      {"lstat EIO", {{Op::Lstat, "bad/b.txt", EIO}}, false, 57, "Device I/O error"},
      {"permission bits refused", {{Op::Fchmod, kScratchInBad, EPERM}}, false, 70, "Permission denied"},
      {"owner refused", {{Op::Fchown, kScratchInBad, EPERM}}, false, 70, "Permission denied", true},
      {"delayed write error at close", {{Op::Close, kScratchInBad, EIO}}, false, 57, "Device I/O error"},
      {"rename EIO", {{Op::Rename, "bad/b.txt", EIO}}, false, 57, "Device I/O error"},
      {"rename EBUSY", {{Op::Rename, "bad/b.txt", EBUSY}}, false, 75, "Path/File access error"},
      {"rename ENOSPC", {{Op::Rename, "bad/b.txt", ENOSPC}}, false, 61, "Disk full"},
      {"rename EXDEV",
       {{Op::Rename, "bad/b.txt", EXDEV}},
       false,
       5,
       "Invalid procedure call or argument (Invalid cross-device link)"},
      {"file vanishes before it is opened",
       {{.Call = Op::Open, .PathPart = "bad/b.txt", .Errno = 0, .Before = vanish}},
       false,
       53,
       "File not found"},
      {"short reads and read-backs",
       {{.Call = Op::Read, .PathPart = "bad/b.txt", .Short = true},
        {.Call = Op::Pread, .PathPart = "bad/b.txt", .Short = true}},
       false,
       0,
       ""},
      {"search: read EIO", {{Op::Read, "bad/b.txt", EIO}}, true, 57, "Device I/O error"},
      {"search: open EACCES", {{Op::Open, "bad/b.txt", EACCES}}, true, 70, "Permission denied"},
      {"search: fstat EIO", {{Op::Fstat, "bad/b.txt", EIO}}, true, 57, "Device I/O error"},
      {"search: file vanishes",
       {{.Call = Op::Open, .PathPart = "bad/b.txt", .Errno = 0, .Before = vanish}},
       true,
       53,
       "File not found"},
      {"search: short reads", {{.Call = Op::Read, .PathPart = "bad/b.txt", .Short = true}}, true, 0, ""},
  };
}

// The fixture supplies the host, the folder with a.txt, c.txt and bad/b.txt, the original content,
// Replaced() and BadFile().
class FileFault : public TreeRun, public ::testing::WithParamInterface<FileFaultCase> {};

TEST_P(FileFault, GivesItsErrorEntryLeavesTheFileAndGoesOn) {
  const FileFaultCase& c = GetParam();
  if (c.RootOnly && geteuid() != 0) GTEST_SKIP() << "the owner is only set when running as root";
  int injected = 0;
  RunOutcome outcome;
  {
    FaultyFileOps faults(c.Faults);
    outcome = RunSearch(c.SearchOnly, host).Outcome;
    // Injected() is read while the faults are in place; the scope then removes them before any
    // checks run.
    injected = faults.Injected();
  }
  EXPECT_EQ(outcome, RunOutcome::Completed);
  // This check fails any case whose fault matched no call, so a case cannot pass without testing
  // anything.
  EXPECT_GT(injected, 0) << "the fault never struck";
  EXPECT_EQ(host.story.find("[box"), std::string::npos) << host.story;
  const RunCounters& counters = SharedRunCounters();
  // All three files are searched even when one fails, which shows that the run went on past the
  // failure.
  EXPECT_EQ(counters.FilesSearched, 3);
  const std::string after = c.SearchOnly ? content : Replaced();
  EXPECT_EQ(ReadFile(dir / "a.txt"), after);
  EXPECT_EQ(ReadFile(dir / "c.txt"), after);
  // Case 0 covers only short reads and writes. The engine must loop until it is done, so all three
  // files match and b.txt gets its success line.
  if (c.Number == 0) {
    EXPECT_EQ(counters.FilesMatched, 3);
    EXPECT_EQ(ReadFile(BadFile()), after);
    EXPECT_NE(host.log.View().find("...bad/b.txt\r\n"), std::string::npos);
  } else {
    // One of the three files failed, so only a.txt and c.txt count, with one match each.
    EXPECT_EQ(counters.FilesMatched, 2) << "a failed file is never counted as a match";
    EXPECT_EQ(counters.TotalMatches, 2);
    EXPECT_NE(host.log.View().find(test::ErrorEntryFor(c.Number, c.Description, BadFile())), std::string::npos)
        << host.log.View();
    EXPECT_EQ(host.log.View().find("...bad/b.txt"), std::string::npos) << "failure logged as a success";
    // The vanish cases remove b.txt, so its content is only checked when it still exists.
    if (std::filesystem::exists(BadFile())) {
      EXPECT_EQ(ReadFile(BadFile()), content) << "the file changed";
    }
  }
  EXPECT_EQ(test::LeftoverScratchFiles(dir.Path()), 0);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// for example, "write ENOSPC" becomes "write_ENOSPC".
INSTANTIATE_TEST_SUITE_P(Faults, FileFault, ::testing::ValuesIn(FileFaultCases()), [](const auto& info) {
  std::string name = info.param.Name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// Failures of the walk itself: boxes with the right number, answered so that
// the run goes on; the other folders' files are still replaced.
struct WalkFaultCase {
  const char* Name;
  std::vector<Fault> Faults;
  std::vector<MessageAnswer> Answers;
  // Boxes is the expected text of the boxes as they appear in the story.
  std::string Boxes;      // the boxes of the story, in order
  std::int64_t Searched;  // files searched by the completed run
  // BadFileUnchanged is false where the fault removes bad/, because then there is no file left to
  // read back.
  bool BadFileUnchanged;  // the file in "bad/" still holds its old content
};

// root is joined directly with "bad/", so it is expected to end in a slash.
std::vector<WalkFaultCase> WalkFaultCases(const std::string& root) {
  const auto removeFolder = [](const std::string& path) { std::filesystem::remove_all(path); };
  const std::string openingBox = "[box Directory Structure Error: Error opening " + root +
                                 "bad/\r 52: Bad file name or number\roccurred while getting directory structure.]";
  // Answers are consumed in order, one per box. Ok closes the opening error; No on a stop box lets
  // the run complete, and Yes on the "Do you want to continue ?" box goes on. Every case expects
  // the two files outside bad/ to be searched.
  return {
      {"folder vanishes during the listing",
       {{.Call = Op::OpenDir, .PathPart = "/bad", .Errno = 0, .Before = removeFolder}},
       {MessageAnswer::Ok, MessageAnswer::No},
       openingBox + test::StopBox(76, root + "bad"),
       2,
       false},
      {"folder vanishes before its files are searched",
       {{.Call = Op::OpenDir, .PathPart = "/bad", .Errno = 0, .Skip = 1, .Before = removeFolder}},
       {MessageAnswer::No},
       test::StopBox(76, root + "bad"),
       2,
       false},
      {"folder without read permission",
       {{Op::OpenDir, "/bad", EACCES}},
       {MessageAnswer::Ok, MessageAnswer::No},
       openingBox + test::StopBox(52, root + "bad"),
       2,
       true},
      {"reading the root's entries fails while listing",
       {{.Call = Op::ReadDir, .PathPart = root, .Errno = EIO, .Times = 1}},
       {MessageAnswer::Yes},
       "[box Directory Structure Error: Error #  57\rDevice I/O error\rCurrent file: \r" + root +
           "\rThis occurred while getting directory structure.\rDo you want to continue ?]",
       2,
       true},
      {"folder-list file cannot be written",
       {{Op::Write, "~lstdr.tvq", ENOSPC}},
       {MessageAnswer::No},
       test::StopBox(61, GetTempDirectory() + DirectoryListFile),
       2,
       true},
      {"folder-list file cannot be read back",
       {{Op::Read, "~lstdr.tvq", EIO}},
       {MessageAnswer::No},
       test::StopBox(57, GetTempDirectory() + DirectoryListFile),
       2,
       true},
      {"a listed folder's files cannot be listed",
       {{.Call = Op::ReadDir, .PathPart = "/bad", .Errno = EIO, .Skip = 4}},
       {MessageAnswer::No},
       test::StopBox(57, root + "bad"),
       2,
       true},
  };
}

// Each case runs once on one thread and once with two workers, and must give the same boxes and
// counts both times.
TEST_F(TreeRun, WalkFailuresShowTheirBoxAndTheRunGoesOn) {
  for (const int threads : {1, 2})
    for (const WalkFaultCase& c : WalkFaultCases(root)) {
      SCOPED_TRACE(std::string(c.Name) + ", threads " + std::to_string(threads));
      // With workers the walk keeps each folder's files: the folder is read once.
      if (threads > 1 && c.Name == std::string("a listed folder's files cannot be listed")) continue;
      TempFolder fresh;
      fresh.Write("a.txt", content);
      fresh.Write("c.txt", content);
      fresh.Write("bad/b.txt", content);
      // The boxes name the root, so every case runs in a folder of the same name.
      std::filesystem::remove_all(dir.Path());
      std::filesystem::rename(fresh.Path(), dir.Path());
      host.folder = dir.Path();
      host.story.clear();
      // The answers are reloaded for every case because each run consumes them.
      host.answers.assign(c.Answers.begin(), c.Answers.end());
      RunOutcome outcome;
      {
        FaultyFileOps faults(c.Faults);
        outcome =
            RunSearch(false, host, RunOptions{.Threads = threads, .UndoFolder = {}, .DryRun = false, .DiffPath = {}})
                .Outcome;
        // This is checked inside the scope, while the FaultyFileOps object still exists.
        EXPECT_GT(faults.Injected(), 0) << "the fault never struck";
      }
      EXPECT_EQ(outcome, RunOutcome::Completed);
      std::string boxes;
      for (std::size_t at = host.story.find("[box"); at != std::string::npos; at = host.story.find("[box", at + 1)) {
        boxes += host.story.substr(at, host.story.find(']', at) - at + 1);
      }
      EXPECT_EQ(boxes, c.Boxes);
      EXPECT_EQ(SharedRunCounters().FilesSearched, c.Searched);
      EXPECT_EQ(SharedRunCounters().FilesMatched, 2);
      EXPECT_EQ(ReadFile(dir / "a.txt"), Replaced());
      EXPECT_EQ(ReadFile(dir / "c.txt"), Replaced());
      if (c.BadFileUnchanged) {
        EXPECT_EQ(ReadFile(BadFile()), content);
      }
      // Even a walk that failed part way must leave no scratch file.
      EXPECT_EQ(test::LeftoverScratchFiles(dir.Path()), 0);
    }
}

// A search on workers hands them files while the walk goes on; whatever fails
// on the way, the boxes, their order and the log are those of one thread.
TEST_F(TreeRun, SearchOnWorkersFailsAsOnOneThread) {
  // The 40 extra files give the workers something to search while the walk is still going.
  for (int more = 0; more < 40; ++more) dir.Write("more/m" + std::to_string(more) + ".txt", "OLD");
  for (const WalkFaultCase& c : WalkFaultCases(root)) {
    SCOPED_TRACE(c.Name);
    // With workers each folder is read once, while the walk goes on: a folder that
    // fails or vanishes between two readings on one thread is whole on workers.
    if (c.Name == std::string("a listed folder's files cannot be listed") ||
        c.Name == std::string("folder vanishes before its files are searched")) {
      continue;
    }
    // Index 0 holds the one-thread run and index 1 the two-worker run; the two must match exactly.
    std::string stories[2];
    std::string logs[2];
    for (const int threads : {1, 2}) {
      TempFolder fresh;
      fresh.Write("a.txt", content);
      fresh.Write("c.txt", content);
      fresh.Write("bad/b.txt", content);
      for (int more = 0; more < 40; ++more) fresh.Write("more/m" + std::to_string(more) + ".txt", "OLD");
      std::filesystem::remove_all(dir.Path());
      std::filesystem::rename(fresh.Path(), dir.Path());
      host.folder = dir.Path();
      host.story.clear();
      // The log is cleared as well, since it is compared in full.
      host.log.SetText("");
      host.answers.assign(c.Answers.begin(), c.Answers.end());
      {
        FaultyFileOps faults(c.Faults);
        RunSearch(true, host, RunOptions{.Threads = threads, .UndoFolder = {}, .DryRun = false, .DiffPath = {}});
        EXPECT_GT(faults.Injected(), 0) << "the fault never struck";
      }
      stories[threads - 1] = host.story;
      logs[threads - 1] = host.log.View();
    }
    // Equal stories mean the same boxes in the same order, with nothing reordered or dropped by
    // the workers.
    EXPECT_EQ(stories[1], stories[0]);
    EXPECT_EQ(logs[1], logs[0]);
  }
}

// The folder list loses its first part (a write that failed mid-walk, the walk
// going on): a search on workers has handed out files of folders the list,
// read back, no longer names; they are dropped, and the log is one thread's.
TEST(FolderListFaults, AListMissingItsFirstPartGivesOneThreadsLog) {
  // The test builds 20 by 40 folders with 60-character names, 800 in all, plus the root. That
  // gives enough list lines that a failure of only the first write leaves later folders still
  // listed.
  TempFolder dir;
  const std::string longName(60, 'n');
  for (int a = 0; a < 20; ++a) {
    for (int b = 0; b < 40; ++b) {
      dir.Write("a" + std::to_string(a) + "/" + longName + std::to_string(b) + "/f.txt", "abc");
    }
  }
  dir.Write("top.txt", "abc");
  std::string stories[2];
  std::string logs[2];
  for (const int threads : {1, 2}) {
    test::RecordingHost host;
    host.folder = dir.Path();
    host.find = "abc";
    host.include = 1;
    {
      // The first 64 KiB of the list fail to be written; the box is answered Yes (go on).
      FaultyFileOps faults({{.Call = Op::Write, .PathPart = DirectoryListFile, .Errno = ENOSPC, .Times = 1}});
      RunSearch(true, host, RunOptions{.Threads = threads, .UndoFolder = {}, .DryRun = false, .DiffPath = {}});
      // The fault struck exactly once, so only the first part of the list was lost.
      EXPECT_EQ(faults.Injected(), 1);
    }
    stories[threads - 1] = host.story;
    logs[threads - 1] = host.log.View();
  }
  // The one-thread run must show the Disk full box and still search folders listed after the
  // failure; the worker run must then match it exactly.
  EXPECT_NE(stories[0].find("Disk full"), std::string::npos) << stories[0];
  EXPECT_NE(logs[0].find(longName), std::string::npos) << "the folders listed after the failure are searched";
  EXPECT_EQ(stories[1], stories[0]);
  EXPECT_EQ(logs[1], logs[0]);
}

// WriteTextFile writes through a scratch file in the same folder and then renames it over the
// target. A failure in either step must leave the previous log whole, with error 61 for ENOSPC and
// 57 for EIO.
TEST(SavedLogFaults, AFailedSaveLeavesTheOldLogWhole) {
  TempFolder dir;
  const std::string path = dir.Write("run.log", "the previous log\r\n");
  for (const int err : {ENOSPC, EIO}) {
    // Each pass gets its own FaultyFileOps, which ends with the loop body, so the two errnos never
    // overlap.
    FaultyFileOps faults({{Op::Write, "/.~~temprpl", err}});
    ErrorInfo error;
    EXPECT_FALSE(WriteTextFile(path, "the new log", &error));
    EXPECT_EQ(error.Number, err == ENOSPC ? 61 : 57);
    EXPECT_EQ(ReadFile(path), "the previous log\r\n");
    EXPECT_EQ(test::LeftoverScratchFiles(dir.Path()), 0);
  }
  // This fault lets the scratch file be written, then fails the rename onto run.log, which must
  // also clean the scratch file away.
  FaultyFileOps faults({{Op::Rename, "run.log", EIO}});
  ErrorInfo error;
  EXPECT_FALSE(WriteTextFile(path, "the new log", &error));
  EXPECT_EQ(error.Number, 57);
  EXPECT_EQ(ReadFile(path), "the previous log\r\n");
  EXPECT_EQ(test::LeftoverScratchFiles(dir.Path()), 0);
}

}  // namespace
}  // namespace trovix
