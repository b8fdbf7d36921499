/*
 * Exercises FolderTree, a tree of folders that lists only visible subfolders that are not links,
 * in an order that ignores letter case. SetFolderPath keeps its text exactly for FolderPath and
 * selects the matching item without raising FolderSelected, while a selection made on the tree
 * raises it. Folders are read again when reopened or on RereadAll, keeping existing items, the
 * selection and open folders where their folders still exist. Esc, Enter, a double-click or focus
 * leaving for anything but the focus owner raise Closing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include "TempFolder.h"
#include "platform/widgets/controls/FolderTree.h"

namespace trovix {
namespace {

// Captions of the first column of an item's direct children, in their shown order.
QStringList ChildNames(const QTreeWidgetItem* item) {
  QStringList names;
  for (int i = 0; i < item->childCount(); ++i) names << item->child(i)->text(0);
  return names;
}

// Each test gets a fresh temporary folder with two visible folders (beta holding inner, and
// Alpha), a hidden folder, a plain file and a link to beta, so each filter of the tree has
// something to drop.
struct FolderTreeFixture : ::testing::Test {
  test::TempFolder dir;
  FolderTree tree;
  QString root;
  void SetUp() override {
    for (const char* f : {"beta/inner", "Alpha", ".hidden"}) dir.Folder(f);
    dir.Write("file.txt", "x");
    // The link points at a real folder, so only a rule against links keeps it out of the list.
    std::filesystem::create_directory_symlink(dir / "beta", dir / "link");
    root = QString::fromStdString(dir.Path());
  }
};

TEST_F(FolderTreeFixture, ProgramWriteSelectsWithoutEventAndKeepsTheText) {
  QSignalSpy selected(&tree, &FolderTree::FolderSelected);
  // The trailing separator shows that FolderPath returns the text as written, while the item found
  // is the folder without it.
  tree.SetFolderPath(root + "/");
  EXPECT_EQ(tree.FolderPath(), root + "/") << "the text written is read back exactly";
  ASSERT_NE(tree.currentItem(), nullptr);
  EXPECT_EQ(FolderTree::ItemPath(tree.currentItem()), root);
  EXPECT_EQ(ChildNames(tree.currentItem()), QStringList({"Alpha", "beta"})) << "no hidden folders, no links";
  EXPECT_EQ(selected.count(), 0);

  // A path with no folder behind it still becomes the text read back, but clears the current item.
  tree.SetFolderPath(root + "/missing");
  EXPECT_EQ(tree.FolderPath(), root + "/missing");
  EXPECT_EQ(tree.currentItem(), nullptr);
}

TEST_F(FolderTreeFixture, UserSelectionRaisesTheEventWithTheNewPath) {
  tree.SetFolderPath(root);
  // The spy is made after SetFolderPath, so only the selection below is counted.
  QSignalSpy selected(&tree, &FolderTree::FolderSelected);
  QTreeWidgetItem* beta = tree.ItemForPath(root + "/beta");
  ASSERT_NE(beta, nullptr);
  tree.setCurrentItem(beta);
  EXPECT_EQ(selected.count(), 1);
  EXPECT_EQ(tree.FolderPath(), root + "/beta");
  tree.expandItem(beta);
  EXPECT_EQ(ChildNames(beta), QStringList({"inner"}));
  // The top-level item is the file-system root, whose path is "/" rather than an empty string.
  tree.setCurrentItem(tree.topLevelItem(0));
  EXPECT_EQ(tree.FolderPath(), "/") << "the file-system root keeps its separator";
}

TEST_F(FolderTreeFixture, OpeningAFolderReadsItAgain) {
  tree.SetFolderPath(root);
  QTreeWidgetItem* folder = tree.currentItem();
  ASSERT_NE(folder, nullptr);
  QTreeWidgetItem* beta = tree.ItemForPath(root + "/beta");
  ASSERT_NE(beta, nullptr);
  tree.expandItem(beta);
  tree.setCurrentItem(beta);
  QSignalSpy selected(&tree, &FolderTree::FolderSelected);

  // Disk changes after the tree was filled: a new top folder, a new folder inside the open beta,
  // and Alpha removed.
  dir.Folder("gamma");
  dir.Folder("beta/later");
  std::filesystem::remove(dir / "Alpha");
  // Closing and reopening the parent is what makes it read its folder again.
  tree.collapseItem(folder);
  tree.expandItem(folder);
  EXPECT_EQ(ChildNames(folder), QStringList({"beta", "gamma"})) << "made after start-up: shown; deleted: gone";
  EXPECT_EQ(tree.currentItem(), beta) << "the selection stays where its folder still exists";
  EXPECT_TRUE(beta->isExpanded()) << "and so does an open folder";
  EXPECT_EQ(ChildNames(beta), QStringList({"inner", "later"})) << "an open folder inside is read again too";
  EXPECT_EQ(selected.count(), 0) << "reading again selects nothing";
  EXPECT_EQ(tree.FolderPath(), root + "/beta");
}

TEST_F(FolderTreeFixture, ReadingAllAgainKeepsWhatStillExists) {
  tree.SetFolderPath(root + "/beta");
  QTreeWidgetItem* folder = tree.ItemForPath(root);
  QTreeWidgetItem* beta = tree.currentItem();
  ASSERT_NE(beta, nullptr);
  QSignalSpy selected(&tree, &FolderTree::FolderSelected);

  // Nothing changed on disk: nothing changes in the tree.
  tree.RereadAll();
  // The same item pointer after RereadAll shows existing items are kept, not rebuilt.
  EXPECT_EQ(tree.ItemForPath(root + "/beta"), beta);
  EXPECT_EQ(ChildNames(folder), QStringList({"Alpha", "beta"}));

  // New folders appear in order inside open folders without closing them.
  dir.Folder("a0");
  dir.Folder("zeta");
  dir.Folder("beta/inner/deep");
  tree.RereadAll();
  // "a0" comes before "Alpha", so the order ignores letter case.
  EXPECT_EQ(ChildNames(folder), QStringList({"a0", "Alpha", "beta", "zeta"}));
  EXPECT_TRUE(folder->isExpanded());
  EXPECT_EQ(tree.currentItem(), beta);

  // The selected folder deleted: nothing is selected, and the path read stays the text it was.
  std::filesystem::remove_all(dir / "beta");
  tree.RereadAll();
  EXPECT_EQ(ChildNames(folder), QStringList({"a0", "Alpha", "zeta"}));
  EXPECT_EQ(tree.currentItem(), nullptr);
  EXPECT_TRUE(tree.selectedItems().isEmpty());
  // FolderPath still returns the last text set even though no item is current.
  EXPECT_EQ(tree.FolderPath(), root + "/beta");
  EXPECT_EQ(selected.count(), 0);

  // A folder emptied shows no expand mark; one that gets a subfolder shows it again.
  QTreeWidgetItem* zeta = tree.ItemForPath(root + "/zeta");
  ASSERT_NE(zeta, nullptr);
  tree.expandItem(zeta);
  // An opened folder with no subfolders drops its expand mark.
  EXPECT_EQ(zeta->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
  dir.Folder("zeta/sub");
  tree.RereadAll();
  EXPECT_EQ(ChildNames(zeta), QStringList({"sub"}));
  EXPECT_EQ(zeta->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
}

TEST_F(FolderTreeFixture, ClosingComesFromEscEnterAndDoubleClick) {
  tree.resize(300, 400);
  tree.show();
  // The tree is shown so key presses and the double-click reach a visible current item.
  tree.SetFolderPath(root);
  QSignalSpy closing(&tree, &FolderTree::Closing);
  QTest::keyClick(&tree, Qt::Key_Escape);
  QTest::keyClick(&tree, Qt::Key_Return);
  QTest::keyClick(&tree, Qt::Key_Enter);
  EXPECT_EQ(closing.count(), 3);
  QTest::keyClick(&tree, Qt::Key_Down);
  EXPECT_EQ(closing.count(), 3) << "moving through the tree does not close it";
  const QRect itemRect = tree.visualItemRect(tree.currentItem());
  // The double-click lands on the centre of the current item's row.
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, itemRect.center());
  EXPECT_EQ(closing.count(), 4);
}

TEST_F(FolderTreeFixture, LosingTheFocusClosesExceptToItsOwner) {
  QWidget window;
  auto* owner = new QLineEdit(&window);
  auto* other = new QLineEdit(&window);
  auto* dropped = new FolderTree(&window);
  dropped->SetFocusOwner(owner);
  window.show();
  // Focus moves between widgets only inside an active window, so the window is made active first.
  QApplication::setActiveWindow(&window);
  QSignalSpy closing(dropped, &FolderTree::Closing);
  dropped->setFocus();
  owner->setFocus();
  EXPECT_EQ(closing.count(), 0) << "the owner toggles the tree itself";
  dropped->setFocus();
  other->setFocus();
  EXPECT_EQ(closing.count(), 1);
  dropped->hide();
  // The hidden tree cannot really take focus, so moving focus to another box raises nothing.
  dropped->setFocus();
  other->setFocus();
  EXPECT_EQ(closing.count(), 1) << "a hidden tree raises nothing";
}

}  // namespace
}  // namespace trovix
