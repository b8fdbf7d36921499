#pragma once

#include <QListWidget>
#include <QString>

namespace trovix {

/// A list of the names of all files in one folder (hidden ones left out),
/// sorted as the file system lists them.
class FileListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit FileListBox(QWidget* parent = nullptr);

  /// The folder the list shows.
  QString Path() const { return path_; }
  /// Shows the files of folder. False, with folder and list unchanged, when the
  /// folder cannot be listed.
  bool SetPath(const QString& folder);
  /// Reads the folder again; a folder that can no longer be listed leaves the list empty.
  void Refresh();
  /// The selected file's name, or empty text.
  QString FileName() const;

 private:
  QString path_;
};

}  // namespace trovix
