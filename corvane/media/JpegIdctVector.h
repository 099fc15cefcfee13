// The inverse DCT's vector steps, written once for SSE2 (one block) and AVX2 (one block in each
// half of the register). Included only by the vector kernels' sources.
//
// Integer inverse DCT (libjpeg's "islow" method): eight columns, then eight rows at once. Products
// are formed with 16-bit inputs and 32-bit sums (Madd); the pass results are 16-bit. That is exact,
// and so equal to the portable transform, whenever no value leaves its lane:
// - a dequantised coefficient d within -1024..1023 fits 16 bits;
// - each pass-1 output is at most (sum of |multipliers|) * 1024 / 2^11 = 61214 * 1024 / 2048 < 30608;
// - each pass-2 sum is at most 61214 * 32767 + 2^17 < 2^31.
// (61214 is the largest sum of the absolute multipliers that one output collects below.) Blocks
// with a larger coefficient, which only a damaged or hostile picture holds, go to IdctBlock.
#pragma once

#include "corvane/media/JpegVectorOps.h"

#if CORVANE_JPEG_SSE2

namespace corvane {
namespace {

// The transform's products with the 13-bit constants folded per input (FIX values of
// 0.298631336 ... 3.072711026: 2446, 3196, 4433, 6270, 7373, 9633, 12299, 15137, 16069, 16819,
// 20995, 25172). Even part: x2 * (4433 + 6270) + x6 * 4433 and x2 * 4433 + x6 * (4433 - 15137);
// x0 and x4 with 2^13. Odd part: each of its four sums takes x1, x3, x5, x7 once.
template <class V>
struct IdctConstants {
  V even3 = Pair<V>(10703, 4433), even2 = Pair<V>(4433, -10704);
  V sum04 = Pair<V>(8192, 8192), diff04 = Pair<V>(8192, -8192);
  V odd0a = Pair<V>(2260, -6436), odd0b = Pair<V>(9633, -11363);
  V odd1a = Pair<V>(6437, -11362), odd1b = Pair<V>(2261, 9633);
  V odd2a = Pair<V>(9633, -2259), odd2b = Pair<V>(-11362, -6436);
  V odd3a = Pair<V>(11363, 9633), odd3b = Pair<V>(6437, 2260);
};

// One 8-point transform on four lanes (the low or the high half of eight 16-bit inputs, already
// interleaved in pairs); y[0..7] receive the 32-bit sums, rounding included, not yet shifted.
template <class V>
CORVANE_JPEG_INLINE void IdctTransform4(const IdctConstants<V>& k, V x04, V x26, V x13, V x57,
                                        V round, V y[8]) {
  const V tmp0 = Add32(Madd(x04, k.sum04), round);
  const V tmp1 = Add32(Madd(x04, k.diff04), round);
  const V tmp3 = Madd(x26, k.even3);
  const V tmp2 = Madd(x26, k.even2);
  const V tmp10 = Add32(tmp0, tmp3), tmp13 = Sub32(tmp0, tmp3);
  const V tmp11 = Add32(tmp1, tmp2), tmp12 = Sub32(tmp1, tmp2);

  const V o0 = Add32(Madd(x13, k.odd0a), Madd(x57, k.odd0b));
  const V o1 = Add32(Madd(x13, k.odd1a), Madd(x57, k.odd1b));
  const V o2 = Add32(Madd(x13, k.odd2a), Madd(x57, k.odd2b));
  const V o3 = Add32(Madd(x13, k.odd3a), Madd(x57, k.odd3b));

  y[0] = Add32(tmp10, o3);
  y[7] = Sub32(tmp10, o3);
  y[1] = Add32(tmp11, o2);
  y[6] = Sub32(tmp11, o2);
  y[2] = Add32(tmp12, o1);
  y[5] = Sub32(tmp12, o1);
  y[3] = Add32(tmp13, o0);
  y[4] = Sub32(tmp13, o0);
}

// Eight 8-point transforms, one per 16-bit lane: x[k] holds input k of every lane. lo[] and hi[]
// receive the 32-bit results of lanes 0..3 and 4..7.
template <class V>
CORVANE_JPEG_INLINE void IdctTransform8(const IdctConstants<V>& k, const V x[8], V round, V lo[8],
                                        V hi[8]) {
  IdctTransform4(k, UnpackLo16(x[0], x[4]), UnpackLo16(x[2], x[6]), UnpackLo16(x[1], x[3]),
                 UnpackLo16(x[5], x[7]), round, lo);
  IdctTransform4(k, UnpackHi16(x[0], x[4]), UnpackHi16(x[2], x[6]), UnpackHi16(x[1], x[3]),
                 UnpackHi16(x[5], x[7]), round, hi);
}

// Dequantises the coefficient rows x[] in place with the table's rows value[] and guard[] (each
// value times 128); false when a product leaves -1024..1023 ((c * q * 128) >> 16 =
// floor(c * q / 512) lies in -2..1 exactly when c * q lies in -1024..1023).
template <class V>
CORVANE_JPEG_INLINE bool IdctDequantise(V x[8], const V value[8], const V guard[8]) {
  V outside = Zero<V>();
  const V two = Splat16<V>(2);
  for (int r = 0; r < 8; ++r) {
    outside = Or(outside, Add16(MulHi16(x[r], guard[r]), two));
    x[r] = MulLo16(x[r], value[r]);
  }
  return MoveMask8(CmpEq16(Srli16(outside, 2), Zero<V>())) == MoveMask8(CmpEq16(x[0], x[0]));
}

// Both passes on dequantised rows x[] (destroyed). Afterwards rows[r] holds the output rows 2r
// (low 8 bytes) and 2r + 1 (high 8 bytes).
template <class V>
CORVANE_JPEG_INLINE void IdctPasses(V x[8], V rows[4]) {
  const IdctConstants<V> k;
  // Pass 1, columns: (x + 2^10) >> 11, 16-bit.
  V lo[8], hi[8];
  IdctTransform8(k, x, Splat32<V>(1 << 10), lo, hi);
  for (int r = 0; r < 8; ++r) x[r] = Packs32(Srai32(lo[r], 11), Srai32(hi[r], 11));

  // Pass 2, rows: transposed so that each lane holds one row.
  Transpose8x16(x);
  IdctTransform8(k, x, Splat32<V>(1 << 17), lo, hi);
  // The portable code indexes the range-limit table + 128 with ((sum + 2^17) >> 18) & 0x3FF,
  // which is the 10-bit value sign-extended, plus 128, clamped to 0..255. ((sum << 4) >> 22)
  // gives that sign-extended value directly.
  const V bias = Splat16<V>(128);
  V col[8];  // col[c]: output column c of rows 0..7
  for (int c = 0; c < 8; ++c)
    col[c] = Add16(Packs32(Srai32(Slli32(lo[c], 4), 22), Srai32(Slli32(hi[c], 4), 22)), bias);
  // Bytes, then an 8 x 8 byte transpose back to rows: c01 holds columns 0 and 1, and so on.
  const V c01 = PackUs16(col[0], col[1]), c23 = PackUs16(col[2], col[3]);
  const V c45 = PackUs16(col[4], col[5]), c67 = PackUs16(col[6], col[7]);
  // Column pairs byte by byte: (c0 c1) of row 0, of row 1, ...
  const V p01 = UnpackLo8(c01, UnpackHi64(c01, c01)), p23 = UnpackLo8(c23, UnpackHi64(c23, c23));
  const V p45 = UnpackLo8(c45, UnpackHi64(c45, c45)), p67 = UnpackLo8(c67, UnpackHi64(c67, c67));
  const V q0 = UnpackLo16(p01, p23), q1 = UnpackHi16(p01, p23);
  const V q2 = UnpackLo16(p45, p67), q3 = UnpackHi16(p45, p67);
  rows[0] = UnpackLo32(q0, q2);
  rows[1] = UnpackHi32(q0, q2);
  rows[2] = UnpackLo32(q1, q3);
  rows[3] = UnpackHi32(q1, q3);
}

}  // namespace
}  // namespace corvane

#endif  // CORVANE_JPEG_SSE2
