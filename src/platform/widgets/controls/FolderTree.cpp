#include "platform/widgets/controls/FolderTree.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QStyle>

#include "platform/core/FileSystem.h"

namespace trovix {

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int ReadRole = Qt::UserRole + 1;
constexpr int TreeIndentation = 21;
const QString RootPath = QStringLiteral("/");

// "/a/b/" -> {"a", "b"}
QStringList PathComponents(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

}  // namespace

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setIndentation(TreeIndentation);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setExpandsOnDoubleClick(false);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  addTopLevelItem(NewFolderItem(RootPath, RootPath));

  // A folder opened by the user shows its subfolders as they are now, not as
  // they were when it was first read.
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Reread(item); });
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnCurrentItemChanged(current); });
}

QString FolderTree::FolderPath() const { return path_; }

void FolderTree::SetFolderPath(const QString& path) {
  path_ = path;
  programmatic_ = true;
  QTreeWidgetItem* item = ItemForPath(path);
  setCurrentItem(item);
  if (item != nullptr) {
    item->setExpanded(true);
    scrollToItem(item);
  }
  programmatic_ = false;
}

void FolderTree::SetFocusOwner(QWidget* owner) { focusOwner_ = owner; }

QTreeWidgetItem* FolderTree::ItemForPath(const QString& path) {
  if (!path.startsWith(RootPath)) return nullptr;
  QTreeWidgetItem* item = topLevelItem(0);
  for (const QString& name : PathComponents(path)) {
    // Opening a closed folder reads it (again); an open one is read here the first time.
    item->setExpanded(true);
    Populate(item);
    QTreeWidgetItem* next = ChildNamed(item, name);
    if (next == nullptr) {
      // The folder may have been made after its parent was read: read the parent again.
      KeepingCurrent([this, item] { ReadChildren(item); });
      next = ChildNamed(item, name);
    }
    if (next == nullptr) return nullptr;
    item = next;
  }
  return item;
}

QString FolderTree::ItemPath(const QTreeWidgetItem* item) {
  return item != nullptr ? item->data(0, PathRole).toString() : QString();
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Q_EMIT Closing();
      return;
    default:
      QTreeWidget::keyPressEvent(event);
  }
}

void FolderTree::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) != nullptr) Q_EMIT Closing();
}

void FolderTree::focusOutEvent(QFocusEvent* event) {
  QTreeWidget::focusOutEvent(event);
  // A context menu or a drag takes the focus only for a moment.
  if (!isVisible() || event->reason() == Qt::PopupFocusReason) return;
  // During a focus change the application already reports the widget that gains it.
  const QWidget* gaining = QApplication::focusWidget();
  if (focusOwner_ != nullptr && gaining != nullptr && (gaining == focusOwner_ || focusOwner_->isAncestorOf(gaining))) {
    return;
  }
  Q_EMIT Closing();
}

void FolderTree::OnCurrentItemChanged(QTreeWidgetItem* current) {
  if (programmatic_ || current == nullptr) return;
  path_ = ItemPath(current);
  Q_EMIT FolderSelected();
}

void FolderTree::Populate(QTreeWidgetItem* item) {
  if (item == nullptr || item->data(0, ReadRole).toBool()) return;
  ReadChildren(item);
}

void FolderTree::KeepingCurrent(const std::function<void()>& change) {
  // Children go and come in change: the current folder is found again by its
  // path afterwards, and nothing of this counts as the user selecting a folder.
  const bool wasProgrammatic = programmatic_;
  programmatic_ = true;
  const bool hadCurrent = currentItem() != nullptr;
  const QString currentPath = ItemPath(currentItem());
  change();
  if (hadCurrent) {
    QTreeWidgetItem* again = ListedItem(currentPath);
    if (again != currentItem()) setCurrentItem(again);
    if (again == nullptr) clearSelection();
  }
  programmatic_ = wasProgrammatic;
}

void FolderTree::Reread(QTreeWidgetItem* item) {
  if (item != nullptr) KeepingCurrent([this, item] { RereadBranch(item); });
}

void FolderTree::RereadAll() { Reread(topLevelItem(0)); }

void FolderTree::RereadBranch(QTreeWidgetItem* item) {
  ReadChildren(item);
  // A folder read before is read again too, open or closed, so that its
  // expand mark and the folders shown when it opens are those on disk now.
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    if (child->data(0, ReadRole).toBool()) RereadBranch(child);
  }
}

QTreeWidgetItem* FolderTree::ChildNamed(QTreeWidgetItem* item, const QString& name) {
  for (int i = 0; i < item->childCount(); ++i) {
    if (item->child(i)->text(0) == name) return item->child(i);
  }
  return nullptr;
}

QTreeWidgetItem* FolderTree::ListedItem(const QString& path) const {
  if (!path.startsWith(RootPath)) return nullptr;
  QTreeWidgetItem* item = topLevelItem(0);
  for (const QString& name : PathComponents(path)) {
    item = ChildNamed(item, name);
    if (item == nullptr) return nullptr;
  }
  return item;
}

void FolderTree::ReadChildren(QTreeWidgetItem* item) {
  item->setData(0, ReadRole, true);
  const QString folder = ItemPath(item);
  // A folder that can no longer be listed (deleted, access taken away) shows no subfolders.
  const FolderListing listing = ListFolder(folder.toStdString(), EntryKind::Folders);
  QStringList names;
  names.reserve(static_cast<qsizetype>(listing.Names.size()));
  for (const std::string& name : listing.Names) names << QString::fromStdString(name);

  // Folders that are gone leave with their branches; those still there stay
  // as they are (open or closed, with their children).
  const QSet<QString> listed(names.begin(), names.end());
  QHash<QString, QTreeWidgetItem*> kept;
  for (int i = item->childCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* child = item->child(i);
    if (listed.contains(child->text(0))) {
      kept.insert(child->text(0), child);
    } else {
      delete item->takeChild(i);
    }
  }
  // New folders go in the listing's order, after the folder listed before them.
  int at = 0;
  for (const QString& name : names) {
    if (at < item->childCount() && item->child(at)->text(0) == name) {
      ++at;
    } else if (QTreeWidgetItem* existing = kept.value(name)) {
      at = item->indexOfChild(existing) + 1;
    } else {
      item->insertChild(
          at++,
          NewFolderItem(name, folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name));
    }
  }
  item->setChildIndicatorPolicy(item->childCount() == 0 ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                                        : QTreeWidgetItem::ShowIndicator);
}

QTreeWidgetItem* FolderTree::NewFolderItem(const QString& name, const QString& path) const {
  auto* item = new QTreeWidgetItem;
  item->setText(0, name);
  item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  item->setData(0, PathRole, path);
  // Folders are read when opened; until then every folder may have subfolders.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

}  // namespace trovix
