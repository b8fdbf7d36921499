/*
 * Tests the About box and the postcard note. Credit lines are driven by calling Timer1_Timer
 * directly instead of waiting on the timer, and the mail link goes through an injected
 * MailLinkOpener so no mail program is started. The remaining tests press Esc or click OK and
 * check which window closes.
 */
#include "platform/core/ProgramVersion.h"
#include "platform/widgets/controls/ClickLabel.h"
#include "support/widgets/frmAbout.h"
#include "support/widgets/frmPostCard.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace trovix {
namespace {

struct CreditLine {
  int Top;
  bool Shown;
};

// Snapshots each credit line's top and visibility, lines numbered from one.
std::vector<CreditLine> CreditLines(const frmAbout& box) {
  std::vector<CreditLine> lines;
  for (int line = 1; line <= frmAbout::CreditLineCount; ++line) {
    lines.push_back({box.CreditLineTop(line), box.IsCreditLineShown(line)});
  }
  return lines;
}

void Tick(frmAbout& box, int times) {
  for (int tick = 0; tick < times; ++tick) {
    box.Timer1_Timer();
  }
}

MailLinkOpener IgnoreMail() {
  return [](const QUrl&) {};
}

TEST(frmAboutTest, CaptionShowsTheVersionWithZeroThird) {
  // The revision goes fourth with a zero third: 1, 1, 45 gives 1.1.0.45.
  EXPECT_EQ(AboutCaption(1, 1, 45), QStringLiteral("About - 1.1.0.45"));
  EXPECT_EQ(AboutCaption(2, 0, 7), QStringLiteral("About - 2.0.0.7"));
  frmAbout box(nullptr, IgnoreMail());
  EXPECT_EQ(box.windowTitle(), AboutCaption(VersionMajor, VersionMinor, VersionRevision));
}

TEST(frmAboutTest, CreditLinesClimbAndWrap) {
  frmAbout box(nullptr, IgnoreMail());
  EXPECT_EQ(box.CreditTimer()->interval(), 100);
  EXPECT_TRUE(box.CreditTimer()->isActive());
  // The lines start 360 apart.
  const int starts[] = {960, 1320, 1680, 2040};
  for (int line = 1; line <= 4; ++line) {
    EXPECT_EQ(box.CreditLineTop(line), starts[line - 1]);
  }

  Tick(box, 1);
  const std::vector<CreditLine> first = CreditLines(box);
  // Each tick moves every line up by 50.
  const int afterFirst[] = {910, 1270, 1630, 1990};
  for (int line = 0; line < 4; ++line) {
    EXPECT_EQ(first[line].Top, afterFirst[line]);
    EXPECT_TRUE(first[line].Shown) << "line " << line + 1;
  }

  Tick(box, 18);  // tick 19
  EXPECT_EQ(box.CreditLineTop(1), 10);
  EXPECT_TRUE(box.IsCreditLineShown(1));
  Tick(box, 1);  // tick 20: would be -40
  // A line whose next position would be negative jumps to 3000 and is hidden.
  EXPECT_EQ(box.CreditLineTop(1), 3000);
  EXPECT_FALSE(box.IsCreditLineShown(1));
  Tick(box, 19);  // tick 39
  EXPECT_EQ(box.CreditLineTop(1), 2050);
  // Nineteen more ticks bring it to 2050, still hidden; the next tick reaches 2000 and shows it
  // again.
  EXPECT_FALSE(box.IsCreditLineShown(1));
  Tick(box, 1);  // tick 40
  EXPECT_EQ(box.CreditLineTop(1), 2000);
  EXPECT_TRUE(box.IsCreditLineShown(1));
}

TEST(frmAboutTest, ALineReachingZeroStaysOneTickThenWraps) {
  frmAbout box(nullptr, IgnoreMail());
  Tick(box, 20 + 60);  // line 1 wraps on tick 20, then climbs 3000 to 0
  EXPECT_EQ(box.CreditLineTop(1), 0);
  EXPECT_TRUE(box.IsCreditLineShown(1));
  Tick(box, 1);
  EXPECT_EQ(box.CreditLineTop(1), 3000);
}

TEST(frmAboutTest, EachOpeningStartsTheCreditsAfresh) {
  {
    frmAbout box(nullptr, IgnoreMail());
    Tick(box, 25);
    // Each frmAbout sets up its own positions, so a new box starts again from 960 whatever an
    // earlier one reached.
    ASSERT_NE(box.CreditLineTop(1), 960);
  }
  frmAbout again(nullptr, IgnoreMail());
  const int starts[] = {960, 1320, 1680, 2040};
  for (int line = 1; line <= 4; ++line) {
    EXPECT_EQ(again.CreditLineTop(line), starts[line - 1]);
  }
}

TEST(frmAboutTest, ClickOnTheAddressOpensAMailMessage) {
  std::vector<QUrl> opened;
  frmAbout box(nullptr, [&opened](const QUrl& link) { opened.push_back(link); });
  box.show();
  QTest::mouseClick(box.EmailLabel(), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  // The link is a mailto URL whose path is the label text and whose query sets the subject.
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(opened[0].path(), box.EmailLabel()->text());
  EXPECT_EQ(opened[0].query(), QStringLiteral("subject=Trovix"));
  EXPECT_TRUE(box.EmailLabel()->text().endsWith(QStringLiteral("@example.com")));
}

TEST(frmAboutTest, EscClosesTheAboutBox) {
  frmAbout box(nullptr, IgnoreMail());
  box.show();
  ASSERT_TRUE(box.isVisible());
  QTest::keyClick(&box, Qt::Key_Escape);
  EXPECT_FALSE(box.isVisible());
}

TEST(frmAboutTest, OkClosesTheAboutBox) {
  frmAbout box(nullptr, IgnoreMail());
  box.show();
  box.OkButton()->click();
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.PostcardButton()->text(), QStringLiteral("Postcard Ware"));
}

TEST(frmPostCardTest, CaptionAndRequestText) {
  frmPostCard note;
  EXPECT_EQ(note.windowTitle(), QStringLiteral("Orvel - Postcard Ware"));
  const QString expected = QStringLiteral(
      "If you like the application, DLL, or OCX then we would appreciate a Postcard from "
      "your city.  Be creative, show us what makes your city unique or interesting.");
  EXPECT_EQ(PostcardRequestText(), expected);
  EXPECT_EQ(note.RequestLabel()->text(), expected);
}

TEST(frmPostCardTest, EscLeavesTheNoteOpenAndOkClosesIt) {
  frmAbout box(nullptr, IgnoreMail());
  box.show();
  frmPostCard note(&box);
  note.show();
  // Esc leaves the postcard note open, while OK closes only the note and not the About box it was
  // opened over.
  QTest::keyClick(&note, Qt::Key_Escape);
  EXPECT_TRUE(note.isVisible());
  EXPECT_TRUE(box.isVisible());
  note.OkButton()->click();
  EXPECT_FALSE(note.isVisible());
  EXPECT_TRUE(box.isVisible());
}

}  // namespace
}  // namespace trovix
