/*
 * Tests the main window's WindowMode and About keys and the directory combo box whose drop-down is
 * a folder tree. The WindowMode key flips the window between top-most and normal stacking, and
 * About always falls back to normal first. SetTopMost and NextWindowMode from modMain are also
 * called directly. The DropDown fixture shows and activates the form so that focus and visibility
 * can be checked. Clicks and F4 then show the tree just below the box. The tree's folders are read
 * again on each drop-down, and choosing one fills the box and moves the file list. Running the
 * search closes the tree.
 */
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include "MainWindowFixture.h"
#include "platform/widgets/controls/FileListBox.h"
#include "ui/main/modDropDown.h"
#include "ui/main/modMain.h"

namespace trovix {
namespace {

using test::MainWindowFixture;

using WindowMode = MainWindowFixture;

// The caption names the mode the next click switches to: "On-Top" while the window is normal,
// "Normal" while it is top-most.
TEST_F(WindowMode, ButtonTogglesOnTopAndNormal) {
  form->show();
  Toolbar().Click("WindowMode");
  EXPECT_FALSE(IsTopMost(form.get()));
  EXPECT_EQ(Toolbar().Caption("WindowMode"), "On-Top");
  EXPECT_EQ(Toolbar().Image("WindowMode"), 8);
  EXPECT_TRUE(form->isVisible()) << "only the stacking changes";
  Toolbar().Click("WindowMode");
  EXPECT_TRUE(IsTopMost(form.get()));
  EXPECT_EQ(Toolbar().Caption("WindowMode"), "Normal");
  EXPECT_EQ(Toolbar().Image("WindowMode"), 9);
}

TEST_F(WindowMode, AboutGoesToNormalModeFirst) {
  bool topMostWhileOpen = true;
  // The opener is replaced so that no real box appears. It counts the boxes in the fixture's
  // aboutBoxes and records whether the owner was top-most at the moment the box opened.
  form->SetAboutBoxOpener([&](QWidget* owner) {
    ++aboutBoxes;
    topMostWhileOpen = IsTopMost(owner);
  });
  // Two clicks run About from whatever mode the window was in and then again from normal mode.
  // Each click leaves the window normal.
  for (int click = 0; click < 2; ++click) {
    Toolbar().Click("About");
    EXPECT_FALSE(IsTopMost(form.get()));
    EXPECT_EQ(Toolbar().Caption("WindowMode"), "On-Top") << "whatever the mode before";
  }
  EXPECT_EQ(aboutBoxes, 2);
  EXPECT_FALSE(topMostWhileOpen);
  // Options is tried both through the toolbar and through the handler directly, and neither opens
  // anything.
  Toolbar().Click("Options");
  form->tbMain_ButtonClick("Options");
  EXPECT_EQ(aboutBoxes, 2) << "the hidden Options key does nothing";
}

// SetTopMost returns true for mode 0 (top-most) and mode 1 (normal). It returns false, changing
// nothing, for the unknown mode 2 and for a null window.
TEST(modMain, SetTopMostModesAndTheNextMode) {
  QWidget window;
  EXPECT_TRUE(SetTopMost(&window, 0));
  EXPECT_TRUE(IsTopMost(&window));
  EXPECT_FALSE(SetTopMost(&window, 2));
  EXPECT_TRUE(IsTopMost(&window)) << "an unknown mode changes nothing";
  EXPECT_TRUE(SetTopMost(&window, 1));
  EXPECT_FALSE(IsTopMost(&window));
  EXPECT_FALSE(SetTopMost(nullptr, 0));

  // NextWindowMode takes the current caption and returns the next mode with its caption and
  // picture key. With true as its second argument, "On-Top" also leads to the normal mode.
  EXPECT_EQ(NextWindowMode("Normal", false).TopMost, NotTopMostMode);
  EXPECT_STREQ(NextWindowMode("Normal", false).Caption, "On-Top");
  EXPECT_STREQ(NextWindowMode("Normal", false).PictureKey, "OnTop");
  EXPECT_EQ(NextWindowMode("On-Top", false).TopMost, TopMostMode);
  EXPECT_STREQ(NextWindowMode("On-Top", false).PictureKey, "Normal");
  EXPECT_EQ(NextWindowMode("On-Top", true).TopMost, NotTopMostMode);
}

struct DropDown : MainWindowFixture {
  QComboBox* box() const { return form->cboDirectory(); }
  FolderTree* tree() const { return form->ftv(); }
  void SetUp() override {
    MainWindowFixture::SetUp();
    form->show();
    QApplication::setActiveWindow(form.get());
  }
};

TEST_F(DropDown, ClickAndF4ToggleTheTreeBelowTheBox) {
  QTest::mouseClick(box(), Qt::LeftButton);
  ASSERT_TRUE(tree()->isVisible());
  // The tree's place is worked out in twips from the box and turned into pixels with the form's
  // DPI. The height of 3840 twips is 256 pixels at 96 dpi (3840 / 1440 × 96).
  EXPECT_EQ(tree()->geometry(),
            TwipsToPixels(DropDownGeometry(TwipsGeometry(*box())), form->logicalDpiX(), form->logicalDpiY()));
  // QRect::bottom() is top + height − 1, so bottom() + 1 is the first row under the box.
  EXPECT_EQ(tree()->y(), box()->geometry().bottom() + 1) << "directly below the box";
  EXPECT_EQ(tree()->width(), box()->width());
  EXPECT_EQ(tree()->height(), TwipsToPixels(3840, form->logicalDpiY()));
  EXPECT_TRUE(tree()->hasFocus());
  EXPECT_FALSE(box()->view()->isVisible()) << "the box's own list never opens";

  QTest::mouseClick(box(), Qt::LeftButton);
  EXPECT_FALSE(tree()->isVisible()) << "a second click hides it";

  // F4 works both from the line edit and from the combo box itself, and Escape in the tree closes
  // it.
  QTest::keyClick(box()->lineEdit(), Qt::Key_F4);
  EXPECT_TRUE(tree()->isVisible());
  QTest::keyClick(tree(), Qt::Key_Escape);
  EXPECT_FALSE(tree()->isVisible()) << "the closing event hides it";
  QTest::keyClick(box(), Qt::Key_F4);
  EXPECT_TRUE(tree()->isVisible());
  QTest::keyClick(box(), Qt::Key_F4);
  EXPECT_FALSE(tree()->isVisible());

  // Typing goes to the edit field without dropping the tree, appending to the placeholder text.
  QTest::keyClicks(box()->lineEdit(), "x");
  EXPECT_FALSE(tree()->isVisible());
  EXPECT_EQ(box()->currentText(), "...select a directoryx") << "the edit field still types";
}

// A left click anywhere in the text part toggles the tree and gives it focus. A right click does
// neither.
TEST_F(DropDown, AClickOnTheTextPartTogglesTheTreeToo) {
  QLineEdit* text = box()->lineEdit();
  QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(4, text->height() / 2));
  EXPECT_TRUE(tree()->isVisible());
  EXPECT_TRUE(tree()->hasFocus());
  QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() / 2, text->height() / 2));
  EXPECT_FALSE(tree()->isVisible());
  QTest::mouseClick(text, Qt::RightButton, {}, QPoint(4, text->height() / 2));
  EXPECT_FALSE(tree()->isVisible()) << "only the left button drops the tree";
  EXPECT_EQ(box()->currentText(), "...select a directory") << "a click types nothing";
}

