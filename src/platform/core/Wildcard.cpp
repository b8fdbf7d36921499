#include "Wildcard.h"

#include <vector>

#include "CodePage.h"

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

}  // namespace

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  const std::vector<char32_t> n = FoldedCodePoints(name);
  const std::vector<char32_t> p = FoldedCodePoints(pattern);
  // Iterative matching with one backtrack point: linear in practice, no recursion.
  std::size_t ni = 0, pi = 0, starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
      ++ni;
      ++pi;
    } else if (pi < p.size() && p[pi] == U'*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

bool NameLess(std::string_view a, std::string_view b) {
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
