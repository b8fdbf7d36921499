#pragma once

#include <QPointer>
#include <QString>
#include <QTreeWidget>

#include <functional>

namespace trovix {

/// The folder tree: the file system's real folders (no hidden ones, no links to
/// folders) under the root "/", read lazily as the user opens them.
class FolderTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit FolderTree(QWidget* parent = nullptr);

  /// The selected folder's full path: the text last written by SetFolderPath,
  /// or the folder the user selected since.
  QString FolderPath() const;
  /// Selects the folder and remembers the text exactly (a trailing '/' included).
  /// Raises no selection event.
  void SetFolderPath(const QString& path);

  /// Focus moving into this widget (or its children) does not close the tree:
  /// the widget that drops the tree down handles its own clicks.
  void SetFocusOwner(QWidget* owner);

  /// The item of a folder, its parents read and opened on the way; null when
  /// the path leads to no listed folder.
  QTreeWidgetItem* ItemForPath(const QString& path);
  /// The full path of an item.
  static QString ItemPath(const QTreeWidgetItem* item);

  /// Reads again every folder read so far: new folders appear, deleted ones
  /// go. Open folders stay open and the current folder stays current where
  /// they still exist; no selection event is raised.
  void RereadAll();

 Q_SIGNALS:
  /// The user selected a folder; FolderPath reads the new folder.
  void FolderSelected();
  /// The tree is to be hidden again (Esc, Enter, a double-click on a folder, or
  /// the focus leaving the tree).
  void Closing();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void OnCurrentItemChanged(QTreeWidgetItem* current);
  /// Reads the item's subfolders unless they were read before.
  void Populate(QTreeWidgetItem* item);
  /// Runs change (which adds and removes items) and selects the current folder
  /// again afterwards, or none when it is gone; raises no selection event.
  void KeepingCurrent(const std::function<void()>& change);
  /// Reads the item's branch again, keeping the current folder.
  void Reread(QTreeWidgetItem* item);
  void RereadBranch(QTreeWidgetItem* item);
  /// Brings the item's children in line with its folder on disk.
  void ReadChildren(QTreeWidgetItem* item);
  static QTreeWidgetItem* ChildNamed(QTreeWidgetItem* item, const QString& name);
  /// The item of a folder already in the tree (nothing is read); null when none.
  QTreeWidgetItem* ListedItem(const QString& path) const;
  QTreeWidgetItem* NewFolderItem(const QString& name, const QString& path) const;

  QString path_;
  bool programmatic_ = false;
  QPointer<QWidget> focusOwner_;
};

}  // namespace trovix
