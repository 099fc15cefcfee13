// Integer vector operations under one set of names for 128-bit (SSE2) and 256-bit (AVX2)
// registers, so that a kernel is written once and compiled for both widths. A 256-bit register
// works as two independent 128-bit halves: every operation here acts within each half.
//
// Only the vector kernels' sources include this. Everything in it has internal linkage, so that
// the copies compiled for AVX2 can never stand in for the SSE2 ones.
#pragma once

#include "corvane/media/JpegSimd.h"

#if CORVANE_JPEG_SSE2

#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace corvane {
namespace {

using V128 = __m128i;

#define CORVANE_JPEG_OP2(name, op) \
  CORVANE_JPEG_INLINE V128 name(V128 a, V128 b) { return _mm_##op(a, b); }
#define CORVANE_JPEG_SHIFT(name, op) \
  CORVANE_JPEG_INLINE V128 name(V128 a, int n) { return _mm_##op(a, n); }
#include "corvane/media/JpegVectorOpList.h"
#undef CORVANE_JPEG_OP2
#undef CORVANE_JPEG_SHIFT

template <class V>
V Splat16(int v);
template <class V>
V Splat32(int32_t v);
template <class V>
V Zero();

CORVANE_JPEG_INLINE V128 Or(V128 a, V128 b) { return _mm_or_si128(a, b); }
CORVANE_JPEG_INLINE V128 Xor(V128 a, V128 b) { return _mm_xor_si128(a, b); }
CORVANE_JPEG_INLINE V128 And(V128 a, V128 b) { return _mm_and_si128(a, b); }

template <>
CORVANE_JPEG_INLINE V128 Splat16<V128>(int v) {
  return _mm_set1_epi16(static_cast<int16_t>(v));
}
template <>
CORVANE_JPEG_INLINE V128 Splat32<V128>(int32_t v) {
  return _mm_set1_epi32(v);
}
template <>
CORVANE_JPEG_INLINE V128 Zero<V128>() {
  return _mm_setzero_si128();
}
CORVANE_JPEG_INLINE int MoveMask8(V128 a) { return _mm_movemask_epi8(a); }

// Row r (eight 16-bit values) of a table, repeated in each half of the register.
template <class V>
V LoadRow(const uint16_t* table, int r);
template <>
CORVANE_JPEG_INLINE V128 LoadRow<V128>(const uint16_t* table, int r) {
  return _mm_load_si128(reinterpret_cast<const V128*>(table) + r);
}

#if defined(__AVX2__)
using V256 = __m256i;

#define CORVANE_JPEG_OP2(name, op) \
  CORVANE_JPEG_INLINE V256 name(V256 a, V256 b) { return _mm256_##op(a, b); }
#define CORVANE_JPEG_SHIFT(name, op) \
  CORVANE_JPEG_INLINE V256 name(V256 a, int n) { return _mm256_##op(a, n); }
#include "corvane/media/JpegVectorOpList.h"
#undef CORVANE_JPEG_OP2
#undef CORVANE_JPEG_SHIFT

CORVANE_JPEG_INLINE V256 Or(V256 a, V256 b) { return _mm256_or_si256(a, b); }
CORVANE_JPEG_INLINE V256 Xor(V256 a, V256 b) { return _mm256_xor_si256(a, b); }
CORVANE_JPEG_INLINE V256 And(V256 a, V256 b) { return _mm256_and_si256(a, b); }

template <>
CORVANE_JPEG_INLINE V256 Splat16<V256>(int v) {
  return _mm256_set1_epi16(static_cast<int16_t>(v));
}
template <>
CORVANE_JPEG_INLINE V256 Splat32<V256>(int32_t v) {
  return _mm256_set1_epi32(v);
}
template <>
CORVANE_JPEG_INLINE V256 Zero<V256>() {
  return _mm256_setzero_si256();
}
CORVANE_JPEG_INLINE int MoveMask8(V256 a) { return _mm256_movemask_epi8(a); }
template <>
CORVANE_JPEG_INLINE V256 LoadRow<V256>(const uint16_t* table, int r) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const V128*>(table) + r));
}
#endif

// Two 16-bit multipliers for Madd, repeated over the register: a for the first input of each
// pair, b for the second.
template <class V>
CORVANE_JPEG_INLINE V Pair(int a, int b) {
  return Splat32<V>(static_cast<int32_t>((static_cast<uint32_t>(b) << 16) |
                                         (static_cast<uint32_t>(a) & 0xFFFF)));
}

// Transposes eight rows of eight 16-bit values in place (in each half).
template <class V>
CORVANE_JPEG_INLINE void Transpose8x16(V r[8]) {
  const V a0 = UnpackLo16(r[0], r[1]), a1 = UnpackHi16(r[0], r[1]);
  const V a2 = UnpackLo16(r[2], r[3]), a3 = UnpackHi16(r[2], r[3]);
  const V a4 = UnpackLo16(r[4], r[5]), a5 = UnpackHi16(r[4], r[5]);
  const V a6 = UnpackLo16(r[6], r[7]), a7 = UnpackHi16(r[6], r[7]);
  const V b0 = UnpackLo32(a0, a2), b1 = UnpackHi32(a0, a2);
  const V b2 = UnpackLo32(a1, a3), b3 = UnpackHi32(a1, a3);
  const V b4 = UnpackLo32(a4, a6), b5 = UnpackHi32(a4, a6);
  const V b6 = UnpackLo32(a5, a7), b7 = UnpackHi32(a5, a7);
  r[0] = UnpackLo64(b0, b4);
  r[1] = UnpackHi64(b0, b4);
  r[2] = UnpackLo64(b1, b5);
  r[3] = UnpackHi64(b1, b5);
  r[4] = UnpackLo64(b2, b6);
  r[5] = UnpackHi64(b2, b6);
  r[6] = UnpackLo64(b3, b7);
  r[7] = UnpackHi64(b3, b7);
}

// (a * ka + b * kb + round) >> shift for eight 16-bit pairs (a[i], b[i]) in each half, as 16-bit
// values; k from Pair(ka, kb).
template <class V>
CORVANE_JPEG_INLINE V Products(V a, V b, V k, V round, int shift) {
  const V lo = Add32(Madd(UnpackLo16(a, b), k), round);
  const V hi = Add32(Madd(UnpackHi16(a, b), k), round);
  return Packs32(Srai32(lo, shift), Srai32(hi, shift));
}

}  // namespace
}  // namespace corvane

#endif  // CORVANE_JPEG_SSE2
