#include "FolderTree.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

#include "FileSystem.h"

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
  AddFolderItem(nullptr, RootPath, RootPath);

  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Populate(item); });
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
    Populate(item);
    item->setExpanded(true);
    QTreeWidgetItem* next = ChildNamed(item, name);
    if (next == nullptr) {
      // The folder may have been made after its parent was read: read the parent again.
      AddNewFolders(item);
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
  item->setData(0, ReadRole, true);
  const QString folder = ItemPath(item);
  const FolderListing listing = ListFolder(folder.toStdString(), EntryKind::Folders);
  for (const std::string& name : listing.Names) {
    const QString qname = QString::fromStdString(name);
    AddFolderItem(item, qname, folder.endsWith(QLatin1Char('/')) ? folder + qname : folder + QLatin1Char('/') + qname);
  }
  if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* FolderTree::ChildNamed(QTreeWidgetItem* item, const QString& name) {
  for (int i = 0; i < item->childCount(); ++i) {
    if (item->child(i)->text(0) == name) return item->child(i);
  }
  return nullptr;
}

void FolderTree::AddNewFolders(QTreeWidgetItem* item) {
  const QString folder = ItemPath(item);
  const FolderListing listing = ListFolder(folder.toStdString(), EntryKind::Folders);
  int at = 0;  // keeps the listing's order: a new folder goes after the one listed before it
  for (const std::string& name : listing.Names) {
    const QString qname = QString::fromStdString(name);
    if (QTreeWidgetItem* existing = ChildNamed(item, qname)) {
      at = item->indexOfChild(existing) + 1;
      continue;
    }
    QTreeWidgetItem* added =
        AddFolderItem(item, qname, folder.endsWith(QLatin1Char('/')) ? folder + qname : folder + QLatin1Char('/') + qname);
    item->insertChild(at++, item->takeChild(item->indexOfChild(added)));
  }
}

QTreeWidgetItem* FolderTree::AddFolderItem(QTreeWidgetItem* parent, const QString& name, const QString& path) {
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  item->setText(0, name);
  item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  item->setData(0, PathRole, path);
  // Folders are read when opened; until then every folder may have subfolders.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

}  // namespace trovix
