/*
 * Runs the trovix-cli program end to end through RunCli, each test in its own TempFolder, and
 * checks the exit status, standard output, standard error and the files left behind. The status is
 * 0 when the text was found (or after --help), 1 when nothing matched, and 2 for input refused
 * before any search. A refused run is paired with ReadFile to show the file is untouched.
 * Replacing runs pass --silent, since a replacement cannot be confirmed with /dev/null as standard
 * input.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CliRunner.h"
#include "TempFolder.h"

namespace trovix {
namespace {

using test::ReadFile;
using test::TempFolder;

using test::CliResult;
using test::Quoted;
using test::RunCli;

// Every case runs against the same file, "one two two"; only the --silent run after the loop may
// change it.
TEST(Cli, ExitCodesTellWhatHappened) {
  TempFolder dir;
  const std::string file = dir.Write("a.txt", "one two two");
  const std::string folder = "'" + dir.Path() + "'";
  struct Case {
    std::string Arguments;
    int ExitCode;
  };
  // A rejected pattern, a missing find text, an unknown option, and an unconfirmed or no-op
  // replacement all give 2; 1 means only that no file held the text.
  const Case cases[] = {
      {folder + " '*.txt' two", 0},
      {folder + " '*.txt' three", 1},
      {folder + " '*.toolong' two", 2},
      {folder + " '*.txt'", 2},
      {"--no-such-option " + folder + " '*.txt' two", 2},
      {"--replace 2 " + folder + " '*.txt' two", 2},    // not confirmed: stdin is no terminal
      {"--replace two " + folder + " '*.txt' two", 2},  // same text
      {"--help", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RunCli(c.Arguments).ExitCode, c.ExitCode) << c.Arguments;
  EXPECT_EQ(ReadFile(file), "one two two") << "no run above may replace";
  EXPECT_EQ(RunCli("--silent --replace 2 " + folder + " '*.txt' two").ExitCode, 0);
  // Both occurrences are replaced, so "one two two" becomes "one 2 2".
  EXPECT_EQ(ReadFile(file), "one 2 2");
}

TEST(Cli, LogGoesToStandardOutputWithLfAndToTheLogFileWithCrLf) {
  TempFolder dir;
  dir.Write("a.txt", "x");
  const std::string logFile = dir / "saved.log";
  const CliResult result = RunCli("--log '" + logFile + "' -- '" + dir.Path() + "' '*.txt' x");
  EXPECT_EQ(result.ExitCode, 0);
  const std::string saved = ReadFile(logFile);
  std::string savedLf;
  // Dropping every CR turns the saved log back into the text on standard output: "...searched.\n"
  // on standard output is saved as "...searched.\r\n" plus one more "\r\n".
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i] != '\r') savedLf += saved[i];
  }
  EXPECT_EQ(savedLf, result.Out + "\n") << "the saved log is the log text and one more line end";
  EXPECT_EQ(saved.substr(saved.size() - 4), "\r\n\r\n");
  EXPECT_NE(result.Out.find("Your search string was found 1 times in 1 files out of 1 total files searched.\n"),
            std::string::npos);
}

// Bad input ends the program with status 2 before any file is searched or
// changed, with a message that names what is wrong.
TEST(Cli, BadInputIsRefusedBeforeAnythingHappens) {
  TempFolder dir;
  const std::string file = dir.Write("a.txt", "abc");
  const std::string folder = "'" + dir.Path() + "'";
  const std::string replace = "--silent --replace X ";
  struct Case {
    std::string Arguments;
    std::string Message;
  };
  // The bad value can come before or after the folder. A --log path gets an error number in its
  // message: 76 when its folder does not exist, 75 when the path is itself a folder.
  const Case cases[] = {
      {replace + "'" + (dir / "nowhere") + "' '*.txt' abc", dir / "nowhere" + ": no such folder"},
      {replace + "'" + file + "' '*.txt' abc", file + ": not a folder"},
      {replace + "--log '" + (dir / "no/such.log") + "' " + folder + " '*.txt' abc",
       "cannot save the log to " + (dir / "no/such.log") + ": Error 76: Path not found"},
      {replace + "--log " + folder + " " + folder + " '*.txt' abc",
       "cannot save the log to " + dir.Path() + ": Error 75: Path/File access error"},
      {folder + " '*.txt' abc --replace", "--replace needs a value"},
      {replace + folder + " '*.txt' abc --log", "--log needs a value"},
  };
  for (const Case& c : cases) {
    const CliResult result = RunCli(c.Arguments);
    EXPECT_EQ(result.ExitCode, 2) << c.Arguments;
    EXPECT_EQ(result.Out, "") << c.Arguments << ": no log";
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << c.Arguments << "\n" << result.Err;
  }
  EXPECT_EQ(ReadFile(file), "abc");
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

// The first trees a new user meets: folders holding dangling links, and a
// link to a file of the same folder.
TEST(Cli, DanglingLinksAndSecondPathsToAFile) {
  // The links are named linkN, so '*.txt' never matches them, yet the run must pass over their
  // missing targets; the count of 6 total files does not include them.
  TempFolder dir;
  for (int i = 1; i <= 6; ++i) {
    dir.Write("d/f" + std::to_string(i) + ".txt", "needle\n");
    ASSERT_EQ(symlink(("missing" + std::to_string(i)).c_str(), (dir / ("d/link" + std::to_string(i))).c_str()), 0);
  }
  const CliResult dangling = RunCli("--silent --replace X '" + (dir / "d") + "' '*.txt' needle");
  EXPECT_EQ(dangling.ExitCode, 0) << dangling.Err;
  EXPECT_NE(dangling.Out.find("found 6 times in 6 files out of 6 total"), std::string::npos) << dangling.Out;
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(ReadFile(dir / ("d/f" + std::to_string(i) + ".txt")), "X\n");

  // b.txt is a second path to a.txt. With --subdirs both match. Because foo still occurs in
  // "foobar", ending with "foobar\n" and not "foobarbar\n" shows the file was replaced only once.
  const std::string a = dir.Write("e/a.txt", "foo\n");
  ASSERT_EQ(symlink("a.txt", (dir / "e/b.txt").c_str()), 0);
  const CliResult twice = RunCli("--silent --subdirs --replace foobar '" + (dir / "e") + "' '*.txt' foo");
  EXPECT_EQ(twice.ExitCode, 0) << twice.Err;
  EXPECT_EQ(ReadFile(a), "foobar\n");
}

// A dry run needs no confirmation, changes nothing and prints the log the
// replacing run then prints; its diff applies with patch -p1 in FOLDER.
TEST(Cli, DryRunAndDiff) {
  TempFolder dir;
  const TempFolder out;
  const std::string file = dir.Write("sub/a.txt", "one\ntwo two\r\n");
  // The modification time is compared to the nanosecond, so a dry run that rewrote the same bytes
  // would still fail.
  struct stat before {};
  stat(file.c_str(), &before);
  const std::string args = "--subdirs --replace 2 " + Quoted(dir.Path()) + " '*.txt' two";
  const CliResult dry = RunCli("--dry-run --diff " + Quoted(out / "d.diff") + " " + args);
  EXPECT_EQ(dry.ExitCode, 0) << dry.Err;
  EXPECT_EQ(dry.Err, "");
  EXPECT_EQ(ReadFile(file), "one\ntwo two\r\n");
  struct stat after {};
  stat(file.c_str(), &after);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  // The diff names the file relative to FOLDER under a/ and b/, keeps the CRLF on both the - and +
  // lines, and carries the unchanged first line as context.
  EXPECT_EQ(ReadFile(out / "d.diff"), "--- a/sub/a.txt\n+++ b/sub/a.txt\n@@ -1,2 +1,2 @@\n one\n-two two\r\n+2 2\r\n");
  // A dry run with nothing to replace ends with 1, just as a search that finds nothing does.
  EXPECT_EQ(RunCli("--dry-run --replace 2 " + Quoted(dir.Path()) + " '*.txt' three").ExitCode, 1);

  const CliResult real = RunCli("--silent " + args);
  EXPECT_EQ(real.ExitCode, 0) << real.Err;
  EXPECT_EQ(dry.Out, real.Out);
  // The file is put back first, so patch works on the text the diff was made from.
  dir.Write("sub/a.txt", "one\ntwo two\r\n");
  ASSERT_EQ(
      std::system(("patch -p1 --batch --silent -d " + Quoted(dir.Path()) + " < " + Quoted(out / "d.diff")).c_str()), 0);
  EXPECT_EQ(ReadFile(file), "one\n2 2\r\n");
}

// Every case is refused with 2 and no output. --silent is added so that a case fails only for the
// option under test, never for want of a confirmation.
TEST(Cli, DryRunAndDiffNeedAReplacementAndAWritableFile) {
  TempFolder dir;
  const std::string file = dir.Write("a.txt", "abc");
  const std::string folder = Quoted(dir.Path()) + " '*.txt' abc";
  struct Case {
    std::string Arguments;
    std::string Message;
  };
  const Case cases[] = {
      {"--dry-run " + folder, "--dry-run needs --replace"},
      {"--diff " + Quoted(dir / "d.diff") + " " + folder, "--diff needs --replace"},
      {"--replace X " + folder + " --diff", "--diff needs a value"},
      {"--replace X --diff " + Quoted(dir / "no/d.diff") + " " + folder,
       "cannot write the diff to " + (dir / "no/d.diff") + ": Error 76: Path not found"},
      {"--replace X --diff " + Quoted(dir.Path()) + " " + folder,
       "cannot write the diff to " + dir.Path() + ": Error 75: Path/File access error"},
  };
  for (const Case& c : cases) {
    const CliResult result = RunCli("--silent " + c.Arguments);
    EXPECT_EQ(result.ExitCode, 2) << c.Arguments;
    EXPECT_EQ(result.Out, "") << c.Arguments;
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << c.Arguments << "\n" << result.Err;
  }
  EXPECT_EQ(ReadFile(file), "abc");
  EXPECT_FALSE(std::filesystem::exists(dir / "d.diff"));
}

// Each extension is two characters of several bytes each. The first matches the file only because
// case is ignored. The second is accepted as a pattern: 1 says only that no file matched, unlike
// the 2 given for '*.toolong'.
TEST(Cli, PatternOfWideCharactersIsValid) {
  TempFolder dir;
  dir.Write("a.\xC3\xA9\xC3\xA9", "abc");                                                        // a.éé
  EXPECT_EQ(RunCli("--ignore-case '" + dir.Path() + "' '*.\xC3\x89\xC3\x89' abc").ExitCode, 0);  // *.ÉÉ
  EXPECT_EQ(RunCli("'" + dir.Path() + "' '*.\xE5\x8F\xB2\xE5\x8F\xB2' abc").ExitCode, 1);  // *.史史: valid, no file
}

}  // namespace
}  // namespace trovix
