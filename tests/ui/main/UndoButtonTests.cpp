/*
 * Exercises the log panel's Undo button after replacing runs started from the main window's
 * toolbar. The fixture points XDG_STATE_HOME at a temporary folder for each test and puts the old
 * value back afterwards, so the undo journals the runs write land in that folder. The tests check
 * when Undo is enabled, the Yes/No question it asks, the restored files, and the report appended
 * to the run's log. They also check a run that has already been undone through UndoJournalRun.
 */
#include <cstdlib>

#include "MainWindowFixture.h"
#include "engine/UndoRun.h"

namespace trovix {
namespace {

using test::MainWindowFixture;
using test::ReadFile;
using test::TempFolder;

// The window's replacing runs keep their journals in a state folder of the test's own.
struct UndoButton : MainWindowFixture {
  TempFolder state;
  std::string saved;
  // An unset variable is saved as an empty string, so TearDown unsets it again instead of writing
  // back an empty value.
  void SetUp() override {
    MainWindowFixture::SetUp();
    const char* current = std::getenv("XDG_STATE_HOME");
    saved = current != nullptr ? current : "";
    // The last argument 1 makes setenv overwrite any value already present.
    setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  }
  void TearDown() override {
    if (saved.empty()) {
      unsetenv("XDG_STATE_HOME");
    } else {
      setenv("XDG_STATE_HOME", saved.c_str(), 1);
    }
  }
  KeyedToolBar& LogBar() const { return *form->logPanel()->tbLog(); }
};

TEST_F(UndoButton, AfterAReplacementUndoAsksAndRestoresIntoTheLog) {
  const std::string a = dir.Write("a.txt", "old a");
  const std::string b = dir.Write("b.txt", "old b");
  EXPECT_FALSE(LogBar().Enabled("Undo"));
  Request("old", "new");
  Toolbar().Click("Replace");
  ASSERT_EQ(ReadFile(a), "new a");
  ASSERT_TRUE(LogBar().Enabled("Undo"));
  // The journal is read back so the expected question can name the run's start time through
  // RunTimeText.
  const UndoLookup journal = ReadUndoJournal(form->logPanel()->UndoJournal());
  ASSERT_EQ(journal.Result, UndoLookup::Status::Found);

  // No keeps everything as it is.
  messages->shown.clear();
  // Only one answer is scripted. The second click below finds no answer left and still restores,
  // as its expectations require.
  messages->answers = {MessageAnswer::No};
  LogBar().Click("Undo");
  ASSERT_EQ(messages->shown.size(), 1u);
  const MessageBoxRequest& question = messages->shown[0];
  EXPECT_EQ(question.Buttons, MessageButtons::YesNo);
  // The question says "2 files" because both a.txt and b.txt contained "old" and were rewritten.
  EXPECT_NE(question.Text.find("Undo the replacement of " + RunTimeText(journal.Journal.StartedNs) + " in 2 files?"),
            std::string::npos)
      << question.Text;
  EXPECT_EQ(ReadFile(a), "new a");
  EXPECT_TRUE(LogBar().Enabled("Undo"));

  // The log is taken before the undo so the undo's output can be checked as an addition after the
  // run's own text.
  const std::string runLog = LogText();
  LogBar().Click("Undo");
  EXPECT_EQ(ReadFile(a), "old a");
  EXPECT_EQ(ReadFile(b), "old b");
  EXPECT_FALSE(LogBar().Enabled("Undo"));
  const std::string log = LogText();
  EXPECT_EQ(log.substr(0, runLog.size()), runLog) << "the undo is appended to the run's log";
  // The search starts at runLog.size(), so only text added by the undo can match. Lines in the log
  // end in CRLF.
  const std::size_t restored = log.find("Files restored:\r\n", runLog.size());
  ASSERT_NE(restored, std::string::npos) << log;
  EXPECT_NE(log.find("..." + a + "\r\n", restored), std::string::npos) << log;
  EXPECT_NE(log.find("..." + b + "\r\n", restored), std::string::npos) << log;
  EXPECT_NE(log.find("2 of 2 files restored, 0 changed since the replacement, 0 could not be restored."),
            std::string::npos);
}

// After the journal has been undone outside the window, a click only reports it and disables Undo.
// It must not restore over the file written since.
TEST_F(UndoButton, ARunUndoneElsewhereIsNotUndoneTwice) {
  const std::string a = dir.Write("a.txt", "old a");
  Request("old", "new");
  Toolbar().Click("Replace");
  ASSERT_TRUE(LogBar().Enabled("Undo"));
  UndoJournalRun(form->logPanel()->UndoJournal());  // as trovix-cli --undo would
  // The new content makes any second restore visible as a change back to "old a".
  dir.Write("a.txt", "written since");
  messages->shown.clear();
  LogBar().Click("Undo");
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_NE(messages->shown[0].Text.find("already been undone"), std::string::npos) << messages->shown[0].Text;
  EXPECT_FALSE(LogBar().Enabled("Undo"));
  EXPECT_EQ(ReadFile(a), "written since");
}

// A search alone, and a replacement whose text occurs nowhere, both leave nothing to undo.
TEST_F(UndoButton, SearchesAndReplacementsThatChangeNothingLeaveUndoOff) {
  dir.Write("a.txt", "old a");
  Request("old");
  Toolbar().Click("Search");
  EXPECT_FALSE(LogBar().Enabled("Undo"));
  Request("missing", "new");
  Toolbar().Click("Replace");
  EXPECT_FALSE(LogBar().Enabled("Undo"));
}

}  // namespace
}  // namespace trovix
