// Hostile input: odd names, long texts, deep and wide trees, files that change
// while they are read, roots that are no folder and files that are no file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "DeepTree.h"
#include "FileOpsFaults.h"
#include "ReferenceModel.h"
#include "ReliabilityFixture.h"
#include "engine/BuildDirectoryList.h"
#include "engine/modFileSearch.h"

namespace trovix {
namespace {

using test::Fault;
using test::FaultyFileOps;
using test::Op;
using test::ReadFile;
using test::RecordingHost;
using test::TempFolder;

// The names carry carriage returns and line feeds (alone, paired, leading, trailing), bytes that
// are not valid UTF-8, leading dashes, a leading percent sign, a backslash, a leading blank, a
// comma and a tab. The vector is a function-local static, so it is built on the first call and
// every later call returns the same object.
const std::vector<std::string>& OddNames() {
  static const std::vector<std::string> names = {
      "cr\rin",         "lf\nin",         "crlf\r\nin", "ends in cr\r", "\nleading lf",     "bad utf8 \xff\xfe",
      "lone lead \xc3", "-leading dash",  "--",         "-rf",          "%percent first",   "%0A looks encoded",
      "back\\slash",    " leading blank", "comma, in",  "tab\tin",      "\xe9t\xe9 latin1",
  };
  return names;
}

// Each of the 17 names is used twice, once as a top-level file and once as a folder holding a file
// of the same name. So files ends at 34, and folders holds 17 paths.
TEST(OddNames, EveryFileAndFolderIsSearchedAndRewritten) {
  TempFolder dir;
  std::set<std::string> folders;
  int files = 0;
  for (const std::string& name : OddNames()) {
    dir.Write(name + ".txt", "ABC");
    dir.Write(name + "/" + name + ".txt", "ABC");
    folders.insert(dir.Path() + "/" + name);
    files += 2;
  }
  // RunSearch(false, ...) is a replacing run, so a pass shows that each odd name was opened,
  // searched, rewritten and renamed back. The story must hold no "[box", which means no message
  // box was raised on the way.
  RecordingHost host = test::ReplacingHost(dir.Path(), "ABC", "Q");
  EXPECT_EQ(RunSearch(false, host), RunOutcome::Completed);
  EXPECT_EQ(host.story.find("[box"), std::string::npos) << host.story;
  EXPECT_EQ(SharedRunCounters().FilesSearched, files);
  EXPECT_EQ(SharedRunCounters().FilesMatched, files);
  for (const std::string& name : OddNames()) {
    EXPECT_EQ(ReadFile(dir / (name + ".txt")), "Q") << name;
    EXPECT_EQ(ReadFile(dir / (name + "/" + name + ".txt")), "Q") << name;
  }

  // The folder-list file reads back exactly the folders that were listed.
  const std::string listPath = dir / "list.tvq";
  // The list is written into the tree after the search has finished. The set comparison needs two
  // things: every name with CR or LF must read back as one whole line, and the root itself must
  // not be among the lines, because folders holds only the 17 subfolders.
  DirectoryListWriter writer;
  ErrorInfo error;
  ASSERT_TRUE(writer.Open(listPath, error));
  EXPECT_EQ(BuildDirectoryList(dir.Path(), host, writer), WalkOutcome::Complete);
  ASSERT_TRUE(writer.Close(error));
  DirectoryListReader reader;
  ASSERT_TRUE(reader.Open(listPath, error));
  std::set<std::string> readBack;
  while (const auto line = reader.NextLine(error)) readBack.insert(*line);
  EXPECT_EQ(error.Number, 0);
  EXPECT_EQ(readBack, folders);
}

using test::ReferenceModel;

// The seed 7 makes the 10000-character search text of 'a', 'b' and 'c' the same on every run. The
// replacement is 2000 characters longer, so each occurrence shifts everything after it.
TEST(LongText, SearchTextOfTenThousandCharactersAcrossEveryBorder) {
  TempFolder dir;
  std::mt19937 random(7);
  std::string find(10000, ' ');
  for (char& c : find) c = static_cast<char>('a' + random() % 3);
  const std::string replace(12000, 'R');
  // Occurrences starting just before and after block and read-buffer borders.
  for (const std::size_t at : {0ul, 4095ul, 4096ul, 8191ul, 65535ul, 65536ul, 65539ul, 131072ul - 9999ul}) {
    std::string content(200000, 'x');
    content.replace(at, find.size(), find);
    content.replace(at + 30000, find.size(), find);
    content.replace(content.size() - find.size(), find.size(), find);  // the very end
    // ReferenceModel gives the expected count and rewritten content independently of the engine,
    // so the engine's result is checked against it rather than against a hard-coded count.
    const auto [count, replaced] = ReferenceModel(content, find, replace);
    const std::string path = dir.Write("f.txt", content);
    // The two values of the third argument must give the same count for every border position.
    EXPECT_EQ(CountInFile(find, path, 0), count) << at;
    EXPECT_EQ(CountInFile(find, path, 1), count) << at;
    EXPECT_EQ(ReplaceInFile(find, replace, path, 0, {.RootFolder = dir.Path()}), count) << at;
    EXPECT_EQ(ReadFile(path), replaced) << at;
  }
  // The short file holds 9999 characters, one fewer than the search text. It can never contain the
  // text, and a replacement must return 0.
  const std::string shortFile = dir.Write("short.txt", find.substr(0, 9999));
  EXPECT_EQ(CountInFile(find, shortFile, 0), 0) << "a text longer than the file";
  EXPECT_EQ(ReplaceInFile(find, "x", shortFile, 0, {.RootFolder = dir.Path()}), 0);
}

// Each level adds "/d", two characters, so 2000 levels make the lowest path about 4000 characters
// longer than the root's. The walk must still get through without a box.
TEST(DeepTree, TwoThousandLevelsAreWalkedWithoutABox) {
  test::MemoryFolder dir;
  const std::string bottom = test::MakeDeepTree(dir.Path(), 2000);
  test::WriteAt(bottom, "deep.txt", "ABC");
  test::WriteAt(dir.Path(), "top.txt", "ABC");
  RecordingHost host = test::ReplacingHost(dir.Path(), "ABC", "Q");
  EXPECT_EQ(RunSearch(false, host), RunOutcome::Completed);
  EXPECT_EQ(host.story.find("[box"), std::string::npos) << host.story.substr(0, 500);
  EXPECT_EQ(SharedRunCounters().FilesMatched, 2);
  EXPECT_EQ(test::ReadAt(bottom, "deep.txt"), "Q");
  // The EXPECTs above do not return early, so this always runs. It cuts the chain into pieces of
  // at most 500 levels so that the folder's cleanup can remove every level.
  test::ShortenDeepTree(dir.Path(), 2000);
}

// With 2100 levels the chain adds 4200 characters, so the engine cannot name the lowest folders.
// The test expects one opening error 52, the file at the top still replaced, and the unreachable
// file untouched.
TEST(DeepTree, FoldersBeyondTheLongestPathGiveTheOpeningErrorAndTheRunGoesOn) {
  test::MemoryFolder dir;
  const int levels = 2100;  // the paths of the lowest folders pass PATH_MAX
  const std::string bottom = test::MakeDeepTree(dir.Path(), levels);
  test::WriteAt(bottom, "unreachable.txt", "ABC");
  test::WriteAt(dir.Path(), "top.txt", "ABC");
  RecordingHost host = test::ReplacingHost(dir.Path(), "ABC", "Q");
  EXPECT_EQ(RunSearch(false, host), RunOutcome::Completed);
  // One box for the first folder that cannot be named; nothing below it is listed.
  const std::size_t box = host.story.find("[box Directory Structure Error: Error opening ");
  EXPECT_NE(box, std::string::npos);
  EXPECT_EQ(host.story.find("[box", box + 1), std::string::npos);
  EXPECT_NE(host.story.find(" 52: Bad file name or number\roccurred while getting directory structure.]"),
            std::string::npos);
  EXPECT_EQ(ReadFile(dir / "top.txt"), "Q");
  EXPECT_EQ(test::ReadAt(bottom, "unreachable.txt"), "ABC");
  test::ShortenDeepTree(dir.Path(), levels);
}

// Files f000000 to f099999 are written, and every tenth one (i % 10 == 0) holds "xABCx", which
// gives 10000 matches. For example, f099990 has i = 99990 and matches, while f099991 does not.
TEST(WideFolder, OneHundredThousandFiles) {
  test::MemoryFolder dir;
  constexpr int kFiles = 100000;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%06d.txt", i);
    test::WriteAt(dir.Path(), name, i % 10 == 0 ? "xABCx" : "nothing");
  }
  RecordingHost host = test::ReplacingHost(dir.Path(), "ABC", "Q");
  EXPECT_EQ(RunSearch(false, host), RunOutcome::Completed);
  EXPECT_EQ(SharedRunCounters().FilesSearched, kFiles);
  EXPECT_EQ(SharedRunCounters().FilesMatched, kFiles / 10);
  EXPECT_EQ(ReadFile(dir / "f099990.txt"), "xQx");
  EXPECT_EQ(ReadFile(dir / "f099991.txt"), "nothing");
  // Even across 10000 rewrites, no scratch file may be left behind in the folder.
  EXPECT_EQ(test::LeftoverScratchFiles(dir.Path()), 0);
}

// A writer that changes the file while the engine reads it, after its first read.
struct ChangingFileCase {
  // Name is only used in SCOPED_TRACE, to label the case.
  const char* Name;
  std::function<void(const std::string& path)> Change;
  // Count is the number of occurrences CountInFile must report despite the change.
  int Times;  // how many reads the change precedes
  std::int64_t Count;
};

TEST(ChangingFile, GrowingOrShrinkingFileNeverHangsAndIsNotRewritten) {
  // The text "ABC" sits at offset 0 and again at offset 200003, in a file of 201006 bytes. Growing
  // the file keeps the count at 2, because only the opened length is searched. A file that shrinks
  // to 50000 bytes or to zero keeps only the first "ABC", which was already read in the first,
  // unchanged read, so the count is 1.
  const std::string original = "ABC" + std::string(200000, '.') + "ABC" + std::string(1000, '.');
  const std::vector<ChangingFileCase> cases = {
      {"grows once", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more ABC"; }, 1, 2},
      {"keeps growing", [](const std::string& p) { std::ofstream(p, std::ios::app) << std::string(70000, 'A'); }, 400,
       2},
      {"shrinks", [](const std::string& p) { std::filesystem::resize_file(p, 50000); }, 1, 1},
      {"emptied", [](const std::string& p) { std::filesystem::resize_file(p, 0); }, 1, 1},
  };
  for (const ChangingFileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder dir;
    const std::string path = dir.Write("f.txt", original);
    int reads = 0;
    // The wrapper counts how many reads the change actually preceded.
    const auto change = [&](const std::string& p) {
      ++reads;
      c.Change(p);
    };
    {
      // With Errno 0 no error is injected; the fault only runs Before. Skip = 1 lets the first
      // read through untouched, so the change strikes from the second read onward, at most Times
      // times.
      FaultyFileOps faults(
          {{.Call = Op::Read, .PathPart = "f.txt", .Errno = 0, .Skip = 1, .Times = c.Times, .Before = change}});
      EXPECT_EQ(CountInFile("ABC", path, 0), c.Count) << "only the length the file had when opened is searched";
    }
    // "keeps growing" allows the change before up to 400 reads. Fewer than 10 reads shows that the
    // engine stopped at the length it saw at open instead of following the appended data.
    EXPECT_LT(reads, 10) << "the count chased a growing file";
    // The count phase has changed the file, so the original is restored before the replacing
    // phase.
    dir.Write("f.txt", original);
    std::string changed;
    {
      FaultyFileOps faults(
          {{.Call = Op::Read, .PathPart = "f.txt", .Errno = 0, .Skip = 1, .Times = c.Times, .Before = change}});
      // Every kind of change makes the replacement fail with -1 instead of writing a result built
      // from stale data.
      EXPECT_EQ(ReplaceInFile("ABC", "Q", path, 0, {.RootFolder = dir.Path()}), -1);
      changed = ReadFile(path);
    }
    // 75 is the number the engine gives "Path/File access error", as the command-line test's
    // output shows.
    EXPECT_EQ(LastError().Number, 75);
    EXPECT_NE(changed.substr(0, 3), "Q") << "rewritten over the other writer's change";
    EXPECT_EQ(test::LeftoverScratchFiles(dir.Path()), 0);
  }
}

// Entries that are not regular files and links to them are not files of the
// run: never searched, never counted, no error entry, never a hang. Links to
// regular files of /proc are searched like any file.
TEST(SpecialFiles, AreNotFilesOfTheRunAndNeverHang) {
  // Every special entry gets a ".txt" name so that the pattern alone never excludes it.
  TempFolder dir;
  dir.Write("plain.txt", "ABC");
  // Opening a FIFO for reading blocks until a writer appears, so a search that tried to read it
  // would hang.
  ASSERT_EQ(mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
  // Binding the socket creates a socket file at sockPath. The length check leaves room for the
  // terminating NUL that memcpy copies.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sockPath = dir / "sock.txt";
  ASSERT_LT(sockPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, sockPath.c_str(), sockPath.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The links cover character devices (one of which never ends and one of which is endless random
  // data), a link to the FIFO, regular files in /proc, and a link to a /proc directory.
  for (const auto& [name, target] :
       std::vector<std::pair<std::string, std::string>>{{"null.txt", "/dev/null"},
                                                        {"zero.txt", "/dev/zero"},
                                                        {"urandom.txt", "/dev/urandom"},
                                                        {"fifolink.txt", "fifo.txt"},
                                                        {"status.txt", "/proc/self/status"},
                                                        {"mem.txt", "/proc/self/mem"},
                                                        {"dir.txt", "/proc/self"}}) {
    ASSERT_EQ(symlink(target.c_str(), (dir / name).c_str()), 0);
  }
  // Both the search-only run and the replacing run must skip the same entries.
  for (const bool searchOnly : {true, false}) {
    RecordingHost host = test::ReplacingHost(dir.Path(), "ABC", "Q");
    EXPECT_EQ(RunSearch(searchOnly, host), RunOutcome::Completed);
    const std::string& log = host.log.View();
    EXPECT_EQ(log.find("Error#"), std::string::npos) << log;
    EXPECT_EQ(host.story.find("[box"), std::string::npos) << host.story;
    // Only plain.txt holds "ABC", so it is the only match of the three files searched.
    EXPECT_EQ(SharedRunCounters().FilesSearched, 3) << "plain.txt, status.txt and mem.txt";
    EXPECT_EQ(SharedRunCounters().FilesMatched, 1);
  }
  close(sock);
  EXPECT_EQ(ReadFile(dir / "plain.txt"), "Q");
}

// The test uses five roots that are a plain file, a missing folder, or /dev, and compares the
// exact sequence of boxes for each. The cases show that a stop box (number 76) answered Yes
// abandons the run, while one answered No lets it complete.
TEST(OddRoots, FileMissingFolderAndSpecialFolderEndTheRunCleanly) {
  TempFolder dir;
  const std::string file = dir.Write("root.txt", "ABC");
  struct Case {
    std::string Folder;
    int Include;
    std::vector<MessageAnswer> Answers;
    std::string Boxes;
    RunOutcome Outcome;
  };
  const std::string opening = "[box Directory Structure Error: Error opening ";
  const std::vector<Case> cases = {
      {file, 0, {MessageAnswer::No}, test::StopBox(76, file + "/"), RunOutcome::Completed},
      {file,
       1,
       {MessageAnswer::Ok, MessageAnswer::Yes},
       opening + file + "/\r 52: Bad file name or number\roccurred while getting directory structure.]" +
           test::StopBox(76, file + "/"),
       RunOutcome::Abandoned},
      {dir / "missing", 0, {MessageAnswer::Yes}, test::StopBox(76, dir / "missing/"), RunOutcome::Abandoned},
      {dir / "missing",
       1,
       {MessageAnswer::Ok, MessageAnswer::No},
       opening + dir.Path() + "/missing/\r 52: Bad file name or number\roccurred while getting directory structure.]" +
           test::StopBox(76, dir / "missing/"),
       RunOutcome::Completed},
      {"/dev", 0, {}, "", RunOutcome::Completed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Folder);
    RecordingHost host;
    host.folder = c.Folder;
    host.find = "ABC";
    host.include = c.Include;
    host.pattern = c.Folder == "/dev" ? "*ll" : "*.txt";  // /dev/null and /dev/full
    host.answers.assign(c.Answers.begin(), c.Answers.end());
    // Every case is search-only, which is why root.txt must still read "ABC" at the end.
    EXPECT_EQ(RunSearch(true, host), c.Outcome);
    std::string boxes;
    // Each box is cut from its "[box" to the first following "]" and appended, so the whole series
    // of boxes is compared in order.
    for (std::size_t at = host.story.find("[box"); at != std::string::npos; at = host.story.find("[box", at + 1)) {
      boxes += host.story.substr(at, host.story.find(']', at) - at + 1);
    }
    EXPECT_EQ(boxes, c.Boxes);
    if (c.Folder == "/dev") {
      // /dev/null and /dev/full are devices, not files of the run.
      EXPECT_EQ(SharedRunCounters().FilesSearched, 0);
      EXPECT_EQ(host.log.View().find("Error#"), std::string::npos) << host.log.View();
    }
  }
  EXPECT_EQ(ReadFile(file), "ABC");
}

}  // namespace
}  // namespace trovix
