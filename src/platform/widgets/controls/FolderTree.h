#pragma once

#include <QPointer>
#include <QString>
#include <QTreeWidget>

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
  void Populate(QTreeWidgetItem* item);
  /// Adds the subfolders made since the item was read.
  void AddNewFolders(QTreeWidgetItem* item);
  static QTreeWidgetItem* ChildNamed(QTreeWidgetItem* item, const QString& name);
  QTreeWidgetItem* AddFolderItem(QTreeWidgetItem* parent, const QString& name, const QString& path);

  QString path_;
  bool programmatic_ = false;
  QPointer<QWidget> focusOwner_;
};

}  // namespace trovix
