/*
 * Tests KeyedToolBar, whose buttons are addressed by exact string key and take their pictures from
 * a shared ImageList by number or by image key, and NumberedStatusBar, whose panels are numbered
 * from 1. The fixture builds the images first, then a bar with buttons "Go", a separator, "Mode"
 * with a tooltip and a hidden "Hidden". Clicks reach the ButtonClick signal only from enabled,
 * visible buttons, and a tooltip is shown only where one was given.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>

#include "platform/widgets/controls/ImageList.h"
#include "platform/widgets/controls/KeyedToolBar.h"
#include "platform/widgets/controls/NumberedStatusBar.h"

namespace trovix {
namespace {

// A solid 16×16 picture; each colour makes the images distinct.
QIcon Square(Qt::GlobalColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

struct ToolBarFixture : ::testing::Test {
  ImageList images;
  std::unique_ptr<KeyedToolBar> bar;
  void SetUp() override {
    // Images are numbered 1, 2, 3 in the order added; only the last two have keys.
    images.Add(Square(Qt::red));
    images.Add(Square(Qt::green), "OnTop");
    images.Add(Square(Qt::blue), "Normal");
    bar = std::make_unique<KeyedToolBar>(&images);
    bar->AddButton("Go", "Go", 1);
    bar->AddSeparator();
    // Image 3 is the blue "Normal" picture; the last argument is the tooltip.
    bar->AddButton("Mode", "Normal", 3, "Sets the mode");
    bar->AddButton("Hidden", "Hidden");
    bar->SetVisible("Hidden", false);
  }
};

TEST_F(ToolBarFixture, ButtonsAreFoundByKey) {
  EXPECT_TRUE(bar->HasButton("Go"));
  EXPECT_FALSE(bar->HasButton("go")) << "keys compare exactly";
  EXPECT_EQ(bar->Caption("Mode"), "Normal");
  EXPECT_EQ(bar->Image("Mode"), 3);
  bar->SetImage("Mode", QStringLiteral("OnTop"));
  bar->SetCaption("Mode", "On-Top");
  // SetImage by key resolves "OnTop" to its number, 2.
  EXPECT_EQ(bar->Image("Mode"), 2);
  EXPECT_EQ(bar->Caption("Mode"), "On-Top");
  EXPECT_EQ(bar->ButtonWidget("Mode")->text(), "On-Top");
  // 0 means no image: an unknown button or image key gives 0, and pictures 0 and 4 fall outside
  // 1..3 and are null.
  EXPECT_EQ(bar->Image("Unknown"), 0);
  EXPECT_EQ(images.IndexOf("Nothing"), 0);
  EXPECT_TRUE(images.Picture(0).isNull());
  EXPECT_TRUE(images.Picture(4).isNull());
}

TEST_F(ToolBarFixture, ClicksReachOnlyEnabledVisibleButtons) {
  QSignalSpy clicks(bar.get(), &KeyedToolBar::ButtonClick);
  // Only this first click counts; the disabled, hidden and unknown clicks emit nothing.
  bar->Click("Go");
  bar->SetEnabled("Go", false);
  bar->Click("Go");
  bar->Click("Hidden");
  bar->Click("Unknown");
  ASSERT_EQ(clicks.count(), 1);
  EXPECT_EQ(clicks.front().front().toString(), "Go");
  EXPECT_FALSE(bar->Enabled("Go"));
  EXPECT_FALSE(bar->Visible("Hidden"));
}

TEST_F(ToolBarFixture, OnlyButtonsWithATooltipShowOne) {
  EXPECT_EQ(bar->ToolTip("Mode"), "Sets the mode");
  EXPECT_EQ(bar->ToolTip("Go"), "");
  bar->show();
  QToolButton* go = bar->ButtonWidget("Go");
  // A ToolTip help event sent straight to a button stands in for hovering over it.
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), go->mapToGlobal(QPoint(2, 2)));
  QToolTip::hideText();
  QCoreApplication::sendEvent(go, &help);
  EXPECT_FALSE(QToolTip::isVisible()) << "the caption is not shown as a tooltip";
  QToolButton* mode = bar->ButtonWidget("Mode");
  QHelpEvent modeHelp(QEvent::ToolTip, QPoint(2, 2), mode->mapToGlobal(QPoint(2, 2)));
  QCoreApplication::sendEvent(mode, &modeHelp);
  EXPECT_EQ(QToolTip::text(), "Sets the mode");
  QToolTip::hideText();
}

TEST(NumberedStatusBar, PanelsAreNumberedFromOne) {
  NumberedStatusBar bar;
  bar.AddPanel(PanelStyle::Text, 600);
  bar.AddPanel(PanelStyle::Text, 0, true);
  bar.AddPanel(PanelStyle::Time);
  EXPECT_EQ(bar.PanelCount(), 3);
  EXPECT_EQ(bar.PanelText(1), "");
  bar.SetPanelText(2, "...processing");
  // Panels 0 and 4 lie outside 1..3, so these writes are dropped and reading panel 4 gives "".
  bar.SetPanelText(0, "ignored");
  bar.SetPanelText(4, "ignored");
  EXPECT_EQ(bar.PanelText(2), "...processing");
  EXPECT_EQ(bar.PanelText(4), "");
  // The clock could tick between the two readings; either reading is the time of day.
  const QString before = NumberedStatusBar::TimeOfDayText();
  // A Time panel's text is the current time of day.
  const QString shown = bar.PanelText(3);
  EXPECT_TRUE(shown == before || shown == NumberedStatusBar::TimeOfDayText()) << shown.toStdString();
  EXPECT_FALSE(shown.isEmpty());
}

}  // namespace
}  // namespace trovix
