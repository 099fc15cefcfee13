// The picture size of a camera frame is read from its frame header by walking the marker
// segments: bytes that only look like a frame header inside another segment do not count.
#include <gtest/gtest.h>

#include "corvane/record/FrameHeader.h"
#include "tests/corvane/record/RecordTestSupport.h"

namespace corvane::test {
namespace {

// The length field counts its own two bytes but not the marker: a 15-byte payload gives 17, stored
// as 00 11, high byte first. Two bytes hold it only up to a payload of 65533.
Bytes Segment(std::uint8_t marker, Bytes payload) {
  Bytes s = {0xFF, marker, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
             static_cast<std::uint8_t>(payload.size() + 2)};
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

// The height comes before the width, both high byte first: 640 by 480 is stored as 01 E0 02 80.
// Three components follow, the first sampled 2x2.
Bytes Sof0(int width, int height) {
  return Segment(0xC0, {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                        static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 3, 1, 0x22, 0, 2,
                        0x11, 1, 3, 0x11, 1});
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Cutting the 640 by 480 header to 8 bytes ends it after 02, the high byte of the width, so the
// size is there only in part.
Bytes Cut(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

// This marker stands alone, with no length field, so it is not built with Segment.
const Bytes kSoi = {0xFF, 0xD8};
const Bytes kSos = Segment(0xDA, {1, 1, 0, 0, 63, 0});

// Taken for a header, the decoy would give 32 by 16. The overlong segment claims 0xFFF0 bytes with
// only two behind its length, so stepping over it would leave the frame.
TEST(FrameHeader, SizesFromTheFrameHeaderSegment) {
  // An application segment whose payload holds FF C0 and a false size, before the real header.
  const Bytes decoy = Segment(0xE1, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20});
  // The sizes matter only where found is true; the zeros in the other cases are not compared.
  const struct {
    const char* name;
    Bytes frame;
    bool found;
    int width, height;
  } cases[] = {
      {"plain", Join({kSoi, Sof0(640, 480), kSos}), true, 640, 480},
      {"after tables", Join({kSoi, Segment(0xDB, Bytes(65, 1)), Segment(0xE0, {'J', 'F', 'I', 'F', 0}), Sof0(161, 121), kSos}),
       true, 161, 121},
      {"decoy inside a segment", Join({kSoi, decoy, Sof0(320, 240), kSos}), true, 320, 240},
      {"fill bytes and bytes before the picture", Join({{0x00, 0x12}, kSoi, {0xFF, 0xFF}, Sof0(176, 144), kSos}), true,
       176, 144},
      {"scan before any frame header", Join({kSoi, kSos, Sof0(640, 480)}), false, 0, 0},
      {"progressive frame only", Join({kSoi, Segment(0xC2, Sof0(640, 480)), kSos}), false, 0, 0},
      {"header cut short", Join({kSoi, Cut(Sof0(640, 480), 8)}), false, 0, 0},
      {"segment longer than the frame", Join({kSoi, {0xFF, 0xE0, 0xFF, 0xF0, 1, 2}}), false, 0, 0},
      {"zero width", Join({kSoi, Sof0(0, 480), kSos}), false, 0, 0},
      {"no start of picture", Join({Sof0(640, 480), kSos}), false, 0, 0},
      {"garbage between segments", Join({kSoi, {0x12}, Sof0(640, 480)}), false, 0, 0},
      {"empty", {}, false, 0, 0},
  };
  for (const auto& c : cases) {
    // No case expects -1, so a success that left a size unset would fail the checks.
    int width = -1, height = -1;
    EXPECT_EQ(JpegFrameSize(c.frame.data(), c.frame.size(), width, height), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(width, c.width) << c.name;
      EXPECT_EQ(height, c.height) << c.name;
    }
  }
}

// Neither 200 nor 150 is a multiple of 16, so a size rounded up to whole 16-pixel blocks, 208 by
// 160, would fail here.
TEST(FrameHeader, CodedPicturesOfTheEncoder) {
  for (const auto& size : {std::pair<int, int>{640, 480}, {200, 150}}) {
    const Bytes jpeg = CameraJpeg(size.first, size.second, 1);
    int width = 0, height = 0;
    ASSERT_TRUE(JpegFrameSize(jpeg.data(), jpeg.size(), width, height));
    EXPECT_EQ(width, size.first);
    EXPECT_EQ(height, size.second);
  }
}

}  // namespace
}  // namespace corvane::test
