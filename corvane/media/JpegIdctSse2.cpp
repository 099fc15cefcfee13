// Integer inverse DCT (libjpeg's "islow" method) on SSE2: eight columns, then eight rows at once.
//
// Products are formed with 16-bit inputs and 32-bit sums (pmaddwd); the pass results are 16-bit.
// That is exact, and so equal to the portable transform, whenever no value leaves its lane:
// - a dequantised coefficient d within -1024..1023 fits 16 bits;
// - each pass-1 output is at most (sum of |weights|) * 1024 / 2^11 = 61214 * 1024 / 2048 < 30608;
// - each pass-2 sum is at most 61214 * 32767 + 2^17 < 2^31.
// (61214 is the largest sum of the absolute multipliers that one output collects below.) Blocks
// with a larger coefficient, which only a damaged or hostile picture holds, go to IdctBlock.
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

#include <emmintrin.h>

#include "corvane/media/JpegIdct.h"

namespace corvane {

namespace {

// The transform's products with the 13-bit constants folded per input (FIX values of
// 0.298631336 ... 3.072711026: 2446, 3196, 4433, 6270, 7373, 9633, 12299, 15137, 16069, 16819,
// 20995, 25172). Even part: x2 * (4433 + 6270) + x6 * 4433 and x2 * 4433 + x6 * (4433 - 15137);
// x0 and x4 with 2^13. Odd part: each of its four sums takes x1, x3, x5, x7 once.
struct Constants {
  __m128i even3, even2, sum04, diff04;
  __m128i odd0a, odd0b, odd1a, odd1b, odd2a, odd2b, odd3a, odd3b;
};

CORVANE_JPEG_INLINE Constants MakeConstants() {
  Constants k;
  k.even3 = Sse2MultiplierPair(10703, 4433);
  k.even2 = Sse2MultiplierPair(4433, -10704);
  k.sum04 = Sse2MultiplierPair(8192, 8192);
  k.diff04 = Sse2MultiplierPair(8192, -8192);
  k.odd0a = Sse2MultiplierPair(2260, -6436);
  k.odd0b = Sse2MultiplierPair(9633, -11363);
  k.odd1a = Sse2MultiplierPair(6437, -11362);
  k.odd1b = Sse2MultiplierPair(2261, 9633);
  k.odd2a = Sse2MultiplierPair(9633, -2259);
  k.odd2b = Sse2MultiplierPair(-11362, -6436);
  k.odd3a = Sse2MultiplierPair(11363, 9633);
  k.odd3b = Sse2MultiplierPair(6437, 2260);
  return k;
}

// One 8-point transform on four lanes (the low or the high half of eight 16-bit inputs, already
// interleaved in pairs); y[0..7] receive the 32-bit sums, rounding included, not yet shifted.
CORVANE_JPEG_INLINE void Transform4(const Constants& k, __m128i x04, __m128i x26, __m128i x13, __m128i x57,
                       __m128i round, __m128i y[8]) {
  const __m128i tmp0 = _mm_add_epi32(_mm_madd_epi16(x04, k.sum04), round);
  const __m128i tmp1 = _mm_add_epi32(_mm_madd_epi16(x04, k.diff04), round);
  const __m128i tmp3 = _mm_madd_epi16(x26, k.even3);
  const __m128i tmp2 = _mm_madd_epi16(x26, k.even2);
  const __m128i tmp10 = _mm_add_epi32(tmp0, tmp3), tmp13 = _mm_sub_epi32(tmp0, tmp3);
  const __m128i tmp11 = _mm_add_epi32(tmp1, tmp2), tmp12 = _mm_sub_epi32(tmp1, tmp2);

  const __m128i o0 = _mm_add_epi32(_mm_madd_epi16(x13, k.odd0a), _mm_madd_epi16(x57, k.odd0b));
  const __m128i o1 = _mm_add_epi32(_mm_madd_epi16(x13, k.odd1a), _mm_madd_epi16(x57, k.odd1b));
  const __m128i o2 = _mm_add_epi32(_mm_madd_epi16(x13, k.odd2a), _mm_madd_epi16(x57, k.odd2b));
  const __m128i o3 = _mm_add_epi32(_mm_madd_epi16(x13, k.odd3a), _mm_madd_epi16(x57, k.odd3b));

  y[0] = _mm_add_epi32(tmp10, o3);
  y[7] = _mm_sub_epi32(tmp10, o3);
  y[1] = _mm_add_epi32(tmp11, o2);
  y[6] = _mm_sub_epi32(tmp11, o2);
  y[2] = _mm_add_epi32(tmp12, o1);
  y[5] = _mm_sub_epi32(tmp12, o1);
  y[3] = _mm_add_epi32(tmp13, o0);
  y[4] = _mm_sub_epi32(tmp13, o0);
}

// Eight 8-point transforms, one per 16-bit lane: x[k] holds input k of every lane. lo[] and hi[]
// receive the 32-bit results of lanes 0..3 and 4..7.
CORVANE_JPEG_INLINE void Transform8(const Constants& k, const __m128i x[8], __m128i round, __m128i lo[8],
                       __m128i hi[8]) {
  Transform4(k, _mm_unpacklo_epi16(x[0], x[4]), _mm_unpacklo_epi16(x[2], x[6]),
             _mm_unpacklo_epi16(x[1], x[3]), _mm_unpacklo_epi16(x[5], x[7]), round, lo);
  Transform4(k, _mm_unpackhi_epi16(x[0], x[4]), _mm_unpackhi_epi16(x[2], x[6]),
             _mm_unpackhi_epi16(x[1], x[3]), _mm_unpackhi_epi16(x[5], x[7]), round, hi);
}

// Transposes eight rows of eight 16-bit values in place.
CORVANE_JPEG_INLINE void Transpose8x16(__m128i r[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

}  // namespace

void IdctBlockSse2(const JpegQuant16& q16, const uint32_t* quant, const int16_t* coefficients,
                   const uint8_t* limit, uint8_t* out, int stride) {
  const Constants k = MakeConstants();
  const __m128i* in = reinterpret_cast<const __m128i*>(coefficients);
  const __m128i* qv = reinterpret_cast<const __m128i*>(q16.value);
  const __m128i* qg = reinterpret_cast<const __m128i*>(q16.guard);

  // Dequantise; (c * q * 128) >> 16 = floor(c * q / 512) lies in -2..1 exactly when c * q lies in
  // -1024..1023.
  __m128i x[8];
  __m128i outside = _mm_setzero_si128();
  const __m128i two = _mm_set1_epi16(2);
  for (int r = 0; r < 8; ++r) {
    const __m128i c = _mm_loadu_si128(in + r);
    x[r] = _mm_mullo_epi16(c, _mm_load_si128(qv + r));
    outside = _mm_or_si128(outside, _mm_add_epi16(_mm_mulhi_epi16(c, _mm_load_si128(qg + r)), two));
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi16(outside, 2), _mm_setzero_si128())) !=
      0xFFFF) {
    IdctBlock(quant, coefficients, limit, out, stride);
    return;
  }

