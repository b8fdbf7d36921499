/*
 * Tests the undo journal of replace runs. A run given an UndoFolder records the old content of
 * each file it rewrites, FindLatestUndo locates the newest journal not yet undone, and
 * UndoJournalRun restores from that journal and reports what it did. UndoFixture points
 * XDG_STATE_HOME at a temporary folder so that DefaultUndoFolder lands there, and its helpers run
 * a journaled replace or undo the latest run. Snapshot records each entry's kind, mode, content,
 * link target and shared inodes, so a restored tree can be compared exactly with the tree before
 * the run. Further tests cover edits made after a run, swapped-in links, damaged or loosely
 * permissioned journals, pruning, an unwritable journal folder and records written from many
 * threads.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "FileOpsFaults.h"
#include "RecordingHost.h"
#include "TempFolder.h"
#include "engine/RunSearch.h"
#include "engine/UndoJournal.h"
#include "engine/UndoRun.h"

namespace trovix {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RecordingHost;
using test::ReplacingHost;
using test::TempFolder;
using Status = UndoLookup::Status;

// dryRun is passed through so a test can check that a dry run keeps no journal.
RunOptions WithUndo(const std::string& undoFolder, bool dryRun = false) {
  RunOptions options;
  options.UndoFolder = undoFolder;
  options.DryRun = dryRun;
  return options;
}

// What a tree looks like: every entry's kind, bytes (or link target), mode
// and which entries share an inode.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> shot;
  std::map<ino_t, std::string> inodes;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    // Keys are paths relative to root, so snapshots of one tree taken at different times compare
    // entry by entry.
    const std::string rel = path.substr(root.size());
    struct stat st {};
    // lstat describes a link itself rather than the entry it leads to.
    lstat(path.c_str(), &st);
    // The full st_mode holds the type bits and permissions, so a changed mode shows as a
    // difference.
    std::string what = std::to_string(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
      what += " -> " + fs::read_symlink(path).string();
    } else if (S_ISREG(st.st_mode)) {
      what += " " + ReadFile(path);
      if (st.st_nlink > 1) {
        // emplace keeps the first name seen for an inode. The second name then reads "same inode
        // as" the first, and a hard link that was split shows as a difference.
        const auto [it, fresh] = inodes.emplace(st.st_ino, rel);
        what += " same inode as " + it->second;
      }
    }
    shot[rel] = what;
  }
  return shot;
}

// A state folder of its own for every test, so that journals never land in the user's.
struct UndoFixture : ::testing::Test {
  TempFolder state;
  TempFolder tree;
  std::string undoFolder;
  void SetUp() override {
    // Overwrites any value the environment already has, and is set before DefaultUndoFolder reads
    // it.
    setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    undoFolder = DefaultUndoFolder();
  }
  RunResult Replace(const std::string& find, const std::string& replace, const std::string& folder = {}) {
    RecordingHost host = ReplacingHost(folder.empty() ? tree.Path() : folder, find, replace);
    return RunSearch(false, host, WithUndo(undoFolder));
  }
  UndoReport UndoLatest() {
    const UndoLookup lookup = FindLatestUndo(undoFolder);
    EXPECT_EQ(lookup.Result, Status::Found) << lookup.Problem;
    // Undoes the journal that the lookup found, failing the test if none was found.
    return UndoJournalRun(lookup.Journal.Folder);
  }
};

TEST_F(UndoFixture, DefaultFolderFollowsTheStateHome) {
  EXPECT_EQ(undoFolder, state.Path() + "/trovix/undo");
  const char* home = std::getenv("HOME");
  const std::string savedHome = home != nullptr ? home : "";
  // A relative state home is not used, so the folder falls back to HOME/.local/state.
  setenv("XDG_STATE_HOME", "relative/state", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(DefaultUndoFolder(), "/home/someone/.local/state/trovix/undo");
  // Puts HOME back for the tests that follow.
  setenv("HOME", savedHome.c_str(), 1);
}

// A tree of a few dozen files, with several modes, a link, two names of one
// file; the journal on the tree's file system (old files hard-linked) or, when
// /dev/shm is another file system, on that one (old files copied).
class UndoTree : public UndoFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(UndoTree, ReplacedAndUndoneToTheSameBytesModesAndLinks) {
  if (GetParam()) {
    struct stat shm {};
    struct stat tmp {};
    // The /dev/shm variant needs a writable folder whose st_dev differs from the tree's, so that
    // the journal lies on another file system.
    if (stat("/dev/shm", &shm) != 0 || stat(tree.Path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        access("/dev/shm", W_OK) != 0) {
      GTEST_SKIP() << "no second writable file system at /dev/shm";
    }
    char pattern[] = "/dev/shm/trovix-undo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    undoFolder = std::string(pattern) + "/undo";
  }
  const mode_t modes[] = {0600, 0640, 0755};
  // 36 files: every third goes in the root and the rest in sub1 or sub2, with the mode chosen by i
  // % 3. Each holds "the" twice followed by i copies of x.
  for (int i = 0; i < 36; ++i) {
    const std::string rel = (i % 3 == 0 ? "" : "sub" + std::to_string(i % 3) + "/") + "f" + std::to_string(i) + ".txt";
    const std::string path = tree.Write(rel, "the cat and the dog " + std::string(static_cast<std::size_t>(i), 'x'));
    chmod(path.c_str(), modes[i % 3]);
  }
  tree.Write("plain.txt", "nothing to see");
  fs::create_symlink("f0.txt", tree / "link.txt");
  tree.Write("pair/a.txt", "the pair");
  fs::create_hard_link(tree / "pair/a.txt", tree / "pair/b.txt");
  const auto before = Snapshot(tree.Path());

  const RunResult run = Replace("the", "THE");
  ASSERT_EQ(run, RunOutcome::Completed);
  ASSERT_FALSE(run.UndoJournal.empty());
  // File 1 lies in sub1 and ends with one x.
  EXPECT_EQ(ReadFile(tree / "sub1/f1.txt"), "THE cat and THE dog x");
  ASSERT_NE(Snapshot(tree.Path()), before);

  const UndoReport report = UndoLatest();
  EXPECT_TRUE(report.Complete()) << UndoLogText(report);
  // 38 files are restored: the 36 numbered files plus both names of pair/a.txt. link.txt leads to
  // f0.txt, which is already counted, and plain.txt has no "the".
  EXPECT_EQ(report.Restored.size(), 38u);
  // The same snapshot means bytes, modes, the link and the shared inode of the pair all came back.
  EXPECT_EQ(Snapshot(tree.Path()), before);
  // Once undone, a journal is no longer offered as the latest.
  EXPECT_EQ(FindLatestUndo(undoFolder).Result, Status::Nothing);
  if (GetParam()) fs::remove_all(fs::path(undoFolder).parent_path());
}

INSTANTIATE_TEST_SUITE_P(JournalPlace, UndoTree, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OtherFileSystem" : "SameFileSystem"; });

TEST_F(UndoFixture, FileChangedAfterTheRunIsLeftAloneAndReported) {
  tree.Write("a.txt", "the a");
  tree.Write("b.txt", "the b");
  tree.Write("c.txt", "the c");
  ASSERT_EQ(Replace("the", "a"), RunOutcome::Completed);
  // b.txt is edited and c.txt is deleted, so only a.txt still holds what the run wrote.
  tree.Write("b.txt", "edited by hand");
  fs::remove(tree / "c.txt");

  const UndoReport report = UndoLatest();
  EXPECT_FALSE(report.Complete());
  EXPECT_EQ(ReadFile(tree / "a.txt"), "the a");
  EXPECT_EQ(ReadFile(tree / "b.txt"), "edited by hand");
  EXPECT_FALSE(fs::exists(tree / "c.txt"));
  std::vector<std::string> changed = report.Changed;
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, (std::vector<std::string>{tree / "b.txt", tree / "c.txt"}));
  const std::string log = UndoLogText(report);
  EXPECT_NE(log.find("Files restored:\r\n..." + tree / "a.txt" +
                     "\r\n\r\n"
                     "Files changed since the replacement, left alone:\r\n..." +
                     report.Changed[0] + "\r\n..." + report.Changed[1] + "\r\n"),
            std::string::npos)
      << log;
  // Of the 3 files, a.txt is restored and b.txt and c.txt count as changed.
  EXPECT_NE(log.find("1 of 3 files restored, 2 changed since the replacement, 0 could not be restored."),
            std::string::npos);
  // The run is undone; the old content of what was left alone stays in its journal.
  EXPECT_EQ(FindLatestUndo(undoFolder).Result, Status::Nothing);
  // Undoing the same journal folder again finds nothing left to undo.
  EXPECT_EQ(UndoJournalRun(report.Folder).Result, Status::Nothing);
}

TEST_F(UndoFixture, UndoTakesTheLatestRunNotUndoneAndThenTheOneBefore) {
  tree.Write("a.txt", "one");
  ASSERT_EQ(Replace("one", "two"), RunOutcome::Completed);
  ASSERT_EQ(Replace("two", "three"), RunOutcome::Completed);
  // The first undo takes the second run, three back to two; the next takes the first run, two back
  // to one.
  EXPECT_TRUE(UndoLatest().Complete());
  EXPECT_EQ(ReadFile(tree / "a.txt"), "two");
  EXPECT_TRUE(UndoLatest().Complete());
  EXPECT_EQ(ReadFile(tree / "a.txt"), "one");
  EXPECT_EQ(FindLatestUndo(undoFolder).Result, Status::Nothing);
}

TEST_F(UndoFixture, ARunThatFindsNothingKeepsNoJournal) {
  // Before any run the undo folder does not exist yet, and that also reads as Nothing.
  EXPECT_EQ(FindLatestUndo(undoFolder).Result, Status::Nothing);  // no folder at all
  tree.Write("a.txt", "nothing here");
  const RunResult run = Replace("the", "THE");
  EXPECT_EQ(run, RunOutcome::Completed);
  EXPECT_TRUE(run.UndoJournal.empty());
  // The folder now exists but is empty: a run that changes nothing leaves no journal behind.
  EXPECT_TRUE(fs::is_empty(undoFolder));
  EXPECT_EQ(FindLatestUndo(undoFolder).Result, Status::Nothing);
  // Search-only and dry runs keep none either.
  tree.Write("b.txt", "the");
  RecordingHost host = ReplacingHost(tree.Path(), "the", "THE");
  EXPECT_TRUE(RunSearch(true, host, WithUndo(undoFolder)).UndoJournal.empty());
  EXPECT_TRUE(RunSearch(false, host, WithUndo(undoFolder, true)).UndoJournal.empty());
  EXPECT_TRUE(fs::is_empty(undoFolder));
}

TEST_F(UndoFixture, JournalFolderIsPrivate) {
  tree.Write("a.txt", "the");
  const RunResult run = Replace("the", "a");
  struct stat st {};
  for (const std::string& folder : {undoFolder, run.UndoJournal, run.UndoJournal + "/journal"}) {
    ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
    // Neither group nor others may have any permission on the undo folder, the run's journal
    // folder or the manifest.
    EXPECT_EQ(st.st_mode & 077, 0u) << folder;
    EXPECT_EQ(st.st_uid, geteuid());
  }
}

TEST_F(UndoFixture, StoppedRunBeforeTheRenameLeavesTheFileOld) {
  // The record is written, then the rename fails: as when a run is killed between the two.
  tree.Write("a.txt", "the a");
  tree.Write("b.txt", "the b");
  {
    // The fault is active only inside this block; the rename of b.txt fails after its record is
    // written, so b.txt keeps its old content.
    test::FaultyFileOps faults({{.Call = test::Op::Rename, .PathPart = "b.txt", .Errno = EIO}});
    ASSERT_EQ(Replace("the", "a"), RunOutcome::Completed);
  }
  ASSERT_EQ(ReadFile(tree / "b.txt"), "the b");
  const UndoReport report = UndoLatest();
  EXPECT_TRUE(report.Complete()) << UndoLogText(report);
  // Undo still reports complete and lists b.txt as already holding its old content.
  EXPECT_EQ(report.AlreadyOld, std::vector<std::string>{tree / "b.txt"});
  EXPECT_EQ(ReadFile(tree / "a.txt"), "the a");
  EXPECT_EQ(ReadFile(tree / "b.txt"), "the b");
}

TEST_F(UndoFixture, RestoringNeverFollowsALinkPutInPlaceSince) {
  tree.Write("in/a.txt", "the a");
  const TempFolder elsewhere;
  elsewhere.Write("a.txt", "the a");
  ASSERT_EQ(Replace("the", "a"), RunOutcome::Completed);
  // The run's folder is swapped for a link to a folder with a same-named file.
  fs::rename(tree / "in", tree / "moved");
  fs::create_directory_symlink(elsewhere.Path(), tree / "in");
  const UndoReport report = UndoLatest();
  EXPECT_EQ(report.Changed, std::vector<std::string>{tree / "in/a.txt"});
  EXPECT_EQ(ReadFile(elsewhere / "a.txt"), "the a");
  // Undo touches neither the link's target nor the moved original, which keeps the replaced text
  // "a a".
  EXPECT_EQ(ReadFile(tree / "moved/a.txt"), "a a");

  // A file swapped for a link is left alone too.
  tree.Write("b.txt", "the b");
  ASSERT_EQ(Replace("the", "a"), RunOutcome::Completed);
  fs::remove(tree / "b.txt");
  fs::create_symlink(elsewhere / "a.txt", tree / "b.txt");
  EXPECT_EQ(UndoLatest().Changed, std::vector<std::string>{tree / "b.txt"});
  EXPECT_TRUE(fs::is_symlink(tree / "b.txt"));
}

// Edits of a journal after its run, and how undo takes each.
TEST_F(UndoFixture, DamagedOrUnsafeJournalsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> damage;
    Status expected;
  };
  // Rewrites the journal's manifest with one change applied to its text.
  const auto edit = [](const std::string& folder, const std::function<void(std::string&)>& change) {
    std::string text = ReadFile(folder + "/journal");
    change(text);
    std::ofstream(folder + "/journal", std::ios::binary | std::ios::trunc) << text;
  };
  const std::vector<Case> cases = {
      {"record byte changed", [&](const std::string& f) { edit(f, [](std::string& t) { t[t.size() - 30] ^= 1; }); },
       Status::Refused},
      {"other version",
       [&](const std::string& f) { edit(f, [](std::string& t) { t.replace(0, 13, "trovix-undo 2"); }); },
       Status::Refused},
      {"group may write the folder", [](const std::string& f) { chmod(f.c_str(), 0770); }, Status::Refused},
      {"others may write the manifest", [](const std::string& f) { chmod((f + "/journal").c_str(), 0602); },
       Status::Refused},
      {"path leading outside",
       [&](const std::string& f) {
         // Replaces the path field of the last record with one containing "..", then recomputes
         // that line's checksum, so only the path check can refuse the journal.
         edit(f, [](std::string& t) {
           // The last space comes before the checksum, and the space before it starts the path
           // field.
           const std::size_t end = t.rfind(' ');
           const std::size_t start = t.rfind(' ', end - 1) + 1;
           const std::string body = t.substr(0, start) + "/tmp/../etc/passwd";
           // lineStart is the start of the last record's line, so the checksum covers exactly that
           // line.
           const std::size_t lineStart = body.rfind('\n', start - 2) + 1;
           t = body + " " + UndoFormat::Checksum(body.substr(lineStart)) + "\n";
         });
       },
       Status::Refused},
      {"last record cut short by a kill", [&](const std::string& f) { edit(f, [](std::string& t) { t.pop_back(); }); },
       Status::Found},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder files;
    files.Write("a.txt", "the a");
    files.Write("b.txt", "the b");
    // Each case replaces in a folder of its own, so its journal is the newest one in the undo
    // folder.
    const RunResult run = Replace("the", "a", files.Path());
    ASSERT_FALSE(run.UndoJournal.empty());
    c.damage(run.UndoJournal);
    const UndoLookup lookup = FindLatestUndo(undoFolder);
    EXPECT_EQ(lookup.Result, c.expected) << lookup.Problem;
    if (c.expected == Status::Refused) {
      EXPECT_NE(lookup.Problem.find(run.UndoJournal), std::string::npos) << lookup.Problem;
      EXPECT_EQ(UndoJournalRun(run.UndoJournal).Result, Status::Refused);
      // A refused journal restores nothing, so a.txt keeps the replaced text.
      EXPECT_EQ(ReadFile(files / "a.txt"), "a a");
    } else {
      // Two files were replaced, yet only one record is read back: the cut last record is dropped
      // rather than refusing the whole journal.
      EXPECT_EQ(lookup.Journal.Records.size(), 1u);
      UndoJournalRun(run.UndoJournal);
    }
    // Removing the journal lets the next case's journal be the latest.
    fs::remove_all(run.UndoJournal);
  }
}

TEST_F(UndoFixture, PruningKeepsTheLastRunsAndBoundsTheOldContent) {
  tree.Write("a.txt", std::string(1000, 'a'));
  std::vector<std::string> journals;
  // Run i replaces every letter 'a'+i with the next letter, so each run rewrites all 1000 bytes.
  for (int i = 0; i < 23; ++i) {
    const std::string from(1, static_cast<char>('a' + i));
    const std::string to(1, static_cast<char>('a' + i + 1));
    const RunResult run = Replace(from, to);
    ASSERT_FALSE(run.UndoJournal.empty());
    journals.push_back(run.UndoJournal);
  }
  // Every run prunes: the newest 20 are left.
  for (std::size_t i = 0; i < journals.size(); ++i) EXPECT_EQ(fs::exists(journals[i]), i >= 3) << i;
  // 2500 bytes hold two runs' old content; the newest is kept even when it alone is over.
  PruneUndoJournals(undoFolder, 20, 2500);
  // Each run's old content is 1000 bytes. The newest two take 2000 bytes, within 2500, and a third
  // would reach 3000, so only journals 21 and 22 remain.
  for (std::size_t i = 3; i < journals.size(); ++i) EXPECT_EQ(fs::exists(journals[i]), i >= 21) << i;
  PruneUndoJournals(undoFolder, 20, 10);
  EXPECT_TRUE(fs::exists(journals.back()));
  EXPECT_FALSE(fs::exists(journals[21]));
}

TEST_F(UndoFixture, AJournalThatCannotBeWrittenStopsTheRunBeforeAnyFile) {
  tree.Write("a.txt", "the a");
  const TempFolder other;
  // The undo folder would lie under a regular file, so the journal cannot be created.
  undoFolder = other.Write("file", "not a folder") + "/undo";
  RecordingHost host = ReplacingHost(tree.Path(), "the", "a");
  const RunResult run = RunSearch(false, host, WithUndo(undoFolder));
  // The run is refused with one failed step before any file is touched.
  EXPECT_EQ(run, RunOutcome::Refused);
  EXPECT_EQ(run.FailedSteps, 1);
  EXPECT_NE(host.story.find("[box Trovix: The undo journal cannot be written in " + undoFolder), std::string::npos)
      << host.story;
  EXPECT_EQ(ReadFile(tree / "a.txt"), "the a");
}

TEST_F(UndoFixture, RecordsFromManyThreadsAreAllKept) {
  ErrorInfo error;
  std::unique_ptr<UndoJournal> journal = UndoJournal::Create(undoFolder, error);
  ASSERT_TRUE(journal) << error.Description;
  constexpr int kThreads = 8;
  constexpr int kFiles = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Eight threads record into one shared journal at the same time, 25 files each.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kFiles; ++i) {
        const std::string path = tree.Write(std::to_string(t) + "/" + std::to_string(i) + ".txt", "old");
        UniqueFd fd(open(path.c_str(), O_RDONLY));
        struct stat st {};
        fstat(fd.Get(), &st);
        ErrorInfo e;
        EXPECT_TRUE(journal->Record(path, fd.Get(), st, st, e)) << e.Description;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The journal is closed before it is read back.
  ASSERT_TRUE(journal->Close(error));
  const UndoLookup lookup = ReadUndoJournal(journal->Folder());
  ASSERT_EQ(lookup.Result, Status::Found) << lookup.Problem;
  // Every record is kept: 8 × 25 = 200.
  EXPECT_EQ(lookup.Journal.Records.size(), static_cast<std::size_t>(kThreads * kFiles));
}

}  // namespace
}  // namespace trovix
