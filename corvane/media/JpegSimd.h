// The x86 vector (SSE2) kernels of the JPEG coders. Each gives exactly the result of its portable
// counterpart for every input; JpegCodePath chooses between them.
#pragma once

#include <cstddef>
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

#if CORVANE_JPEG_AVX2
// The same for width at least 32.
void ConvertRowsToBgrAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                          const uint8_t* cr, uint8_t* out0, uint8_t* out1, int width, bool mirror);
void PackYuvRowAvx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                    int width);
#endif

// The encoder's forward DCT and quantisation of one block: samples (natural order, each sample
// minus 128) to quantised coefficients (natural order), the numbers the portable encoder computes.
// The result has bit n set when coefficient n (natural order) is not 0.
uint64_t ForwardDctQuantizeSse2(const int16_t* samples, const JpegDivisors16& divisors,
                                int16_t* quantised);

#if CORVANE_JPEG_AVX2
// ForwardDctQuantizeSse2 for two blocks with the same divisors.
void ForwardDctQuantizePairAvx2(const int16_t* a, const int16_t* b, const JpegDivisors16& divisors,
                                int16_t* quantisedA, int16_t* quantisedB, uint64_t nonzero[2]);
// A macroblock that lies wholly inside a packed YUV picture (origin: its top-left pixel, rows
// rowBytes apart), gathered and transformed: blocks Y top left, top right, bottom left, bottom
// right, then Cb and Cr from the top-left pixel of each 2 x 2 square.
void TransformMacroblockAvx2(const uint8_t* origin, size_t rowBytes, const JpegDivisors16& luma,
                             const JpegDivisors16& chroma, int16_t quantised[6][64],
                             uint64_t nonzero[6]);
#endif
#endif

}  // namespace corvane
