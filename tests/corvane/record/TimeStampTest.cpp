// The camera's time as text (the window's status line, the recorded stamp) and the stamp burnt
// into packed YUV pictures.
#include <gtest/gtest.h>

#include "corvane/core/CameraTime.h"
#include "corvane/record/TimeStamp.h"
#include "tests/corvane/record/RecordTestSupport.h"

namespace corvane::test {
namespace {

constexpr std::uint32_t kMarch7 = 1236434709;  // 2009-03-07 14:05:09 UTC

std::vector<std::uint8_t> Luma(const Bytes& yuv) {
  std::vector<std::uint8_t> y;
  for (std::size_t i = 0; i < yuv.size(); i += 3) y.push_back(yuv[i]);
  return y;
}

TEST(TimeText, CtimeFormAndFallback) {
  UseUtc();
  EXPECT_EQ(CtimeText(kMarch7), "Sat Mar  7 14:05:09 2009\n");
  EXPECT_EQ(CtimeText(1256552121u), "Mon Oct 26 10:15:21 2009\n");
  EXPECT_EQ(CtimeText(0u), "Thu Jan  1 00:00:00 1970\n");
  // A time the C library could not convert keeps the line's shape.
  EXPECT_EQ(CtimeText(static_cast<const std::tm*>(nullptr)), "??? ??? ?? ??:??:?? ????\n");
  std::string stamp;
  ASSERT_TRUE(StampText(kMarch7, stamp));
  EXPECT_EQ(stamp, "2009-03-07 14:05:09");
}

TEST(TimeStamp, BurnsTheTimeWhiteOnBlackIntoTheBottomRightCorner) {
  UseUtc();
  const int width = 200, height = 40;
  Bytes yuv(static_cast<std::size_t>(width) * height * 3, 0x55);
  StampTimestamp(yuv.data(), width, height, kMarch7);
  EXPECT_EQ(ReadStamp(Luma(yuv), width, height), "2009-03-07 14:05:09");
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &yuv[(static_cast<std::size_t>(y) * width + x) * 3];
      if (y >= height - 8 && x >= width - 152) {
        EXPECT_TRUE(p[0] == 0xFF || p[0] == 0x00) << x << "," << y;
        EXPECT_EQ(p[1], 0x80);
        EXPECT_EQ(p[2], 0x80);
      } else {
        ASSERT_EQ(p[0], 0x55) << "outside the stamp: " << x << "," << y;
      }
    }
  // The '4' of "14" is the twelfth character: its rows are the glyph's bit rows exactly.
  const std::uint8_t four[8] = {0x0C, 0x0C, 0x1C, 0x3C, 0x6C, 0x7E, 0x0C, 0x0C};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const int x = width - 152 + 8 * 12 + c;
      const int y = height - 8 + r;
      EXPECT_EQ(yuv[(static_cast<std::size_t>(y) * width + x) * 3], (four[r] >> (7 - c)) & 1 ? 0xFF : 0x00);
    }
}

TEST(TimeStamp, PicturesTooSmallForTheStampAreLeftAlone) {
  UseUtc();
  const struct {
    int width, height;
  } sizes[] = {{151, 40}, {200, 7}, {0, 0}};
  for (const auto& s : sizes) {
    Bytes yuv(static_cast<std::size_t>(s.width) * s.height * 3 + 3, 0x55);
    StampTimestamp(yuv.data(), s.width, s.height, kMarch7);
    for (std::uint8_t b : yuv) ASSERT_EQ(b, 0x55) << s.width << "x" << s.height;
  }
  // The smallest picture that takes it: exactly 152 x 8.
  Bytes yuv(152 * 8 * 3, 0x55);
  StampTimestamp(yuv.data(), 152, 8, kMarch7);
  EXPECT_EQ(ReadStamp(Luma(yuv), 152, 8), "2009-03-07 14:05:09");
}

}  // namespace
}  // namespace corvane::test
