/*
 * Fills a single-selection, read-only list with the file names a folder listing returns. SetPath
 * changes path and items only when the listing succeeds, while Refresh clears first and then tries
 * to select the same name again.
 */
#include "platform/widgets/controls/FileListBox.h"

#include "platform/core/FileSystem.h"

namespace trovix {

namespace {

QStringList Names(const FolderListing& listing) {
  QStringList names;
  names.reserve(static_cast<qsizetype>(listing.Names.size()));
  for (const std::string& name : listing.Names) names.append(QString::fromStdString(name));
  return names;
}

}  // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

bool FileListBox::SetPath(const QString& folder) {
  if (folder.isEmpty()) return false;
  const FolderListing listing = ListFolder(folder.toStdString(), EntryKind::Files);
  if (!listing.Ok) return false;
  path_ = folder;
  clear();
  addItems(Names(listing));
  return true;
}

void FileListBox::Refresh() {
  // The name is read before clear() deletes the items; an empty name, meaning nothing was
  // selected, is never selected again.
  const QString selected = FileName();
  clear();
  if (path_.isEmpty()) return;
  const FolderListing listing = ListFolder(path_.toStdString(), EntryKind::Files);
  if (!listing.Ok) return;
  addItems(Names(listing));
  const QList<QListWidgetItem*> again = findItems(selected, Qt::MatchExactly);
  if (!selected.isEmpty() && !again.isEmpty()) setCurrentItem(again.front());
}

QString FileListBox::FileName() const {
  const QListWidgetItem* item = currentItem();
  // A current item that is not selected counts as no file.
  return item != nullptr && item->isSelected() ? item->text() : QString();
}

}  // namespace trovix
