// The x86 vector (SSE2) kernels of the JPEG coders. Each gives exactly the result of its portable
// counterpart for every input; JpegCodePath chooses between them.
#pragma once

#include <cstdint>

#if defined(__SSE2__) && !defined(CORVANE_JPEG_NO_SIMD)
#define CORVANE_JPEG_SSE2 1
#include <emmintrin.h>
#else
#define CORVANE_JPEG_SSE2 0
#endif

// The AVX2 kernels: x86_64 with GCC or Clang, whose run-time processor check they need. Their
// sources are compiled for AVX2; nothing else is.
#if CORVANE_JPEG_SSE2 && defined(__x86_64__) && defined(__GNUC__)
#define CORVANE_JPEG_AVX2 1
#else
#define CORVANE_JPEG_AVX2 0
#endif

// Inner-loop helpers that must be inlined for speed (the compiler's own choice often is not to).
#if defined(__GNUC__)
#define CORVANE_JPEG_INLINE inline __attribute__((always_inline))
#else
#define CORVANE_JPEG_INLINE inline
#endif

namespace corvane {

constexpr bool kJpegHaveSse2 = CORVANE_JPEG_SSE2 != 0;

// A quantisation table in the vector inverse DCT's form, natural order: the values as 16-bit
// numbers, and each value times 128, with which the transform checks that a block stays inside
// the range its 16-bit arithmetic computes exactly.
struct alignas(16) JpegQuant16 {
  int16_t value[64];
  int16_t guard[64];
};
void MakeJpegQuant16(const uint32_t* quant, JpegQuant16& out);

// The encoder's divisors (quantisation value * 8, natural order) in the vector quantiser's form.
// For t < 2^14, t / d (rounded down) is ((t * reciprocal) >> 16) * scale >> 16 with
// reciprocal = ceil(2^(14 + l) / d) and scale = 2^(18 - l), where 2^(l - 1) < d <= 2^l: the
// reciprocal satisfies 2^(14 + l) <= reciprocal * d <= 2^(14 + l) + 2^l, which makes the first
// product exact (Granlund and Montgomery, "Division by invariant integers using
// multiplication", theorem 4.2), and the second is a shift right by l - 2.
struct alignas(16) JpegDivisors16 {
  uint16_t half[64];  // d / 2, added before dividing
  uint16_t reciprocal[64];
  uint16_t scale[64];
};
// divisors: 64 values of 8 to 2040.
void MakeJpegDivisors16(const int32_t* divisors, JpegDivisors16& out);

#if CORVANE_JPEG_SSE2
// Two 16-bit multipliers for pmaddwd, repeated over the register: a for the first input of each
// pair, b for the second.
CORVANE_JPEG_INLINE __m128i Sse2MultiplierPair(int a, int b) {
  return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(b) << 16) |
                                             (static_cast<uint32_t>(a) & 0xFFFF)));
}

// Transposes eight rows of eight 16-bit values in place.
CORVANE_JPEG_INLINE void Sse2Transpose8x16(__m128i r[8]) {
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

// IdctBlock for blocks whose dequantised coefficients all lie in -1024..1023 (every block a real
// encoder writes at 8 bits); any other block is handed to IdctBlock.
void IdctBlockSse2(const JpegQuant16& q16, const uint32_t* quant, const int16_t* coefficients,
                   const uint8_t* limit, uint8_t* out, int stride);

#if CORVANE_JPEG_AVX2
// One block for the inverse DCT: its coefficients (natural order), tables and output.
struct JpegIdctJob {
  const JpegQuant16* q16;
  const uint32_t* quant;
  const int16_t* coefficients;
  uint8_t* out;
  int stride;
};
// IdctBlockSse2 for two blocks at once.
void IdctBlockPairAvx2(const JpegIdctJob& a, const JpegIdctJob& b, const uint8_t* limit);
#endif

// CYccConverter's row work. width is even and at least 16. out1/y1 are null for one row. Mirror:
// the row is stored right to left.
void ConvertRowsToBgrSse2(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                          const uint8_t* cr, uint8_t* out0, uint8_t* out1, int width, bool mirror);
void PackYuvRowSse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                    int width);

// The encoder's forward DCT and quantisation of one block: samples (natural order, each sample
// minus 128) to quantised coefficients (natural order), the numbers the portable encoder computes.
void ForwardDctQuantizeSse2(const int16_t* samples, const JpegDivisors16& divisors,
                            int16_t* quantised);
#endif

}  // namespace corvane
