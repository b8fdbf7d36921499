/*
 * Keeps pictures in the order they were added, so number n is entry n-1; a key lookup returns the
 * first match.
 */
#include "platform/widgets/controls/ImageList.h"

namespace trovix {

void ImageList::Add(const QIcon& picture, const QString& key) { pictures_.push_back(Entry{picture, key}); }

QIcon ImageList::Picture(int index) const {
  if (index < 1 || index > Count()) return QIcon();
  return pictures_[static_cast<std::size_t>(index - 1)].Picture;
}

int ImageList::IndexOf(const QString& key) const {
  for (std::size_t i = 0; i < pictures_.size(); ++i) {
    // An empty key never matches, even entries added without a key.
    if (!key.isEmpty() && pictures_[i].Key == key) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace trovix
