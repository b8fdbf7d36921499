/*
 * Tests the file preview window opened through frmPreview::Open. Open takes a PreviewRequest
 * (folder, file, whether a run has finished, the text to mark, case setting), an owner, scripted
 * message boxes, a callback told of top-most changes, and a printer factory. The fixture records
 * each top-most call and closes the window after every test, so each test starts without an
 * instance. The tests cover the message shown when no file is chosen, ownership and title, marking
 * at load, reopening while open, unreadable files, switching highlighting and replacement preview
 * on and off, copying, printing, the context menu and the layout.
 */
#include "ui/preview/frmPreview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Marks.h"
#include "ScriptedMessages.h"

namespace trovix {
namespace {

class PreviewTest : public ::testing::Test {
 protected:
  void TearDown() override { ClosePreview(); }

  // Deferred deletions are run at once so that a closed preview is gone before Instance() is asked
  // again, as ClosedPreviewIsBuiltAfreshWithHighlightingChecked checks.
  static void ClosePreview() {
    if (frmPreview* form = frmPreview::Instance()) form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // An ASSERT here only leaves this helper, and the calling test goes on.
  void Write(const QString& name, const QByteArray& bytes) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // The folder defaults to the temporary directory. The printer lambda reads printer_ only when
  // printing, and an empty printer_ gives nullptr.
  frmPreview* Open(const QString& file, bool searchDone = false, const QString& highlight = QString(),
                   bool ignoreCase = false, const QString& folder = QString()) {
    const PreviewRequest request{folder.isEmpty() ? dir_.path() : folder, file, searchDone, highlight, ignoreCase};
    return frmPreview::Open(
        request, &owner_, messages_, [this](bool on) { topMost_.push_back(on); },
        [this] { return printer_ ? printer_() : nullptr; });
  }

  QTemporaryDir dir_;
  QWidget owner_;
  test::ScriptedMessages messages_;
  // Every on/off value the preview passes to the top-most callback, in order.
  std::vector<bool> topMost_;
  std::function<std::unique_ptr<QPrinter>()> printer_;
};

TEST_F(PreviewTest, NoFileSelectedShowsOnlyTheMessage) {
  // With no file, Open shows only an information box, returns nullptr and never calls the top-most
  // callback.
  EXPECT_EQ(Open(QString()), nullptr);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].Text, "Please select a file");
  EXPECT_EQ(messages_.shown[0].Title, "File Preview");
  EXPECT_EQ(messages_.shown[0].Icon, MessageIcon::Information);
  EXPECT_EQ(messages_.shown[0].Buttons, MessageButtons::Ok);
  EXPECT_TRUE(topMost_.empty());
  EXPECT_EQ(frmPreview::Instance(), nullptr);
}

TEST_F(PreviewTest, ShowsTheFileOwnedModelessWithThePathInTheStatusBar) {
  Write(QStringLiteral("page.htm"), "first line\r\nsecond line\r\n");
  owner_.show();
  frmPreview* form = Open(QStringLiteral("page.htm"));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(frmPreview::Instance(), form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->isModal());
  EXPECT_EQ(form->parentWidget(), &owner_);
  EXPECT_TRUE(form->isWindow());
  ASSERT_NE(form->windowHandle(), nullptr);
  EXPECT_EQ(form->windowHandle()->transientParent(), owner_.windowHandle()) << "kept above its owner";
  EXPECT_EQ(form->windowType(), Qt::Dialog) << "a plain window is not marked as transient for its owner on X11";
  EXPECT_EQ(form->windowTitle(), QStringLiteral("File Preview (Text Mode)"));
  EXPECT_EQ(form->FilePassed, dir_.path() + QStringLiteral("/page.htm"));
  EXPECT_EQ(form->sb()->PanelText(1), form->FilePassed);
  EXPECT_EQ(form->rtbPreview()->Text(), QStringLiteral("first line\r\nsecond line\r\n"));
  // One Open makes two calls: false, then true.
  EXPECT_EQ(topMost_, (std::vector<bool>{false, true}));
  EXPECT_TRUE(messages_.shown.empty());
}

struct MarkingCase {
  const char* name;
  bool searchDone;
  const char* highlight;
  bool ignoreCase;
  std::string expected;
};

void PrintTo(const MarkingCase& c, std::ostream* os) { *os << c.name; }

class PreviewMarking : public PreviewTest, public ::testing::WithParamInterface<MarkingCase> {};

// The run's text is marked when the window loads only after a finished run and with a non-empty
// text. Highlighting is checked in every case, and the caret is at 0.
TEST_P(PreviewMarking, MarksTheLastRunsTextWhenTheWindowLoads) {
  const MarkingCase& c = GetParam();
  Write(QStringLiteral("a.txt"), "beta Beta");
  frmPreview* form = Open(QStringLiteral("a.txt"), c.searchDone, QString::fromUtf8(c.highlight), c.ignoreCase);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Marks(*form->rtbPreview()), c.expected);
  EXPECT_TRUE(form->mnuHighlight()->isChecked());
  EXPECT_EQ(form->rtbPreview()->SelStart(), 0);
}

