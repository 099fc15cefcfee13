// The encoder's integer forward DCT (libjpeg's "islow" method) and quantisation on SSE2.
//
// With 8-bit samples every value stays well inside its lane: pass-1 inputs are -128..127, its
// sums and differences at most 1024, its outputs at most 4096; pass-2 sums of two or four outputs
// at most 16384, its 32-bit products and sums far below 2^31, and its outputs (eight times the
// DCT coefficients) at most 8192 plus rounding. So the 16-bit lanes with 32-bit products (pmaddwd)
// give exactly the portable transform's numbers.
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

namespace corvane {

namespace {

// (a * ka + b * kb + round) >> shift for eight 16-bit pairs, as eight 16-bit values.
CORVANE_JPEG_INLINE __m128i Products(__m128i a, __m128i b, __m128i k, __m128i round, int shift) {
  const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), k), round);
  const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), k), round);
  return _mm_packs_epi32(_mm_srai_epi32(lo, shift), _mm_srai_epi32(hi, shift));
}

// (a * ka + b * kb + c * kc + d * kd + round) >> shift, as eight 16-bit values.
CORVANE_JPEG_INLINE __m128i Products4(__m128i a, __m128i b, __m128i kab, __m128i c, __m128i d,
                                      __m128i kcd, __m128i round, int shift) {
  const __m128i lo = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), kab),
                                                 _mm_madd_epi16(_mm_unpacklo_epi16(c, d), kcd)),
                                   round);
  const __m128i hi = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), kab),
                                                 _mm_madd_epi16(_mm_unpackhi_epi16(c, d), kcd)),
                                   round);
  return _mm_packs_epi32(_mm_srai_epi32(lo, shift), _mm_srai_epi32(hi, shift));
}

// One 8-point forward transform per lane: x[i] holds input i of every lane; the outputs replace
// them. Pass 1 scales outputs 0 and 4 up by 4 and descales the others by 2^11; pass 2 descales
// outputs 0 and 4 by 4 and the others by 2^15, each with rounding.
template <bool kSecondPass>
CORVANE_JPEG_INLINE void Transform(__m128i x[8]) {
  const __m128i tmp0 = _mm_add_epi16(x[0], x[7]), tmp7 = _mm_sub_epi16(x[0], x[7]);
  const __m128i tmp1 = _mm_add_epi16(x[1], x[6]), tmp6 = _mm_sub_epi16(x[1], x[6]);
  const __m128i tmp2 = _mm_add_epi16(x[2], x[5]), tmp5 = _mm_sub_epi16(x[2], x[5]);
  const __m128i tmp3 = _mm_add_epi16(x[3], x[4]), tmp4 = _mm_sub_epi16(x[3], x[4]);
  const __m128i tmp10 = _mm_add_epi16(tmp0, tmp3), tmp13 = _mm_sub_epi16(tmp0, tmp3);
  const __m128i tmp11 = _mm_add_epi16(tmp1, tmp2), tmp12 = _mm_sub_epi16(tmp1, tmp2);
  const int shift = kSecondPass ? 15 : 11;
  const __m128i round = _mm_set1_epi32(1 << (shift - 1));
  if (kSecondPass) {
    // (tmp10 +- tmp11 + 2) >> 2 in 32 bits: the sum can reach 2^15.
    const __m128i two = _mm_set1_epi32(2);
    x[0] = Products(tmp10, tmp11, Sse2MultiplierPair(1, 1), two, 2);
    x[4] = Products(tmp10, tmp11, Sse2MultiplierPair(1, -1), two, 2);
  } else {
    x[0] = _mm_slli_epi16(_mm_add_epi16(tmp10, tmp11), 2);
    x[4] = _mm_slli_epi16(_mm_sub_epi16(tmp10, tmp11), 2);
  }
  // Even part: z1 = (tmp12 + tmp13) * 4433, plus tmp13 * 6270 or minus tmp12 * 15137.
  x[2] = Products(tmp12, tmp13, Sse2MultiplierPair(4433, 10703), round, shift);
  x[6] = Products(tmp12, tmp13, Sse2MultiplierPair(-10704, 4433), round, shift);
  // Odd part: the multipliers of tmp4, tmp5, tmp6, tmp7 folded per output (FIX values of
  // 0.298631336 ... 3.072711026 combined as in the method).
  x[7] = Products4(tmp4, tmp5, Sse2MultiplierPair(-11363, 9633), tmp6, tmp7,
                   Sse2MultiplierPair(-6436, 2260), round, shift);
  x[5] = Products4(tmp4, tmp5, Sse2MultiplierPair(9633, 2261), tmp6, tmp7,
                   Sse2MultiplierPair(-11362, 6437), round, shift);
  x[3] = Products4(tmp4, tmp5, Sse2MultiplierPair(-6436, -11362), tmp6, tmp7,
                   Sse2MultiplierPair(-2259, 9633), round, shift);
  x[1] = Products4(tmp4, tmp5, Sse2MultiplierPair(2260, 6437), tmp6, tmp7,
                   Sse2MultiplierPair(9633, 11363), round, shift);
}

}  // namespace

void ForwardDctQuantizeSse2(const int16_t* samples, const JpegDivisors16& divisors,
                            int16_t* quantised) {
  __m128i x[8];
  for (int r = 0; r < 8; ++r) x[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples) + r);
  // Rows: transposed so that each lane holds one row.
  Sse2Transpose8x16(x);
  Transform<false>(x);
  // Columns: transposed back, each lane one column; the outputs are rows of coefficients.
  Sse2Transpose8x16(x);
  Transform<true>(x);

  const __m128i* half = reinterpret_cast<const __m128i*>(divisors.half);
  const __m128i* reciprocal = reinterpret_cast<const __m128i*>(divisors.reciprocal);
  const __m128i* scale = reinterpret_cast<const __m128i*>(divisors.scale);
  for (int r = 0; r < 8; ++r) {
    // |x| + d / 2, divided by d, with x's sign.
    const __m128i sign = _mm_srai_epi16(x[r], 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(x[r], sign), sign);
    const __m128i t = _mm_add_epi16(magnitude, _mm_load_si128(half + r));
    const __m128i q = _mm_mulhi_epu16(_mm_mulhi_epu16(t, _mm_load_si128(reciprocal + r)),
                                      _mm_load_si128(scale + r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(quantised) + r,
                     _mm_sub_epi16(_mm_xor_si128(q, sign), sign));
  }
}

}  // namespace corvane

#endif  // CORVANE_JPEG_SSE2
