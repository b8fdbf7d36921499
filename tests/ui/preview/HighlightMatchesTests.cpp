/*
 * Checks HighlightMatches, which marks occurrences of a text in a RichTextBox by colour and
 * optionally bold, and ClearHighlighting, which removes all formatting. Results are read through
 * Marks, one letter per character. A table of cases covers positions, overlaps, letter case and
 * line breaks. Single tests cover selection restore, bold off, empty text, a very large number of
 * matches, and clearing a file's own formatting.
 */
#include "Marks.h"
#include "ui/preview/HighlightMatches.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>

namespace trovix {
namespace {

// The same blue that Marks reads as B or b. The large test counts fragments in this colour.
const QColor Blue(0, 0, 255);

struct HighlightCase {
  const char* name;
  const char* text;
  const char* find;
  bool ignoreCase;
  // The Marks string expected after highlighting, with the letters Marks uses.
  std::string expected;
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const HighlightCase& c, std::ostream* os) { *os << c.name; }

class HighlightMatchesCases : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(HighlightMatchesCases, MarksEveryOccurrenceBlueAndBold) {
  const HighlightCase& c = GetParam();
  RichTextBox box;
  box.SetText(QString::fromUtf8(c.text));
  HighlightMatches(box, QString::fromUtf8(c.find), HighlightColor, true, c.ignoreCase);
  EXPECT_EQ(Marks(box), c.expected);
  // Highlighting must only format, never change the text.
  EXPECT_EQ(box.Text(), QString::fromUtf8(c.text));
}

// Matches are taken from the left, and scanning resumes after each match: "aa" in "aaaaa" marks
// positions 0–3 and leaves the fifth "a". In "ab\r\nxab\r\nab", each CRLF is one paragraph
// separator, so 11 characters give 9 marks.
const HighlightCase Cases[] = {
    {"AtTheVeryStart", "abc xyz", "abc", false, "BBB...."},
    {"AtTheVeryEnd", "xyz abc", "abc", false, "....BBB"},
    {"NonOverlappingFromTheLeft", "aaa", "aa", false, "BB."},
    {"AaInAaaaTwice", "aaaa", "aa", false, "BBBB"},
    {"AaInAaaaaLeavesTheLast", "aaaaa", "aa", false, "BBBB."},
    {"CaseMatters", "Abc abc ABC", "Abc", false, "BBB........"},
    {"CaseIgnored", "Abc abc ABC", "Abc", true, "BBB.BBB.BBB"},
    {"InsideLongerWords", "subtext texts", "text", false, "...BBBB.BBBB."},
    {"OnEveryLine", "ab\r\nxab\r\nab", "ab", false, "BB/.BB/BB"},
    {"NotFoundChangesNothing", "abc", "zzz", true, "..."},
    {"LongerThanTheText", "ab", "abc", true, ".."},
};

INSTANTIATE_TEST_SUITE_P(Highlight, HighlightMatchesCases, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The box's own SelStart and SelLength (5 and 7) and the Qt cursor (5 to 12) both show the
// selection after highlighting.
TEST(HighlightMatches, RestoresTheUsersSelection) {
  RichTextBox box;
  box.SetText(QStringLiteral("one two one two one"));
  box.SetSelStart(5);
  box.SetSelLength(7);
  HighlightMatches(box, QStringLiteral("one"), HighlightColor, true, false);
  EXPECT_EQ(box.SelStart(), 5);
  EXPECT_EQ(box.SelLength(), 7);
  EXPECT_EQ(box.textCursor().selectionStart(), 5);
  EXPECT_EQ(box.textCursor().selectionEnd(), 12);
  EXPECT_EQ(Marks(box), "BBB.....BBB.....BBB");
}

// With bold false the matches come out blue and not bold, even where the text was bold before. The
// space keeps its bold as K.
TEST(HighlightMatches, BoldFalseColoursAndSetsNotBold) {
  RichTextBox box;
  box.SetText(QStringLiteral("abc abc"));
  box.SetSelStart(0);
  box.SetSelLength(7);
  box.SetSelBold(true);
  HighlightMatches(box, QStringLiteral("abc"), HighlightColor, false, false);
  EXPECT_EQ(Marks(box), "bbbKbbb");
}

// An empty search text must mark nothing rather than match at every position.
TEST(HighlightMatches, EmptyTextMarksNothing) {
  RichTextBox box;
  box.SetText(QStringLiteral("abc"));
  HighlightMatches(box, QString(), HighlightColor, true, true);
  EXPECT_EQ(Marks(box), "...");
}

TEST(HighlightMatches, AVeryLargeNumberOfOccurrencesIsMarkedCompletely) {
  constexpr int Count = 100000;
  RichTextBox box;
  box.SetText(QStringLiteral("xy needle ").repeated(Count));
  HighlightMatches(box, QStringLiteral("needle"), HighlightColor, true, false);
  int marked = 0;
  // Matches are counted per fragment, so the total of 100000 does not depend on how Qt splits or
  // joins fragments.
  for (QTextBlock::iterator it = box.document()->begin().begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (fragment.charFormat().foreground().color() == Blue) marked += fragment.text().count(QStringLiteral("needle"));
  }
  EXPECT_EQ(marked, Count);
}

TEST(ClearHighlighting, TurnsEverythingBlackAndNotBoldWithTheCaretAtTheStart) {
  RichTextBox box;
  box.SetText(QStringLiteral("red bold mark\r\nline two"));
  box.SetSelStart(0);
  box.SetSelLength(3);
  box.SetSelColor(0x0000FF);  // red, as a rich text file may bring it
  box.SetSelStart(4);
  box.SetSelLength(4);
  box.SetSelBold(true);
  HighlightMatches(box, QStringLiteral("mark"), HighlightColor, true, false);
  ASSERT_EQ(Marks(box),
            "ccc."
            "KKKK"
            ".BBBB/"
            "........");
  // ClearHighlighting must also drop this selection and put the caret at 0 with length 0.
  box.SetSelStart(2);
  box.SetSelLength(5);

  ClearHighlighting(box);
  EXPECT_EQ(Marks(box), "............./........");
  EXPECT_EQ(box.SelStart(), 0);
  EXPECT_EQ(box.SelLength(), 0);

  // After clearing, only "mark" is marked again. The red and bold from before do not come back.
  HighlightMatches(box, QStringLiteral("mark"), HighlightColor, true, false);
  EXPECT_EQ(Marks(box),
            "........."
            "BBBB"
            "/........");
}

}  // namespace
}  // namespace trovix
