#pragma once

#include <QSizeF>

#include <memory>
#include <utility>
#include <vector>

class QPaintDevice;
class QPainter;
class QTextDocument;

namespace trovix {

/// A copy of a rich text document laid out in pages for a paint device (a
/// printer), keeping its fonts, colours and paragraph formatting.
class RichTextPages {
 public:
  /// Lays out a copy of document for device in pages of pageSize device pixels.
  RichTextPages(const QTextDocument& document, QPaintDevice& device, QSizeF pageSize);
  ~RichTextPages();
  RichTextPages(const RichTextPages&) = delete;
  RichTextPages& operator=(const RichTextPages&) = delete;

  /// Number of characters of the document.
  int TextLength() const;

  /// Draws the page that holds character `from`, with the painter's origin at
  /// the page's top-left corner, and returns the index of the first character
  /// of the following page (TextLength() after the last page).
  int DrawPage(QPainter& painter, int from) const;

 private:
  std::unique_ptr<QTextDocument> document_;
  QSizeF pageSize_;
  // Each page on which a line begins, with the first character of that line.
  std::vector<std::pair<int, int>> pageStarts_;
};

}  // namespace trovix
