/*
 * Checks the JPEG encoder on exact bytes for flat grey pictures, restart markers, chroma sampling,
 * output limits, bad arguments and picture quality. Most tests build a packed Y, Cb, Cr picture,
 * pass it through Encode and then look at the stream's bytes or at the pixels decoded from it.
 * Fixed offsets such as 572 and 611 hold because the header has the same length for every picture
 * size. Quality is judged through the project's own decoder and, outside Windows, through djpeg
 * where it is installed, so an error that encoder and decoder share can still show.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "JpegTestSupport.h"
#include "corvane/media/JpegEncoder.h"
#include "corvane/media/JpegFrame.h"

using namespace jpegtest;
using corvane::EncodeJpegFrame;

namespace {

// Returns the stream cut to its real length, or an empty vector when the encoder refuses. The
// default capacity of 4 MiB is ample for the sizes used here.
Bytes Encode(const Bytes& yuv, int width, int height, int capacity = 4 << 20) {
  Bytes out(capacity);
  const int n = EncodeJpegFrame(yuv.data(), 0, out.data(), width, height, capacity);
  out.resize(n > 0 ? n : 0);
  return out;
}

// The value 128 becomes 0 after the level shift, so every coefficient is zero and the expected
// stream can be worked out by hand.
Bytes Grey(int width, int height) { return Bytes(static_cast<size_t>(width) * height * 3, 128); }

std::vector<uint8_t> RestartNumbers(const Bytes& jpg) {
  std::vector<uint8_t> out;
  // The search starts after the header so that table bytes are not taken for markers. In the scan
  // a data byte 0xFF is followed by 0x00, so the pairs found are real restart markers.
  for (size_t i = corvane::kJpegEncoderHeaderSize; i + 1 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && jpg[i + 1] >= 0xD0 && jpg[i + 1] <= 0xD7) out.push_back(jpg[i + 1] - 0xD0);
  return out;
}

// Decodes with our decoder; returns the packed YUV picture (top row first).
Bytes DecodeYuv(const Bytes& jpg, uint16_t& w, uint16_t& h) {
  // Both pointers start as null, so the two frees hold after a failure as well, and the caller
  // then gets an empty vector.
  uint8_t *bgr = nullptr, *yuv = nullptr;
  Bytes out;
  if (corvane::DecodeJpegFrameYuv(jpg.data(), static_cast<uint32_t>(jpg.size()), &bgr, &yuv, &w,
                                  &h, false, false))
    out.assign(yuv, yuv + static_cast<size_t>(w) * h * 3);
  corvane::FreeJpegImage(bgr);
  corvane::FreeJpegImage(yuv);
  return out;
}

// Luma PSNR between two packed YUV pictures of the same width, over width x height pixels.
double LumaPsnr(const Bytes& a, const Bytes& b, int width, int height, int strideA, int strideB) {
  // Strides are in pixels, not bytes, and may differ between the pictures, since a decoded picture
  // can be wider than its source.
  Bytes ya, yb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      ya.push_back(a[(static_cast<size_t>(y) * strideA + x) * 3]);
      yb.push_back(b[(static_cast<size_t>(y) * strideB + x) * 3]);
    }
  return Psnr(ya.data(), yb.data(), ya.size());
}

TEST(JpegEncoder, GreyMacroblockStreams) {
  const Bytes header = Encode(Grey(16, 16), 16, 16);
  // The 617 bytes are 611 of header, 4 of scan data and 2 of end marker.
  ASSERT_EQ(header.size(), 617u);
  // Quality-70 luma table in zig-zag order: 16, 11, 12, 14, 12, 10 scaled by 0.6.
  const uint8_t start[] = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 67, 0x00, 10, 7, 7, 8, 7, 6};
  // The length 67 is 2 bytes for itself, 1 for the table id and 64 values. Scaled entries are
  // rounded: 16 gives 9.6 and so 10, 11 gives 6.6 and so 7, and 14 gives 8.4 and so 8.
  EXPECT_TRUE(std::equal(std::begin(start), std::end(start), header.begin()));
  EXPECT_EQ(Bytes(header.begin() + 572, header.begin() + 591),
            (Bytes{0xFF, 0xC0, 0, 17, 8, 0, 16, 0, 16, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
  // The restart interval is two macroblocks, written even for a picture that has only one.
  EXPECT_EQ(Bytes(header.begin() + 591, header.begin() + 597), (Bytes{0xFF, 0xDD, 0, 4, 0, 2}));
  // A grey luma block codes as 00 for no DC change and 1010 for end of block. Four of them fill 24
  // bits, 28 A2 8A. The two chroma blocks take 00 and 00 each, which gives the last byte 00, so no
  // padding bits are needed.
  EXPECT_EQ(Bytes(header.begin() + 611, header.end()), (Bytes{0x28, 0xA2, 0x8A, 0x00, 0xFF, 0xD9}));

  const Bytes two = Encode(Grey(32, 16), 32, 16);
  EXPECT_EQ(two.size(), 621u);
  EXPECT_EQ(Bytes(two.begin() + 611, two.end()),
            (Bytes{0x28, 0xA2, 0x8A, 0x00, 0x28, 0xA2, 0x8A, 0x00, 0xFF, 0xD9}));
  // A third macroblock starts a new interval, so RST0 comes before it: 611 + 8 + 2 + 4 + 2 = 627
  // bytes.
  const Bytes three = Encode(Grey(48, 16), 48, 16);
  EXPECT_EQ(three.size(), 627u);
  EXPECT_EQ(Bytes(three.begin() + 611, three.end()),
            (Bytes{0x28, 0xA2, 0x8A, 0x00, 0x28, 0xA2, 0x8A, 0x00, 0xFF, 0xD0, 0x28, 0xA2, 0x8A,
                   0x00, 0xFF, 0xD9}));
}

TEST(JpegEncoder, RestartMarkerAfterEveryTwoMacroblocksButTheLast) {
  // 320 x 240 has 20 x 15 = 300 macroblocks, so 150 intervals and 149 markers, the last numbered
  // 148 % 8 = 4. 176 x 144 has 99 macroblocks, so 50 intervals, the last holding a single one, and
  // 49 markers ending with 48 % 8 = 0.
  const struct {
    int width, height;
    size_t markers;
    uint8_t lastNumber;
  } cases[] = {{320, 240, 149, 4}, {176, 144, 49, 0}};
  for (const auto& c : cases) {
    const Bytes jpg = Encode(CameraYuv(c.width, c.height, 1), c.width, c.height);
    const std::vector<uint8_t> numbers = RestartNumbers(jpg);
    ASSERT_EQ(numbers.size(), c.markers);
    for (size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], i % 8);
    EXPECT_EQ(numbers.back(), c.lastNumber);
    EXPECT_EQ(jpg[jpg.size() - 2], 0xFF);
    EXPECT_EQ(jpg[jpg.size() - 1], 0xD9);
  }
}

TEST(JpegEncoder, ChromaComesFromEvenPixelsOnly) {
  Bytes yuv = CameraYuv(64, 32, 2);
  const Bytes before = Encode(yuv, 64, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      if ((x & 1) || (y & 1)) {
        // XOR with a non-zero constant changes every byte it touches, so three of every four
        // chroma samples really differ. Averaging the chroma of neighbouring pixels would change
        // the stream.
        yuv[(y * 64 + x) * 3 + 1] ^= 0x55;
        yuv[(y * 64 + x) * 3 + 2] ^= 0x33;
      }
  EXPECT_EQ(Encode(yuv, 64, 32), before);
}

TEST(JpegEncoder, RoundTripThroughOwnDecoder) {
  // Quality 70 on camera-like pictures; sizes not multiples of 16 are padded with edge pixels.
  // Measured: 37.8, 37.8, 37.6, 35.6, 26.7 and 38.8 dB; an 8 x 6 picture crowds the pattern's
  // gradient, bright area and strokes into one block.
  const struct {
    int width, height;
    // The floors lie 1.6 to 2.8 dB below the measured values.
    double minPsnr;
  } sizes[] = {{320, 240, 36}, {176, 144, 36}, {162, 122, 36}, {50, 30, 34}, {8, 6, 25}, {2, 2, 36}};
  for (const auto& s : sizes) {
    const Bytes yuv = CameraYuv(s.width, s.height, 4);
    const Bytes jpg = Encode(yuv, s.width, s.height);
    ASSERT_FALSE(jpg.empty());
    uint16_t w = 0, h = 0;
    const Bytes back = DecodeYuv(jpg, w, h);
    // All the sizes are even, so the decoder's rounding leaves them as they are.
    ASSERT_EQ(w, s.width);
    ASSERT_EQ(h, s.height);
    EXPECT_GE(LumaPsnr(yuv, back, s.width, s.height, s.width, w), s.minPsnr)
        << s.width << "x" << s.height;
    // The right and bottom edges are as good as the rest.
    if (s.width > 16) {
      // Compares the last four columns over the full height. At width 162 the final macroblock
      // starts at column 160 and holds only two real columns, so padding that disturbed them would
      // lower this figure.
      Bytes edgeIn, edgeOut;
      for (int y = 0; y < s.height; ++y)
        for (int x = s.width - 4; x < s.width; ++x) {
          edgeIn.push_back(yuv[(y * s.width + x) * 3]);
          edgeOut.push_back(back[(y * w + x) * 3]);
        }
      EXPECT_GE(Psnr(edgeIn.data(), edgeOut.data(), edgeIn.size()), 30.0);
    }
  }
}

TEST(JpegEncoder, OutputCapacityIsNeverExceeded) {
  const Bytes yuv = CameraYuv(160, 120, 5);
  const Bytes full = Encode(yuv, 160, 120);
  ASSERT_GT(full.size(), 700u);
  // These limits end the output at different points: before or inside the header, right after its
  // 611 bytes, inside the scan, and within or just before the end marker.
  const int sizes[] = {0, 100, 611, 700, static_cast<int>(full.size()) - 1,
                       static_cast<int>(full.size()) - 2};
  for (int capacity : sizes) {
    // The 64 extra bytes hold a known pattern, so a write past the stated capacity shows up.
    Bytes out(capacity + 64, 0xA5);
    EXPECT_EQ(EncodeJpegFrame(yuv.data(), 0, out.data(), 160, 120, capacity), 0) << capacity;
    for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << capacity;
  }
  // A buffer of exactly the stream's length must be enough, so the limit is inclusive.
  Bytes exact(full.size());
  EXPECT_EQ(EncodeJpegFrame(yuv.data(), 0, exact.data(), 160, 120, static_cast<int>(exact.size())),
            static_cast<int>(full.size()));
  EXPECT_EQ(exact, full);
}

TEST(JpegEncoder, WorstCaseNoiseStillCodes) {
  // Full-range noise in every plane gives the longest intervals a picture can have.
  Bytes yuv(64 * 64 * 3);
  // The fixed seed gives the same noise on every run. The top byte is taken because the low bits
  // of such a generator repeat after short periods.
  uint32_t state = 12345;
  for (uint8_t& b : yuv) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 24);
  }
  const Bytes jpg = Encode(yuv, 64, 64);
  ASSERT_FALSE(jpg.empty());
  uint16_t w = 0, h = 0;
  EXPECT_FALSE(DecodeYuv(jpg, w, h).empty());
}

TEST(JpegEncoder, RefusesBadArguments) {
  const Bytes yuv = Grey(16, 16);
  Bytes out(4096);
  EXPECT_EQ(EncodeJpegFrame(yuv.data(), 0, out.data(), 0, 16, 4096), 0);
  EXPECT_EQ(EncodeJpegFrame(yuv.data(), 0, out.data(), 16, -1, 4096), 0);
  // A JPEG frame header stores each side in 16 bits, so 70000 does not fit. The source here has
  // only 16 x 16 pixels, so the refusal has to come before any pixel is read.
  EXPECT_EQ(EncodeJpegFrame(yuv.data(), 0, out.data(), 70000, 1, 4096), 0);
  EXPECT_EQ(EncodeJpegFrame(nullptr, 0, out.data(), 16, 16, 4096), 0);
  EXPECT_EQ(EncodeJpegFrame(yuv.data(), 0, nullptr, 16, 16, 4096), 0);
}

#ifndef _WIN32
// djpeg is the independent reader; it runs only in the native tree.
TEST(JpegEncoder, StreamsDecodeWithDjpeg) {
  if (std::system("djpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg not installed";
  const struct {
    int width, height;
  } sizes[] = {{320, 240}, {161, 121}, {200, 150}};
  for (const auto& s : sizes) {
    const Bytes yuv = CameraYuv(s.width, s.height, 6);
    const Bytes jpg = Encode(yuv, s.width, s.height);
    // File names differ only by width, so each size in the list needs a width of its own. The
    // files are removed at the end of a round; an ASSERT that fails earlier leaves them in place.
    const std::string base = ::testing::TempDir() + "corvane_enc_" + std::to_string(s.width);
    FILE* f = std::fopen((base + ".jpg").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(jpg.data(), 1, jpg.size(), f);
    std::fclose(f);
    const std::string cmd = "djpeg -dct int -nosmooth -ppm -outfile " + base + ".ppm " + base +
                            ".jpg 2>" + base + ".err";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Anything djpeg writes to its error stream fails the test, even when it has produced a
    // picture.
    EXPECT_TRUE(ReadFile(base + ".err").empty()) << "djpeg warned";
    Picture pic;
    ASSERT_TRUE(ParsePpm(ReadFile(base + ".ppm"), pic));
    ASSERT_EQ(pic.width, s.width);
    ASSERT_EQ(pic.height, s.height);
    // Our decoder of the same stream must agree with djpeg exactly (flip: top row first).
    uint8_t* bgr = nullptr;
    uint16_t w = 0, h = 0;
    ASSERT_TRUE(corvane::DecodeJpegFrame(jpg.data(), static_cast<uint32_t>(jpg.size()), &bgr, &w,
                                         &h, true, false));
    // At 161 x 121 djpeg keeps the odd size while our decoder returns 162 x 122, so rows are 162
    // pixels apart in one picture and 161 in the other. The index 2 - c matches BGR to RGB.
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(bgr[(static_cast<size_t>(y) * w + x) * 3 + c],
                    pic.rgb[(static_cast<size_t>(y) * s.width + x) * 3 + 2 - c]);
    corvane::FreeJpegImage(bgr);
    // Luma of djpeg's RGB against the input luma.
    Bytes lumaIn, lumaOut;
    for (int i = 0; i < s.width * s.height; ++i) {
      const uint8_t* p = &pic.rgb[i * 3];
      lumaIn.push_back(yuv[i * 3]);
      const double y = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      // The cast drops the fraction, so adding 0.5 rounds to the nearest value.
      lumaOut.push_back(static_cast<uint8_t>(y + 0.5));
    }
    EXPECT_GE(Psnr(lumaIn.data(), lumaOut.data(), lumaIn.size()), 33.0);
    std::remove((base + ".jpg").c_str());
    std::remove((base + ".ppm").c_str());
    std::remove((base + ".err").c_str());
  }
}
#endif

}  // namespace
