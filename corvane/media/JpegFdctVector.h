// The encoder's forward DCT and quantisation as vector steps, written once for SSE2 (one block)
// and AVX2 (one block in each half of the register). Included only by the vector kernels' sources.
//
// Integer forward DCT (libjpeg's "islow" method). With 8-bit samples every value stays well
// inside its lane: pass-1 inputs are -128..127, its sums and differences at most 1024, its outputs
// at most 4096; pass-2 sums of two or four outputs at most 16384, its 32-bit products and sums far
// below 2^31, and its outputs (eight times the DCT coefficients) at most 8192 plus rounding. So
// 16-bit lanes with 32-bit products (Madd) give exactly the portable transform's numbers.
#pragma once

#include "corvane/media/JpegVectorOps.h"

#if CORVANE_JPEG_SSE2

namespace corvane {
namespace {

// (a * ka + b * kb + c * kc + d * kd + round) >> shift, as 16-bit values.
template <class V>
CORVANE_JPEG_INLINE V Products4(V a, V b, V kab, V c, V d, V kcd, V round, int shift) {
  const V lo = Add32(Add32(Madd(UnpackLo16(a, b), kab), Madd(UnpackLo16(c, d), kcd)), round);
  const V hi = Add32(Add32(Madd(UnpackHi16(a, b), kab), Madd(UnpackHi16(c, d), kcd)), round);
  return Packs32(Srai32(lo, shift), Srai32(hi, shift));
}

// One 8-point forward transform per lane: x[i] holds input i of every lane; the outputs replace
// them. Pass 1 scales outputs 0 and 4 up by 4 and descales the others by 2^11; pass 2 descales
// outputs 0 and 4 by 4 and the others by 2^15, each with rounding.
template <bool kSecondPass, class V>
CORVANE_JPEG_INLINE void FdctTransform(V x[8]) {
  const V tmp0 = Add16(x[0], x[7]), tmp7 = Sub16(x[0], x[7]);
  const V tmp1 = Add16(x[1], x[6]), tmp6 = Sub16(x[1], x[6]);
  const V tmp2 = Add16(x[2], x[5]), tmp5 = Sub16(x[2], x[5]);
  const V tmp3 = Add16(x[3], x[4]), tmp4 = Sub16(x[3], x[4]);
  const V tmp10 = Add16(tmp0, tmp3), tmp13 = Sub16(tmp0, tmp3);
  const V tmp11 = Add16(tmp1, tmp2), tmp12 = Sub16(tmp1, tmp2);
  const int shift = kSecondPass ? 15 : 11;
  const V round = Splat32<V>(1 << (shift - 1));
  if (kSecondPass) {
    // (tmp10 +- tmp11 + 2) >> 2 in 32 bits: the sum can reach 2^15.
    const V two = Splat32<V>(2);
    x[0] = Products(tmp10, tmp11, Pair<V>(1, 1), two, 2);
    x[4] = Products(tmp10, tmp11, Pair<V>(1, -1), two, 2);
  } else {
    x[0] = Slli16(Add16(tmp10, tmp11), 2);
    x[4] = Slli16(Sub16(tmp10, tmp11), 2);
  }
  // Even part: z1 = (tmp12 + tmp13) * 4433, plus tmp13 * 6270 or minus tmp12 * 15137.
  x[2] = Products(tmp12, tmp13, Pair<V>(4433, 10703), round, shift);
  x[6] = Products(tmp12, tmp13, Pair<V>(-10704, 4433), round, shift);
  // Odd part: the multipliers of tmp4, tmp5, tmp6, tmp7 folded per output (FIX values of
  // 0.298631336 ... 3.072711026 combined as in the method).
  x[7] = Products4(tmp4, tmp5, Pair<V>(-11363, 9633), tmp6, tmp7, Pair<V>(-6436, 2260), round,
                   shift);
  x[5] = Products4(tmp4, tmp5, Pair<V>(9633, 2261), tmp6, tmp7, Pair<V>(-11362, 6437), round,
                   shift);
  x[3] = Products4(tmp4, tmp5, Pair<V>(-6436, -11362), tmp6, tmp7, Pair<V>(-2259, 9633), round,
                   shift);
  x[1] = Products4(tmp4, tmp5, Pair<V>(2260, 6437), tmp6, tmp7, Pair<V>(9633, 11363), round,
                   shift);
}

// Rows of samples (each minus 128) in x[] to rows of quantised coefficients, natural order.
template <class V>
CORVANE_JPEG_INLINE void FdctQuantise(V x[8], const JpegDivisors16& divisors) {
  // Rows: transposed so that each lane holds one row.
  Transpose8x16(x);
  FdctTransform<false>(x);
  // Columns: transposed back, each lane one column; the outputs are rows of coefficients.
  Transpose8x16(x);
  FdctTransform<true>(x);
  for (int r = 0; r < 8; ++r) {
    // |x| + d / 2, divided by d, with x's sign.
    const V sign = Srai16(x[r], 15);
    const V magnitude = Sub16(Xor(x[r], sign), sign);
    const V t = Add16(magnitude, LoadRow<V>(divisors.half, r));
    const V q = MulHiU16(MulHiU16(t, LoadRow<V>(divisors.reciprocal, r)),
                         LoadRow<V>(divisors.scale, r));
    x[r] = Sub16(Xor(q, sign), sign);
  }
}

}  // namespace
}  // namespace corvane

#endif  // CORVANE_JPEG_SSE2
