#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/CodePage.h"

namespace trovix {

/// How texts are compared: Binary exactly, Text without regard to case.
enum class CompareMode : std::int32_t { Binary = 0, Text = 1 };

/// Any value other than 0 compares as Text.
constexpr CompareMode CompareModeFromValue(std::int32_t value) {
  return value == 0 ? CompareMode::Binary : CompareMode::Text;
}

/// Finds every position at which a search text (bytes of the code page) occurs
/// in a buffer, overlapping occurrences included. Candidates are found by the
/// first byte (and the last byte, where that narrows them) and confirmed in memory.
class Matcher {
 public:
  Matcher(std::string_view pattern, CompareMode mode, const CodePage& codePage = CodePage::System());

  std::size_t Length() const { return pattern_.size(); }

  /// Calls onMatch(j) for every j < scanEnd whose window buf[j, j + Length())
  /// lies within the available bytes and equals the search text.
  template <class OnMatch>
  void Scan(const unsigned char* buf, std::size_t scanEnd, std::size_t available, OnMatch&& onMatch) const;

  /// True when the Length() bytes at p equal the search text in the comparison mode.
  bool Equals(const unsigned char* p) const {
    if (kind_ == Kind::Exact) return std::memcmp(p, pattern_.data(), pattern_.size()) == 0;
    return EqualsFolded(p);
  }

 private:
  enum class Kind { Exact, FoldTable, Utf8Fold };
  struct ByteSet {
    std::array<unsigned char, 2> Bytes{};
    int Count = 0;  // 0: no vector filter for this position
  };
  struct PatternChar {
    std::uint32_t Offset;
    std::uint32_t Length;
    char32_t Folded;
  };

  bool EqualsFolded(const unsigned char* p) const;
  static ByteSet SetOf(const std::array<bool, 256>& bytes);

  std::string pattern_;
  Kind kind_ = Kind::Exact;
  std::array<unsigned char, 256> fold_{};  // FoldTable: canonical byte of each byte
  std::string folded_;                     // FoldTable: the search text through fold_
  std::vector<PatternChar> chars_;         // Utf8Fold: the search text's characters
  std::array<bool, 256> firstByte_{};      // bytes that can begin an occurrence
  ByteSet firstSet_, lastSet_;
};

}  // namespace trovix

#include "engine/Matcher.inl"
