#pragma once

#include <QIcon>
#include <QString>

#include <vector>

namespace trovix {

/// Pictures numbered from 1, some also found by a key; shared by toolbars.
class ImageList {
 public:
  /// Adds a picture as the next number; key may be empty.
  void Add(const QIcon& picture, const QString& key = {});
  int Count() const { return static_cast<int>(pictures_.size()); }
  /// The picture of a number from 1; a null icon for 0 or a number out of range.
  QIcon Picture(int index) const;
  /// The number of the picture with the key, or 0.
  int IndexOf(const QString& key) const;

 private:
  struct Entry {
    QIcon Picture;
    QString Key;
  };
  std::vector<Entry> pictures_;
};

}  // namespace trovix