// Each drop-down reads the folder again. The item pointer held from the first drop-down is still
// the current item afterwards, and its children are replaced.
TEST_F(DropDown, DroppingDownShowsTheFoldersAsTheyAreNow) {
  dir.Folder("old");
  form->ftv()->SetFolderPath(QString::fromStdString(dir.Path()));
  const QString root = QString::fromStdString(dir.Path());
  QTest::mouseClick(box(), Qt::LeftButton);
  QTreeWidgetItem* folder = tree()->ItemForPath(root);
  ASSERT_NE(folder, nullptr);
  ASSERT_EQ(folder->childCount(), 1);
  QTest::mouseClick(box(), Qt::LeftButton);

  dir.Folder("new");
  std::filesystem::remove(dir / "old");
  QTest::mouseClick(box(), Qt::LeftButton);
  ASSERT_TRUE(tree()->isVisible());
  ASSERT_EQ(folder->childCount(), 1);
  EXPECT_EQ(folder->child(0)->text(0), "new");
  EXPECT_EQ(tree()->currentItem(), folder) << "the chosen folder stays chosen";
  EXPECT_EQ(box()->currentText(), "...select a directory") << "reading again chooses nothing";
}

// Making an item current updates the box text and the file list at once (two files in site). A
// double click closes the tree.
TEST_F(DropDown, ChoosingAFolderFillsTheBoxAndMovesTheFileList) {
  dir.Folder("site");
  dir.Write("site/page.htm", "");
  dir.Write("site/style.css", "");
  QTest::mouseClick(box(), Qt::LeftButton);
  const QString site = QString::fromStdString(dir / "site");
  QTreeWidgetItem* item = tree()->ItemForPath(site);
  ASSERT_NE(item, nullptr);
  tree()->setCurrentItem(item);
  EXPECT_EQ(box()->currentText(), site);
  EXPECT_EQ(form->FileList()->Path(), site);
  EXPECT_EQ(form->FileList()->count(), 2);
  EXPECT_TRUE(tree()->isVisible()) << "the tree stays open until it closes";
  QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item).center());
  EXPECT_FALSE(tree()->isVisible());

  // A folder the list cannot show leaves the list where it was.
  tree()->SetFolderPath("Desktop");
  box()->setEditText("Desktop");
  EXPECT_EQ(form->FileList()->Path(), site);
}

TEST_F(DropDown, RunningDisablesTheBoxAndClosesTheTree) {
  QTest::mouseClick(box(), Qt::LeftButton);
  ASSERT_TRUE(tree()->isVisible());
  // "stop" disables the box and closes an open tree, so the next click drops nothing until "start"
  // enables it again.
  form->EnableForm("stop");
  EXPECT_FALSE(tree()->isVisible());
  QTest::mouseClick(box(), Qt::LeftButton);
  EXPECT_FALSE(tree()->isVisible());
  form->EnableForm("start");
  QTest::mouseClick(box(), Qt::LeftButton);
  EXPECT_TRUE(tree()->isVisible());
}

// The fixture's form is already hooked. A second HookDropDown adds no second hook, since one
// UnhookDropDown leaves the box unhooked. A further unhook does no harm.
TEST_F(DropDown, HookAndUnhookOnce) {
  EXPECT_TRUE(IsDropDownHooked(box()));
  HookDropDown(box(), tree());
  UnhookDropDown(box());
  EXPECT_FALSE(IsDropDownHooked(box())) << "a second hook was not installed";
  UnhookDropDown(box());
  QTest::mouseClick(box(), Qt::LeftButton);
  EXPECT_FALSE(tree()->isVisible()) << "unhooked, the box is a plain combo box";
  // hidePopup closes any list the plain combo box opened before the tree is hooked again.
  box()->hidePopup();
  HookDropDown(box(), tree());
  QTest::mouseClick(box(), Qt::LeftButton);
  EXPECT_TRUE(tree()->isVisible());
}

}  // namespace
}  // namespace trovix
