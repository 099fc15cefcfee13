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

#if CORVANE_JPEG_SSE2
// Two 16-bit multipliers for pmaddwd, repeated over the register: a for the first input of each
// pair, b for the second.
CORVANE_JPEG_INLINE __m128i Sse2MultiplierPair(int a, int b) {
  return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(b) << 16) |
                                             (static_cast<uint32_t>(a) & 0xFFFF)));
}

// IdctBlock for blocks whose dequantised coefficients all lie in -1024..1023 (every block a real
// encoder writes at 8 bits); any other block is handed to IdctBlock.
void IdctBlockSse2(const JpegQuant16& q16, const uint32_t* quant, const int16_t* coefficients,
                   const uint8_t* limit, uint8_t* out, int stride);

// CYccConverter's row work. width is even and at least 16. out1/y1 are null for one row. Mirror:
// the row is stored right to left.
void ConvertRowsToBgrSse2(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                          const uint8_t* cr, uint8_t* out0, uint8_t* out1, int width, bool mirror);
void PackYuvRowSse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                    int width);
#endif

}  // namespace corvane
