/*
 * Turns one block of quantised coefficients into 8 x 8 samples with a separable fixed-point
 * transform. IdctBlock picks one of four Idct instantiations from the occupied mask; each
 * dequantises and transforms the columns into a work area, then transforms its rows into the
 * output. Both passes share Transform and take a shortcut where only the first input is non-zero.
 * The column pass keeps two extra fraction bits, which the row pass removes in its final shift.
 */
#include "corvane/media/JpegIdct.h"

namespace corvane {

namespace {

// The FIX constants are scaled by 2^13 and rounded: 0.541196100 * 8192 gives 4433.
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

constexpr int64_t FIX_0_298631336 = 2446;
constexpr int64_t FIX_0_390180644 = 3196;
constexpr int64_t FIX_0_541196100 = 4433;
constexpr int64_t FIX_0_765366865 = 6270;
constexpr int64_t FIX_0_899976223 = 7373;
constexpr int64_t FIX_1_175875602 = 9633;
constexpr int64_t FIX_1_501321110 = 12299;
constexpr int64_t FIX_1_847759065 = 15137;
constexpr int64_t FIX_1_961570560 = 16069;
constexpr int64_t FIX_2_053119869 = 16819;
constexpr int64_t FIX_2_562915447 = 20995;
constexpr int64_t FIX_3_072711026 = 25172;

// Arithmetic shift with rounding.
inline int64_t Descale(int64_t x, int n) { return (x + (int64_t{1} << (n - 1))) >> n; }

// One 8-point inverse transform; each output is descaled by `shift` and handed to store(i, v).
// With kHalf the inputs 4..7 are known to be zero and the compiler drops their terms, which
// changes no result.
template <bool kHalf, class Store>
inline void Transform(int64_t x0, int64_t x1, int64_t x2, int64_t x3, int64_t x4, int64_t x5,
                      int64_t x6, int64_t x7, int shift, Store store) {
  if (kHalf) x4 = x5 = x6 = x7 = 0;
  int64_t z1 = (x2 + x6) * FIX_0_541196100;
  int64_t tmp2 = z1 + x6 * -FIX_1_847759065;
  int64_t tmp3 = z1 + x2 * FIX_0_765366865;
  // A multiplication, because left-shifting a negative value is undefined before C++20.
  int64_t tmp0 = (x0 + x4) * (1 << kConstBits);
  int64_t tmp1 = (x0 - x4) * (1 << kConstBits);
  const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
  const int64_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

  z1 = x7 + x1;
  int64_t z2 = x5 + x3;
  int64_t z3 = x7 + x3;
  int64_t z4 = x5 + x1;
  // This product is shared by z3 and z4, which saves a multiplication in the odd part.
  const int64_t z5 = (z3 + z4) * FIX_1_175875602;
  tmp0 = x7 * FIX_0_298631336;
  tmp1 = x5 * FIX_2_053119869;
  tmp2 = x3 * FIX_3_072711026;
  tmp3 = x1 * FIX_1_501321110;
  z1 *= -FIX_0_899976223;
  z2 *= -FIX_2_562915447;
  z3 = z3 * -FIX_1_961570560 + z5;
  z4 = z4 * -FIX_0_390180644 + z5;
  tmp0 += z1 + z3;
  tmp1 += z2 + z4;
  tmp2 += z2 + z3;
  tmp3 += z1 + z4;

  // Outputs i and 7 - i use the same even and odd sums; only the sign of the odd sum differs.
  store(0, Descale(tmp10 + tmp3, shift));
  store(7, Descale(tmp10 - tmp3, shift));
  store(1, Descale(tmp11 + tmp2, shift));
  store(6, Descale(tmp11 - tmp2, shift));
  store(2, Descale(tmp12 + tmp1, shift));
  store(5, Descale(tmp12 - tmp1, shift));
  store(3, Descale(tmp13 + tmp0, shift));
  store(4, Descale(tmp13 - tmp0, shift));
}

// kHalfRows: coefficient rows 4..7 are zero; kHalfCols: coefficient columns 4..7 are zero.
template <bool kHalfRows, bool kHalfCols>
void Idct(const uint32_t* quant, const int16_t* in, const uint8_t* limit, uint8_t* out,
          int stride) {
  int32_t ws[64];
  const uint8_t* range = limit + 128;

  // Pass 1: columns into the work area, scaled up by 2^kPass1Bits.
  for (int col = 0; col < 8; ++col) {
    const int16_t* c = in + col;
    const uint32_t* q = quant + col;
    int32_t* w = ws + col;
    // With only c[0] left, all eight outputs equal it times 4, exactly what the full transform
    // gives: x * 2^13 descaled by 11. A coefficient of 5 with quantiser 16 stores 320 down the
    // column. Under kHalfCols the right-hand columns are not even tested, so the caller's claim
    // must be true.
    if ((kHalfCols && col >= 4) ||
        (c[8] == 0 && c[16] == 0 && c[24] == 0 && (kHalfRows || (c[32] == 0 && c[40] == 0 &&
                                                                 c[48] == 0 && c[56] == 0)))) {
      const int32_t dc = static_cast<int32_t>(int64_t{c[0]} * q[0] * 4);
      for (int r = 0; r < 8; ++r) w[8 * r] = dc;
      continue;
    }
    Transform<kHalfRows>(int64_t{c[0]} * q[0], int64_t{c[8]} * q[8], int64_t{c[16]} * q[16],
                         int64_t{c[24]} * q[24], kHalfRows ? 0 : int64_t{c[32]} * q[32],
                         kHalfRows ? 0 : int64_t{c[40]} * q[40],
                         kHalfRows ? 0 : int64_t{c[48]} * q[48],
                         kHalfRows ? 0 : int64_t{c[56]} * q[56], kConstBits - kPass1Bits,
                         [w](int i, int64_t v) { w[8 * i] = static_cast<int32_t>(v); });
  }

  // Pass 2: rows, descaled by the pass-1 factor and the DCT's factor 8, clamped by table.
  for (int row = 0; row < 8; ++row, out += stride) {
    const int32_t* w = ws + 8 * row;
    // The same shortcut for a row: (w * 2^13 + 2^17) >> 18 equals (w + 16) >> 5, so the result
    // matches the full transform. A work value of 320 gives 10 and, through the 128 offset in
    // range, sample 138.
    if (w[1] == 0 && w[2] == 0 && w[3] == 0 &&
        (kHalfCols || (w[4] == 0 && w[5] == 0 && w[6] == 0 && w[7] == 0))) {
      const uint8_t v = range[Descale(w[0], kPass1Bits + 3) & 0x3FF];
      for (int i = 0; i < 8; ++i) out[i] = v;
      continue;
    }
    Transform<kHalfCols>(w[0], w[1], w[2], w[3], kHalfCols ? 0 : w[4], kHalfCols ? 0 : w[5],
                         kHalfCols ? 0 : w[6], kHalfCols ? 0 : w[7],
                         kConstBits + kPass1Bits + 3,
                         [out, range](int i, int64_t v) { out[i] = range[v & 0x3FF]; });
  }
}

}  // namespace

void IdctBlock(const uint32_t* quant, const int16_t* coefficients, const uint8_t* limit,
               uint8_t* out, int stride, int occupied) {
  // A natural position is row * 8 + column, so bit 5 marks rows 4..7 and bit 2 columns 4..7.
  // Position 10 (row 1, column 2) sets neither, whereas 12 (row 1, column 4) sets bit 2 and rules
  // out halfCols. A mask that misses a non-zero coefficient there makes the transform drop it
  // silently.
  const bool halfRows = (occupied & kIdctLowerRows) == 0;
  const bool halfCols = (occupied & kIdctRightColumns) == 0;
  if (halfRows && halfCols)
    Idct<true, true>(quant, coefficients, limit, out, stride);
  else if (halfRows)
    Idct<true, false>(quant, coefficients, limit, out, stride);
  else if (halfCols)
    Idct<false, true>(quant, coefficients, limit, out, stride);
  else
    Idct<false, false>(quant, coefficients, limit, out, stride);
}

}  // namespace corvane
