#pragma once

// The reference model of counting and replacing, written apart from the
// program's code: every position where the whole text matches counts,
// overlapping ones included; replacing writes one replacement per occurrence
// and drops every byte an occurrence covers.

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// A fuzzer build puts no coverage probes into the model's own loops: it is
// steered by the program's code, and the probes would only slow the model down.
#ifndef TROVIX_MODEL_CODE
#define TROVIX_MODEL_CODE
#endif

namespace trovix::test::model {

// A strict UTF-8 decoder, written apart from the program's: the code point and
// length of a well-formed character, or length 0.
TROVIX_MODEL_CODE inline std::pair<char32_t, std::size_t> Decode(const unsigned char* p, std::size_t n) {
  if (n == 0) return {0, 0};
  const unsigned char b = p[0];
  if (b < 0x80) return {b, 1};
  std::size_t len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
  if (len == 0 || len > n) return {0, 0};
  char32_t c = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (p[k] & 0x3F);
  }
  const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, len};
}

inline char32_t Fold(char32_t c) {
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

// The model: without regard to case, each character of the search text must be
// matched by the same bytes, or by one character of the same encoded length
// that folds alike; a byte that begins no well-formed character matches only itself.
class Model {
 public:
  Model(const std::string& find, bool ignoreCase) : find_(find), ignoreCase_(ignoreCase) {
    const auto* p = reinterpret_cast<const unsigned char*>(find.data());
    for (std::size_t i = 0; i < find.size();) {
      auto [c, len] = Decode(p + i, find.size() - i);
      chars_.push_back({i, len == 0 ? 1 : len, len == 0 ? char32_t{0xFFFFFFFF} : Fold(c)});
      i += len == 0 ? 1 : len;
    }
  }
  TROVIX_MODEL_CODE bool MatchesAt(const std::string& s, std::size_t at) const {
    if (at + find_.size() > s.size()) return false;
    if (!ignoreCase_) return s.compare(at, find_.size(), find_) == 0;
    const auto* w = reinterpret_cast<const unsigned char*>(s.data()) + at;
    for (const Char& ch : chars_) {
      if (std::memcmp(w + ch.Offset, find_.data() + ch.Offset, ch.Length) == 0) continue;
      if (ch.Folded == 0xFFFFFFFF) return false;
      const auto [c, len] = Decode(w + ch.Offset, ch.Length);
      if (len != ch.Length || Fold(c) != ch.Folded) return false;
    }
    return true;
  }

 private:
  struct Char {
    std::size_t Offset, Length;
    char32_t Folded;
  };
  std::string find_;
  bool ignoreCase_;
  std::vector<Char> chars_;
};

TROVIX_MODEL_CODE inline std::int64_t Expected(const std::string& content, const std::string& find,
                                               const std::string& replace, bool ignoreCase, std::string& out) {
  const Model model(find, ignoreCase);
  std::int64_t count = 0;
  out.clear();
  std::size_t coveredUpTo = 0;  // bytes before this lie in an occurrence already seen
  for (std::size_t i = 0; i < content.size(); ++i) {
    // '.' is a character of one byte without case variants: an occurrence can
    // begin on it only when the search text begins with it.
    if (content[i] == '.' && find[0] != '.') {
      if (i >= coveredUpTo) out += '.';
      continue;
    }
    if (model.MatchesAt(content, i)) {
      ++count;
      out += replace;
      coveredUpTo = std::max(coveredUpTo, i + find.size());
    }
    if (i >= coveredUpTo) out += content[i];
  }
  return count;
}

}  // namespace trovix::test::model

namespace trovix::test {

/// The count and the replaced content the model expects; without regard to
/// case when ignoreCase (Unicode simple case folding, character by character).
inline std::pair<std::int64_t, std::string> ReferenceModel(const std::string& content, const std::string& find,
                                                           const std::string& replace, bool ignoreCase = false) {
  std::string out;
  const std::int64_t count = model::Expected(content, find, replace, ignoreCase, out);
  return {count, out};
}

}  // namespace trovix::test
