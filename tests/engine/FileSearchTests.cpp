/*
 * Tests CountInFile, ReplaceInFile and WriteTextFile: a table of content cases, a seeded random
 * comparison against ReferenceModel, the error slots read through LastError, and the rules for
 * rewriting. Those rules cover untouched files, permission bits, and links inside and outside the
 * root. The ProcessEvents callback is checked for when it runs, for a nested scan started from it
 * and for a file swapped at its path mid-read.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "ReferenceModel.h"
#include "TempFolder.h"
#include "engine/modFileSearch.h"

namespace trovix {
namespace {

using test::ReadFile;
using test::TempFolder;

// Mode 0 compares bytes exactly and any other value ignores case; Count is expected from both
// CountInFile and ReplaceInFile.
struct FileCase {
  const char* Name;
  std::string Content;
  std::string Find;
  std::string Replace;
  int Mode;
  std::int64_t Count;
  std::string Replaced;  // content after ReplaceInFile
};

std::string Filler(std::size_t n) { return std::string(n, '.'); }

// Occurrences are counted at every start position, overlaps included: "aaaa" holds "aa" at 0, 1
// and 2, count 3. The border cases place a match across or at the end of the 4096-byte offset,
// e.g. 4094 dots put "ABC" at bytes 4094 to 4096, and 3 + 8186 + 3 is exactly 8192 bytes.
std::vector<FileCase> Cases() {
  return {
      {"empty file", "", "abc", "Q", 0, 0, ""},
      {"simple", "xxABCyy", "ABC", "Q", 0, 1, "xxQyy"},
      {"adjacent", "ABCABC", "ABC", "Q", 0, 2, "QQ"},
      {"separated", "ABCxABC", "ABC", "Q", 0, 2, "QxQ"},
      {"overlapping aa in aaa", "aaa", "aa", "b", 0, 2, "bb"},
      {"overlapping aa in aaaa", "aaaa", "aa", "b", 0, 3, "bbb"},
      {"a to aa", "aba", "a", "aa", 0, 2, "aabaa"},
      {"empty replacement", "a-b-c-", "-", "", 0, 3, "abc"},
      {"case-insensitive", "ABC-abc-aBc", "abc", "X", 1, 3, "X-X-X"},
      {"binary ignores other case", "ABC-aBc", "abc", "X", 0, 0, "ABC-aBc"},
      {"any non-zero mode is Text", "ABC", "abc", "X", 7, 1, "X"},
      {"text longer than file", "ab", "abc", "X", 0, 0, "ab"},
      {"replacement holding the text", "ab", "a", "aa", 0, 1, "aab"},
      {"across first block border", Filler(4094) + "ABC" + Filler(10), "ABC", "Q", 0, 1,
       Filler(4094) + "Q" + Filler(10)},
      {"ending at end of block 1", Filler(4093) + "ABC" + "tail", "ABC", "Q", 0, 1, Filler(4093) + "Q" + "tail"},
      {"exactly 4096 bytes, match at the end", Filler(4093) + "ABC", "ABC", "Q", 0, 1, Filler(4093) + "Q"},
      {"exactly 8192 bytes", "ABC" + Filler(8186) + "ABC", "ABC", "Q", 0, 2, "Q" + Filler(8186) + "Q"},
      {"partial at end of file", Filler(10) + "AB", "ABC", "Q", 0, 0, Filler(10) + "AB"},
      {"overlap across border", Filler(4095) + "aaa", "aa", "b", 0, 2, Filler(4095) + "bb"},
      {"non-ASCII folded", "Été-été", "été", "x", 1, 2, "x-x"},
      {"long text", std::string(10000, 'z') + "!", std::string(10000, 'z'), "Z", 0, 1, "Z!"},
  };
}

class FileCaseTest : public ::testing::TestWithParam<FileCase> {};

// Counting comes first and must leave the file as it was; after the replace the folder must hold
// only f.txt, so any scratch file was removed.
TEST_P(FileCaseTest, CountsAndReplaces) {
  const FileCase& c = GetParam();
  TempFolder dir;
  const std::string path = dir.Write("f.txt", c.Content);
  EXPECT_EQ(CountInFile(c.Find, path, c.Mode), c.Count);
  EXPECT_EQ(ReadFile(path), c.Content) << "counting must not change the file";
  EXPECT_EQ(ReplaceInFile(c.Find, c.Replace, path, c.Mode, {.RootFolder = dir.Path()}), c.Count);
  EXPECT_EQ(ReadFile(path), c.Replaced);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "scratch file left behind";
}

// Characters other than letters and digits become '_' because test parameter names allow only
// those, e.g. "a to aa" becomes "a_to_aa".
INSTANTIATE_TEST_SUITE_P(Files, FileCaseTest, ::testing::ValuesIn(Cases()), [](const auto& info) {
  std::string name = info.param.Name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

using test::ReferenceModel;

// The fixed seed repeats the same cases on every run. Small alphabets make overlaps frequent, "aA"
// exercises case folding, and the lengths sit on either side of multiples of 4096.
TEST(FileSearchDifferential, MatchesTheModelAroundBlockBorders) {
  TempFolder dir;
  std::mt19937 random(20261216);
  const std::string alphabets[] = {"ab", "aA", "abc", "xyzXYZ"};
  const std::size_t lengths[] = {0, 1, 5, 4095, 4096, 4097, 8191, 8192, 8195, 12288 + 3};
  int cases = 0;
  for (const std::string& alphabet : alphabets) {
    for (const std::size_t length : lengths) {
      for (int round = 0; round < 6; ++round) {
        // Searched texts are 1 to 4 letters of the alphabet and replacements 0 to 2 'R's.
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        std::string content(length, ' ');
        for (char& ch : content) ch = alphabet[pick(random)];
        std::string find(1 + random() % 4, ' ');
        for (char& ch : find) ch = alphabet[pick(random)];
        const std::string replace = std::string(random() % 3, 'R');
        const bool ignoreCase = random() % 2 == 1;
        const auto [count, replaced] = ReferenceModel(content, find, replace, ignoreCase);
        const std::string path = dir.Write("d.txt", content);
        ASSERT_EQ(CountInFile(find, path, ignoreCase ? 1 : 0), count) << find << " in " << length;
        const std::int64_t n = ReplaceInFile(find, replace, path, ignoreCase ? 1 : 0, {.RootFolder = dir.Path()});
        if (find == replace) continue;
        ASSERT_EQ(n, count);
        ASSERT_EQ(ReadFile(path), replaced) << find << " -> " << replace << " in " << length;
        ++cases;
      }
    }
  }
  // 4 alphabets times 10 lengths times 6 rounds make 240 rounds, and more than 200 must reach the
  // content check.
  EXPECT_GT(cases, 200);
}

// The expected error slots are number 53 with the description "File not found", for both
// functions.
TEST(FileSearchFailures, MissingFileFillsTheErrorSlots) {
  TempFolder dir;
  EXPECT_EQ(CountInFile("a", dir / "missing.txt", 0), -1);
  EXPECT_EQ(LastError().Number, 53);
  EXPECT_EQ(LastError().Description, "File not found");
  EXPECT_EQ(ReplaceInFile("a", "b", dir / "missing.txt", 0, {.RootFolder = dir.Path()}), -1);
  EXPECT_EQ(LastError().Number, 53);
}

// Permission matters only when a rewrite is needed: the same read-only file with no occurrence
// gives 0, not -1.
TEST(FileSearchFailures, ReadOnlyFileHoldingTheTextIsLeftAlone) {
  TempFolder dir;
  const std::string path = dir.Write("ro.txt", "xxABCyy");
  chmod(path.c_str(), 0444);
  EXPECT_EQ(ReplaceInFile("ABC", "Q", path, 0, {.RootFolder = dir.Path()}), -1);
  EXPECT_EQ(LastError().Number, 75);
  EXPECT_EQ(ReadFile(path), "xxABCyy");
  EXPECT_EQ(ReplaceInFile("zzz", "Q", path, 0, {.RootFolder = dir.Path()}), 0) << "nothing to replace is no failure";
}

TEST(FileSearchFailures, FolderIsNotReadAsAFile) {
  TempFolder dir;
  dir.Folder("sub");
  EXPECT_EQ(CountInFile("a", dir / "sub", 0), -1);
  EXPECT_EQ(LastError().Number, 75);
}

TEST(FileSearchRewrite, FileWithoutOccurrenceIsNotTouched) {
  TempFolder dir;
  const std::string path = dir.Write("f.txt", "nothing here");
  // The modification time is set far in the past, so any rewrite would replace it.
  struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
  utimensat(AT_FDCWD, path.c_str(), old, 0);
  EXPECT_EQ(ReplaceInFile("zzz", "Q", path, 0, {.RootFolder = dir.Path()}), 0);
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000);
}

TEST(FileSearchRewrite, KeepsPermissionBits) {
  TempFolder dir;
  const std::string path = dir.Write("f.sh", "echo ABC");
  chmod(path.c_str(), 0751);
  EXPECT_EQ(ReplaceInFile("ABC", "Q", path, 0, {.RootFolder = dir.Path()}), 1);
  struct stat st {};
  stat(path.c_str(), &st);
  // The mask 07777 also compares setuid, setgid and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0751u);
}

TEST(FileSearchRewrite, LinkInsideTheRootStaysALinkToTheRewrittenTarget) {
  TempFolder dir;
  const std::string target = dir.Write("target.txt", "xABCx");
  const std::string link = dir / "link.txt";
  ASSERT_EQ(symlink("target.txt", link.c_str()), 0);
  // The root is given with a trailing slash, so a root written that way must still contain the
  // link.
  EXPECT_EQ(ReplaceInFile("ABC", "Q", link, 0, {.RootFolder = dir.Path() + "/"}), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "xQx");
}

TEST(FileSearchRewrite, LinkLeadingOutOfTheRootIsNeverRewritten) {
  TempFolder outside, root;
  const std::string target = outside.Write("secret.txt", "xABCx");
  const std::string link = root / "link.txt";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // Counting follows the link to its target outside the root, but replacing through it is refused.
  EXPECT_EQ(CountInFile("ABC", link, 0), 1) << "a link is searched as its target";
  EXPECT_EQ(ReplaceInFile("ABC", "Q", link, 0, {.RootFolder = root.Path()}), -1);
  EXPECT_EQ(LastError().Number, 75);
  EXPECT_EQ(ReadFile(target), "xABCx");
}

TEST(FileSearchEvents, ProcessedOnEntryAndBeforeEvery500thBlock) {
  TempFolder dir;
  // 1000 full blocks plus one byte; the callback runs on entry and before blocks 500 and 1000,
  // while 498 blocks give only the call on entry.
  const std::string path = dir.Write("big.txt", std::string(ChunkSize * 1000 + 1, 'x'));
  int calls = 0;
  EXPECT_EQ(CountInFile("y", path, 0, {.ProcessEvents = [&] { ++calls; }}), 0);
  EXPECT_EQ(calls, 3) << "entry, block 500, block 1000";
  calls = 0;
  const std::string small = dir.Write("small.txt", std::string(ChunkSize * 498, 'x'));
  EXPECT_EQ(CountInFile("y", small, 0, {.ProcessEvents = [&] { ++calls; }}), 0);
  EXPECT_EQ(calls, 1);
}

// A window event handled in the middle of a scan may scan another file; both
// scans keep their own bytes.
TEST(FileSearchEvents, ScanStartedFromThePendingEventsKeepsTheOuterScanIntact) {
  TempFolder dir;
  std::string big(ChunkSize * 600, 'x');
  for (std::size_t at = 0; at + 3 < big.size(); at += 1000) big.replace(at, 3, "abc");
  const std::string bigPath = dir.Write("big.txt", big);
  const std::string otherPath = dir.Write("other.txt", std::string(ChunkSize * 20, 'a'));
  std::int64_t inner = -2;
  // The first call, on entry, only marks inner as -3; the second runs a whole replace on the other
  // file, and later calls do nothing because inner then holds that count.
  const std::int64_t outer = CountInFile("abc", bigPath, 0, {.ProcessEvents = [&] {
                                           if (inner == -2)
                                             inner = -3;  // the call on entry
                                           else if (inner == -3)
                                             inner = ReplaceInFile("a", "b", otherPath, 0, {.RootFolder = dir.Path()});
                                         }});
  EXPECT_EQ(inner, static_cast<std::int64_t>(ChunkSize * 20));
  // The outer count must equal the number of "abc" placed every 1000 bytes, so the nested scan did
  // not disturb the outer scan's buffer.
  EXPECT_EQ(outer, static_cast<std::int64_t>((big.size() - 3) / 1000 + 1));
  EXPECT_EQ(ReadFile(otherPath), std::string(ChunkSize * 20, 'b'));
}

// Another program puts a new file in place of the one being read: the new file
// is left as it is, not overwritten with the old one's rewritten content.
TEST(FileSearchEvents, FileReplacedAtItsPathWhileReadIsLeftAlone) {
  TempFolder dir;
  const std::string path = dir.Write("big.txt", std::string(ChunkSize * 600, 'x') + "abc");
  const std::string newer = dir.Write("newer.txt", "abc, written meanwhile");
  int calls = 0;
  const std::int64_t result = ReplaceInFile("abc", "Q", path, 0,
                                            {.ProcessEvents =
                                                 [&] {
                                                   // The second call comes before block 500, after the
                                                   // first blocks of the original file were read.
                                                   if (++calls == 2) std::filesystem::rename(newer, path);
                                                 },
                                             .RootFolder = dir.Path()});
  EXPECT_EQ(result, -1);
  EXPECT_EQ(LastError().Number, 75);
  EXPECT_TRUE(ReadFile(path) == "abc, written meanwhile") << "the new file was overwritten";
  // newer.txt was renamed away, so the one entry left is big.txt.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "scratch file left behind";
}

TEST(WriteTextFile, WritesTextThenCrLfAndReplacesAnExistingFile) {
  TempFolder dir;
  const std::string path = dir.Write("log.txt", "old content that is longer");
  // A CR LF is added after the text, and the longer old content is fully replaced.
  ASSERT_TRUE(WriteTextFile(path, "line 1\r\nline 2"));
  EXPECT_EQ(ReadFile(path), "line 1\r\nline 2\r\n");
  ErrorInfo error;
  LastError() = ErrorInfo{.Number = 61, .Description = "Disk full"};
  // The failure fills the error passed in with 53, while the value preset in LastError, 61, must
  // survive.
  EXPECT_FALSE(WriteTextFile(dir / "no/such/folder.txt", "x", &error));
  EXPECT_EQ(error.Number, 53);
  EXPECT_EQ(LastError().Number, 61) << "saving a log leaves the run's error slots alone";
}

TEST(WriteTextFile, KeepsModeAndOwnerOfTheFileItReplaces) {
  TempFolder dir;
  const std::string path = dir.Write("log.txt", "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  // Giving a file to other ids needs privilege, so ownership is checked only when running as root.
  if (root) {
    ASSERT_EQ(chown(path.c_str(), 12345, 23456), 0);
  }
  ASSERT_TRUE(WriteTextFile(path, "new"));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
  }
}

}  // namespace
}  // namespace trovix
