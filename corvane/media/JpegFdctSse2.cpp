// The encoder's forward DCT and quantisation on SSE2, one block at a time (steps in
// JpegFdctVector.h), and the divisors in the vector quantiser's form.
#include "corvane/media/JpegSimd.h"

namespace corvane {

void MakeJpegDivisors16(const int32_t* divisors, JpegDivisors16& out) {
  for (int i = 0; i < 64; ++i) {
    const uint32_t d = static_cast<uint32_t>(divisors[i]);
    int l = 0;
    while ((1u << l) < d) ++l;
    out.half[i] = static_cast<uint16_t>(d >> 1);
    out.reciprocal[i] = static_cast<uint16_t>(((1u << (14 + l)) + d - 1) / d);
    out.scale[i] = static_cast<uint16_t>(1u << (18 - l));
  }
}

}  // namespace corvane

#if CORVANE_JPEG_SSE2

#include "corvane/media/JpegFdctVector.h"

namespace corvane {

uint64_t ForwardDctQuantizeSse2(const int16_t* samples, const JpegDivisors16& divisors,
                                int16_t* quantised) {
  V128 x[8];
  for (int r = 0; r < 8; ++r) x[r] = _mm_loadu_si128(reinterpret_cast<const V128*>(samples) + r);
  FdctQuantise(x, divisors);
  uint64_t nonzero = 0;
  for (int r = 0; r < 8; r += 2) {
    _mm_storeu_si128(reinterpret_cast<V128*>(quantised) + r, x[r]);
    _mm_storeu_si128(reinterpret_cast<V128*>(quantised) + r + 1, x[r + 1]);
    const V128 zero = Packs16(CmpEq16(x[r], Zero<V128>()), CmpEq16(x[r + 1], Zero<V128>()));
    nonzero |= static_cast<uint64_t>(~MoveMask8(zero) & 0xFFFF) << (8 * r);
  }
  return nonzero;
}

}  // namespace corvane

#endif  // CORVANE_JPEG_SSE2
