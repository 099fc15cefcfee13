// The inverse DCT on SSE2, one block at a time (steps in JpegIdctVector.h).
#include "corvane/media/JpegSimd.h"

namespace corvane {

void MakeJpegQuant16(const uint32_t* quant, JpegQuant16& out) {
  for (int i = 0; i < 64; ++i) {
    // Quantisation values are 8-bit (1..255), so both forms fit 16 bits.
    out.value[i] = static_cast<int16_t>(quant[i]);
    out.guard[i] = static_cast<int16_t>(quant[i] << 7);
  }
}

}  // namespace corvane

#if CORVANE_JPEG_SSE2

#include "corvane/media/JpegIdct.h"
#include "corvane/media/JpegIdctVector.h"

namespace corvane {

void IdctBlockSse2(const JpegQuant16& q16, const uint32_t* quant, const int16_t* coefficients,
                   const uint8_t* limit, uint8_t* out, int stride) {
  V128 x[8];
  for (int r = 0; r < 8; ++r) x[r] = _mm_loadu_si128(reinterpret_cast<const V128*>(coefficients) + r);
  if (!IdctDequantise(x, reinterpret_cast<const V128*>(q16.value),
                      reinterpret_cast<const V128*>(q16.guard))) {
    IdctBlock(quant, coefficients, limit, out, stride);
    return;
  }
  V128 rows[4];
  IdctPasses(x, rows);
  for (int r = 0; r < 4; ++r) {
    _mm_storel_epi64(reinterpret_cast<V128*>(out), rows[r]);
    out += stride;
    _mm_storel_epi64(reinterpret_cast<V128*>(out), _mm_unpackhi_epi64(rows[r], rows[r]));
    out += stride;
  }
}

}  // namespace corvane

#endif  // CORVANE_JPEG_SSE2
