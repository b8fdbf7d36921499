// The matcher's hot loop, inline so that each caller's match handler is inlined.
#if defined(__x86_64__)
#include <immintrin.h>
#define TROVIX_MATCHER_X86 1
#endif

namespace trovix {

namespace matcher_detail {

#if defined(TROVIX_MATCHER_X86)
/// True when the processor runs AVX2 instructions.
inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

/// The candidate filter: positions whose byte is one of the first bytes and,
/// with useLast, whose byte m - 1 further on is one of the last bytes.
struct Filter {
  unsigned char First0, First1, Last0, Last1;
  bool UseLast;
};

// 32 positions per step; returns the first position not yet examined. With
// kPairs false each set holds one byte (First0, Last0) and one compare serves.
// Every load stays inside the available bytes: j + 32 <= limit <= available - m + 1.
template <bool kPairs, class Confirm>
__attribute__((target("avx2"))) std::size_t ScanAvx2(const unsigned char* buf, std::size_t limit, std::size_t m,
                                                     const Filter& filter, Confirm& confirm) {
  const __m256i f0 = _mm256_set1_epi8(static_cast<char>(filter.First0));
  const __m256i f1 = _mm256_set1_epi8(static_cast<char>(filter.First1));
  const __m256i l0 = _mm256_set1_epi8(static_cast<char>(filter.Last0));
  const __m256i l1 = _mm256_set1_epi8(static_cast<char>(filter.Last1));
  std::size_t j = 0;
  for (; j + 32 <= limit; j += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buf + j));
    __m256i eq = _mm256_cmpeq_epi8(a, f0);
    if constexpr (kPairs) eq = _mm256_or_si256(eq, _mm256_cmpeq_epi8(a, f1));
    if (filter.UseLast) {
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buf + j + m - 1));
      __m256i last = _mm256_cmpeq_epi8(b, l0);
      if constexpr (kPairs) last = _mm256_or_si256(last, _mm256_cmpeq_epi8(b, l1));
      eq = _mm256_and_si256(eq, last);
    }
    auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(eq));
    while (mask != 0) {
      confirm(j + static_cast<std::size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
  return j;
}

// The same filter 16 positions per step, from position j.
template <class Confirm>
std::size_t ScanSse2(const unsigned char* buf, std::size_t j, std::size_t limit, std::size_t m, const Filter& filter,
                     Confirm& confirm) {
  const __m128i f0 = _mm_set1_epi8(static_cast<char>(filter.First0));
  const __m128i f1 = _mm_set1_epi8(static_cast<char>(filter.First1));
  const __m128i l0 = _mm_set1_epi8(static_cast<char>(filter.Last0));
  const __m128i l1 = _mm_set1_epi8(static_cast<char>(filter.Last1));
  for (; j + 16 <= limit; j += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + j));
    __m128i eq = _mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1));
    if (filter.UseLast) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + j + m - 1));
      eq = _mm_and_si128(eq, _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1)));
    }
    auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(eq));
    while (mask != 0) {
      confirm(j + static_cast<std::size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
  return j;
}
#endif

}  // namespace matcher_detail

template <class OnMatch>
void Matcher::Scan(const unsigned char* buf, std::size_t scanEnd, std::size_t available, OnMatch&& onMatch) const {
  const std::size_t m = pattern_.size();
  if (m == 0 || available < m) return;
  const std::size_t limit = scanEnd < available - m + 1 ? scanEnd : available - m + 1;
  std::size_t j = 0;
#if defined(TROVIX_MATCHER_X86)
  if (firstSet_.Count > 0) {
    auto confirm = [&](std::size_t at) {
      if (Equals(buf + at)) onMatch(at);
    };
    const bool useLast = lastSet_.Count > 0 && m > 1;
    const matcher_detail::Filter filter{firstSet_.Bytes[0], firstSet_.Bytes[firstSet_.Count - 1], lastSet_.Bytes[0],
                                        lastSet_.Bytes[useLast ? lastSet_.Count - 1 : 0], useLast};
    if (matcher_detail::HasAvx2()) {
      const bool pairs = filter.First0 != filter.First1 || filter.Last0 != filter.Last1;
      j = pairs ? matcher_detail::ScanAvx2<true>(buf, limit, m, filter, confirm)
                : matcher_detail::ScanAvx2<false>(buf, limit, m, filter, confirm);
    }
    j = matcher_detail::ScanSse2(buf, j, limit, m, filter, confirm);
  }
#endif
  for (; j < limit; ++j) {
    if (firstByte_[buf[j]] && Equals(buf + j)) onMatch(j);
  }
}

}  // namespace trovix
