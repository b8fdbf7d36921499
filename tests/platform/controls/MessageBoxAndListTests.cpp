/*
 * Checks that MessageBoxText turns every line-break form into a single LF, that BuildMessageBox
 * takes buttons, icon, title and plain-text format from a MessageBoxRequest, and that
 * AnswerForButton maps buttons to MessageAnswer values. FileListBox is checked to list a folder's
 * visible files only, to refuse folders it cannot show without changing, and to keep its selection
 * across Refresh.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

#include "TempFolder.h"
#include "platform/widgets/controls/FileListBox.h"
#include "platform/widgets/controls/MessageBoxService.h"

namespace trovix {
namespace {

TEST(MessageBoxService, LineBreaksOfTheDesignedTexts) {
  // CRLF, lone CR and lone LF each become one LF, so "\r\n" gives one break, not two.
  EXPECT_EQ(MessageBoxText("a\r\nb\rc\nd"), "a\nb\nc\nd");
  EXPECT_EQ(MessageBoxText("one\r\n\r\ntwo"), "one\n\ntwo");
}

TEST(MessageBoxService, BoxesCarryButtonsIconAndTitle) {
  struct Case {
    MessageBoxRequest request;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    QString title;
  };
  // The third text's "\r\r" becomes two breaks; the last case has an empty title, which the box
  // replaces with "Trovix".
  const Case cases[] = {
      {{"Please select a valid directory", MessageButtons::Ok, MessageIcon::None, "Trovix"},
       QMessageBox::Ok,
       QMessageBox::NoIcon,
       "Trovix"},
      {{"Is this correct?", MessageButtons::YesNo, MessageIcon::None, "Confirmation"},
       QMessageBox::Yes | QMessageBox::No,
       QMessageBox::NoIcon,
       "Confirmation"},
      {{"Error # 70: \r\rWould you like to stop the program?", MessageButtons::YesNoCancel, MessageIcon::Critical,
        "Error"},
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
       QMessageBox::Critical,
       "Error"},
      {{"Help", MessageButtons::Ok, MessageIcon::Information, ""}, QMessageBox::Ok, QMessageBox::Information, "Trovix"},
  };
  for (const Case& c : cases) {
    const auto box = BuildMessageBox(c.request, nullptr);
    EXPECT_EQ(box->standardButtons(), c.buttons) << c.request.Text;
    EXPECT_EQ(box->icon(), c.icon) << c.request.Text;
    EXPECT_EQ(box->windowTitle(), c.title) << c.request.Text;
    EXPECT_EQ(box->text(), MessageBoxText(c.request.Text));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
  }
  const auto question = BuildMessageBox({"?", MessageButtons::YesNo, MessageIcon::None, "Confirmation"}, nullptr);
  // In a Yes/No box the Esc key maps to the No button.
  EXPECT_EQ(question->escapeButton(), question->button(QMessageBox::No)) << "Esc answers No, never Yes";
}

TEST(MessageBoxService, AnswersUseTheWindowSystemNumbers) {
  EXPECT_EQ(AnswerForButton(QMessageBox::Yes), MessageAnswer::Yes);
  // The cast pins the numeric value of Yes, not only the enum member.
  EXPECT_EQ(static_cast<int>(AnswerForButton(QMessageBox::Yes)), 6);
  EXPECT_EQ(AnswerForButton(QMessageBox::No), MessageAnswer::No);
  EXPECT_EQ(AnswerForButton(QMessageBox::Ok), MessageAnswer::Ok);
  EXPECT_EQ(AnswerForButton(QMessageBox::Cancel), MessageAnswer::Cancel);
}

TEST(FileListBox, ListsTheFilesOfOneFolder) {
  test::TempFolder dir;
  dir.Write("b.txt", "");
  dir.Write("A.htm", "");
  dir.Write(".hidden", "");
  dir.Folder("sub");
  FileListBox list;
  // The folder holds two plain files, a hidden file and a subfolder; only the plain files are
  // listed.
  ASSERT_TRUE(list.SetPath(QString::fromStdString(dir.Path())));
  ASSERT_EQ(list.count(), 2) << "no folders, no hidden files";
  EXPECT_EQ(list.item(0)->text(), "A.htm");
  EXPECT_EQ(list.item(1)->text(), "b.txt");
  // No row is current right after SetPath, so FileName is empty until a row is chosen.
  EXPECT_EQ(list.FileName(), "");
  list.setCurrentRow(1);
  EXPECT_EQ(list.FileName(), "b.txt");

  EXPECT_FALSE(list.SetPath(QString::fromStdString(dir / "missing")));
  // A bare name that is not a folder path fails as well.
  EXPECT_FALSE(list.SetPath("Desktop"));
  EXPECT_EQ(list.Path(), QString::fromStdString(dir.Path())) << "a folder it cannot show leaves the list alone";
  EXPECT_EQ(list.count(), 2);

  dir.Write("c.txt", "");
  // Refresh reads the same path again; c.txt adds a row after b.txt, and row 1 is still b.txt and
  // still selected.
  list.Refresh();
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.FileName(), "b.txt") << "the selection survives a refresh";
}

}  // namespace
}  // namespace trovix
