#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/ErrorNumbers.h"
#include "platform/widgets/richtext/RichTextBox.h"

namespace trovix {

/// Colour of the inserted replacements in the preview (0x00BBGGRR): green.
inline constexpr quint32 ReplacementColor = 0x008000;

/// A file's text as a replacing run would leave it, and where the replacements went.
struct ReplacedText {
  /// False when the run could not rewrite the file (Error tells why); Text is then empty.
  bool Ok = false;
  ErrorInfo Error;
  /// The occurrences replaced (0: the file stays as it is, and Text is empty).
  std::int64_t Count = 0;
  /// True when the new content is not text the preview can show (a NUL byte in its first 8 KiB).
  bool NotText = false;
  /// The new content with the box's line breaks (CR LF and CR as one LF).
  QString Text;
  /// The inserted replacements: start and length in Text.
  std::vector<std::pair<int, int>> Marks;
};

/// Replaces as the replacing run would (overlapping occurrences, letter case,
/// code page; the file must be one the run could rewrite), writing nothing.
/// rootFolder: the folder a link's target must lie in.
ReplacedText ReplaceForPreview(const QString& filePath, const QString& rootFolder, const QString& findText,
                               const QString& replaceText, bool ignoreCase);

/// Shows the new content in the box, each replacement in ReplacementColor and bold.
void ShowReplacedText(RichTextBox& box, const ReplacedText& replaced);

}  // namespace trovix
