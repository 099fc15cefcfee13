// The vector and the portable code paths must give identical pictures and streams: on every
// fixture, on random valid streams (any table values, sampling, restart interval and coefficient,
// including blocks outside the range the vector transform computes itself) and on random pictures
// through the encoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JpegTestSupport.h"
#include "corvane/media/JpegCodePath.h"
#include "corvane/media/JpegEncoder.h"
#include "corvane/media/JpegFrame.h"
#include "corvane/media/JpegTables.h"

using namespace jpegtest;
using corvane::JpegCodePath;

namespace {

struct Output {
  bool ok = false;
  uint16_t width = 0, height = 0;
  Bytes bgr, yuv;
  bool operator==(const Output& o) const {
    return ok == o.ok && width == o.width && height == o.height && bgr == o.bgr && yuv == o.yuv;
  }
};

Output DecodeWith(JpegCodePath path, const Bytes& jpg, bool flip, bool mirror) {
  corvane::SetJpegCodePath(path);
  Output o;
  uint8_t *bgr = nullptr, *yuv = nullptr;
  o.ok = corvane::DecodeJpegFrameYuv(jpg.data(), static_cast<uint32_t>(jpg.size()), &bgr, &yuv,
                                     &o.width, &o.height, flip, mirror);
  if (o.ok) {
    const size_t n = static_cast<size_t>(o.width) * o.height * 3;
    o.bgr.assign(bgr, bgr + n);
    o.yuv.assign(yuv, yuv + n);
  }
  corvane::FreeJpegImage(bgr);
  corvane::FreeJpegImage(yuv);
  corvane::SetJpegCodePath(corvane::BestJpegCodePath());
  return o;
}

Bytes EncodeWith(JpegCodePath path, const Bytes& yuv, int width, int height) {
  corvane::SetJpegCodePath(path);
  Bytes out(static_cast<size_t>(width) * height * 8 + 4096);
  const int n = corvane::EncodeJpegFrame(yuv.data(), 0, out.data(), width, height,
                                         static_cast<int>(out.size()));
  out.resize(n > 0 ? n : 0);
  corvane::SetJpegCodePath(corvane::BestJpegCodePath());
  return out;
}

// The vector paths this build and processor can run.
std::vector<JpegCodePath> VectorPaths() {
  std::vector<JpegCodePath> paths;
  for (JpegCodePath p : {JpegCodePath::kSse2, JpegCodePath::kAvx2})
    if (corvane::JpegCodePathAvailable(p)) paths.push_back(p);
  return paths;
}

// Decodes with every path in all four orientations; the pictures must match byte for byte.
::testing::AssertionResult PathsAgree(const Bytes& jpg) {
  for (int mode = 0; mode < 4; ++mode) {
    const bool flip = mode & 1, mirror = mode & 2;
    const Output portable = DecodeWith(JpegCodePath::kPortable, jpg, flip, mirror);
    for (JpegCodePath path : VectorPaths()) {
      const Output fast = DecodeWith(path, jpg, flip, mirror);
      if (!(portable == fast))
        return ::testing::AssertionFailure()
               << "path " << static_cast<int>(path) << " differs (ok " << portable.ok << "/"
               << fast.ok << ", flip " << flip << ", mirror " << mirror << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Encodes with every path; the streams must match byte for byte.
::testing::AssertionResult EncodingsAgree(const Bytes& yuv, int width, int height) {
  const Bytes portable = EncodeWith(JpegCodePath::kPortable, yuv, width, height);
  if (portable.empty()) return ::testing::AssertionFailure() << "no stream";
  for (JpegCodePath path : VectorPaths())
    if (EncodeWith(path, yuv, width, height) != portable)
      return ::testing::AssertionFailure() << "path " << static_cast<int>(path) << " differs";
  return ::testing::AssertionSuccess();
}

class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t state_;
};

// Baseline stream writer for test pictures with chosen coefficients.
class StreamWriter {
 public:
  struct Code {
    uint16_t code = 0;
    uint8_t length = 0;
  };

  void Byte(int b) { out.push_back(static_cast<uint8_t>(b)); }
  void Word(int w) {
    Byte(w >> 8);
    Byte(w & 0xFF);
  }
  void Bits(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
      if (++bits_ == 8) {
        Byte(acc_);
        if (acc_ == 0xFF) Byte(0);
        acc_ = 0;
        bits_ = 0;
      }
    }
  }
  void Pad() {
    while (bits_) Bits(1, 1);
  }
  void Dht(int classId, const uint8_t* spec, int symbols, Code codes[256]) {
    Word(0xFFC4);
    Word(3 + 16 + symbols);
    Byte(classId);
    for (int i = 0; i < 16 + symbols; ++i) Byte(spec[i]);
    int code = 0, index = 0;
    for (int l = 1; l <= 16; ++l, code <<= 1)
      for (int i = 0; i < spec[l - 1]; ++i, ++code, ++index)
        codes[spec[16 + index]] = {static_cast<uint16_t>(code), static_cast<uint8_t>(l)};
  }
  // One coefficient value with the code of symbol (run << 4) | size from codes.
  void Value(const Code* codes, int run, int v) {
    const int magnitude = v < 0 ? -v : v;
    int size = 0;
    while (magnitude >> size) ++size;
    const Code& c = codes[(run << 4) | size];
    Bits(c.code, c.length);
    if (size) Bits(static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << size) - 1), size);
  }

