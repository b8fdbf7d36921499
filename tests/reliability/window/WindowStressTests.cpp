// The main window over 100,000 files while Pause, Resume and Stop are pressed
// again and again through the host, and while it is closed in mid-run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QSignalSpy>

#include <deque>
#include <memory>
#include <string>

#include "DeepTree.h"
#include "ReliabilityFixture.h"
#include "ScriptedMessages.h"
#include "engine/RunSearch.h"
#include "platform/widgets/controls/FolderTree.h"
#include "platform/widgets/controls/KeyedToolBar.h"
#include "platform/widgets/controls/MessageBoxService.h"
#include "ui/main/LogPanel.h"
#include "ui/main/MainRunHost.h"
#include "ui/main/MainTexts.h"
#include "ui/main/SettingsFrame.h"
#include "ui/main/frmMain.h"

namespace trovix {
namespace {

using test::ReadFile;

constexpr int kFiles = 100000;
const std::string kOld = "x ABC y";
const std::string kNew = "x Q y";

std::string FileName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "f%06d.txt", i);
  return name;
}

// Lines of the log that name a file ("..." entries).
int FileLines(const std::string& log) {
  int n = 0;
  for (std::size_t at = log.find("\r\n..."); at != std::string::npos; at = log.find("\r\n...", at + 1)) ++n;
  return n;
}

struct WindowStress : ::testing::Test {
  static test::MemoryFolder* dir;
  std::unique_ptr<frmMain> form = std::make_unique<frmMain>();
  test::ScriptedMessages* boxes = nullptr;

