/*
 * Tests RichTextBox::LoadFile: a file that starts with rich-text markup keeps its formatting, any
 * other file shows its plain text, and a file with a NUL byte in its opening part is refused. On
 * failure the box keeps its old text and the ErrorInfo gets a number. Text() gives line breaks as
 * "\r\n", and each load starts with unformatted text at the caret.
 */
#include "platform/widgets/richtext/RichTextBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>

namespace trovix {
namespace {

// Folder of sample files, set by the build through TROVIX_RICHTEXT_FIXTURES.
const QString Fixtures = QStringLiteral(TROVIX_RICHTEXT_FIXTURES);

// QTextCursor::charFormat gives the format of the character before the cursor, so the cursor goes
// one past position to read the character at position.
QTextCharFormat FormatAt(const RichTextBox& box, int position) {
  QTextCursor cursor(box.document());
  cursor.setPosition(position + 1);
  return cursor.charFormat();
}

class RichTextBoxLoad : public ::testing::Test {
 protected:
  // Writes the bytes into the per-test temporary folder and returns the path; a failed open marks
  // the test failed but still returns the path.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  QTemporaryDir dir_;
  RichTextBox box_;
};

TEST_F(RichTextBoxLoad, RichTextKeepsItsFormatting) {
  ASSERT_TRUE(box_.LoadFile(Fixtures + QStringLiteral("/formatted.rtf")));
  EXPECT_EQ(box_.Text(),
            QString::fromUtf8("Plain bold and red text.\r\nCaf\xC3\xA9 green\r\nLast \xE2\x82\xAC line\r\n"));
  // FindNoHighlight locates each word without moving the selection, so SelStart is still 0
  // afterwards.
  const int bold = box_.Find(QStringLiteral("bold"), 0, -1, RichTextBox::FindNoHighlight);
  const int red = box_.Find(QStringLiteral("red"), 0, -1, RichTextBox::FindNoHighlight);
  const int green = box_.Find(QStringLiteral("green"), 0, -1, RichTextBox::FindNoHighlight);
  const int cafe = box_.Find(QStringLiteral("Caf"), 0, -1, RichTextBox::FindNoHighlight);
  EXPECT_EQ(FormatAt(box_, bold).fontWeight(), QFont::Bold);
  EXPECT_EQ(FormatAt(box_, 0).fontWeight(), QFont::Normal);
  EXPECT_EQ(FormatAt(box_, red).foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(FormatAt(box_, green).foreground().color(), QColor(0, 128, 0));
  EXPECT_TRUE(FormatAt(box_, green).fontUnderline());
  EXPECT_TRUE(FormatAt(box_, cafe).fontItalic());
  EXPECT_DOUBLE_EQ(FormatAt(box_, 0).fontPointSize(), 11.0);
  EXPECT_EQ(box_.SelStart(), 0);
}

TEST_F(RichTextBoxLoad, OtherFilesShowTheirPlainText) {
  ASSERT_TRUE(box_.LoadFile(Fixtures + QStringLiteral("/plain.txt")));
  EXPECT_EQ(box_.Text(), QStringLiteral("first line\r\nsecond line\r\n\tindented\r\n"));
  // Three lines plus the empty block after the final line break.
  EXPECT_EQ(box_.document()->blockCount(), 4);
}

TEST_F(RichTextBoxLoad, MarkupInAPlainFileIsShownAsItStands) {
  // Markup that does not start the file, including a rich-text header mid-text, stays literal
  // text.
  ASSERT_TRUE(box_.LoadFile(Write(QStringLiteral("page.htm"), "<b>x</b> {\\rtf1 not at the start}")));
  EXPECT_EQ(box_.Text(), QStringLiteral("<b>x</b> {\\rtf1 not at the start}"));
}

TEST_F(RichTextBoxLoad, PlainTextAfterRichTextIsNotFormatted) {
  ASSERT_TRUE(box_.LoadFile(Fixtures + QStringLiteral("/formatted.rtf")));
  // The caret sits inside the red word, so a load that kept the caret's format would colour the
  // new text red.
  box_.SetSelStart(box_.Find(QStringLiteral("red"), 0, -1, RichTextBox::FindNoHighlight) + 1);
  ASSERT_TRUE(box_.LoadFile(Fixtures + QStringLiteral("/plain.txt")));
  EXPECT_NE(FormatAt(box_, 0).foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(FormatAt(box_, 0).fontWeight(), QFont::Normal);
}

TEST_F(RichTextBoxLoad, NulBytesNearTheStartMeanNotText) {
  box_.SetText(QStringLiteral("before"));
  // 100 bytes with a NUL at offset 50.
  QByteArray binary(100, 'a');
  binary[50] = '\0';
  ErrorInfo error;
  EXPECT_FALSE(box_.LoadFile(Write(QStringLiteral("a.bin"), binary), &error));
  EXPECT_NE(error.Number, 0);
  EXPECT_EQ(box_.Text(), QStringLiteral("before"));

  // A NUL at offset 8192 does not stop the load; the NUL and "tail" add 5 characters to the 8192.
  QByteArray late(8192, 'a');
  late.append('\0').append("tail");
  ASSERT_TRUE(box_.LoadFile(Write(QStringLiteral("late.bin"), late)));
  EXPECT_EQ(box_.TextLength(), 8192 + 5);
}

TEST_F(RichTextBoxLoad, FailuresLeaveTheBoxAndReportTheError) {
  box_.SetText(QStringLiteral("before"));
  ErrorInfo error;
  EXPECT_FALSE(box_.LoadFile(dir_.filePath(QStringLiteral("missing.txt")), &error));
  EXPECT_EQ(error.Number, ErrorNumber::FileNotFound);
  // A folder given as the file gives a different error number than a missing file.
  EXPECT_FALSE(box_.LoadFile(dir_.path(), &error));
  EXPECT_EQ(error.Number, ErrorNumber::PathFileAccessError);
  EXPECT_EQ(box_.Text(), QStringLiteral("before"));
}

TEST_F(RichTextBoxLoad, EmptyFileGivesAnEmptyBox) {
  box_.SetText(QStringLiteral("before"));
  // An empty file loads successfully and replaces the old text.
  ASSERT_TRUE(box_.LoadFile(Write(QStringLiteral("empty.txt"), QByteArray())));
  EXPECT_EQ(box_.Text(), QString());
}

}  // namespace
}  // namespace trovix
