#pragma once

#include <QString>
#include <QtGlobal>

#include "platform/widgets/richtext/RichTextBox.h"

namespace trovix {

/// Colour of the marks in the preview (0x00BBGGRR): blue.
inline constexpr quint32 HighlightColor = 0xFF0000;

/// Marks every occurrence of text in the box with color (0x00BBGGRR) and sets
/// it bold or not bold as bold says. Occurrences are found left to right and
/// never overlap ("aa" in "aaaa" is marked at 0 and 2); ignoreCase matches
/// without regard to letter case. Only formatting changes: the text and the
/// selection (start and length) are the same afterwards. An empty text marks
/// nothing.
void HighlightMatches(RichTextBox& box, const QString& text, quint32 color, bool bold, bool ignoreCase);

/// Sets the whole text of the box black and not bold, also formatting the
/// text brought with it, and leaves the caret at the start with nothing selected.
void ClearHighlighting(RichTextBox& box);

}  // namespace trovix
