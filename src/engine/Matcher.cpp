/*
 * Prepares a Matcher for one of three kinds of comparison: exact bytes; a per-byte fold table, for
 * single-byte code pages or ASCII-only UTF-8 text; or per-character case folding, for UTF-8 text
 * beyond ASCII. The constructor records which bytes may begin and end an occurrence, and SetOf
 * reduces each set to at most two bytes for the candidate filter. EqualsFolded then confirms a
 * candidate window for the two folding kinds.
 */
#include "engine/Matcher.h"

#include <map>

#include <unicode/uniset.h>
#include <unicode/uset.h>

namespace trovix {

namespace {

// Every character of the same encoded length whose simple case folding equals
// that of c, c included.
std::vector<std::string> Utf8CaseVariants(char32_t c, int length) {
  std::vector<std::string> out;
  icu::UnicodeSet set(static_cast<UChar32>(c), static_cast<UChar32>(c));
  // The closure may also add characters whose simple folding differs from c's, which the check
  // below skips; any multi-character strings it adds are not in its ranges.
  set.closeOver(USET_CASE_INSENSITIVE);
  const char32_t folded = FoldCase(c);
  for (int32_t r = 0; r < set.getRangeCount(); ++r) {
    for (UChar32 v = set.getRangeStart(r); v <= set.getRangeEnd(r); ++v) {
      if (FoldCase(static_cast<char32_t>(v)) != folded) continue;
      std::string enc;
      AppendUtf8(enc, static_cast<char32_t>(v));
      // Only variants of the same encoded length are kept, because EqualsFolded rejects window
      // characters whose length differs from the pattern's.
      if (static_cast<int>(enc.size()) == length) out.push_back(enc);
    }
  }
  return out;
}

}  // namespace

Matcher::ByteSet Matcher::SetOf(const std::array<bool, 256>& bytes) {
  ByteSet set;
  for (unsigned b = 0; b < 256; ++b) {
    if (!bytes[b]) continue;
    // A third byte gives an empty set with Count 0, which turns the filter off for this position.
    if (set.Count == 2) return ByteSet{};  // too many to filter on
    set.Bytes[static_cast<std::size_t>(set.Count++)] = static_cast<unsigned char>(b);
  }
  return set;
}

Matcher::Matcher(std::string_view pattern, CompareMode mode, const CodePage& codePage) : pattern_(pattern) {
  // With an empty pattern, kind_ stays Exact and both byte sets stay empty.
  if (pattern_.empty()) return;
  const auto* p = reinterpret_cast<const unsigned char*>(pattern_.data());
  const std::size_t m = pattern_.size();
  std::array<bool, 256> last{};

  bool asciiOnly = true;
  for (const unsigned char b : pattern_) asciiOnly = asciiOnly && b < 0x80;

  if (mode == CompareMode::Binary) {
    kind_ = Kind::Exact;
    firstByte_[p[0]] = true;
    last[p[m - 1]] = true;
  } else if (!codePage.IsUtf8() || asciiOnly) {
    // One byte is one character: compare through a table of canonical bytes.
    kind_ = Kind::FoldTable;
    std::array<char32_t, 256> folded{};
    for (unsigned b = 0; b < 256; ++b) {
      const char32_t c = codePage.IsUtf8() ? (b < 0x80 ? b : InvalidByteCodePoint(static_cast<unsigned char>(b)))
                                           : codePage.ByteToCodePoint()[b];
      folded[b] = FoldCase(c);
    }
    // The canonical byte of a byte is the lowest byte that folds alike.
    std::map<char32_t, unsigned char> lowest;
    for (unsigned b = 0; b < 256; ++b) {
      // try_emplace keeps the first byte seen for each folded value, and b rises, so both 'A'
      // (0x41) and 'a' (0x61) get 0x41.
      const auto it = lowest.try_emplace(folded[b], static_cast<unsigned char>(b)).first;
      fold_[b] = it->second;
    }
    folded_.resize(m);
    for (std::size_t i = 0; i < m; ++i) folded_[i] = static_cast<char>(fold_[p[i]]);
    for (unsigned b = 0; b < 256; ++b) {
      firstByte_[b] = fold_[b] == fold_[p[0]];
      last[b] = fold_[b] == fold_[p[m - 1]];
    }
  } else {
    // UTF-8 with letters beyond ASCII: compare character by character.
    kind_ = Kind::Utf8Fold;
    std::size_t i = 0;
    while (i < m) {
      const Utf8Char ch = DecodeUtf8(p + i, m - i);
      chars_.push_back(
          PatternChar{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(ch.Length), FoldCase(ch.CodePoint)});
      i += static_cast<std::size_t>(ch.Length);
    }
    const Utf8Char first = DecodeUtf8(p, m);
    // A value above 0x10FFFF is not a Unicode character, so only the pattern's own first byte may
    // begin an occurrence.
    if (first.CodePoint > 0x10FFFF) {
      firstByte_[p[0]] = true;
    } else {
      for (const std::string& v : Utf8CaseVariants(first.CodePoint, first.Length))
        firstByte_[static_cast<unsigned char>(v[0])] = true;
    }
    // chars_ is never empty here, because the pattern is not empty.
    const PatternChar& lc = chars_.back();
    const Utf8Char lastChar = DecodeUtf8(p + lc.Offset, lc.Length);
    if (lastChar.CodePoint > 0x10FFFF) {
      last[p[m - 1]] = true;
    } else {
      for (const std::string& v : Utf8CaseVariants(lastChar.CodePoint, lastChar.Length))
        last[static_cast<unsigned char>(v.back())] = true;
    }
  }
  firstSet_ = SetOf(firstByte_);
  lastSet_ = SetOf(last);
}

bool Matcher::EqualsFolded(const unsigned char* p) const {
  if (kind_ == Kind::FoldTable) {
    const std::size_t m = folded_.size();
    for (std::size_t i = 0; i < m; ++i) {
      if (fold_[p[i]] != static_cast<unsigned char>(folded_[i])) return false;
    }
    return true;
  }
  const auto* pat = reinterpret_cast<const unsigned char*>(pattern_.data());
  for (const PatternChar& c : chars_) {
    const unsigned char* w = p + c.Offset;
    // Bytes identical to the pattern's character need no decoding.
    if (std::memcmp(w, pat + c.Offset, c.Length) == 0) continue;
    // The window's character must have the same encoded length and fold alike.
    const Utf8Char wc = DecodeUtf8(w, c.Length);
    // Only c.Length bytes are decoded, so a longer window character fails the length test.
    if (static_cast<std::uint32_t>(wc.Length) != c.Length || FoldCase(wc.CodePoint) != c.Folded) return false;
  }
  return true;
}

}  // namespace trovix
