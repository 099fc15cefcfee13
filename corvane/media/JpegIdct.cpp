#include "corvane/media/JpegIdct.h"

namespace corvane {

namespace {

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

// Arithmetic shift with rounding; multiplication instead of left shifts keeps negative values
// well defined.
inline int64_t Descale(int64_t x, int n) { return (x + (int64_t{1} << (n - 1))) >> n; }

}  // namespace

void IdctBlock(const uint32_t* quant, const int16_t* in, const uint8_t* limit, uint8_t* out,
               int stride) {
  int32_t ws[64];
  const uint8_t* range = limit + 128;

  // Pass 1: columns into the work area, scaled up by 2^kPass1Bits.
  for (int col = 0; col < 8; ++col) {
    const int16_t* c = in + col;
    const uint32_t* q = quant + col;
    int32_t* w = ws + col;
    if (c[8] == 0 && c[16] == 0 && c[24] == 0 && c[32] == 0 && c[40] == 0 && c[48] == 0 &&
        c[56] == 0) {
      const int32_t dc = static_cast<int32_t>(int64_t{c[0]} * q[0] * 4);
      for (int r = 0; r < 8; ++r) w[8 * r] = dc;
      continue;
    }
    int64_t z2 = int64_t{c[16]} * q[16];
    int64_t z3 = int64_t{c[48]} * q[48];
    int64_t z1 = (z2 + z3) * FIX_0_541196100;
    int64_t tmp2 = z1 + z3 * -FIX_1_847759065;
    int64_t tmp3 = z1 + z2 * FIX_0_765366865;
    z2 = int64_t{c[0]} * q[0];
    z3 = int64_t{c[32]} * q[32];
    int64_t tmp0 = (z2 + z3) * (1 << kConstBits);
    int64_t tmp1 = (z2 - z3) * (1 << kConstBits);
    const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const int64_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

    tmp0 = int64_t{c[56]} * q[56];
    tmp1 = int64_t{c[40]} * q[40];
    tmp2 = int64_t{c[24]} * q[24];
    tmp3 = int64_t{c[8]} * q[8];
    z1 = tmp0 + tmp3;
    z2 = tmp1 + tmp2;
    z3 = tmp0 + tmp2;
    int64_t z4 = tmp1 + tmp3;
    const int64_t z5 = (z3 + z4) * FIX_1_175875602;
    tmp0 *= FIX_0_298631336;
    tmp1 *= FIX_2_053119869;
    tmp2 *= FIX_3_072711026;
    tmp3 *= FIX_1_501321110;
    z1 *= -FIX_0_899976223;
    z2 *= -FIX_2_562915447;
    z3 = z3 * -FIX_1_961570560 + z5;
    z4 = z4 * -FIX_0_390180644 + z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;

    constexpr int s = kConstBits - kPass1Bits;
    w[0] = static_cast<int32_t>(Descale(tmp10 + tmp3, s));
    w[56] = static_cast<int32_t>(Descale(tmp10 - tmp3, s));
    w[8] = static_cast<int32_t>(Descale(tmp11 + tmp2, s));
    w[48] = static_cast<int32_t>(Descale(tmp11 - tmp2, s));
    w[16] = static_cast<int32_t>(Descale(tmp12 + tmp1, s));
    w[40] = static_cast<int32_t>(Descale(tmp12 - tmp1, s));
    w[24] = static_cast<int32_t>(Descale(tmp13 + tmp0, s));
    w[32] = static_cast<int32_t>(Descale(tmp13 - tmp0, s));
  }

  // Pass 2: rows, descaled by the pass-1 factor and the DCT's factor 8, clamped by table.
  for (int row = 0; row < 8; ++row, out += stride) {
    const int32_t* w = ws + 8 * row;
    if (w[1] == 0 && w[2] == 0 && w[3] == 0 && w[4] == 0 && w[5] == 0 && w[6] == 0 && w[7] == 0) {
      const uint8_t v = range[Descale(w[0], kPass1Bits + 3) & 0x3FF];
      for (int i = 0; i < 8; ++i) out[i] = v;
      continue;
    }
    int64_t z2 = w[2];
    int64_t z3 = w[6];
    int64_t z1 = (z2 + z3) * FIX_0_541196100;
    int64_t tmp2 = z1 + z3 * -FIX_1_847759065;
    int64_t tmp3 = z1 + z2 * FIX_0_765366865;
    int64_t tmp0 = (int64_t{w[0]} + w[4]) * (1 << kConstBits);
    int64_t tmp1 = (int64_t{w[0]} - w[4]) * (1 << kConstBits);
    const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const int64_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

    tmp0 = w[7];
    tmp1 = w[5];
    tmp2 = w[3];
    tmp3 = w[1];
    z1 = tmp0 + tmp3;
    z2 = tmp1 + tmp2;
    z3 = tmp0 + tmp2;
    int64_t z4 = tmp1 + tmp3;
    const int64_t z5 = (z3 + z4) * FIX_1_175875602;
    tmp0 *= FIX_0_298631336;
    tmp1 *= FIX_2_053119869;
    tmp2 *= FIX_3_072711026;
    tmp3 *= FIX_1_501321110;
    z1 *= -FIX_0_899976223;
    z2 *= -FIX_2_562915447;
    z3 = z3 * -FIX_1_961570560 + z5;
    z4 = z4 * -FIX_0_390180644 + z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;

    constexpr int s = kConstBits + kPass1Bits + 3;
    out[0] = range[Descale(tmp10 + tmp3, s) & 0x3FF];
    out[7] = range[Descale(tmp10 - tmp3, s) & 0x3FF];
    out[1] = range[Descale(tmp11 + tmp2, s) & 0x3FF];
    out[6] = range[Descale(tmp11 - tmp2, s) & 0x3FF];
    out[2] = range[Descale(tmp12 + tmp1, s) & 0x3FF];
    out[5] = range[Descale(tmp12 - tmp1, s) & 0x3FF];
    out[3] = range[Descale(tmp13 + tmp0, s) & 0x3FF];
    out[4] = range[Descale(tmp13 - tmp0, s) & 0x3FF];
  }
}

}  // namespace corvane