  Bytes out;

 private:
  uint8_t acc_ = 0;
  int bits_ = 0;
};

// A random but valid 4:2:0 or 4:2:2 stream: random quantisation values, sides and restart
// interval; blocks with random sparse coefficients, now and then large enough to leave the vector
// transform's exact range, and some with only a DC term. crTwice: the scan names Cr twice and Cb
// never (the decoder takes such a scan; both Cr blocks of a macroblock go to one place).
Bytes RandomStream(uint32_t seed, bool crTwice = false) {
  Random rnd(seed);
  StreamWriter w;
  const int width = 1 + rnd.Below(120), height = 1 + rnd.Below(90);
  const bool is420 = rnd.Below(2) == 0;
  const int restart = rnd.Below(3) == 0 ? 0 : 1 + rnd.Below(5);
  w.Word(0xFFD8);
  for (int t = 0; t < 2; ++t) {
    w.Word(0xFFDB);
    w.Word(67);
    w.Byte(t);
    const int top = rnd.Below(4) == 0 ? 255 : 2 + rnd.Below(40);
    for (int k = 0; k < 64; ++k) w.Byte(1 + rnd.Below(top));
  }
  StreamWriter::Code dc[2][256], ac[2][256];
  w.Dht(0x00, corvane::kStdLumaDcSpec, 12, dc[0]);
  w.Dht(0x10, corvane::kStdLumaAcSpec, 162, ac[0]);
  w.Dht(0x01, corvane::kStdChromaDcSpec, 12, dc[1]);
  w.Dht(0x11, corvane::kStdChromaAcSpec, 162, ac[1]);
  w.Word(0xFFC0);
  w.Word(17);
  w.Byte(8);
  w.Word(height);
  w.Word(width);
  w.Byte(3);
  const int lumaBlocksV = is420 ? 2 : 1;
  const uint8_t sampling[3] = {static_cast<uint8_t>(is420 ? 0x22 : 0x21), 0x11, 0x11};
  for (int c = 0; c < 3; ++c) {
    w.Byte(c + 1);
    w.Byte(sampling[c]);
    w.Byte(c == 0 ? 0 : 1);
  }
  if (restart) {
    w.Word(0xFFDD);
    w.Word(4);
    w.Word(restart);
  }
  w.Word(0xFFDA);
  w.Word(12);
  w.Byte(3);
  for (int c = 0; c < 3; ++c) {
    w.Byte(crTwice && c > 0 ? 3 : c + 1);
    w.Byte(c == 0 ? 0x00 : 0x11);
  }
  w.Byte(0);
  w.Byte(63);
  w.Byte(0);

  const int mcuCols = (width + 15) / 16, mcuRows = (height + 8 * lumaBlocksV - 1) / (8 * lumaBlocksV);
  int pred[3] = {0, 0, 0};
  int marker = 0;
  for (int m = 0; m < mcuCols * mcuRows; ++m) {
    if (restart && m > 0 && m % restart == 0) {
      w.Pad();
      w.Word(0xFFD0 + marker);
      marker = (marker + 1) & 7;
      pred[0] = pred[1] = pred[2] = 0;
    }
    for (int c = 0; c < 3; ++c) {
      const int blocks = c == 0 ? 2 * lumaBlocksV : 1;
      const int t = c == 0 ? 0 : 1;
      for (int b = 0; b < blocks; ++b) {
        // DC: a new value in -1023..1023 or a small step, so that every difference has a code.
        int value = rnd.Below(3) ? pred[c] + rnd.Below(61) - 30 : rnd.Below(2047) - 1023;
        if (value < -1023) value = -1023;
        if (value > 1023) value = 1023;
        w.Value(dc[t], 0, value - pred[c]);
        pred[c] = value;
        const int kind = rnd.Below(8);  // 0: DC only, 1: large, else sparse
        int k = 1;
        while (kind != 0 && k < 64) {
          int run = rnd.Below(kind == 1 ? 4 : 24);
          if (k + run > 63) break;
          while (run >= 16) {
            w.Value(ac[t], 15, 0);
            run -= 16;
            k += 16;
          }
          const int range = kind == 1 ? 1023 : (rnd.Below(6) == 0 ? 200 : 12);
          int v = 1 + rnd.Below(range);
          if (rnd.Below(2)) v = -v;
          w.Value(ac[t], run, v);
          k += run + 1;
          if (rnd.Below(kind == 1 ? 30 : 6) == 0) break;
        }
        if (k < 64) w.Value(ac[t], 0, 0);  // EOB
      }
    }
  }
  w.Pad();
  w.Word(0xFFD9);
  return w.out;
}

class JpegPathFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(JpegPathFixture, BothPathsDecodeAlike) {
  const Bytes jpg = ReadFile(FixturePath(std::string(GetParam()) + ".jpg"));
  ASSERT_FALSE(jpg.empty());
  EXPECT_TRUE(PathsAgree(jpg));
}

// Every fixture, the refused ones included (both paths must refuse them).
INSTANTIATE_TEST_SUITE_P(Fixtures, JpegPathFixture,
                         ::testing::Values("q75_420_64x48", "q50_420_161x121", "q90_422_200x150",
                                           "q75_420_200x150", "q85_420_200x160_rst2",
                                           "q60_422_176x144_rst5", "q70_420_161x121_rst1row",
                                           "q100_420_40x24", "q1_420_48x32_dqt255",
                                           "q80_420_75x45_3scans_rst",
                                           "q80_422_120x90_optimized", "refuse_444",
                                           "refuse_grey", "refuse_progressive", "refuse_411",
                                           "tables_between_scans_75x45"));

class JpegPathEncodeFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(JpegPathEncodeFixture, BothPathsEncodeTheDecodedPictureAlike) {
  const Bytes jpg = ReadFile(FixturePath(std::string(GetParam()) + ".jpg"));
  const Output decoded = DecodeWith(JpegCodePath::kPortable, jpg, false, false);
  ASSERT_TRUE(decoded.ok);
  EXPECT_TRUE(EncodingsAgree(decoded.yuv, decoded.width, decoded.height));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegPathEncodeFixture,
                         ::testing::Values("q75_420_64x48", "q50_420_161x121", "q90_422_200x150",
                                           "q75_420_200x150", "q85_420_200x160_rst2",
                                           "q60_422_176x144_rst5", "q70_420_161x121_rst1row",
                                           "q100_420_40x24", "q1_420_48x32_dqt255",
                                           "q80_420_75x45_3scans_rst",
                                           "q80_422_120x90_optimized"));

TEST(JpegCodePath, RandomStreamsDecodeAlike) {
  int decoded = 0;
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    const Bytes jpg = RandomStream(seed);
    ASSERT_TRUE(PathsAgree(jpg)) << "seed " << seed;
    decoded += DecodeWith(JpegCodePath::kPortable, jpg, false, false).ok;
  }
  EXPECT_EQ(decoded, 150);  // the streams are valid: none may be refused
}

TEST(JpegCodePath, ScanNamingAComponentTwiceDecodesAlike) {
  // The later of two blocks for one place wins, also when the earlier waits for a transform.
  for (uint32_t seed = 1; seed <= 60; ++seed)
    ASSERT_TRUE(PathsAgree(RandomStream(seed, true))) << "seed " << seed;
}

TEST(JpegCodePath, RandomPicturesEncodeAlike) {
  Random rnd(7);
  for (int i = 0; i < 60; ++i) {
    const int width = 1 + rnd.Below(200), height = 1 + rnd.Below(120);
    Bytes yuv = CameraYuv(width, height, static_cast<uint32_t>(i));
    if (i % 3 == 0)  // full-range noise: the largest coefficients and longest codes
      for (uint8_t& b : yuv) b = static_cast<uint8_t>(rnd.Next() >> 24);
    ASSERT_TRUE(EncodingsAgree(yuv, width, height)) << width << "x" << height << " picture " << i;
    // Our own streams decode alike too.
    ASSERT_TRUE(PathsAgree(EncodeWith(JpegCodePath::kPortable, yuv, width, height)))
        << width << "x" << height << " picture " << i;
  }
}

TEST(JpegCodePath, EveryAvailablePathCanBeChosen) {
  EXPECT_EQ(corvane::SetJpegCodePath(JpegCodePath::kPortable), JpegCodePath::kPortable);
  EXPECT_EQ(corvane::ActiveJpegCodePath(), JpegCodePath::kPortable);
  for (JpegCodePath path : VectorPaths()) {
    EXPECT_EQ(corvane::SetJpegCodePath(path), path);
    EXPECT_EQ(corvane::ActiveJpegCodePath(), path);
  }
  EXPECT_EQ(corvane::SetJpegCodePath(corvane::BestJpegCodePath()), corvane::BestJpegCodePath());
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(CORVANE_JPEG_NO_SIMD)
  // Every x86_64 processor has SSE2: this build must offer the vector path.
  EXPECT_TRUE(corvane::JpegCodePathAvailable(JpegCodePath::kSse2));
#endif
}

}  // namespace
