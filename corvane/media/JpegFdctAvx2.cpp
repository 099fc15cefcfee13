// The encoder's forward DCT and quantisation on AVX2: two blocks at once, one in each half of the
// registers (steps in JpegFdctVector.h), with the samples of a macroblock gathered from packed
// YUV by byte shuffles. This source alone is compiled for AVX2; it runs only when the processor
// check allows.
#include "corvane/media/JpegSimd.h"

#if CORVANE_JPEG_AVX2

#include "corvane/media/JpegFdctVector.h"

namespace corvane {

namespace {

// Stores the quantised rows of both blocks and the positions of their non-zero coefficients.
CORVANE_JPEG_INLINE void StorePair(const V256 x[8], int16_t* a, int16_t* b, uint64_t nonzero[2]) {
  nonzero[0] = nonzero[1] = 0;
  for (int r = 0; r < 8; r += 2) {
    for (int i = r; i < r + 2; ++i) {
      _mm_storeu_si128(reinterpret_cast<V128*>(a) + i, _mm256_castsi256_si128(x[i]));
      _mm_storeu_si128(reinterpret_cast<V128*>(b) + i, _mm256_extracti128_si256(x[i], 1));
    }
    // Per half: rows r and r + 1 of its block, a byte per coefficient.
    const uint32_t zero = static_cast<uint32_t>(
        MoveMask8(Packs16(CmpEq16(x[r], Zero<V256>()), CmpEq16(x[r + 1], Zero<V256>()))));
    nonzero[0] |= static_cast<uint64_t>(~zero & 0xFFFF) << (8 * r);
    nonzero[1] |= static_cast<uint64_t>((~zero >> 16) & 0xFFFF) << (8 * r);
  }
}

// Byte-shuffle controls: each pair of bytes (b, -1) takes source byte b as a 16-bit sample; -1
// gives a zero byte.
#define CORVANE_SAMPLES(s0, s1, s2, s3, s4, s5, s6, s7) \
  s0, -1, s1, -1, s2, -1, s3, -1, s4, -1, s5, -1, s6, -1, s7, -1
constexpr int8_t kNone = -1;

// Eight luma samples of one row from 24 bytes: bytes 0..15 give samples 0..5 (bytes 0, 3, ..,
// 15), bytes 8..23 samples 6 and 7 (bytes 18 and 21).
alignas(32) const int8_t kLumaFirst[32] = {
    CORVANE_SAMPLES(0, 3, 6, 9, 12, 15, kNone, kNone),
    CORVANE_SAMPLES(0, 3, 6, 9, 12, 15, kNone, kNone)};
alignas(32) const int8_t kLumaSecond[32] = {
    CORVANE_SAMPLES(kNone, kNone, kNone, kNone, kNone, kNone, 10, 13),
    CORVANE_SAMPLES(kNone, kNone, kNone, kNone, kNone, kNone, 10, 13)};
// Eight Cb (low half) and Cr (high half) samples of one row from 48 bytes, taken as bytes 0..15,
// 16..31 and 32..47: Cb is byte 1 + 6i, Cr byte 2 + 6i.
alignas(32) const int8_t kChromaFirst[32] = {
    CORVANE_SAMPLES(1, 7, 13, kNone, kNone, kNone, kNone, kNone),
    CORVANE_SAMPLES(2, 8, 14, kNone, kNone, kNone, kNone, kNone)};
alignas(32) const int8_t kChromaSecond[32] = {
    CORVANE_SAMPLES(kNone, kNone, kNone, 3, 9, 15, kNone, kNone),
    CORVANE_SAMPLES(kNone, kNone, kNone, 4, 10, kNone, kNone, kNone)};
alignas(32) const int8_t kChromaThird[32] = {
    CORVANE_SAMPLES(kNone, kNone, kNone, kNone, kNone, kNone, 5, 11),
    CORVANE_SAMPLES(kNone, kNone, kNone, kNone, kNone, 0, 6, 12)};
#undef CORVANE_SAMPLES

CORVANE_JPEG_INLINE V256 Control(const int8_t* c) {
  return _mm256_load_si256(reinterpret_cast<const V256*>(c));
}

CORVANE_JPEG_INLINE V256 Halves(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const V128*>(low))),
      _mm_loadu_si128(reinterpret_cast<const V128*>(high)), 1);
}

CORVANE_JPEG_INLINE V256 Both(const uint8_t* p) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const V128*>(p)));
}

// Two luma blocks side by side (16 pixels of 8 rows from row), as samples minus 128.
CORVANE_JPEG_INLINE void GatherLuma(const uint8_t* row, size_t rowBytes, V256 x[8]) {
  const V256 first = Control(kLumaFirst), second = Control(kLumaSecond);
  const V256 centre = Splat16<V256>(128);
  for (int j = 0; j < 8; ++j, row += rowBytes) {
    const V256 a = _mm256_shuffle_epi8(Halves(row, row + 24), first);
    const V256 b = _mm256_shuffle_epi8(Halves(row + 8, row + 32), second);
    x[j] = Sub16(Or(a, b), centre);
  }
}

// The Cb and Cr blocks (every other pixel of every other row), as samples minus 128.
CORVANE_JPEG_INLINE void GatherChroma(const uint8_t* row, size_t rowBytes, V256 x[8]) {
  const V256 first = Control(kChromaFirst), second = Control(kChromaSecond);
  const V256 third = Control(kChromaThird);
  const V256 centre = Splat16<V256>(128);
  for (int j = 0; j < 8; ++j, row += 2 * rowBytes) {
    const V256 a = _mm256_shuffle_epi8(Both(row), first);
    const V256 b = _mm256_shuffle_epi8(Both(row + 16), second);
    const V256 c = _mm256_shuffle_epi8(Both(row + 32), third);
    x[j] = Sub16(Or(Or(a, b), c), centre);
  }
}

}  // namespace

void ForwardDctQuantizePairAvx2(const int16_t* a, const int16_t* b, const JpegDivisors16& divisors,
                                int16_t* quantisedA, int16_t* quantisedB, uint64_t nonzero[2]) {
  V256 x[8];
  for (int r = 0; r < 8; ++r)
    x[r] = Halves(reinterpret_cast<const uint8_t*>(a + 8 * r),
                  reinterpret_cast<const uint8_t*>(b + 8 * r));
  FdctQuantise(x, divisors);
  StorePair(x, quantisedA, quantisedB, nonzero);
}

void TransformMacroblockAvx2(const uint8_t* origin, size_t rowBytes, const JpegDivisors16& luma,
                             const JpegDivisors16& chroma, int16_t quantised[6][64],
                             uint64_t nonzero[6]) {
  V256 x[8];
  for (int half = 0; half < 2; ++half) {
    GatherLuma(origin + 8 * half * rowBytes, rowBytes, x);
    FdctQuantise(x, luma);
    StorePair(x, quantised[2 * half], quantised[2 * half + 1], nonzero + 2 * half);
  }
  GatherChroma(origin, rowBytes, x);
  FdctQuantise(x, chroma);
  StorePair(x, quantised[4], quantised[5], nonzero + 4);
}

}  // namespace corvane

#endif  // CORVANE_JPEG_AVX2
