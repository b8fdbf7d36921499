/*
 * Tests the log panel under the main window: the show-log button toggling the window height,
 * Clear, Save through an injected save dialog, the messages SaveLogText shows when a save fails,
 * the request AskForLogFile builds for the dialog, and Print handing over the log box. The base
 * fixture's save dialog fails any test that shows it, so each Save test installs its own answer
 * first. Save and Print start disabled, so tests that click them call EnableLogButtons first.
 */
#include <sys/stat.h>
#include <QPushButton>

#include "platform/widgets/controls/NumberedStatusBar.h"

#include "MainWindowFixture.h"

namespace trovix {
namespace {

using test::MainWindowFixture;
using test::ReadFile;

// Shortcuts to the form's log panel and its keyed toolbar; both dereference the form's pointers,
// so they need the form the base fixture builds.
struct LogPanelFixture : MainWindowFixture {
  LogPanel& panel() const { return *form->logPanel(); }
  KeyedToolBar& bar() const { return *panel().tbLog(); }
};

TEST_F(LogPanelFixture, ShowLogButtonTogglesTheHeight) {
  panel().cmdShowLog()->click();
  // Heights are in twips: 9075 is the height with the log shown and 5760 the starting height, so
  // the first click opens the log and the second closes it.
  EXPECT_EQ(form->OuterHeightTwips(), 9075);
  EXPECT_GT(form->height(), panel().tbLog()->geometry().bottom()) << "the log toolbar is now inside the window";
  panel().cmdShowLog()->click();
  EXPECT_EQ(form->OuterHeightTwips(), 5760);
  // With the log hidden, the status bar starts above the bottom of the log box, so the box runs
  // past the window's lower edge.
  EXPECT_LT(form->sb()->y(), panel().rtbLog()->y() + panel().rtbLog()->height());
  // The toggle compares only against the shown height: 7000 is neither value, and a click from it
  // still goes to 9075.
  form->SetOuterHeightTwips(7000);
  panel().cmdShowLog()->click();
  EXPECT_EQ(form->OuterHeightTwips(), 9075) << "any height but the shown one shows the log";
}

TEST_F(LogPanelFixture, ClearResetsTheLogAndHidesIt) {
  panel().Log().SetText("something");
  form->SetOuterHeightTwips(9075);
  // Clear puts back the placeholder text and shrinks the window from 9075 to 5760 in one click.
  bar().Click("Clear");
  EXPECT_EQ(panel().Log().Text(), "...activity log");
  EXPECT_EQ(form->OuterHeightTwips(), 5760);
  EXPECT_FALSE(bar().Enabled("Save")) << "Clear leaves Save and Print as they were";
  // Once Save and Print are enabled, a second Clear leaves them enabled.
  panel().EnableLogButtons();
  bar().Click("Clear");
  EXPECT_TRUE(bar().Enabled("Save"));
  EXPECT_TRUE(bar().Enabled("Print"));
}

TEST_F(LogPanelFixture, SaveWritesTheLogAndOneMoreLineEnd) {
  panel().EnableLogButtons();
  panel().Log().SetText("line 1\r\nline 2\r\n");
  const std::string file = dir / "run.log";
  int asked = 0;
  // The injected dialog counts its calls and answers Result 1 with the file name, which Save then
  // writes.
  panel().SetSaveDialog([&] {
    ++asked;
    return SaveChoice{.Result = 1, .FileName = file};
  });
  bar().Click("Save");
  EXPECT_EQ(asked, 1);
  // The text already ends in CR LF; Save adds one more, so the file ends with an empty line.
  EXPECT_EQ(ReadFile(file), "line 1\r\nline 2\r\n\r\n");
  EXPECT_TRUE(messages->shown.empty());

  // Result 0 counts as a cancelled dialog.
  panel().SetSaveDialog([&] { return SaveChoice{.Result = 0, .FileName = dir / "cancelled.log"}; });
  bar().Click("Save");
  EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.log")) << "a cancelled dialog writes nothing";
}

TEST_F(LogPanelFixture, FailuresNameTheFileAndTheReason) {
  test::ScriptedMessages& shown = *messages;
  const std::string missing = dir / "no-such-folder/run.log";
  // Called directly with the scripted service; each failed save returns false and shows exactly
  // one message.
  EXPECT_FALSE(SaveLogText(SaveChoice{1, missing}, "text", shown));
  ASSERT_EQ(shown.shown.size(), 1u);
  EXPECT_EQ(shown.shown[0].Icon, MessageIcon::Critical);
  EXPECT_EQ(shown.shown[0].Title, "Trovix");
  EXPECT_NE(shown.shown[0].Text.find(missing), std::string::npos) << shown.shown[0].Text;
  EXPECT_NE(shown.shown[0].Text.find(" not found"), std::string::npos) << shown.shown[0].Text;

  const std::string readOnly = dir.Write("old.log", "old");
  // A read-only file makes the write fail without truncating the old content.
  chmod(readOnly.c_str(), 0444);
  EXPECT_FALSE(SaveLogText(SaveChoice{1, readOnly}, "new", shown));
  EXPECT_EQ(ReadFile(readOnly), "old") << "a failed save leaves the file as it was";
  EXPECT_NE(shown.shown.back().Text.find("Error #75"), std::string::npos) << shown.shown.back().Text;

  // A negative Result with no file name also fails, and the message carries the result's number.
  EXPECT_FALSE(SaveLogText(SaveChoice{-12290, ""}, "text", shown));
  EXPECT_NE(shown.shown.back().Text.find("12290"), std::string::npos);
  EXPECT_EQ(shown.shown.size(), 3u);
}

TEST(LogSaveDialog, AsksWithTheLogSettingsAndHandsBackTheFile) {
  SaveDialogRequest asked;
  const SaveChoice chosen = AskForLogFile([&](const SaveDialogRequest& request) {
    asked = request;
    const QString path = QStringLiteral("/tmp/run.log");
    // The file buffer ends in a NUL character; the returned FileName comes back without it.
    return SaveDialogAnswer{.Result = 1, .FileBuffer = path + QChar(0), .FileTitleBuffer = "run.log", .FileOffset = 5};
  });
  EXPECT_EQ(asked.Title.value_or("unset"), "Select a file: ");
  EXPECT_EQ(asked.DefaultExt.value_or("unset"), "txt");
  // The filter list is a name and a pattern, each ending in NUL, closed by a second NUL.
  EXPECT_EQ(asked.FilterList.value_or("unset"),
            QString("Log files (*.log)") + QChar(0) + "*.log" + QChar(0) + QChar(0));
  EXPECT_EQ(asked.Flags, 0x80006);
  EXPECT_FALSE(asked.InitialDir.has_value()) << "the start folder is not set";
  EXPECT_EQ(chosen.Result, 1);
  EXPECT_EQ(chosen.FileName, "/tmp/run.log");

  // A default answer maps to Result 0 and an empty file name.
  const SaveChoice cancelled = AskForLogFile([](const SaveDialogRequest&) { return SaveDialogAnswer{}; });
  EXPECT_EQ(cancelled.Result, 0);
  EXPECT_EQ(cancelled.FileName, "");
  // asked still holds the first request, which had no owner, since the second dialog function
  // records nothing.
  EXPECT_EQ(asked.Owner, nullptr);

  QWidget window;
  // With a window passed as the last argument, the request carries it as Owner.
  AskForLogFile(
      [&](const SaveDialogRequest& request) {
        asked = request;
        return SaveDialogAnswer{};
      },
      &window);
  EXPECT_EQ(asked.Owner, &window) << "the dialog opens above the window it was asked from";
}

TEST_F(LogPanelFixture, PrintHandsTheLogBoxToThePrinter) {
  RichTextBox* printed = nullptr;
  panel().SetPrinter([&](RichTextBox& box) { printed = &box; });
  bar().Click("Print");
  // Print starts disabled, so the click never reaches the injected printer.
  EXPECT_EQ(printed, nullptr) << "disabled until a run ends normally";
  panel().EnableLogButtons();
  bar().Click("Print");
  // The printer gets the panel's own rich text box, not a copy.
  EXPECT_EQ(printed, panel().rtbLog());
}

}  // namespace
}  // namespace trovix
