#pragma once

#include <QTextCursor>
#include <QTextDocument>

#include <string>

#include "platform/widgets/richtext/RichTextBox.h"

namespace trovix {

/// One letter per character of the box's document: B blue and bold, b blue
/// only, K bold only, c another colour, . none of these; / a line break.
inline std::string Marks(const RichTextBox& box) {
  const QColor blue(0, 0, 255);
  std::string marks;
  for (int p = 0; p < box.TextLength(); ++p) {
    if (box.document()->characterAt(p) == QChar::ParagraphSeparator) {
      marks += '/';
      continue;
    }
    QTextCursor cursor(box.document());
    cursor.setPosition(p + 1);
    const QTextCharFormat f = cursor.charFormat();
    const bool bold = f.fontWeight() == QFont::Bold;
    const bool hasColor = f.hasProperty(QTextFormat::ForegroundBrush);
    const QColor color = f.foreground().color();
    const bool isBlue = hasColor && color == blue;
    const bool other = hasColor && !isBlue && color != QColor(Qt::black);
    marks += isBlue ? (bold ? 'B' : 'b') : other ? 'c' : bold ? 'K' : '.';
  }
  return marks;
}

}  // namespace trovix
