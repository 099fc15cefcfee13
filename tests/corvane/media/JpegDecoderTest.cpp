// Decoding the cjpeg fixtures must give exactly what `djpeg -dct int -nosmooth` gives.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "JpegTestSupport.h"
#include "corvane/media/JpegFrame.h"

using namespace jpegtest;
using corvane::DecodeJpegFrame;
using corvane::DecodeJpegFrameYuv;
using corvane::FreeJpegImage;

namespace {

// Owns both buffers and frees them in the destructor, so a test that leaves early through an
// ASSERT does not leak. Pass it by reference, as Decode does: a copy would free the same buffers
// twice.
struct Decoded {
  bool ok = false;
  uint8_t* image = nullptr;
  uint8_t* yuv = nullptr;
  uint16_t width = 0;
  uint16_t height = 0;
  ~Decoded() {
    FreeJpegImage(image);
    FreeJpegImage(yuv);
  }
};

// Give it a fresh Decoded for each call, because the decoder overwrites the pointers without
// freeing what they held. The member yuv stays null unless withYuv is set.
void Decode(const Bytes& jpg, Decoded& d, bool flip, bool mirror, bool withYuv = false) {
  const uint32_t n = static_cast<uint32_t>(jpg.size());
  d.ok = withYuv ? DecodeJpegFrameYuv(jpg.data(), n, &d.image, &d.yuv, &d.width, &d.height, flip,
                                      mirror)
                 : DecodeJpegFrame(jpg.data(), n, &d.image, &d.width, &d.height, flip, mirror);
}

// Compares the decoded BGR picture with the reference over the reference's size. flip: rows are
// stored top first; mirror: right to left.
::testing::AssertionResult MatchesReference(const Decoded& d, const Picture& ref, bool flip,
                                            bool mirror) {
  if (!d.ok) return ::testing::AssertionFailure() << "decode failed";
  // The decoder rounds odd sides up to even: 161 gives (161 + 1) & ~1 = 162, while 64 stays 64.
  if (d.width != ((ref.width + 1) & ~1) || d.height != ((ref.height + 1) & ~1))
    return ::testing::AssertionFailure() << "size " << d.width << "x" << d.height;
  for (int y = 0; y < ref.height; ++y) {
    // Without flip the bottom row is stored first. At height 122 the top row, y = 0, is memory row
    // 121, and the row added by rounding lands in memory row 0, which the loop never reaches for a
    // reference of 121 rows.
    const int memRow = flip ? y : d.height - 1 - y;
    for (int x = 0; x < ref.width; ++x) {
      // Mirroring counts from the rounded width: at width 162, x = 0 is column 161 and the added
      // column becomes column 0.
      const int memCol = mirror ? d.width - 1 - x : x;
      const uint8_t* got = d.image + (static_cast<size_t>(memRow) * d.width + memCol) * 3;
      const uint8_t* want = &ref.rgb[(static_cast<size_t>(y) * ref.width + x) * 3];
      // The decoder stores blue first and the PPM red first, so channels 0 and 2 are compared
      // crosswise.
      if (got[0] != want[2] || got[1] != want[1] || got[2] != want[0])
        return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") differs";
    }
  }
  return ::testing::AssertionSuccess();
}

// The parameter is a fixture's base name; the tests add .jpg for the input and .ppm for the
// expected pixels.
class JpegFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(JpegFixture, DecodesBitExactToDjpeg) {
  const Bytes jpg = ReadFile(FixturePath(std::string(GetParam()) + ".jpg"));
  Picture ref;
  // ReadFile returns an empty vector for a file it cannot open, so a missing fixture is reported
  // here and not as a decoder failure.
  ASSERT_FALSE(jpg.empty());
  ASSERT_TRUE(ParsePpm(ReadFile(FixturePath(std::string(GetParam()) + ".ppm")), ref));
  // Bit 0 of mode is flip and bit 1 is mirror, so the four rounds cover each combination; mode 2
  // is mirror alone.
  for (int mode = 0; mode < 4; ++mode) {
    const bool flip = mode & 1, mirror = mode & 2;
    Decoded d;
    Decode(jpg, d, flip, mirror);
    EXPECT_TRUE(MatchesReference(d, ref, flip, mirror)) << "flip " << flip << " mirror " << mirror;
  }
}

TEST_P(JpegFixture, YuvEntryGivesSamePictureAndPackedYuv) {
  const Bytes jpg = ReadFile(FixturePath(std::string(GetParam()) + ".jpg"));
  Picture ref;
  ASSERT_TRUE(ParsePpm(ReadFile(FixturePath(std::string(GetParam()) + ".ppm")), ref));
  Decoded d;
  // With flip off and mirror on, the BGR picture is stored bottom row first and right to left. The
  // YUV picture must ignore both settings, so any mix-up between the two orientations shows.
  Decode(jpg, d, false, true, true);
  ASSERT_TRUE(MatchesReference(d, ref, false, true));
  ASSERT_NE(d.yuv, nullptr);
  // The packed picture is top row first, never mirrored, and each chroma sample covers a pair of
  // pixels; converting it with the JFIF equations gives the reference within rounding.
  int worst = 0;
  for (int y = 0; y < ref.height; ++y) {
    for (int x = 0; x < ref.width; ++x) {
      const uint8_t* p = d.yuv + (static_cast<size_t>(y) * d.width + x) * 3;
      // Clearing the low bit of x gives the left pixel of the pair: x = 5 is compared with x = 4,
      // and x = 4 with itself.
      const uint8_t* pair = d.yuv + (static_cast<size_t>(y) * d.width + (x & ~1)) * 3;
      ASSERT_EQ(p[1], pair[1]);
      ASSERT_EQ(p[2], pair[2]);
      const double r = p[0] + 1.402 * (p[2] - 128);
      const double g = p[0] - 0.344136 * (p[1] - 128) - 0.714136 * (p[2] - 128);
      const double b = p[0] + 1.772 * (p[1] - 128);
      const uint8_t* want = &ref.rgb[(static_cast<size_t>(y) * ref.width + x) * 3];
      const double got[3] = {r, g, b};
      for (int c = 0; c < 3; ++c) {
        // The reference holds values from 0 to 255, so the computed ones are limited before
        // comparing. Y = 250 with Cr = 200 gives a red of about 351, which counts as 255.
        const double clamped = got[c] < 0 ? 0 : got[c] > 255 ? 255 : got[c];
        const int diff = static_cast<int>(std::lround(std::fabs(clamped - want[c])));
        if (diff > worst) worst = diff;
      }
    }
  }
  // The variable worst holds the largest difference of any channel in the whole picture, so a
  // single pixel off by 2 fails the test.
  EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegFixture,
                         ::testing::Values("q75_420_64x48", "q50_420_161x121", "q90_422_200x150",
                                           "q75_420_200x150",
                                           "q85_420_200x160_rst2", "q60_422_176x144_rst5",
                                           "q70_420_161x121_rst1row", "q100_420_40x24",
                                           "q1_420_48x32_dqt255", "q80_420_75x45_3scans_rst"));

class JpegRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(JpegRefused, OutsideAcceptedSubsetIsRefused) {
  const Bytes jpg = ReadFile(FixturePath(std::string(GetParam()) + ".jpg"));
  // An empty input would be refused too, so a missing fixture must not pass for a refused picture.
  ASSERT_FALSE(jpg.empty());
  Decoded d;
  d.image = reinterpret_cast<uint8_t*>(&d);  // must be reset, never freed
  d.yuv = d.image;
  // Starting from values other than zero shows that a refusal clears the size and does not merely
  // leave it alone.
  d.width = d.height = 7;
  Decode(jpg, d, false, false, true);
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.image, nullptr);
  EXPECT_EQ(d.yuv, nullptr);
  EXPECT_EQ(d.width, 0);
  EXPECT_EQ(d.height, 0);
}

