/*
 * Pins down how the JPEG bit reader turns bytes into bits, each test running a fresh reader over a
 * small buffer. With header_mode set, bytes come out as they are; with it at 0, stuffed zeros
 * vanish and a marker halts the data, leaving zero bits until it is cleared. Past the end of the
 * input the reader supplies an FF D9 end marker, then zeros.
 */
#include <gtest/gtest.h>

#include <vector>

#include "corvane/media/JpegBitStream.h"

using corvane::CJpegBitStream;

namespace {

std::vector<uint32_t> ReadBytes(CJpegBitStream& s, int count) {
  std::vector<uint32_t> out;
  for (int i = 0; i < count; ++i) out.push_back(s.GetBits(8));
  return out;
}

// The 8-bit read straddles both bytes: 0x12 0x34 splits into 1, 23 and 4. Without an 0xFF in the
// data the two modes must agree.
TEST(JpegBitStream, BitsComeMostSignificantFirstInBothModes) {
  const uint8_t data[] = {0x12, 0x34};
  for (uint8_t headerMode : {1, 0}) {
    CJpegBitStream s(data, sizeof data);
    s.header_mode = headerMode;
    EXPECT_EQ(s.GetBits(4), 0x1u);
    EXPECT_EQ(s.GetBits(8), 0x23u);
    EXPECT_EQ(s.GetBits(4), 0x4u);
  }
}

TEST(JpegBitStream, EntropyModeUndoesStuffing) {
  const uint8_t data[] = {0xFF, 0x00, 0x80};
  CJpegBitStream s(data, sizeof data);
  s.header_mode = 0;
  EXPECT_EQ(s.GetBits(8), 0xFFu);
  EXPECT_EQ(s.GetBits(8), 0x80u);
}

TEST(JpegBitStream, EntropyModeStopsAtMarkerUntilCleared) {
  // The first 0xFF is only fill before the marker FF D3.
  const uint8_t data[] = {0xA5, 0xFF, 0xFF, 0xD3, 0x7E};
  CJpegBitStream s(data, sizeof data);
  s.header_mode = 0;
  EXPECT_EQ(s.GetBits(8), 0xA5u);
  EXPECT_EQ(s.GetBits(15), 0u);
  EXPECT_EQ(s.marker, 0xD3);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.GetBits(16), 0u);
  // After the marker is cleared the bytes behind it are read.
  s.ClearMarker();
  // The reads so far took 183 bits, not a whole number of bytes, so leftover filler bits must go
  // before 0x7E can be read aligned.
  s.bit_count = 0;
  EXPECT_EQ(s.GetBits(8), 0x7Eu);
}

TEST(JpegBitStream, HeaderModeReadsPlainCountedBytes) {
  // Marker segments carry no stuffing: 0xFF bytes inside them are ordinary values.
  struct Case {
    uint8_t marker;
    std::vector<uint8_t> bytes;
  } cases[] = {{0x00, {0x01, 0xFF, 0x00, 0x02}},
               {0x00, {0xFF, 0xFF, 0xC4}},
               {0xDA, {0x00, 0xFF, 0x00}},
               {0xDB, {0xFF, 0x10}}};
  for (const Case& c : cases) {
    CJpegBitStream s(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    // A marker already set must neither stop header reads nor be changed by them.
    s.marker = c.marker;
    const std::vector<uint32_t> got = ReadBytes(s, static_cast<int>(c.bytes.size()));
    EXPECT_EQ(got, std::vector<uint32_t>(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(s.marker, c.marker);
  }
}

TEST(JpegBitStream, ShortPictureGetsEndMarkerAppended) {
  const uint8_t data[] = {0x01, 0x02, 0x03};
  CJpegBitStream s(data, sizeof data);
  EXPECT_EQ(ReadBytes(s, 5), (std::vector<uint32_t>{0x01, 0x02, 0x03, 0xFF, 0xD9}));
  EXPECT_TRUE(s.Exhausted());
  EXPECT_EQ(s.GetBits(8), 0u);
  EXPECT_EQ(s.end_flag, 1);
}

TEST(JpegBitStream, PictureOfWholeRefillsGetsEndMarkerFromEmptyRefill) {
  // The data ends exactly on a refill boundary, so only a further refill, which finds nothing, can
  // reveal the end.
  std::vector<uint8_t> data(2 * CJpegBitStream::kRefillSize, 0x11);
  CJpegBitStream s(data.data(), static_cast<uint32_t>(data.size()));
  for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(s.GetBits(8), 0x11u) << i;
  EXPECT_EQ(s.end_flag, 0);
  EXPECT_EQ(ReadBytes(s, 2), (std::vector<uint32_t>{0xFF, 0xD9}));
  EXPECT_TRUE(s.Exhausted());
}

TEST(JpegBitStream, StuffingAndMarkersAcrossRefillBoundary) {
  // Puts the 0xFF last in the first refill and its stuffed 0x00 first in the next.
  std::vector<uint8_t> data(CJpegBitStream::kRefillSize - 1, 0x22);
  data.insert(data.end(), {0xFF, 0x00, 0x33, 0xFF, 0xD5});
  CJpegBitStream s(data.data(), static_cast<uint32_t>(data.size()));
  s.header_mode = 0;
  for (int i = 0; i < CJpegBitStream::kRefillSize - 1; ++i) ASSERT_EQ(s.GetBits(8), 0x22u);
  EXPECT_EQ(s.GetBits(8), 0xFFu);
  EXPECT_EQ(s.GetBits(8), 0x33u);
  EXPECT_EQ(s.GetBits(8), 0u);
  EXPECT_EQ(s.marker, 0xD5);
}

TEST(JpegBitStream, AlignToByteDropsRestOfPartByte) {
  const uint8_t data[] = {0xE7, 0x5A};
  CJpegBitStream s(data, sizeof data);
  // 0xE7 is 11100111: the top three bits give 7, and aligning drops the remaining 00111.
  EXPECT_EQ(s.GetBits(3), 0x7u);
  s.AlignToByte();
  EXPECT_EQ(s.GetBits(8), 0x5Au);
}

TEST(JpegBitStream, EmptyOrNullPictureIsOnlyTheEndMarker) {
  // A null pointer counts as empty whatever length is passed.
  CJpegBitStream s(nullptr, 100);
  EXPECT_EQ(ReadBytes(s, 2), (std::vector<uint32_t>{0xFF, 0xD9}));
  EXPECT_TRUE(s.Exhausted());
}

}  // namespace
