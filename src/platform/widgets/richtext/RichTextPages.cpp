/*
 * Clones a text document, lays the copy out on a paint device in pages of fixed height, and
 * records where each page's first line starts. The constructor walks every line once and fills
 * pageStarts_ in increasing page and position order. DrawPage finds the page of a character by
 * binary search, paints that slice of the full layout clipped to one page, and returns where the
 * next page begins.
 */
#include "platform/widgets/richtext/RichTextPages.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace trovix {

RichTextPages::RichTextPages(const QTextDocument& document, QPaintDevice& device, QSizeF pageSize)
    : document_(document.clone()), pageSize_(pageSize) {
  // With no margin the first line sits at y 0, so page n spans n*height to (n+1)*height.
  document_->setDocumentMargin(0);
  document_->documentLayout()->setPaintDevice(&device);
  document_->setPageSize(pageSize_);
  QAbstractTextDocumentLayout* layout = document_->documentLayout();
  layout->documentSize();  // lays out the whole document
  for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
    const QRectF blockRect = layout->blockBoundingRect(block);
    const QTextLayout* lines = block.layout();
    for (int i = 0; i < lines->lineCount(); ++i) {
      const QTextLine line = lines->lineAt(i);
      // The layout moves a line that would cross a page boundary to the next
      // page, so the top of each line tells its page.
      const int page = static_cast<int>(std::floor((blockRect.top() + line.y()) / pageSize_.height() + 1e-6));
      // Only the first line on each new page is recorded, so a page on which no line begins gets
      // no entry.
      if (pageStarts_.empty() || page > pageStarts_.back().first)
        pageStarts_.emplace_back(page, block.position() + line.textStart());
    }
  }
  // An empty document still gets one page starting at character 0.
  if (pageStarts_.empty()) pageStarts_.emplace_back(0, 0);
}

RichTextPages::~RichTextPages() = default;

int RichTextPages::TextLength() const { return document_->characterCount() - 1; }

int RichTextPages::DrawPage(QPainter& painter, int from) const {
  // upper_bound finds the first page that starts after from, and the entry before it is from's
  // page; e.g. starts (0,0),(1,120),(2,250) and from 130 give page 1 and a return of 250.
  auto next = std::upper_bound(pageStarts_.begin(), pageStarts_.end(), from,
                               [](int position, const std::pair<int, int>& start) { return position < start.second; });
  const int page = next == pageStarts_.begin() ? 0 : std::prev(next)->first;
  const QRectF pageRect(0, page * pageSize_.height(), pageSize_.width(), pageSize_.height());

  painter.save();
  painter.setClipRect(QRectF(QPointF(0, 0), pageSize_));
  // Shifting up by the page's top brings that page's content to the origin, where the clip
  // rectangle lies.
  painter.translate(0, -pageRect.top());
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = pageRect;
  context.palette.setColor(QPalette::Text, Qt::black);
  document_->documentLayout()->draw(&painter, context);
  painter.restore();

  return next == pageStarts_.end() ? TextLength() : next->second;
}

}  // namespace trovix
