/*
 * Tests whole search and replace runs started from the main toolbar over a temporary folder. They
 * check the log text, the window height, the status bar's elapsed time and which controls are
 * enabled during a run and after it. During a run a test gets control only through the host's
 * pending-events hook, which fires on each pass through pending events (once per file with one
 * thread); from there tests click Pause, Stop, Search or close the window. FormState turns the
 * toolbar and setting controls into a string that is compared with IdleState and RunningState.
 * LongRun adds thirty matching files so a run lasts long enough for these clicks.
 */
#include <QApplication>
#include <QLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

#include "GoldenLog.h"
#include "MainWindowFixture.h"
#include "platform/widgets/controls/NumberedStatusBar.h"
#include "platform/widgets/richtext/RichTextBox.h"

namespace trovix {
namespace {

using test::MainWindowFixture;
using test::ReadFile;

// The window's runs here search "*.txt" without subfolders.
std::string Header(const std::string& find, const std::string& replace, const std::string& root,
                   const std::string& ignore = "ON") {
  // Fills in the fixed parts of every run here: the "*.txt" pattern and "OFF" for subfolders.
  return test::ExpectedHeader(find, replace, "*.txt", "OFF", ignore, root);
}

using test::ExpectedSummary;

struct RunFixture : MainWindowFixture {
  /// The window's state as the idle and running states differ.
  std::string FormState() {
    std::string s;
    // Each toolbar key adds "+ " when enabled and "- " when not, then each setting control adds
    // one "+" or "-" in the order listed below.
    for (const char* key : {"Search", "Replace", "Stop", "Pause", "WindowMode", "About", "Exit"}) {
      s += std::string(key) + (Toolbar().Enabled(key) ? "+ " : "- ");
    }
    for (QWidget* w : {static_cast<QWidget*>(Frame().txtFind()), static_cast<QWidget*>(Frame().txtReplace()),
                       static_cast<QWidget*>(Frame().cboFileType()), static_cast<QWidget*>(form->cboDirectory()),
                       static_cast<QWidget*>(Frame().chkIgnore()), static_cast<QWidget*>(Frame().chkInclude()),
                       static_cast<QWidget*>(Frame().cbAutoMode())}) {
      s += w->isEnabled() ? "+" : "-";
    }
    return s;
  }
  // Status bar panel 2 holds the elapsed time text.
  QString Elapsed() const { return form->sb()->PanelText(2); }
};

// At least three integer digits, then a point or comma as the locale's decimal mark, then three
// decimals.
const QRegularExpression ElapsedText(QStringLiteral(R"(^Elapse Process Time: \d{3,}[.,]\d{3} seconds$)"));
const std::string IdleState = "Search+ Replace+ Stop- Pause- WindowMode+ About+ Exit+ +++++++";
// While running, Stop and Pause are enabled and Exit is not; the first four setting controls
// (find, replace, file type, directory) are locked, and the last three stay enabled.
const std::string RunningState = "Search+ Replace+ Stop+ Pause+ WindowMode+ About+ Exit- ----+++";

TEST_F(RunFixture, SearchFillsTheLogAndShowsIt) {
  // Only the three .txt files are searched; d.htm contains the text but falls outside the pattern.
  dir.Write("a.txt", "abc ABC");
  dir.Write("b.txt", "nothing");
  dir.Write("c.txt", "xxabcabc");
  dir.Write("d.htm", "abc");
  Request("abc");
  std::string during;
  bool repaintLocked = false;
  // The hook samples the state mid-run, including whether the log's repainting is switched off.
  form->Host().SetPendingEventsHook([&] {
    during = FormState();
    repaintLocked = !form->logPanel()->rtbLog()->updatesEnabled();
  });
  Toolbar().Click("Search");

  const std::string root = dir.Path() + "/";
  // Listed files appear as ".../name". The summary counts fit two hits in each of a.txt and c.txt
  // with case ignored, two files listed and three files searched.
  EXPECT_EQ(LogText(), Header("abc", "", root) + ".../a.txt\r\n.../c.txt\r\n" + ExpectedSummary(4, 2, 3));
  EXPECT_EQ(form->ftv()->FolderPath().toStdString(), root);
  // The folder tree was set in code, so the directory combo keeps its placeholder.
  EXPECT_EQ(form->cboDirectory()->currentText(), "...select a directory")
      << "a folder set by the program raises no event";
  EXPECT_EQ(during, RunningState);
  EXPECT_TRUE(repaintLocked) << "a search-only run does not repaint the log";
  EXPECT_TRUE(form->logPanel()->rtbLog()->updatesEnabled());
  EXPECT_EQ(FormState(), IdleState);
  // A search run opens the log to the shown height of 9075.
  EXPECT_EQ(form->OuterHeightTwips(), 9075);
  EXPECT_TRUE(ElapsedText.match(Elapsed()).hasMatch()) << Elapsed().toStdString();
  EXPECT_TRUE(form->SearchDone());
  EXPECT_EQ(form->HighlightText(), "abc");
  EXPECT_EQ(form->logPanel()->rtbLog()->SelStart(), 0);
  EXPECT_TRUE(form->logPanel()->tbLog()->Enabled("Save"));
  EXPECT_TRUE(form->logPanel()->tbLog()->Enabled("Print"));
  EXPECT_TRUE(messages->shown.empty());

  // Editing the find text clears SearchDone.
  Frame().txtFind()->setText("abd");
  EXPECT_FALSE(form->SearchDone()) << "a changed search text marks nothing in the preview";
}

// An empty search string is refused with a message, yet the click still finishes: the elapsed time
// is set, the log is shown, SearchDone is set and the form goes back to idle.
TEST_F(RunFixture, RefusedSearchStillFinishesTheClick) {
  Request("");
  Toolbar().Click("Search");
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_EQ(messages->shown[0].Text, "You must specify SEARCH STRING.");
  EXPECT_EQ(messages->shown[0].Title, "Trovix");
  EXPECT_EQ(LogText(), "...activity log");
  EXPECT_EQ(form->OuterHeightTwips(), 9075);
  EXPECT_TRUE(ElapsedText.match(Elapsed()).hasMatch()) << Elapsed().toStdString();
  EXPECT_TRUE(form->SearchDone());
  EXPECT_EQ(FormState(), IdleState);
  EXPECT_FALSE(form->logPanel()->tbLog()->Enabled("Save")) << "only a normal end enables Save";
}

TEST_F(RunFixture, ReplaceAsksThroughTheHostAndKeepsTheHeight) {
  const std::string file = dir.Write("a.txt", "one abc two abc");
  Request("abc", "X");
  // The scripted No refuses the first confirmation; once the scripted answers run out, the second
  // confirmation lets the replace go ahead.
  messages->answers = {MessageAnswer::No};
  Toolbar().Click("Replace");
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_EQ(messages->shown[0].Title, "Confirmation");
  EXPECT_EQ(messages->shown[0].Buttons, MessageButtons::YesNo);
  EXPECT_EQ(ReadFile(file), "one abc two abc") << "No leaves every file alone";

  Toolbar().Click("Replace");
  ASSERT_EQ(messages->shown.size(), 2u);
  EXPECT_NE(messages->shown[1].Text.find("Search for:  abc\r\nReplace with:  X\r\n"), std::string::npos);
  EXPECT_EQ(ReadFile(file), "one X two X");
  EXPECT_EQ(LogText(), Header("abc", "X", dir.Path() + "/") + ".../a.txt\r\n" + ExpectedSummary(2, 1, 1));
  EXPECT_EQ(form->OuterHeightTwips(), 5760) << "a replacing run leaves the height alone";
  // After a replace, the highlight is the replacement text.
  EXPECT_EQ(form->HighlightText(), "X");
  EXPECT_TRUE(ElapsedText.match(Elapsed()).hasMatch());
}

struct LongRun : RunFixture {
  void SetUp() override {
    RunFixture::SetUp();
    // Thirty files f100 to f129; the names have the same length, so name order matches number
    // order.
    for (int i = 0; i < 30; ++i) dir.Write("f" + std::to_string(100 + i) + ".txt", "abc");
    Request("abc");
  }
};

TEST_F(LongRun, PauseThenStopEndsWithoutSummary) {
  int calls = 0;
  std::string whilePaused;
  form->Host().SetPendingEventsHook([&] {
    ++calls;
    // Pause on the third pass. The hook still fires while paused, so the fourth pass records the
    // paused caption, picture and state, then stops.
    if (calls == 3) {
      Toolbar().Click("Pause");
    } else if (calls == 4) {
      whilePaused =
          Toolbar().Caption("Pause").toStdString() + " " + std::to_string(Toolbar().Image("Pause")) + " " + FormState();
      Toolbar().Click("Stop");
    }
  });
  Toolbar().Click("Search");
  EXPECT_EQ(whilePaused, "Resume 11 " + RunningState);
  // Three files had been logged when Pause came; the run ends there without a summary.
  EXPECT_EQ(LogText(), Header("abc", "", dir.Path() + "/") + ".../f100.txt\r\n.../f101.txt\r\n.../f102.txt\r\n")
      << "the file in hand is finished and logged, nothing after it, no summary";
  EXPECT_EQ(calls, 4) << "a stopped pause waits for nothing more";
  EXPECT_EQ(Toolbar().Caption("Pause"), "Pause");
  EXPECT_EQ(Toolbar().Image("Pause"), 10);
  EXPECT_FALSE(form->Flags().Paused);
  EXPECT_EQ(FormState(), IdleState);
  EXPECT_FALSE(form->logPanel()->tbLog()->Enabled("Save"));
  EXPECT_TRUE(ElapsedText.match(Elapsed()).hasMatch());
}

// On workers the window still answers Pause and Stop: the run holds, then ends
// with the files logged so far (in order, a beginning of the whole log) and no summary.
TEST_F(LongRun, RunOnWorkersAnswersPauseAndStop) {
  // With two workers, the first run goes to the end and gives the whole log as a reference for the
  // stopped run.
  form->Host().Options().Threads = 2;
  Toolbar().Click("Search");
  const std::string whole = LogText();
  int calls = 0;
  std::string whilePaused;
  form->Host().SetPendingEventsHook([&] {
    if (++calls == 1) {
      Toolbar().Click("Pause");
    } else if (calls == 4) {
      whilePaused = Toolbar().Caption("Pause").toStdString();
      Toolbar().Click("Stop");
    }
  });
  Toolbar().Click("Search");
  EXPECT_EQ(whilePaused, "Resume");
  EXPECT_EQ(calls, 4) << "a stopped pause waits for nothing more";
  // rfind from position 0 returns 0 only when the whole log starts with the stopped run's log.
  EXPECT_EQ(whole.rfind(LogText(), 0), 0u) << "the stopped run's log begins the whole log";
  EXPECT_EQ(LogText().find("Your search string"), std::string::npos);
  EXPECT_EQ(FormState(), IdleState);
}

TEST_F(LongRun, PauseAndResumeCarryOnToTheSummary) {
  int calls = 0;
  form->Host().SetPendingEventsHook([&] {
    ++calls;
    // Pause on the second pass and resume on the third; the run then goes on to a full summary.
    if (calls == 2 || calls == 3) Toolbar().Click("Pause");
  });
  Toolbar().Click("Search");
  EXPECT_NE(LogText().find(ExpectedSummary(30, 30, 30)), std::string::npos);
  EXPECT_EQ(Toolbar().Caption("Pause"), "Pause");
}

TEST_F(LongRun, ChangingCaptionsMoveNoButton) {
  form->show();
  // Flushes posted events and lays out the toolbar before reading each button's x and width.
  const auto places = [this] {
    QApplication::sendPostedEvents();
    Toolbar().layout()->activate();
    std::string rects;
    for (const char* key : {"Stop", "Pause", "WindowMode", "About", "Exit"}) {
      const QRect r = Toolbar().ButtonWidget(key)->geometry();
      rects += std::string(key) + " " + std::to_string(r.x()) + "+" + std::to_string(r.width()) + "; ";
    }
    return rects;
  };
  const std::string atStart = places();
  std::string paused;
  form->Host().SetPendingEventsHook([&] {
    // Acts only on the first pass: pause, measure, resume.
    if (!paused.empty()) return;
    Toolbar().Click("Pause");
    paused = places();
    Toolbar().Click("Pause");
  });
  Toolbar().Click("Search");
  ASSERT_EQ(Toolbar().Caption("Pause"), "Pause");
  EXPECT_EQ(paused, atStart) << "\"Resume\" takes the room of \"Pause\" and nothing moves";
  QToolButton* pause = Toolbar().ButtonWidget("Pause");
  // Sets the wider caption directly to check that the button's fixed width holds it.
  pause->setText("Resume");
  EXPECT_GE(pause->width(), pause->sizeHint().width()) << "the wider caption fits";
  pause->setText("Pause");

  Toolbar().Click("WindowMode");
  ASSERT_EQ(Toolbar().Caption("WindowMode"), "On-Top");
  EXPECT_EQ(places(), atStart) << "nor when the window mode changes";
}

TEST_F(LongRun, TheLogInViewAndItsScrollBarFollowTheCaret) {
  form->show();
  RichTextBox& log = *form->logPanel()->rtbLog();
  QScrollBar& bar = *log.verticalScrollBar();
  const auto caretInView = [&] { return log.viewport()->rect().intersects(log.cursorRect()); };

  // A replacing run draws as it goes: the view follows the caret to the end.
  Request("abc", "xyz");
  bool followedToTheEnd = false;
  int calls = 0;
  form->Host().SetPendingEventsHook([&] {
    // The last line in view at the bottom: only the document's bottom margin may lie below it.
    if (++calls == 20) {
      // On the 20th pass the bar is off the top, less than one line from its maximum, and the
      // caret is visible.
      followedToTheEnd = bar.value() > 0 && bar.maximum() - bar.value() < log.fontMetrics().height() && caretInView();
    }
  });
  Toolbar().Click("Replace");
  EXPECT_TRUE(followedToTheEnd);
  EXPECT_EQ(log.SelStart(), 0);
  EXPECT_GT(bar.maximum(), 0) << "the log is longer than the box";
  EXPECT_EQ(bar.value(), 0) << "the caret at the beginning, the bar at the top";
  EXPECT_TRUE(caretInView());

  // The user reads the end; a search run (not drawn while it runs) ends at the top all the same.
  bar.setValue(bar.maximum());
  log.horizontalScrollBar()->setValue(log.horizontalScrollBar()->maximum());
  form->Host().SetPendingEventsHook([] {});
  Request("xyz");
  Toolbar().Click("Search");
  EXPECT_EQ(log.SelStart(), 0);
  EXPECT_GT(bar.maximum(), 0);
  EXPECT_EQ(bar.value(), 0);
  EXPECT_EQ(log.horizontalScrollBar()->value(), 0);
  EXPECT_TRUE(caretInView());
  EXPECT_TRUE(bar.updatesEnabled()) << "the bar draws again after the run";
}

TEST_F(LongRun, NoSecondRunInsideARun) {
  std::string before;
  std::string after;
  form->Host().SetPendingEventsHook([&] {
    // Acts only on the first pass; the nested Search and Replace clicks must change nothing in the
    // log.
    if (!before.empty()) return;
    before = LogText();
    Toolbar().Click("Search");
    Toolbar().Click("Replace");
    after = LogText();
  });
  Toolbar().Click("Search");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(after, before);
  EXPECT_TRUE(messages->shown.empty()) << "no confirmation of a nested replace";
  EXPECT_NE(LogText().find(ExpectedSummary(30, 30, 30)), std::string::npos);
}

TEST_F(LongRun, ClosingDuringARunStopsItThenCloses) {
  form->show();
  QSignalSpy unloaded(form.get(), &frmMain::Unloaded);
  bool refused = true;
  int calls = 0;
  form->Host().SetPendingEventsHook([&] {
    // Closing on the second pass is refused while the run winds down; the run stops, and the
    // window then unloads once and hides.
    if (++calls == 2) refused = !form->close();
  });
  Toolbar().Click("Search");
  EXPECT_TRUE(refused) << "the window stays while the run winds down";
  EXPECT_EQ(unloaded.count(), 1);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(LogText().find("Your search string"), std::string::npos) << "stopped: no summary";
  EXPECT_FALSE(form->IsRunning());
}

// Only the exact string "start" gives the idle state; any other string, including "Start", gives
// the running state.
TEST_F(RunFixture, EnableFormSwitchesBetweenIdleAndRunning) {
  form->EnableForm("stop");
  EXPECT_EQ(FormState(), RunningState);
  form->EnableForm("Start");
  EXPECT_EQ(FormState(), RunningState) << "only exactly \"start\" is idle";
  form->EnableForm("start");
  EXPECT_EQ(FormState(), IdleState);
}

}  // namespace
}  // namespace trovix