  // Pass 1, columns: (x + 2^10) >> 11, 16-bit.
  __m128i lo[8], hi[8];
  Transform8(k, x, _mm_set1_epi32(1 << 10), lo, hi);
  for (int r = 0; r < 8; ++r)
    x[r] = _mm_packs_epi32(_mm_srai_epi32(lo[r], 11), _mm_srai_epi32(hi[r], 11));

  // Pass 2, rows: transpose so that each lane holds one row.
  Transpose8x16(x);
  Transform8(k, x, _mm_set1_epi32(1 << 17), lo, hi);
  // The portable code indexes the range-limit table + 128 with ((sum + 2^17) >> 18) & 0x3FF,
  // which is the 10-bit value sign-extended, plus 128, clamped to 0..255. ((sum << 4) >> 22)
  // gives that sign-extended value directly.
  const __m128i bias = _mm_set1_epi16(128);
  __m128i col[8];  // col[c]: output column c of rows 0..7
  for (int c = 0; c < 8; ++c) {
    const __m128i l = _mm_srai_epi32(_mm_slli_epi32(lo[c], 4), 22);
    const __m128i h = _mm_srai_epi32(_mm_slli_epi32(hi[c], 4), 22);
    col[c] = _mm_add_epi16(_mm_packs_epi32(l, h), bias);
  }
  // Bytes, then an 8 x 8 byte transpose back to rows.
  const __m128i c01 = _mm_packus_epi16(col[0], col[1]), c23 = _mm_packus_epi16(col[2], col[3]);
  const __m128i c45 = _mm_packus_epi16(col[4], col[5]), c67 = _mm_packus_epi16(col[6], col[7]);
  const __m128i p01 = _mm_unpacklo_epi8(c01, _mm_srli_si128(c01, 8));
  const __m128i p23 = _mm_unpacklo_epi8(c23, _mm_srli_si128(c23, 8));
  const __m128i p45 = _mm_unpacklo_epi8(c45, _mm_srli_si128(c45, 8));
  const __m128i p67 = _mm_unpacklo_epi8(c67, _mm_srli_si128(c67, 8));
  const __m128i q0 = _mm_unpacklo_epi16(p01, p23), q1 = _mm_unpackhi_epi16(p01, p23);
  const __m128i q2 = _mm_unpacklo_epi16(p45, p67), q3 = _mm_unpackhi_epi16(p45, p67);
  const __m128i rows[4] = {_mm_unpacklo_epi32(q0, q2), _mm_unpackhi_epi32(q0, q2),
                           _mm_unpacklo_epi32(q1, q3), _mm_unpackhi_epi32(q1, q3)};
  for (int r = 0; r < 4; ++r) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), rows[r]);
    out += stride;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(rows[r], rows[r]));
    out += stride;
  }
}

}  // namespace corvane

#endif  // CORVANE_JPEG_SSE2