  // Every 7th file holds the text once; the tree is laid once for all cases.
  static void SetUpTestSuite() {
    dir = new test::MemoryFolder;
    for (int i = 0; i < kFiles; ++i) test::WriteAt(dir->Path(), FileName(i), i % 7 == 0 ? kOld : "nothing");
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  void SetUp() override {
    auto answered = std::make_unique<test::ScriptedMessages>();
    boxes = answered.get();
    form->SetMessageBoxService(std::move(answered));
    form->SetAboutBoxOpener([](QWidget*) {});
    form->logPanel()->SetPrinter([](RichTextBox&) {});
    form->ftv()->SetFolderPath(QString::fromStdString(dir->Path()));
    form->Settings()->txtFind()->setText(QStringLiteral("ABC"));
    form->Settings()->txtReplace()->setText(QStringLiteral("Q"));
    form->Settings()->cboFileType()->setCurrentText(QStringLiteral("*.txt"));
    form->Settings()->cbAutoMode()->setChecked(true);
    // The presses below are timed by files: one file per pass through the
    // events, as a run on the window's own thread has it.
    form->Host().Options().Threads = 1;
  }

  // Whatever a run replaced is put back, by a fresh window, for the next case.
  void PutBack();

  KeyedToolBar& Toolbar() { return *form->tbMain(); }
  std::string Log() { return form->logPanel()->Log().Text(); }

  // Buttons and inputs as the running state has them.
  void ExpectRunningState() {
    EXPECT_TRUE(Toolbar().Enabled(MainKey::Stop));
    EXPECT_TRUE(Toolbar().Enabled(MainKey::Pause));
    EXPECT_FALSE(Toolbar().Enabled(MainKey::Exit));
    EXPECT_FALSE(form->Settings()->txtFind()->isEnabled());
    EXPECT_FALSE(form->cboDirectory()->isEnabled());
    EXPECT_EQ(Toolbar().Caption(MainKey::Pause).toStdString(),
              form->Flags().Paused && !form->Flags().StopRequested ? MainKey::Resume : MainKey::Pause);
  }
  void ExpectIdleState() {
    EXPECT_FALSE(Toolbar().Enabled(MainKey::Stop));
    EXPECT_FALSE(Toolbar().Enabled(MainKey::Pause));
    EXPECT_TRUE(Toolbar().Enabled(MainKey::Exit));
    EXPECT_TRUE(form->Settings()->txtFind()->isEnabled());
    EXPECT_EQ(Toolbar().Caption(MainKey::Pause).toStdString(), MainKey::Pause);
  }

  // Every file holds its old or its new content; the first `done` files in
  // order were handled, the others not; returns how many are new.
  int CheckFiles(int done) {
    int replaced = 0;
    for (int i = 0; i < kFiles; ++i) {
      const std::string content = test::ReadAt(dir->Path(), FileName(i));
      if (i % 7 != 0) {
        EXPECT_EQ(content, "nothing") << i;
        continue;
      }
      const bool isNew = content == kNew;
      EXPECT_TRUE(isNew || content == kOld) << i << ": " << content;
      EXPECT_EQ(isNew, i < done) << i;
      replaced += isNew ? 1 : 0;
    }
    EXPECT_EQ(test::LeftoverScratchFiles(dir->Path()), 0);
    return replaced;
  }
};

test::MemoryFolder* WindowStress::dir = nullptr;

TEST_F(WindowStress, PauseResumeAndStopPressedAgainAndAgain) {
  // A pseudo-random rhythm of presses from the pending-events hook, checked at each call.
  unsigned seed = 12345;
  int calls = 0, pauses = 0, resumes = 0;
  std::int64_t searchedWhilePaused = -1;
  const int stopAfter = kFiles * 3 / 5;
  form->Host().SetPendingEventsHook([&] {
    ++calls;
    ExpectRunningState();
    const RunCounters& counters = SharedRunCounters();
    if (form->Flags().StopRequested) return;
    seed = seed * 1103515245 + 12345;
    if (form->Flags().Paused) {
      // The file in hand when Pause was pressed is finished; then nothing moves.
      if (searchedWhilePaused < 0) searchedWhilePaused = counters.FilesSearched;
      EXPECT_EQ(counters.FilesSearched, searchedWhilePaused) << "a file was handled while paused";
      if ((seed >> 16) % 3 == 0) {
        Toolbar().Click(MainKey::Pause);
        searchedWhilePaused = -1;
        ++resumes;
      } else {
        // Something for the paused wait to wake up to (a mouse move, a repaint).
        QCoreApplication::postEvent(form.get(), new QEvent(QEvent::User));
      }
    } else if (counters.FilesSearched == stopAfter) {
      Toolbar().Click(MainKey::Stop);
    } else if ((seed >> 16) % 50 == 0) {
      Toolbar().Click(MainKey::Pause);
      ++pauses;
    }
    if (calls % 5000 == 0) {
      EXPECT_EQ(FileLines(Log()), counters.FilesMatched) << "the log and the counters disagree";
    }
  });
  Toolbar().Click(MainKey::Replace);
  EXPECT_GT(pauses, 1000);
  EXPECT_GT(resumes, 1000);
  ExpectIdleState();
  const RunCounters stopped = SharedRunCounters();
  EXPECT_EQ(stopped.FilesSearched, stopAfter + 1) << "Stop takes effect after the file in hand";
  EXPECT_EQ(Log().find("Your search string was found"), std::string::npos) << "a stopped run has no summary";
  EXPECT_EQ(FileLines(Log()), stopped.FilesMatched);
  EXPECT_EQ(CheckFiles(static_cast<int>(stopped.FilesSearched)), stopped.FilesMatched);

  // The next run replaces the rest, pausing and resuming as it goes.
  form->Host().SetPendingEventsHook([&] {
    ExpectRunningState();
    if (form->Flags().Paused || ++calls % 97 == 0) Toolbar().Click(MainKey::Pause);
  });
  Toolbar().Click(MainKey::Replace);
  ExpectIdleState();
  const int total = (kFiles + 6) / 7;
  EXPECT_EQ(SharedRunCounters().FilesSearched, kFiles);
  EXPECT_EQ(SharedRunCounters().FilesMatched, total - stopped.FilesMatched);
  EXPECT_NE(Log().find("Your search string was found " + std::to_string(total - stopped.FilesMatched) + " times"),
            std::string::npos);
  EXPECT_EQ(CheckFiles(kFiles), total);
  EXPECT_TRUE(boxes->shown.empty());

  // Back to the old content for the next case.
  form->Settings()->txtFind()->setText(QStringLiteral("Q"));
  form->Settings()->txtReplace()->setText(QStringLiteral("ABC"));
  form->Host().SetPendingEventsHook({});
  Toolbar().Click(MainKey::Replace);
  EXPECT_EQ(CheckFiles(0), 0);
}

// Closes the window while a run on `threads` threads is paused after 30,000
// files: the window waits for the run to stop, and every file the run
// rewrote is in the log.
void CloseMidRun(WindowStress& test, frmMain& form, int threads) {
  form.Host().Options().Threads = threads;
  QSignalSpy unloaded(&form, &frmMain::Unloaded);
  form.show();
  bool paused = false;
  form.Host().SetPendingEventsHook([&] {
    const std::int64_t searched = SharedRunCounters().FilesSearched;
    // On workers the files are logged in batches between passes through the events.
    if ((threads == 1 ? searched == 30000 : searched >= 30000) && !paused) {
      test.Toolbar().Click(MainKey::Pause);  // closed while paused: no Resume needed
      paused = true;
    } else if (paused && !form.Flags().StopRequested) {
      form.close();
      EXPECT_TRUE(form.isVisible()) << "the window waits for the run to stop";
    }
  });
  test.Toolbar().Click(MainKey::Replace);
  EXPECT_EQ(unloaded.count(), 1);
  EXPECT_FALSE(form.isVisible());
  const RunCounters& counters = SharedRunCounters();
  if (threads == 1) {
    EXPECT_EQ(counters.FilesSearched, 30001) << "the file in hand at the Pause click is finished";
  }
  EXPECT_GE(counters.FilesSearched, 30001);
  EXPECT_EQ(test.CheckFiles(static_cast<int>(counters.FilesSearched)), counters.FilesMatched);
  EXPECT_EQ(FileLines(test.Log()), counters.FilesMatched);
}

TEST_F(WindowStress, ClosingTheWindowMidRunLosesNothing) {
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    CloseMidRun(*this, *form, threads);
    PutBack();
    form = std::make_unique<frmMain>();
    SetUp();
  }
}

void WindowStress::PutBack() {
  // Whatever was replaced before the close is put back for the other cases.
  frmMain again;
  again.SetMessageBoxService(std::make_unique<test::ScriptedMessages>());
  again.ftv()->SetFolderPath(QString::fromStdString(dir->Path()));
  again.Settings()->txtFind()->setText(QStringLiteral("Q"));
  again.Settings()->txtReplace()->setText(QStringLiteral("ABC"));
  again.Settings()->cboFileType()->setCurrentText(QStringLiteral("*.txt"));
  again.Settings()->cbAutoMode()->setChecked(true);
  again.tbMain()->Click(MainKey::Replace);
  EXPECT_EQ(CheckFiles(0), 0);
}

}  // namespace
}  // namespace trovix
