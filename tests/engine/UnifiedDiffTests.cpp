/*
 * Checks the unified diffs that a dry-run replacement produces. DryRunDiff runs ReplaceInFile with
 * DryRun set and a FileDiff attached, then writes that FileDiff through a DiffFile, calling Open,
 * Append and Close in that order, and returns the written text. Each test either compares that
 * text with a literal or applies it with the patch tool (and git apply when git is present) to an
 * untouched copy. The patched copy must then equal the file that the real replacement leaves.
 * Shell quotes paths for std::system, and Lines builds numbered content.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FileOpsFaults.h"
#include "TempFolder.h"
#include "engine/UnifiedDiff.h"
#include "engine/modFileSearch.h"

namespace trovix {
namespace {

using test::ReadFile;
using test::TempFolder;

// Wraps text in single quotes and turns each quote inside it into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'. A name with a space, tab or quote therefore reaches the
// shell as one word.
std::string Shell(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The diff a dry-run replacement of root/rel writes, with spools of memoryLimit bytes.
std::string DryRunDiff(const std::string& root, const std::string& rel, const std::string& find,
                       const std::string& replace, int mode, std::size_t memoryLimit = kDiffSpoolMemory) {
  // Both the FileDiff and the options take the root with a trailing slash, and names in the diff
  // are relative to that root. The memoryLimit argument bounds the spools, and the test passes 16
  // to make them spill to a file.
  FileDiff fileDiff(root + "/", memoryLimit);
  FileScanOptions options;
  options.RootFolder = root + "/";
  options.DryRun = true;
  options.Changes = &fileDiff;
  // Any negative count fails the check, while zero matches still passes. LastError then supplies
  // the reason.
  EXPECT_GE(ReplaceInFile(find, replace, root + "/" + rel, mode, options), 0) << LastError().Description;
  // The diff goes to a separate temporary folder, so it never lands beside the file under test.
  const TempFolder out;
  DiffFile file;
  ErrorInfo error;
  EXPECT_TRUE(file.Open(out / "d.diff", error)) << error.Description;
  EXPECT_TRUE(file.Append(fileDiff, error)) << error.Description;
  EXPECT_TRUE(file.Close(error)) << error.Description;
  return ReadFile(out / "d.diff");
}

// Applies diffText with GNU patch inside folder; patch's exit status.
int ApplyWithPatch(const std::string& folder, const std::string& diffText) {
  const TempFolder scratch;
  const std::string diffFile = scratch.Write("d.diff", diffText);
  // The -p1 option strips the a/ and b/ prefixes, --batch keeps patch from asking questions, and
  // -d works inside folder. std::system gives 0 only when patch exits with 0.
  return std::system(
      ("patch -p1 --batch --silent -d " + Shell(folder) + " < " + Shell(diffFile) + " >/dev/null 2>&1").c_str());
}

struct DiffCase {
  const char* Name;
  std::string Content;
  std::string Find;
  std::string Replace;
  // Mode 0 compares exactly, and 1 ignores case, as the "ignoring case" cases rely on.
  int Mode = 0;
};

std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Patching a copy of the file with the dry run's diff gives what the replacement
// itself leaves, and spools small enough to move to a file give the same diff.
TEST(UnifiedDiff, PatchedCopyEqualsTheReplacedFile) {
  // These cases aim at the diff's edges: a missing final newline on a changed or a context line,
  // CR LF kept inside lines, an occurrence straddling the 4096-byte border, replacements that
  // delete lines or empty the file, and replacements that add or remove line ends.
  const DiffCase cases[] = {
      {"one line of many", Lines(1, 20) + "foo bar\n" + Lines(22, 40), "foo", "FOO"},
      {"changes 6 and 7 lines apart", "foo\n" + Lines(2, 7) + "foo\n" + Lines(9, 15) + "foo\n" + Lines(17, 30), "foo",
       "x"},
      {"CR LF line ends", "a foo\r\nb\r\nc\r\nd\r\ne\r\nfoo f\r\n", "foo", "bar"},
      {"no newline at the end, changed", Lines(1, 5) + "last foo", "foo", "bar"},
      {"no newline at the end, context", "foo\nlast", "foo", "bar"},
      {"occurrence across the 4096-byte border", std::string(4090, '.') + "\nab foo\nfoo\n" + std::string(100, '.'),
       "foo", "FOO"},
      {"empty replacement", "keep\nfoo\nkeep foo keep\nfoo", "foo", ""},
      {"whole lines deleted", "a\nfoo\nfoo\nb\n", "foo\n", ""},
      {"a to aa", "a\nbab\nccc\naaa\n", "a", "aa"},
      {"overlapping occurrences", "aaa\naaaa\n", "aa", "b"},
      {"line ends inserted", "x1\nx2\n", "x", "<\n>"},
      {"line ends removed", "a\nb\nc\nd\n", "\n", ""},
      {"the file becomes empty", "foo", "foo", ""},
      {"ignoring case", "Foo\nfOO\nfoo\n", "foo", "bar", 1},
      {"a long line", std::string(200000, 'y') + "foo" + std::string(200000, 'z') + "\nend\n", "foo", "F"},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // dir receives the real replacement, while copy stays as written until the diff is applied to
    // it.
    TempFolder dir;
    const TempFolder copy;
    const std::string file = dir.Write("sub/f.txt", c.Content);
    copy.Write("sub/f.txt", c.Content);
    const std::string diff = DryRunDiff(dir.Path(), "sub/f.txt", c.Find, c.Replace, c.Mode);
    EXPECT_EQ(ReadFile(file), c.Content) << "a dry run changes nothing";
    // A second dry run with a 16-byte limit must give byte-identical text, so output spooled to a
    // file matches output held in memory.
    EXPECT_EQ(DryRunDiff(dir.Path(), "sub/f.txt", c.Find, c.Replace, c.Mode, 16), diff) << "spilled spools";
    // Calling rfind at position 0 tests only a prefix. Every case changes something, so each diff
    // must begin with both headers and a hunk.
    EXPECT_EQ(diff.rfind("--- a/sub/f.txt\n+++ b/sub/f.txt\n@@ -", 0), 0u) << diff;
    // A failing ASSERT here returns from the whole test, so the remaining cases are skipped too.
    ASSERT_GT(ReplaceInFile(c.Find, c.Replace, file, c.Mode), 0);
    EXPECT_EQ(ApplyWithPatch(copy.Path(), diff), 0) << diff;
    EXPECT_EQ(ReadFile(copy / "sub/f.txt"), ReadFile(file)) << diff;
  }
}

TEST(UnifiedDiff, HunksHaveThreeLinesOfContextAndMergeBelowSevenUnchangedLines) {
  TempFolder dir;
  // Changes on lines 1, 8 (6 unchanged lines between: one hunk) and 16 (7 between: a second hunk).
  dir.Write("f.txt", "foo\n" + Lines(2, 7) + "foo\n" + Lines(9, 15) + "foo\n" + Lines(17, 30));
  EXPECT_EQ(DryRunDiff(dir.Path(), "f.txt", "foo", "x", 0),
            "--- a/f.txt\n+++ b/f.txt\n"
            "@@ -1,11 +1,11 @@\n-foo\n+x\n line 2\n line 3\n line 4\n line 5\n line 6\n line 7\n-foo\n+x\n"
            " line 9\n line 10\n line 11\n"
            "@@ -13,7 +13,7 @@\n line 13\n line 14\n line 15\n-foo\n+x\n line 17\n line 18\n line 19\n");
}

TEST(UnifiedDiff, LinesWithoutLineEndAndEmptyRanges) {
  TempFolder dir;
  dir.Write("a.txt", "one\ntwo foo");
  // The replacement gives the last line a line end, so only the old line carries the No newline
  // marker. Both ranges count 2 lines.
  EXPECT_EQ(DryRunDiff(dir.Path(), "a.txt", "foo", "bar\n", 0),
            "--- a/a.txt\n+++ b/a.txt\n@@ -1,2 +1,2 @@\n one\n-two foo\n\\ No newline at end of file\n+two bar\n");
  dir.Write("b.txt", "foo");
  // Emptying a one-line file gives the new range 0,0, and the old range is written as 1 with no
  // count.
  EXPECT_EQ(DryRunDiff(dir.Path(), "b.txt", "foo", "", 0),
            "--- a/b.txt\n+++ b/b.txt\n@@ -1 +0,0 @@\n-foo\n\\ No newline at end of file\n");
}

TEST(UnifiedDiff, NothingForChangesThatChangeNothing) {
  TempFolder dir;
  // Replacing "abc" by "ABC" without regard to case leaves the upper-case occurrences as they are.
  dir.Write("same.txt", "ABC\nxABC\n");
  // A match whose replacement equals the matched bytes is no change. A file with only such matches
  // yields no text at all, not even headers.
  EXPECT_EQ(DryRunDiff(dir.Path(), "same.txt", "abc", "ABC", 1), "");
  dir.Write("mixed.txt", "ABC\nx\ny\nz\nw\nv\nabc\n");
  EXPECT_EQ(DryRunDiff(dir.Path(), "mixed.txt", "abc", "ABC", 1),
            "--- a/mixed.txt\n+++ b/mixed.txt\n@@ -4,4 +4,4 @@\n z\n w\n v\n-abc\n+ABC\n");
}

TEST(UnifiedDiff, BinaryFilesAreNamedNotShown) {
  TempFolder dir;
  // The explicit length 9 keeps the embedded NUL and the bytes after it in the string.
  dir.Write("b.bin", std::string("head\0foo\n", 9));
  EXPECT_EQ(DryRunDiff(dir.Path(), "b.bin", "foo", "bar", 0), "Binary files a/b.bin and b/b.bin differ\n");
  EXPECT_EQ(DryRunDiff(dir.Path(), "b.bin", "foo", "FOO", 1), "Binary files a/b.bin and b/b.bin differ\n");
  dir.Write("c.bin", std::string("FOO\0", 4));
  // A binary file still gets nothing when the case-blind replacement leaves its bytes as they
  // were.
  EXPECT_EQ(DryRunDiff(dir.Path(), "c.bin", "foo", "FOO", 1), "") << "nothing changes";
  // A NUL byte past the first 8 KiB leaves the file a text file.
  dir.Write("late.txt", "foo\n" + std::string(8192, 'x') + std::string(1, '\0'));
  // The NUL sits at offset 8196, past the first 8192 bytes, so the file is diffed as text.
  EXPECT_EQ(DryRunDiff(dir.Path(), "late.txt", "foo", "bar", 0).rfind("--- a/late.txt\n", 0), 0u);
}

TEST(UnifiedDiff, NamesAreQuotedAsThePatchToolsReadThem) {
  // Plain bytes and spaces leave a name unquoted. A tab, double quote, backslash or byte above
  // 0x7F quotes the whole name, with C escapes and three-digit octal for non-ASCII bytes.
  EXPECT_EQ(DiffPathName("a/", "plain/name.txt"), "a/plain/name.txt");
  EXPECT_EQ(DiffPathName("a/", "with space.txt"), "a/with space.txt");
  EXPECT_EQ(DiffPathName("b/", "tab\there"), "\"b/tab\\there\"");
  EXPECT_EQ(DiffPathName("a/", "q\"uote\\s"), "\"a/q\\\"uote\\\\s\"");
  EXPECT_EQ(DiffPathName("a/", "\xC3\xA9t\xC3\xA9"), "\"a/\\303\\251t\\303\\251\"");  // été

  // Each name as both tools apply it, root files arriving as "root//name".
  const bool haveGit = std::system("git --version >/dev/null 2>&1") == 0;
  for (const std::string name : {"with space.txt", "tab\tname.txt", "q\"uote.txt", "\xC3\xA9t\xC3\xA9.txt"}) {
    SCOPED_TRACE(name);
    TempFolder dir;
    const TempFolder copy;
    dir.Write(name, "foo\n");
    copy.Write(name, "foo\n");
    FileDiff fileDiff(dir.Path() + "/");
    FileScanOptions options{.RootFolder = dir.Path() + "/", .DryRun = true, .Changes = &fileDiff};
    // The double slash checks that an empty path segment after the root still yields the plain
    // relative name.
    ASSERT_EQ(ReplaceInFile("foo", "bar", dir.Path() + "//" + name, 0, options), 1);
    DiffFile file;
    ErrorInfo error;
    ASSERT_TRUE(file.Open(dir / "x.diff", error));
    ASSERT_TRUE(file.Append(fileDiff, error));
    ASSERT_TRUE(file.Close(error));
    const std::string diff = ReadFile(dir / "x.diff");
    EXPECT_EQ(ApplyWithPatch(copy.Path(), diff), 0) << diff;
    EXPECT_EQ(ReadFile(copy / name), "bar\n") << diff;
    // Without git, only the patch tool is checked for this name.
    if (!haveGit) continue;
    // Restores the content that patch already changed, so git apply starts from "foo\n".
    copy.Write(name, "foo\n");
    const std::string git = "cd " + Shell(copy.Path()) + " && git init -q . && git apply " + Shell(dir / "x.diff");
    EXPECT_EQ(std::system((git + " >/dev/null 2>&1").c_str()), 0) << diff;
    EXPECT_EQ(ReadFile(copy / name), "bar\n") << diff;
  }
}

// The work of a failed replacement never reaches the diff file.
TEST(UnifiedDiff, AbandonedFileLeavesNoText) {
  TempFolder dir;
  const std::string file = dir.Write("ro.txt", "foo\n");
  FileDiff fileDiff(dir.Path() + "/");
  // A change recorded directly and then abandoned must leave HasText false, so nothing of it could
  // reach a DiffFile.
  ASSERT_TRUE(fileDiff.BeginFile(file, -1, 0));
  ASSERT_TRUE(fileDiff.Change("foo", 3, "bar", 3));
  fileDiff.AbandonFile();
  EXPECT_FALSE(fileDiff.HasText());
  // A read-only file fails before anything is passed on.
  chmod(file.c_str(), 0444);
  FileDiff other(dir.Path() + "/");
  FileScanOptions options{.RootFolder = dir.Path() + "/", .DryRun = true, .Changes = &other};
  EXPECT_EQ(ReplaceInFile("foo", "bar", file, 0, options), -1);
  EXPECT_FALSE(other.HasText());
  // So does one whose new content cannot be put in place after every change was passed on.
  chmod(file.c_str(), 0644);
  FileDiff third(dir.Path() + "/");
  // This run is not a dry run, so the replacement goes as far as renaming the new content into
  // place.
  options.DryRun = false;
  options.Changes = &third;
  {
    // While faults lives, every rename whose path contains ro.txt fails. The inner block ends the
    // injection before the checks below.
    const test::FaultyFileOps faults({test::Fault{.Call = test::Op::Rename, .PathPart = "ro.txt"}});
    EXPECT_EQ(ReplaceInFile("foo", "bar", file, 0, options), -1);
  }
  EXPECT_FALSE(third.HasText());
  // Because the rename failed, the original content is still in place.
  EXPECT_EQ(ReadFile(file), "foo\n");
}

}  // namespace
}  // namespace trovix
