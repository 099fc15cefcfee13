#include <gtest/gtest.h>

#include <cstdint>

#include "corvane/media/JpegIdct.h"
#include "corvane/media/JpegTables.h"

namespace {

// Hostile pictures can carry any 16-bit coefficient with any 8-bit quantisation value; the
// transform must stay defined (the sanitizers abort on signed overflow) and write only its block.
TEST(JpegIdct, ExtremeCoefficientsStayDefined) {
  const uint8_t* limit = corvane::BuildRangeLimitTable();
  uint32_t quant[64];
  for (uint32_t& q : quant) q = 255;
  const int16_t values[] = {32767, -32768};
  for (int pattern = 0; pattern < 4; ++pattern) {
    int16_t coef[64];
    for (int i = 0; i < 64; ++i) coef[i] = values[(pattern & 1) ? (i & 1) : ((i >> 3) + pattern) & 1];
    uint8_t out[10 * 8];
    for (uint8_t& b : out) b = 0xA5;
    corvane::IdctBlock(quant, coef, limit, out + 8, 8);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(out[i], 0xA5);
      EXPECT_EQ(out[72 + i], 0xA5);
    }
  }
}

TEST(JpegIdct, DcOnlyBlockIsFlat) {
  const uint8_t* limit = corvane::BuildRangeLimitTable();
  uint32_t quant[64];
  for (uint32_t& q : quant) q = 16;
  int16_t coef[64] = {};
  coef[0] = -20;  // -20 * 16 / 8 = -40 around the centre 128
  uint8_t out[64];
  corvane::IdctBlock(quant, coef, limit, out, 8);
  for (uint8_t b : out) EXPECT_EQ(b, 88);
}

TEST(JpegTables, RangeLimitLayout) {
  const uint8_t* limit = corvane::BuildRangeLimitTable();
  EXPECT_EQ(limit, corvane::BuildRangeLimitTable());
  EXPECT_EQ(limit[-256], 0);
  EXPECT_EQ(limit[-1], 0);
  EXPECT_EQ(limit[0], 0);
  EXPECT_EQ(limit[200], 200);
  EXPECT_EQ(limit[255], 255);
  EXPECT_EQ(limit[639], 255);
  EXPECT_EQ(limit[640], 0);
  EXPECT_EQ(limit[1023], 0);
  EXPECT_EQ(limit[1024], 0);
  EXPECT_EQ(limit[1151], 127);
}

TEST(JpegTables, BuiltInSegmentsAreTheStandardTables) {
  const uint8_t* p = corvane::BuiltInTableSegments();
  // DHT luma DC, luma AC, chroma DC, chroma AC, DQT 0, DQT 1: 33 + 183 + 33 + 183 + 69 + 69 bytes.
  const int offsets[] = {0, 33, 216, 249, 432, 501};
  const uint8_t ids[] = {0x00, 0x10, 0x01, 0x11, 0x00, 0x01};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(p[offsets[i]], 0xFF);
    EXPECT_EQ(p[offsets[i] + 1], i < 4 ? 0xC4 : 0xDB);
    EXPECT_EQ(p[offsets[i] + 4], ids[i]);
  }
  // Quality 75: the luma table's first row 8 6 5 8 12 20 26 31 (zig-zag positions 0,1,5,6,14,...).
  const uint8_t* luma = p + 432 + 5;
  EXPECT_EQ(luma[0], 8);
  EXPECT_EQ(luma[1], 6);
  EXPECT_EQ(luma[5], 5);
  EXPECT_EQ(luma[6], 8);
  EXPECT_EQ(luma[14], 12);
  const uint8_t* chroma = p + 501 + 5;
  EXPECT_EQ(chroma[0], 9);
  EXPECT_EQ(chroma[6], 24);
  EXPECT_EQ(chroma[63], 50);
}

}  // namespace
