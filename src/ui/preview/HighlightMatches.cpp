#include "ui/preview/HighlightMatches.h"

namespace trovix {

void HighlightMatches(RichTextBox& box, const QString& text, quint32 color, bool bold, bool ignoreCase) {
  QString needle = text;
  needle.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // one character in the box
  if (needle.isEmpty()) return;
  const int options = RichTextBox::FindNoHighlight | (ignoreCase ? 0 : RichTextBox::FindMatchCase);
  // Marks are gathered and laid out once: a box with many occurrences would
  // otherwise lay out and scroll for every single one.
  const RichTextBox::UpdateBatch batch(box);
  const int selStart = box.SelStart();
  const int selLength = box.SelLength();
  const int n = static_cast<int>(needle.size());
  for (int p = box.Find(needle, 0, -1, options); p != -1; p = box.Find(needle, p + n, -1, options)) {
    box.SetSelStart(p);
    box.SetSelLength(n);
    box.SetSelColor(color);
    box.SetSelBold(bold);
  }
  box.SetSelStart(selStart);
  box.SetSelLength(selLength);
}

void ClearHighlighting(RichTextBox& box) {
  const RichTextBox::UpdateBatch batch(box);
  box.SetSelStart(0);
  box.SetSelLength(static_cast<int>(box.Text().size()));
  box.SetSelColor(0);
  box.SetSelBold(false);
  box.SetSelStart(0);
}

}  // namespace trovix
