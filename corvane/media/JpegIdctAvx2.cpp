// The inverse DCT on AVX2: two blocks at once, one in each half of the registers (steps in
// JpegIdctVector.h). This source alone is compiled for AVX2; it runs only when the processor
// check allows.
#include "corvane/media/JpegSimd.h"

#if CORVANE_JPEG_AVX2

#include "corvane/media/JpegIdctVector.h"

namespace corvane {

namespace {

// Row r of a and of b, in the low and the high half.
CORVANE_JPEG_INLINE V256 Rows(const int16_t* a, const int16_t* b, int r) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const V128*>(a) + r)),
      _mm_loadu_si128(reinterpret_cast<const V128*>(b) + r), 1);
}

CORVANE_JPEG_INLINE void Store(V128 rows[4], uint8_t* out, int stride) {
  for (int r = 0; r < 4; ++r) {
    _mm_storel_epi64(reinterpret_cast<V128*>(out), rows[r]);
    out += stride;
    _mm_storel_epi64(reinterpret_cast<V128*>(out), _mm_unpackhi_epi64(rows[r], rows[r]));
    out += stride;
  }
}

}  // namespace

void IdctBlockPairAvx2(const JpegIdctJob& a, const JpegIdctJob& b, const uint8_t* limit) {
  V256 x[8], value[8], guard[8];
  for (int r = 0; r < 8; ++r) {
    x[r] = Rows(a.coefficients, b.coefficients, r);
    value[r] = Rows(a.q16->value, b.q16->value, r);
    guard[r] = Rows(a.q16->guard, b.q16->guard, r);
  }
  if (!IdctDequantise(x, value, guard)) {
    // One of them (at least) needs the portable transform; each decides for itself.
    IdctBlockSse2(*a.q16, a.quant, a.coefficients, limit, a.out, a.stride);
    IdctBlockSse2(*b.q16, b.quant, b.coefficients, limit, b.out, b.stride);
    return;
  }
  V256 rows[4];
  IdctPasses(x, rows);
  V128 low[4], high[4];
  for (int r = 0; r < 4; ++r) {
    low[r] = _mm256_castsi256_si128(rows[r]);
    high[r] = _mm256_extracti128_si256(rows[r], 1);
  }
  Store(low, a.out, a.stride);
  Store(high, b.out, b.stride);
}

}  // namespace corvane

#endif  // CORVANE_JPEG_AVX2