// "beta Beta" has 9 characters. Case-sensitive marking covers only the first four.
const MarkingCase MarkingCases[] = {
    {"BeforeAnyRunNothingIsMarked", false, "beta", false, "........."},
    {"AfterARunItsTextIsMarked", true, "beta", false, "BBBB....."},
    {"IgnoreCaseAsTickedAtOpening", true, "beta", true, "BBBB.BBBB"},
    {"EmptyReplacementMarksNothing", true, "", true, "........."},
};

INSTANTIATE_TEST_SUITE_P(Preview, PreviewMarking, ::testing::ValuesIn(MarkingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A second Open returns the same window without reloading its text or changing the marks. It does
// replace FilePassed, and it calls the top-most callback again.
TEST_F(PreviewTest, OpeningAgainWhileOpenOnlyBringsItForward) {
  Write(QStringLiteral("a.txt"), "beta gamma Gamma");
  Write(QStringLiteral("b.txt"), "other file");
  frmPreview* form = Open(QStringLiteral("a.txt"), true, QStringLiteral("beta"));
  EXPECT_EQ(Open(QStringLiteral("b.txt"), true, QStringLiteral("gamma"), true), form);

  EXPECT_EQ(form->rtbPreview()->Text(), QStringLiteral("beta gamma Gamma"));
  EXPECT_EQ(Marks(*form->rtbPreview()), "BBBB............");
  EXPECT_EQ(form->FilePassed, dir_.path() + QStringLiteral("/b.txt"));
  EXPECT_EQ(topMost_, (std::vector<bool>{false, true, false, true}));

  // The new text and case setting serve the next switching on.
  form->mnuHighlight()->trigger();
  EXPECT_FALSE(form->mnuHighlight()->isChecked());
  EXPECT_EQ(Marks(*form->rtbPreview()), std::string(16, '.'));
  form->mnuHighlight()->trigger();
  EXPECT_TRUE(form->mnuHighlight()->isChecked());
  // Switching on again uses "gamma" with letter case ignored: positions 5–9 and 11–15 of "beta
  // gamma Gamma".
  EXPECT_EQ(Marks(*form->rtbPreview()), ".....BBBBB.BBBBB");
}

// Unchecking Highlighting does not last past closing. A new window starts checked.
TEST_F(PreviewTest, ClosedPreviewIsBuiltAfreshWithHighlightingChecked) {
  Write(QStringLiteral("a.txt"), "one");
  Write(QStringLiteral("b.txt"), "two");
  frmPreview* first = Open(QStringLiteral("a.txt"));
  first->mnuHighlight()->trigger();
  ASSERT_FALSE(first->mnuHighlight()->isChecked());
  ClosePreview();
  EXPECT_EQ(frmPreview::Instance(), nullptr);

  frmPreview* second = Open(QStringLiteral("b.txt"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->rtbPreview()->Text(), QStringLiteral("two"));
  EXPECT_TRUE(second->mnuHighlight()->isChecked());
}

TEST_F(PreviewTest, FolderEndingInASeparatorStillLoads) {
  Write(QStringLiteral("a.txt"), "content");
  // The trailing separator leads to a double slash in FilePassed, and the file still loads.
  frmPreview* form = Open(QStringLiteral("a.txt"), false, QString(), false, dir_.path() + QLatin1Char('/'));
  EXPECT_EQ(form->FilePassed, dir_.path() + QStringLiteral("//a.txt"));
  EXPECT_EQ(form->rtbPreview()->Text(), QStringLiteral("content"));
}

TEST_F(PreviewTest, FilesThatCannotBeShownSaySoWithThePathStillShown) {
  // The NUL byte in data.bin makes it unshowable, just like the missing gone.txt. Neither case
  // brings up a message box.
  Write(QStringLiteral("data.bin"), QByteArray("ab\0cd", 5));
  for (const QString& name : {QStringLiteral("gone.txt"), QStringLiteral("data.bin")}) {
    SCOPED_TRACE(name.toStdString());
    frmPreview* form = Open(name, true, QStringLiteral("a"));
    EXPECT_EQ(form->rtbPreview()->Text(), QStringLiteral("...File Could Not be Displayed"));
    EXPECT_EQ(form->sb()->PanelText(1), dir_.path() + QLatin1Char('/') + name);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(messages_.shown.empty());
    ClosePreview();
  }
}

TEST_F(PreviewTest, SwitchingOffClearsTheFilesOwnFormattingAndOnMarksOnlyOccurrences) {
  // The file brings its own red and bold formatting. Switching off removes all of it, and
  // switching on marks only "key" at 9–11.
  Write(QStringLiteral("doc.rtf"), R"({\rtf1{\colortbl;\red255\green0\blue0;}\cf1 red\cf0  \b bold\b0  key})");
  frmPreview* form = Open(QStringLiteral("doc.rtf"), true, QStringLiteral("key"));
  EXPECT_EQ(Marks(*form->rtbPreview()), "ccc.KKKK.BBB");
  form->mnuHighlight()->trigger();
  EXPECT_EQ(Marks(*form->rtbPreview()), "............");
  form->mnuHighlight()->trigger();
  EXPECT_EQ(Marks(*form->rtbPreview()), ".........BBB");
}

// With no finished run, the first click clears the file's bold and unchecks. The second click
// checks again but has no text to mark.
TEST_F(PreviewTest, FirstClickBeforeAnyRunClearsAndUnchecks) {
  Write(QStringLiteral("doc.rtf"), R"({\rtf1 \b bold\b0  x})");
  frmPreview* form = Open(QStringLiteral("doc.rtf"));
  ASSERT_TRUE(form->mnuHighlight()->isChecked());
  form->mnuHighlight()->trigger();
  EXPECT_FALSE(form->mnuHighlight()->isChecked());
  EXPECT_EQ(Marks(*form->rtbPreview()), "......");
  form->mnuHighlight()->trigger();
  EXPECT_TRUE(form->mnuHighlight()->isChecked());
  EXPECT_EQ(Marks(*form->rtbPreview()), "......");
}

TEST_F(PreviewTest, ShowReplacementsIsOfferedWhileThereIsAReplacementText) {
  Write(QStringLiteral("a.txt"), "foo");
  frmPreview* form = Open(QStringLiteral("a.txt"));
  // Show Replacements is hidden until SetReplacement gives a non-empty replacement text.
  EXPECT_FALSE(form->mnuShowReplacements()->isVisible()) << "no texts yet";
  form->SetReplacement(QStringLiteral("foo"), QStringLiteral("bar"));
  EXPECT_TRUE(form->mnuShowReplacements()->isVisible());
  EXPECT_TRUE(form->mnuShowReplacements()->isEnabled());
  EXPECT_FALSE(form->mnuShowReplacements()->isChecked());
  form->mnuShowReplacements()->trigger();
  ASSERT_EQ(form->rtbPreview()->Text(), QStringLiteral("bar"));
  // Emptying the replacement text withdraws the item and shows the file as it is.
  form->SetReplacement(QStringLiteral("foo"), QString());
  EXPECT_FALSE(form->mnuShowReplacements()->isVisible());
  EXPECT_FALSE(form->mnuShowReplacements()->isChecked());
  EXPECT_EQ(form->rtbPreview()->Text(), QStringLiteral("foo"));
  EXPECT_EQ(form->sb()->PanelText(2), QString());
}

// The preview shows what the replacing run would write: overlapping
// occurrences, letter case ignored as ticked, line ends as in the file; each
// replacement green, a note in the status bar, the file itself untouched.
TEST_F(PreviewTest, ShowReplacementsShowsTheFileAsTheRunWouldLeaveIt) {
  Write(QStringLiteral("a.txt"), "x aaa\r\nAa y");
  frmPreview* form = Open(QStringLiteral("a.txt"), true, QStringLiteral("y"), true);
  // Only "y" at position 9 is marked. The CRLF counts as one position.
  ASSERT_EQ(Marks(*form->rtbPreview()), "...../...B");
  form->SetReplacement(QStringLiteral("aa"), QStringLiteral("<\u00e9>"));
  form->mnuShowReplacements()->trigger();
  EXPECT_TRUE(form->mnuShowReplacements()->isChecked());
  // Ignoring case, "aa" matches twice in "aaa" (overlapping) and once in "Aa", giving 14 positions
  // in the shown text.
  EXPECT_EQ(form->rtbPreview()->Text(), QStringLiteral("x <\u00e9><\u00e9>\r\n<\u00e9> y"));
  EXPECT_EQ(Marks(*form->rtbPreview()), "..cccccc/ccc..");
  EXPECT_EQ(form->sb()->PanelText(2), QStringLiteral("Preview of the replacement: the file itself is unchanged"));
  // Highlighting is disabled while the replacements are shown.
  EXPECT_FALSE(form->mnuHighlight()->isEnabled());
  QFile file(dir_.filePath(QStringLiteral("a.txt")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("x aaa\r\nAa y"));

  // A new replacement text is shown at once; switching off shows the file as it is, marked again.
  form->SetReplacement(QStringLiteral("aa"), QStringLiteral("Z"));
  EXPECT_EQ(form->rtbPreview()->Text(), QStringLiteral("x ZZ\r\nZ y"));
  form->mnuShowReplacements()->trigger();
  EXPECT_EQ(form->rtbPreview()->Text(), QStringLiteral("x aaa\r\nAa y"));
  EXPECT_EQ(Marks(*form->rtbPreview()), "...../...B");
  EXPECT_EQ(form->sb()->PanelText(2), QString());
  EXPECT_TRUE(form->mnuHighlight()->isEnabled());
}

TEST_F(PreviewTest, ShowReplacementsSaysWhenTheFileWouldStayAsItIs) {
  Write(QStringLiteral("none.txt"), "nothing here");
  Write(QStringLiteral("ro.txt"), "foo");
  // Owner-read only, so the run could not rewrite ro.txt and the note carries the error text.
  QFile::setPermissions(dir_.filePath(QStringLiteral("ro.txt")), QFileDevice::ReadOwner);
  struct Case {
    QString File;
    QString Note;
  };
  const Case cases[] = {
      {QStringLiteral("none.txt"), QStringLiteral("Preview of the replacement: nothing to replace in this file")},
      {QStringLiteral("ro.txt"),
       QStringLiteral("Preview of the replacement: the file would not be rewritten: Error 75: Path/File access error")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File.toStdString());
    frmPreview* form = Open(c.File);
    form->SetReplacement(QStringLiteral("foo"), QStringLiteral("bar"));
    form->mnuShowReplacements()->trigger();
    EXPECT_EQ(form->sb()->PanelText(2), c.Note);
    // In both cases the file's own text stays in view, because nothing would change.
    EXPECT_EQ(form->rtbPreview()->Text(), c.File == QStringLiteral("ro.txt") ? "foo" : "nothing here");
    ClosePreview();
  }
}

TEST_F(PreviewTest, CopyPutsTheSelectionOnTheClipboard) {
  Write(QStringLiteral("a.txt"), "alpha\r\nbeta");
  frmPreview* form = Open(QStringLiteral("a.txt"));
  form->rtbPreview()->SetSelStart(3);
  form->rtbPreview()->SetSelLength(4);
  form->mnuCopy()->trigger();
  // Positions 3 to 6 of "alpha¶beta" are h, a, the paragraph break and b. The break is copied as
  // CRLF.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ha\r\nb"));

  form->rtbPreview()->SetSelStart(0);
  // Setting SelStart leaves no selection, and copying it puts empty text on the clipboard.
  form->mnuCopy()->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST_F(PreviewTest, PrintGoesToThePrinterOrSaysThereIsNone) {
  Write(QStringLiteral("a.txt"), "printed text");
  const QString pdf = dir_.filePath(QStringLiteral("out.pdf"));
  printer_ = [&] {
    auto printer = std::make_unique<QPrinter>();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    return printer;
  };
  frmPreview* form = Open(QStringLiteral("a.txt"));
  form->mnuPrint()->trigger();
  EXPECT_TRUE(messages_.shown.empty());
  // A non-empty PDF file shows that the text was printed, without any message box.
  EXPECT_GT(QFile(pdf).size(), 0);

  printer_ = nullptr;
  Open(QStringLiteral("a.txt"));  // the open preview takes the new printer
  form->mnuPrint()->trigger();
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].Text, NoPrinterMessage);
  // With no printer, the message box is owned by the preview window.
  EXPECT_EQ(messages_.owners, std::vector<QWidget*>{form}) << "the box opens above the preview, not its opener";
}

TEST_F(PreviewTest, RightClickOpensTheMenuAndLeavesTextAndSelection) {
  Write(QStringLiteral("a.txt"), "some text to select");
  frmPreview* form = Open(QStringLiteral("a.txt"));
  RichTextBox* box = form->rtbPreview();
  box->SetSelStart(5);
  box->SetSelLength(4);
  // A right press opens the menu without moving the selection or changing the text.
  QTest::mousePress(box->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
  EXPECT_TRUE(form->mnuPopupMenu()->isVisible());
  EXPECT_EQ(box->SelStart(), 5);
  EXPECT_EQ(box->SelLength(), 4);
  EXPECT_EQ(box->Text(), QStringLiteral("some text to select"));
  const QList<QAction*> items = form->mnuPopupMenu()->actions();
  // Menu layout: two checkable items, a separator, Copy, a separator, Print. Show Replacements is
  // hidden while there is no replacement text.
  ASSERT_EQ(items.size(), 6);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Highlighting"));
  EXPECT_EQ(items[1]->text(), QStringLiteral("Show Replacements"));
  EXPECT_FALSE(items[1]->isVisible()) << "no replacement text";
  EXPECT_TRUE(items[2]->isSeparator());
  EXPECT_EQ(items[3]->text(), QStringLiteral("Copy"));
  EXPECT_TRUE(items[4]->isSeparator());
  EXPECT_EQ(items[5]->text(), QStringLiteral("Print"));
  form->mnuPopupMenu()->hide();
  // The release matches the earlier press, so no button stays held for the next test.
  QTest::mouseRelease(box->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
}

TEST_F(PreviewTest, TextBoxFillsTheWindowAboveTheStatusBar) {
  Write(QStringLiteral("a.txt"), "x");
  frmPreview* form = Open(QStringLiteral("a.txt"));
  form->resize(500, 300);
  // Sending the posted resize event applies the new size before the geometry is read.
  QCoreApplication::sendPostedEvents(form, QEvent::Resize);
  EXPECT_EQ(form->rtbPreview()->geometry(), QRect(0, 0, 500, 300 - form->sb()->height()));
  // bottom() is 299 for a 300-pixel-high window: the status bar reaches its last row.
  EXPECT_EQ(form->sb()->geometry().bottom(), 299);

  form->resize(200, 5);
  QCoreApplication::sendPostedEvents(form, QEvent::Resize);
  // When the window is shorter than the status bar, the text box's height is 0, not negative.
  EXPECT_EQ(form->rtbPreview()->height(), 0);
}

}  // namespace
}  // namespace trovix
