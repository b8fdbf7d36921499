/*
 * Drives --undo of trovix-cli end to end: a replacing run of "old" to "new" over the fixture's
 * folder, then --undo, with the journal kept under $XDG_STATE_HOME/trovix/undo. A global
 * environment points XDG_STATE_HOME at a temporary folder for the whole program. The CliUndo
 * fixture swaps in a fresh one per test and restores the global one afterwards, so no test sees
 * another's journal. Status 0 means all files were restored, 1 nothing to undo, 2 refused, 3 some
 * file left alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CliRunner.h"
#include "TempFolder.h"

namespace trovix {
namespace {

using test::CliResult;
using test::Quoted;
using test::ReadFile;
using test::RunCli;
using test::TempFolder;

// Every replacing run of these tests keeps its journal in a state folder of
// the test program's own, never in the user's.
class PrivateStateFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<TempFolder>();
    setenv("XDG_STATE_HOME", folder_->Path().c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<TempFolder> folder_;
};
// AddGlobalTestEnvironment takes ownership of the environment; the constant exists only so the
// registration runs during static initialization.
[[maybe_unused]] ::testing::Environment* const kState = ::testing::AddGlobalTestEnvironment(new PrivateStateFolder);

// A fresh state folder for one test.
struct CliUndo : ::testing::Test {
  TempFolder state;
  TempFolder dir;
  std::string saved;
  void SetUp() override {
    // The global environment's SetUp has already run, so XDG_STATE_HOME is set and getenv does not
    // return null.
    saved = std::getenv("XDG_STATE_HOME");
    setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  }
  void TearDown() override { setenv("XDG_STATE_HOME", saved.c_str(), 1); }
  CliResult Replace(const std::string& options = {}) {
    return RunCli("--silent " + options + " --replace new " + Quoted(dir.Path()) + " '*.txt' old");
  }
};

TEST_F(CliUndo, UndoRestoresTheLatestRunAndThenHasNothingLeft) {
  const std::string a = dir.Write("a.txt", "old a");
  const std::string b = dir.Write("b.txt", "old b");
  ASSERT_EQ(Replace().ExitCode, 0);
  ASSERT_EQ(ReadFile(a), "new a");
  const CliResult undo = RunCli("--undo");
  EXPECT_EQ(undo.ExitCode, 0) << undo.Err;
  EXPECT_EQ(ReadFile(a), "old a");
  EXPECT_EQ(ReadFile(b), "old b");
  EXPECT_NE(undo.Out.find("Files restored:\n"), std::string::npos) << undo.Out;
  EXPECT_NE(undo.Out.find("..." + a + "\n"), std::string::npos) << undo.Out;
  EXPECT_NE(undo.Out.find("2 of 2 files restored, 0 changed since the replacement, 0 could not be restored.\n"),
            std::string::npos)
      << undo.Out;
  const CliResult again = RunCli("--undo");
  EXPECT_EQ(again.ExitCode, 1);
  EXPECT_NE(again.Err.find("nothing to undo"), std::string::npos) << again.Err;
}

TEST_F(CliUndo, FileChangedSinceIsLeftAloneAndTheExitStatusSaysSo) {
  const std::string a = dir.Write("a.txt", "old a");
  const std::string b = dir.Write("b.txt", "old b");
  ASSERT_EQ(Replace().ExitCode, 0);
  dir.Write("b.txt", "mine now");
  const CliResult undo = RunCli("--undo");
  // 3 reports that b.txt, rewritten after the replacement, kept the user's text while a.txt was
  // still restored.
  EXPECT_EQ(undo.ExitCode, 3);
  EXPECT_EQ(ReadFile(a), "old a");
  EXPECT_EQ(ReadFile(b), "mine now");
  EXPECT_NE(undo.Out.find("Files changed since the replacement, left alone:\n..." + b + "\n"), std::string::npos)
      << undo.Out;
}

TEST_F(CliUndo, UndoTakesNoOtherArgumentAndNoUndoKeepsNoJournal) {
  const std::string a = dir.Write("a.txt", "old a");
  for (const std::string& arguments : {"--undo " + Quoted(dir.Path()) + " '*.txt' old", std::string("--undo --silent"),
                                       std::string("--undo --no-undo")}) {
    const CliResult result = RunCli(arguments);
    EXPECT_EQ(result.ExitCode, 2) << arguments;
    EXPECT_NE(result.Err.find("--undo takes no other option or argument"), std::string::npos) << result.Err;
  }
  ASSERT_EQ(Replace("--no-undo").ExitCode, 0);
  EXPECT_EQ(ReadFile(a), "new a");
  EXPECT_EQ(RunCli("--undo").ExitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(state / "trovix/undo") && !std::filesystem::is_empty(state / "trovix/undo"));
}

TEST_F(CliUndo, AJournalThatCannotBeWrittenRefusesTheRunUnlessNoUndo) {
  const std::string a = dir.Write("a.txt", "old a");
  // The state folder is now a regular file, so the journal folder below it cannot be made.
  setenv("XDG_STATE_HOME", state.Write("not-a-folder", "").c_str(), 1);
  const CliResult refused = Replace();
  EXPECT_EQ(refused.ExitCode, 2);
  EXPECT_NE(refused.Err.find("The undo journal cannot be written in " + state / "not-a-folder/trovix/undo"),
            std::string::npos)
      << refused.Err;
  EXPECT_EQ(ReadFile(a), "old a");
  EXPECT_EQ(Replace("--no-undo").ExitCode, 0);
  EXPECT_EQ(ReadFile(a), "new a");
}

TEST_F(CliUndo, DamagedJournalIsRefusedWithItsFolderNamed) {
  dir.Write("a.txt", "old a");
  ASSERT_EQ(Replace().ExitCode, 0);
  const std::filesystem::path undo = state / "trovix/undo";
  // One run in a fresh state folder leaves one journal, so the first entry is its folder.
  const std::filesystem::path journal = *std::filesystem::directory_iterator(undo);
  std::string text = ReadFile(journal / "journal");
  // Swapping '0' and '1' (any other character becomes '0') always changes the journal, and undo
  // must notice.
  text[text.size() - 5] = text[text.size() - 5] == '0' ? '1' : '0';
  std::ofstream(journal / "journal", std::ios::binary | std::ios::trunc) << text;
  const CliResult result = RunCli("--undo");
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_NE(result.Err.find(journal.string() + " cannot be used: it is damaged"), std::string::npos) << result.Err;
  // The refused undo leaves the replaced text in place.
  EXPECT_EQ(ReadFile(dir / "a.txt"), "new a");
}

}  // namespace
}  // namespace trovix