// Progressive, grey, 4:4:4 and 4:1:1 pictures, and tables placed between scans (not read there,
// so the next marker after the first scan is not a scan).
INSTANTIATE_TEST_SUITE_P(Fixtures, JpegRefused,
                         ::testing::Values("refuse_444", "refuse_grey", "refuse_progressive",
                                           "refuse_411", "tables_between_scans_75x45"));

TEST(JpegDecoder, EachPictureDecodesWithItsOwnHuffmanTables) {
  // Pictures with the standard tables and with tables of their own, in turn: tables kept from the
  // picture before may serve only a picture that carries the same ones.
  const char* names[] = {"q75_420_64x48", "q80_422_120x90_optimized"};
  Bytes jpgs[2];
  Picture refs[2];
  for (int i = 0; i < 2; ++i) {
    jpgs[i] = ReadFile(FixturePath(std::string(names[i]) + ".jpg"));
    ASSERT_TRUE(ParsePpm(ReadFile(FixturePath(std::string(names[i]) + ".ppm")), refs[i]));
  }
  // Even rounds use the first picture and odd rounds the second, so every decode after the first
  // follows one of the other picture, in both orders.
  for (int round = 0; round < 6; ++round) {
    Decoded d;
    Decode(jpgs[round & 1], d, false, false);
    EXPECT_TRUE(MatchesReference(d, refs[round & 1], false, false)) << "round " << round;
  }
}

