#include "platform/core/Wildcard.h"

#include <algorithm>
#include <vector>

#include "platform/core/CodePage.h"

namespace trovix {

namespace {

std::vector<char32_t> FoldedCodePoints(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Char ch = DecodeUtf8(p + i, text.size() - i);
    out.push_back(FoldCase(ch.CodePoint));
    i += static_cast<std::size_t>(ch.Length);
  }
  return out;
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Case folding within ASCII: letters fold to lower case, nothing else changes.
// Only a text that is ASCII throughout may take this road: beyond ASCII some
// characters (the Kelvin sign, the long s) fold to ASCII letters.
char32_t FoldAscii(char c) { return static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Wildcard matching over folded characters, n(i) and p(i) giving the i-th one.
// Iterative with one backtrack point: linear in practice, no recursion.
template <class Name, class Pattern>
bool Match(const Name& n, std::size_t nSize, const Pattern& p, std::size_t pSize) {
  std::size_t ni = 0, pi = 0, starP = std::string_view::npos, starN = 0;
  while (ni < nSize) {
    if (pi < pSize && (p(pi) == U'?' || p(pi) == n(ni))) {
      ++ni;
      ++pi;
    } else if (pi < pSize && p(pi) == U'*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < pSize && p(pi) == U'*') ++pi;
  return pi == pSize;
}

}  // namespace

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  if (IsAscii(name) && IsAscii(pattern)) {
    return Match([name](std::size_t i) { return FoldAscii(name[i]); }, name.size(),
                 [pattern](std::size_t i) { return FoldAscii(pattern[i]); }, pattern.size());
  }
  const std::vector<char32_t> n = FoldedCodePoints(name);
  const std::vector<char32_t> p = FoldedCodePoints(pattern);
  return Match([&n](std::size_t i) { return n[i]; }, n.size(), [&p](std::size_t i) { return p[i]; }, p.size());
}

bool NameLess(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
      const char32_t fa = FoldAscii(a[i]);
      const char32_t fb = FoldAscii(b[i]);
      if (fa != fb) return fa < fb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
  }
  const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
  const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const Utf8Char ca = DecodeUtf8(pa + i, a.size() - i);
    const Utf8Char cb = DecodeUtf8(pb + j, b.size() - j);
    const char32_t fa = FoldCase(ca.CodePoint);
    const char32_t fb = FoldCase(cb.CodePoint);
    if (fa != fb) return fa < fb;
    i += static_cast<std::size_t>(ca.Length);
    j += static_cast<std::size_t>(cb.Length);
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  return a < b;
}

}  // namespace trovix
