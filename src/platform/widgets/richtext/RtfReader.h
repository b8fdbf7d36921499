#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string_view>
#include <vector>

namespace trovix {

/// Character formatting of a run of rich text.
struct RtfFormat {
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  /// 0x00BBGGRR, or none for the box's own text colour.
  std::optional<quint32> Color;
  /// Font size in half points, or 0 for the box's own size.
  int HalfPoints = 0;

  bool operator==(const RtfFormat&) const = default;
};

/// Text that shares one format. "\n" ends a paragraph, U+2028 is a line break
/// inside one.
struct RtfRun {
  QString Text;
  RtfFormat Format;

  bool operator==(const RtfRun&) const = default;
};

/// True when the bytes begin with "{\rtf", the mark of a rich text file.
bool IsRtf(std::string_view bytes);

/// Reads rich text format into runs of text, merging neighbours of equal
/// format. Understands groups, \b \i \ul \ulnone \plain, \cf with the colour
/// table, \fs, \par \line \tab \cell \row, \'hh in the \ansicpg code page
/// (Windows-1252 when absent or unknown), \u with \uc fallbacks, \bin and
/// the escaped characters; font tables, style sheets, document information,
/// pictures, headers, footers and every \* destination are skipped.
/// Malformed input never fails: unbalanced braces are tolerated.
std::vector<RtfRun> ReadRtf(std::string_view bytes);

}  // namespace trovix
