/*
 * Tests the editing interface of RichTextBox: selection start and length limited to the text, Find
 * over a range with case and highlight options, colour and bold on the selection only, and
 * UpdateBatch holding the widget caret until the batch ends. LockRepaint holds lines appended at
 * the end outside the document while every reader still sees them, and sizes are set and read in
 * twips. Positions count a line break as one character, while Text and SelText give it as "\r\n".
 */
#include "platform/widgets/richtext/RichTextBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>

namespace trovix {
namespace {

// QTextCursor::charFormat reads the character before the cursor, hence position + 1.
QTextCharFormat FormatAt(const RichTextBox& box, int position) {
  QTextCursor cursor(box.document());
  cursor.setPosition(position + 1);
  return cursor.charFormat();
}

bool IsBold(const RichTextBox& box, int position) { return FormatAt(box, position).fontWeight() == QFont::Bold; }

QColor ColorAt(const RichTextBox& box, int position) { return FormatAt(box, position).foreground().color(); }

TEST(RichTextBoxSelection, StartAndLengthAreLimitedToTheText) {
  RichTextBox box;
  box.SetText(QStringLiteral("one\r\ntwo"));
  EXPECT_EQ(box.TextLength(), 7);  // a line break is one character of the document

  box.SetSelStart(2);
  box.SetSelLength(3);
  EXPECT_EQ(box.SelStart(), 2);
  EXPECT_EQ(box.SelLength(), 3);
  // From 2 for 3 covers "e", the break and "t"; SelText spells the break as two characters.
  EXPECT_EQ(box.SelText(), QStringLiteral("e\r\nt"));

  box.SetSelLength(100);
  // 100 is cut to what remains after the start: 7 − 2 = 5.
  EXPECT_EQ(box.SelLength(), 5);
  box.SetSelLength(-4);
  EXPECT_EQ(box.SelLength(), 0);

  box.SetSelStart(99);
  // A start past the end moves to 7, the end, and leaves nothing selected.
  EXPECT_EQ(box.SelStart(), 7);
  EXPECT_EQ(box.SelLength(), 0);
}

TEST(RichTextBoxSelection, SetSelStartEmptiesTheSelection) {
  RichTextBox box;
  box.SetText(QStringLiteral("abcdef"));
  box.SetSelStart(1);
  box.SetSelLength(4);
  box.SetSelStart(3);
  EXPECT_EQ(box.SelStart(), 3);
  EXPECT_EQ(box.SelLength(), 0);
}

// One Find scenario: the text searched, a range from start to end (-1 for the end of the text),
// option flags and the position expected, -1 when not found.
struct FindCase {
  const char* name;
  const char* text;
  const char* find;
  int start;
  int end;
  int options;
  int expected;
};

// gtest prints the case name on failure instead of the raw struct bytes.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class RichTextBoxFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(RichTextBoxFind, ReturnsTheFirstOccurrenceInRange) {
  const FindCase& c = GetParam();
  RichTextBox box;
  box.SetText(QString::fromUtf8(c.text));
  EXPECT_EQ(box.Find(QString::fromUtf8(c.find), c.start, c.end, c.options), c.expected);
}

// Both sets leave the selection alone; only Exact requires matching case.
constexpr int Exact = RichTextBox::FindMatchCase | RichTextBox::FindNoHighlight;
constexpr int AnyCase = RichTextBox::FindNoHighlight;

// An occurrence must end at or before end: "abc" at 2 in "xxabc" ends at 5, so end 4 misses it and
// end 5 finds it. A negative start reads as 0, an end past the text as the end, and an empty
// search text is never found.
const FindCase FindCases[] = {
    {"AtTheStart", "abc abc", "abc", 0, -1, Exact, 0},
    {"FromAStartIndex", "abc abc", "abc", 1, -1, Exact, 4},
    {"StartAtTheOccurrence", "abc abc", "abc", 4, -1, Exact, 4},
    {"NotFound", "abc", "abd", 0, -1, Exact, -1},
    {"CaseMustMatch", "ABC abc", "abc", 0, -1, Exact, 4},
    {"CaseIgnored", "ABC abc", "abc", 0, -1, AnyCase, 0},
    {"CaseIgnoredBeyondAscii", "x \xC3\x84rger", "\xC3\xA4rger", 0, -1, AnyCase, 2},
    {"OccurrenceMustEndBeforeTheEnd", "xxabc", "abc", 0, 4, Exact, -1},
    {"OccurrenceEndingAtTheEnd", "xxabc", "abc", 0, 5, Exact, 2},
    {"EndPastTheTextIsTheEnd", "xxabc", "abc", 0, 50, Exact, 2},
    {"StartPastTheText", "abc", "abc", 10, -1, Exact, -1},
    {"NegativeStartIsTheStart", "abc", "abc", -3, -1, Exact, 0},
    {"EmptyTextIsNeverFound", "abc", "", 0, -1, Exact, -1},
    {"AcrossALineBreak", "ab\r\ncd", "b\r\nc", 0, -1, Exact, 1},
    {"InsideLongerWords", "subtext", "text", 0, -1, Exact, 3},
};

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Cases, RichTextBoxFind, ::testing::ValuesIn(FindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RichTextBoxFindSelection, SelectsTheOccurrenceUnlessTold) {
  RichTextBox box;
  box.SetText(QStringLiteral("one two three"));
  box.SetSelStart(1);
  // With FindNoHighlight the selection stays at 1 with length 0; without it, the occurrence found
  // becomes the selection.
  EXPECT_EQ(box.Find(QStringLiteral("two"), 0, -1, RichTextBox::FindNoHighlight), 4);
  EXPECT_EQ(box.SelStart(), 1);
  EXPECT_EQ(box.SelLength(), 0);

  EXPECT_EQ(box.Find(QStringLiteral("three"), 0), 8);
  EXPECT_EQ(box.SelStart(), 8);
  EXPECT_EQ(box.SelText(), QStringLiteral("three"));
}

TEST(RichTextBoxFindSelection, SeesTextChangedAfterAnEarlierFind) {
  RichTextBox box;
  box.SetText(QStringLiteral("alpha"));
  // Each Find must see text written after the previous Find, both by SetSelText and by SetText.
  EXPECT_EQ(box.Find(QStringLiteral("beta"), 0, -1, AnyCase), -1);
  box.SetSelStart(box.TextLength());
  box.SetSelText(QStringLiteral(" beta"));
  EXPECT_EQ(box.Find(QStringLiteral("beta"), 0, -1, AnyCase), 6);
  box.SetText(QStringLiteral("beta"));
  EXPECT_EQ(box.Find(QStringLiteral("beta"), 0, -1, AnyCase), 0);
}

TEST(RichTextBoxFormat, ColourAndBoldApplyToTheSelectionOnly) {
  RichTextBox box;
  box.SetText(QStringLiteral("abcdef"));
  box.SetSelStart(2);
  box.SetSelLength(2);
  box.SetSelColor(0xFF0000);  // 0x00BBGGRR: blue
  box.SetSelBold(true);

  // Positions 2 and 3 are the selected "cd"; 1 and 4 outside keep their format.
  EXPECT_EQ(ColorAt(box, 2), QColor(0, 0, 255));
  EXPECT_EQ(ColorAt(box, 3), QColor(0, 0, 255));
  EXPECT_TRUE(IsBold(box, 3));
  EXPECT_FALSE(IsBold(box, 1));
  EXPECT_FALSE(IsBold(box, 4));
  EXPECT_NE(ColorAt(box, 4), QColor(0, 0, 255));
  EXPECT_EQ(box.Text(), QStringLiteral("abcdef"));

  box.SetSelColor(0x0000FF);  // red
  box.SetSelBold(false);
  EXPECT_EQ(ColorAt(box, 2), QColor(255, 0, 0));
  EXPECT_FALSE(IsBold(box, 2));
}

TEST(RichTextBoxFormat, NewTextDoesNotInheritTheFormatAtTheCaret) {
  RichTextBox box;
  box.SetText(QStringLiteral("abc"));
  box.SetSelStart(0);
  box.SetSelLength(3);
  box.SetSelBold(true);
  box.SetSelStart(3);
  // The caret sits just after bold text, yet the text that replaces everything starts unformatted.
  box.SetText(QStringLiteral("xyz"));
  EXPECT_FALSE(IsBold(box, 0));
}

TEST(RichTextBoxBatch, GathersSelectionWritesAndAppliesTheLastAtTheEnd) {
  RichTextBox box;
  box.SetText(QStringLiteral("aaa bbb ccc"));
  box.SetSelStart(1);
  {
    // Inside the batch the box reports the new selection and Find results at once; formatting and
    // the widget caret wait until the batch is destroyed.
    RichTextBox::UpdateBatch batch(box);
    box.SetSelStart(4);
    box.SetSelLength(3);
    box.SetSelBold(true);
    EXPECT_EQ(box.SelText(), QStringLiteral("bbb"));
    EXPECT_EQ(box.Find(QStringLiteral("ccc"), 0, -1, AnyCase), 8);
    box.SetSelStart(9);
    EXPECT_EQ(box.textCursor().position(), 1);  // the widget's caret waits for the end
  }
  EXPECT_EQ(box.textCursor().position(), 9);
  // "bbb" (4 to 6) became bold; position 8 starts "ccc" and was never selected when bold was set.
  EXPECT_TRUE(IsBold(box, 5));
  EXPECT_FALSE(IsBold(box, 8));
}

TEST(RichTextBoxLock, TextWrittenWhileLockedIsKeptAndFound) {
  RichTextBox box;
  box.SetText(QStringLiteral("start"));
  EXPECT_EQ(box.Find(QStringLiteral("x"), 0, -1, AnyCase), -1);
  box.LockRepaint(true);
  box.SetSelStart(box.TextLength());
  box.SetSelText(QStringLiteral(" x\r\n"));
  EXPECT_EQ(box.Find(QStringLiteral("x"), 0, -1, AnyCase), 6);
  // SetText clears both the document and any held text, so " y" lands at 8 in "cleared y".
  box.SetText(QStringLiteral("cleared"));
  box.SetSelStart(box.TextLength());
  box.SetSelText(QStringLiteral(" y"));
  EXPECT_EQ(box.Find(QStringLiteral("y"), 0, -1, AnyCase), 8);
  box.LockRepaint(false);
  // Unlocking turns widget updates back on.
  EXPECT_TRUE(box.updatesEnabled());
  EXPECT_EQ(box.Text(), QStringLiteral("cleared y"));
  EXPECT_EQ(box.Find(QStringLiteral("y"), 0, -1, AnyCase), 8);
}

// Lines appended while the box is locked wait outside the document; whatever
// reads the box in the meantime must see the same text, length and caret as
// with every line written through at once.
TEST(RichTextBoxLock, LinesAppendedWhileLockedAreSeenByEveryReader) {
  // Writes a head line, then appends three lines at the end; the third holds a lone CR.
  const auto appendLines = [](RichTextBox& box, bool locked) {
    box.SetText(QStringLiteral("head\r\n"));
    if (locked) box.LockRepaint(true);
    for (const char* line : {"...a.h\r\n", "...b.h\r\n", "...c\rd.h\r\n"}) {
      box.SetSelStart(box.TextLength());
      box.SetSelText(QString::fromLatin1(line));
    }
  };
  RichTextBox plain, locked;
  appendLines(plain, false);
  appendLines(locked, true);
  // The locked document holds only "head" and its break; characterCount adds the document's
  // closing separator, so 5 + 1 = 6.
  EXPECT_EQ(locked.document()->characterCount(), QStringLiteral("head\n").size() + 1);  // held back
  EXPECT_EQ(locked.Text(), plain.Text());
  EXPECT_EQ(locked.TextLength(), plain.TextLength());
  // The caret reports the end of the full text though the held lines are not in the document.
  EXPECT_EQ(locked.SelStart(), plain.TextLength());
  EXPECT_EQ(locked.SelLength(), 0);
  EXPECT_EQ(locked.SelText(), QString());

  // Moving into the text, selecting or finding puts the held lines in place first.
  locked.SetSelStart(5);
  locked.SetSelLength(6);
  EXPECT_EQ(locked.SelText(), QStringLiteral("...a.h"));
  // After moving into the text the document itself matches the one written straight through.
  EXPECT_EQ(locked.document()->toPlainText(), plain.document()->toPlainText());
  locked.SetSelStart(locked.TextLength());
  locked.SetSelText(QStringLiteral("tail"));
  // The tail is found right after the text of the unlocked box.
  EXPECT_EQ(locked.Find(QStringLiteral("tail"), 0, -1, AnyCase), plain.TextLength());

  // A write into the middle of the text is never held back.
  locked.SetSelStart(0);
  locked.SetSelText(QStringLiteral(">"));
  EXPECT_TRUE(locked.document()->toPlainText().startsWith(QStringLiteral(">head")));

  // Unlocking leaves everything in the document, the caret at the end.
  RichTextBox unlocked;
  appendLines(unlocked, true);
  unlocked.LockRepaint(false);
  EXPECT_EQ(unlocked.document()->toPlainText(), plain.document()->toPlainText());
  // The caret ends at the end, as with lines written straight through.
  EXPECT_EQ(unlocked.textCursor().position(), plain.textCursor().position());
}

TEST(RichTextBoxSize, HeightAndWidthAreInTwips) {
  RichTextBox box;
  box.SetWidth(1440 * 3);
  box.SetHeight(1440 * 2);
  // 1440 twips make an inch, so 3 inches is 3 × the logical DPI in pixels; Width and Height read
  // twips back.
  EXPECT_EQ(box.width(), box.logicalDpiX() * 3);
  EXPECT_EQ(box.height(), box.logicalDpiY() * 2);
  EXPECT_EQ(box.Width(), 1440 * 3);
  EXPECT_EQ(box.Height(), 1440 * 2);
  box.SetHeight(-300);
  // A negative height is stored as 0 pixels.
  EXPECT_EQ(box.height(), 0);
}

}  // namespace
}  // namespace trovix
