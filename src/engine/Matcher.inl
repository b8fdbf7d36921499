// The matcher's hot loop, inline so that each caller's match handler is inlined.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trovix {

template <class OnMatch>
void Matcher::Scan(const unsigned char* buf, std::size_t scanEnd, std::size_t available, OnMatch&& onMatch) const {
  const std::size_t m = pattern_.size();
  if (m == 0 || available < m) return;
  const std::size_t limit = scanEnd < available - m + 1 ? scanEnd : available - m + 1;
  std::size_t j = 0;
#if defined(__SSE2__)
  if (firstSet_.Count > 0) {
    const __m128i f0 = _mm_set1_epi8(static_cast<char>(firstSet_.Bytes[0]));
    const __m128i f1 = _mm_set1_epi8(static_cast<char>(firstSet_.Bytes[firstSet_.Count - 1]));
    const bool useLast = lastSet_.Count > 0 && m > 1;
    const __m128i l0 = _mm_set1_epi8(static_cast<char>(lastSet_.Bytes[0]));
    const __m128i l1 = _mm_set1_epi8(static_cast<char>(lastSet_.Bytes[useLast ? lastSet_.Count - 1 : 0]));
    // Every load stays inside the available bytes: j + 16 <= limit <= available - m + 1.
    for (; j + 16 <= limit; j += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + j));
      __m128i eq = _mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1));
      if (useLast) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + j + m - 1));
        eq = _mm_and_si128(eq, _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1)));
      }
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(eq));
      while (mask != 0) {
        const std::size_t at = j + static_cast<std::size_t>(__builtin_ctz(mask));
        mask &= mask - 1;
        if (Equals(buf + at)) onMatch(at);
      }
    }
  }
#endif
  for (; j < limit; ++j) {
    if (firstByte_[buf[j]] && Equals(buf + j)) onMatch(j);
  }
}

}  // namespace trovix