TEST(JpegDecoder, OddSidesRoundUpToEven) {
  const Bytes jpg = ReadFile(FixturePath("q50_420_161x121.jpg"));
  Decoded d;
  Decode(jpg, d, true, false);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, 162);
  EXPECT_EQ(d.height, 122);
}

TEST(JpegDecoder, NullOrEmptyFrameFailsWithNullOutputs) {
  const uint8_t one = 0xFF;
  // The outputs start out non-null and non-zero so that the checks see them being cleared. The
  // pointer is set again before the second call because the first has already made it null.
  uint8_t dummy = 0;
  uint8_t* image = &dummy;
  uint16_t w = 5, h = 6;
  EXPECT_FALSE(DecodeJpegFrame(nullptr, 10, &image, &w, &h, false, false));
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  image = &dummy;
  EXPECT_FALSE(DecodeJpegFrame(&one, 0, &image, &w, &h, false, false));
  EXPECT_EQ(image, nullptr);
}

// Decoders on several threads at once (one per camera) recycle buffers and tables through shared
// spares: every result must still be its own picture's.
TEST(JpegDecoder, ConcurrentDecodesGiveTheirOwnPictures) {
  const char* names[] = {"q75_420_64x48", "q50_420_161x121", "q90_422_200x150",
                         "q85_420_200x160_rst2"};
  std::vector<Bytes> jpgs;
  std::vector<Bytes> expected;
  for (const char* name : names) {
    jpgs.push_back(ReadFile(FixturePath(std::string(name) + ".jpg")));
    Decoded d;
    Decode(jpgs.back(), d, false, false, true);
    ASSERT_TRUE(d.ok);
    // The expected pictures are made before any thread starts and only read afterwards, so they
    // need no lock. They come from the YUV entry, and the plain entry must give the same BGR
    // bytes.
    expected.emplace_back(d.image, d.image + static_cast<size_t>(d.width) * d.height * 3);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Six threads make 40 decodes each. The index (t + i) % 4 moves a thread to another picture size
  // at every step, and the entry point alternates with i.
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        const size_t which = static_cast<size_t>(t + i) % jpgs.size();
        Decoded d;
        Decode(jpgs[which], d, false, false, (i & 1) != 0);
        // The ok test comes first so that a null image is never read. Threads only count
        // mismatches in an atomic, and the check itself runs on the main thread.
        if (!d.ok || Bytes(d.image, d.image + expected[which].size()) != expected[which]) ++wrong;
      }
    });
  }
  // Joining comes before reading the count and before the captured locals go out of scope.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The decoder receives this record by address, so the order of the fields matters: a 32-bit
// length, then the data pointer.
struct FakeFrame {
  uint32_t length;
  uint8_t* data;
};

TEST(JpegDecoder, FrameRecordEntryReadsLengthAndData) {
  // Not const, because the record's data member points to writable bytes.
  Bytes jpg = ReadFile(FixturePath("q75_420_64x48.jpg"));
  const FakeFrame frame{static_cast<uint32_t>(jpg.size()), jpg.data()};
  uint8_t* image = nullptr;
  uint16_t w = 0, h = 0;
  ASSERT_TRUE(DecodeJpegFrame(&frame, &image, &w, &h, false, false));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  FreeJpegImage(image);
  // Freeing null must be allowed; DecodeTopDown and Decoded rely on it when a decode fails.
  FreeJpegImage(nullptr);
}

}  // namespace
