// IMA ADPCM coder: hand-worked vectors, a vector from an independent standard IMA decoder, a tone
// round trip with its signal-to-noise ratio, and the state carried from frame to frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "corvane/core/Adpcm.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct State {
  std::int32_t predicted = 0;
  std::int32_t index = 0;
};

std::vector<std::uint8_t> Encode(const std::vector<std::int16_t>& pcm, State& s) {
  std::vector<std::uint8_t> out(AdpcmEncodedSize(static_cast<std::int32_t>(pcm.size() * 2)));
  AdpcmEncode(pcm.data(), static_cast<std::int32_t>(pcm.size() * 2), out.data(), &s.predicted, &s.index);
  return out;
}

std::vector<std::int16_t> Decode(const std::vector<std::uint8_t>& adpcm, State& s) {
  std::vector<std::int16_t> out(adpcm.size() * 2);
  AdpcmDecode(adpcm.data(), static_cast<std::int32_t>(adpcm.size()), out.data(), &s.predicted, &s.index);
  return out;
}

std::vector<std::int16_t> Tone(int count, double hz, double amplitude) {
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    pcm[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * i / 8000.0)));
  return pcm;
}

double SnrDb(const std::vector<std::int16_t>& ref, const std::vector<std::int16_t>& got) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    signal += double(ref[i]) * ref[i];
    const double e = double(ref[i]) - got[i];
    noise += e * e;
  }
  return 10 * std::log10(signal / noise);
}

}  // namespace

TEST(Adpcm, StepTableIsTheImaTable) {
  EXPECT_EQ(kAdpcmStepTable[0], 7);
  EXPECT_EQ(kAdpcmStepTable[kAdpcmMaxStepIndex], 32767);
  for (int i = 1; i < kAdpcmStepCount; ++i) EXPECT_LT(kAdpcmStepTable[i - 1], kAdpcmStepTable[i]) << i;
  const std::int32_t adjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  for (int m = 0; m < 8; ++m) EXPECT_EQ(kAdpcmIndexAdjust[m], adjust[m]);
}

TEST(Adpcm, OutputSizes) {
  struct Case { std::int32_t bytes, encoded; };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {6, 2}, {8, 2}, {640, 160}, {642, 161}};
  for (const auto& c : cases) EXPECT_EQ(AdpcmEncodedSize(c.bytes), c.encoded) << c.bytes;
}

TEST(Adpcm, Encode640BytesGives160) {
  const auto pcm = Tone(320, 440, 5000);
  std::vector<std::uint8_t> out(200, 0xAA);
  State s;
  AdpcmEncode(pcm.data(), 640, out.data(), &s.predicted, &s.index);
  EXPECT_NE(out[0], 0xAA);
  for (std::size_t i = 160; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAA) << "wrote past 160 bytes at " << i;
}

TEST(Adpcm, OneSampleLeavesLowNibbleZeroAndShortInputDoesNothing) {
  const std::int16_t pcm[3] = {3000, -3000, 1234};
  std::uint8_t out[2] = {0xFF, 0xEE};
  State s;
  AdpcmEncode(pcm, 2, out, &s.predicted, &s.index);
  EXPECT_EQ(out[0] & 0x0F, 0);
  EXPECT_EQ(out[0] >> 4, 7);
  EXPECT_EQ(out[1], 0xEE);

  // Five bytes hold two whole samples: one output byte, the next untouched.
  std::uint8_t out5[2] = {0xFF, 0xEE};
  State s5;
  AdpcmEncode(pcm, 5, out5, &s5.predicted, &s5.index);
  EXPECT_EQ(out5[1], 0xEE);

  std::uint8_t untouched = 0x5A;
  State before{123, 45};
  State st = before;
  AdpcmEncode(pcm, 1, &untouched, &st.predicted, &st.index);
  AdpcmDecode(&untouched, 0, nullptr, &st.predicted, &st.index);
  EXPECT_EQ(untouched, 0x5A);
  EXPECT_EQ(st.predicted, before.predicted);
  EXPECT_EQ(st.index, before.index);
}

TEST(Adpcm, ZeroSampleAtRest) {
  const std::int16_t pcm[2] = {0, 0};
  std::uint8_t out = 0xFF;
  State s;
  AdpcmEncode(pcm, 4, &out, &s.predicted, &s.index);
  EXPECT_EQ(out, 0x00);
  EXPECT_EQ(s.predicted, 0);  // 0 + 7 / 8
  EXPECT_EQ(s.index, 0);      // cannot go below 0
}

TEST(Adpcm, LargePositiveJumpCodesMagnitudeSeven) {
  const std::int16_t pcm[2] = {20000, 20000};
  std::uint8_t out = 0;
  State s{0, 10};
  AdpcmEncode(pcm, 2, &out, &s.predicted, &s.index);
  EXPECT_EQ(out >> 4, 7);  // sign 0, magnitude 7
  EXPECT_EQ(s.index, 18);  // raised by 8
  // step 19: 19 * 7 / 4 + 19 / 8 = 33 + 2
  EXPECT_EQ(s.predicted, 35);
}

// Worked by hand from the quantisation and reconstruction formulas, starting at rest:
//   1000: step 7,  d 1000, m 7, delta 12 + 0  -> 12,  index 8
//   1000: step 16, d 988,  m 7, delta 28 + 2  -> 42,  index 16
//  -1000: step 34, d -1042, m 7, delta 59 + 4 -> -21, index 24, code 15
//      0: step 73, d 21,   m 1, delta 18 + 9  -> 6,   index 23
//    -30: step 66, d -36,  m 2, delta 33 + 8  -> -35, index 22, code 10
//    300: step 60, d 335,  m 7, delta 105 + 7 -> 77,  index 30
TEST(Adpcm, HandWorkedEncodeAndDecode) {
  const std::vector<std::int16_t> pcm = {1000, 1000, -1000, 0, -30, 300};
  State enc;
  const auto bytes = Encode(pcm, enc);
  ASSERT_EQ(bytes, (std::vector<std::uint8_t>{0x77, 0xF1, 0xA7}));
  EXPECT_EQ(enc.predicted, 77);
  EXPECT_EQ(enc.index, 30);

  State dec;
  EXPECT_EQ(Decode(bytes, dec), (std::vector<std::int16_t>{12, 42, -21, 6, -35, 77}));
  EXPECT_EQ(dec.predicted, 77);
  EXPECT_EQ(dec.index, 30);
}

// For magnitudes 0 and 4 the reconstruction formula equals the standard bit-by-bit one, so a
// standard IMA decoder (Python's audioop.adpcm2lin, from state (0, 0)) gives the expected output.
// The codes climb the whole step table (+2 per magnitude 4) and walk back down (-1 per magnitude 0).
TEST(Adpcm, MatchesStandardDecoderOnMagnitudesZeroAndFour) {
  std::vector<std::uint8_t> codes;
  for (int i = 0; i < 22; ++i) codes.insert(codes.end(), {4, 12});
  codes.push_back(4);
  for (int i = 0; i < 45; ++i) codes.insert(codes.end(), {0, 8});
  codes.push_back(0);
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < codes.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(codes[i] << 4 | codes[i + 1]));
  const std::vector<std::int16_t> expected = {
      7, -3, 9, -5, 13, -8, 17, -14, 24, -22, 34, -33, 49, -50, 70, -76, 100, -113, 145, -168, 211,
      -248, 307, -365, 449, -536, 656, -786, 960, -1152, 1404, -1688, 2054, -2475, 3004, -3626, 4397,
      -5311, 6436, -7778, 9422, -11390, 13793, -16678, 20184, 24279, 20555, 23940, 20863, 23661,
      21118, 23430, 21328, 23239, 21502, 23081, 21646, 22951, 21765, 22843, 21863, 22754, 21944,
      22680, 22011, 22619, 22066, 22569, 22112, 22527, 22149, 22492, 22180, 22464, 22206, 22440,
      22227, 22421, 22245, 22405, 22260, 22392, 22272, 22381, 22282, 22372, 22290, 22364, 22296,
      22357, 22301, 22352, 22306, 22348, 22310, 22344, 22313, 22341, 22315, 22338, 22317, 22336,
      22319, 22335, 22321, 22334, 22322, 22333, 22323, 22332, 22324, 22331, 22325, 22331, 22326,
      22331, 22327, 22331, 22328, 22331, 22328, 22330, 22328, 22330, 22328, 22330, 22329, 22330,
      22329, 22330, 22329, 22330, 22329, 22329, 22329, 22329};
  State s;
  EXPECT_EQ(Decode(bytes, s), expected);
  EXPECT_EQ(s.predicted, 22329);
  EXPECT_EQ(s.index, 0);
}

TEST(Adpcm, PredictedSampleSaturates) {
  std::vector<std::uint8_t> up(200, 0x77), down(400, 0xFF);
  State s;
  for (std::int16_t v : Decode(up, s)) ASSERT_LE(v, 32767);
  EXPECT_EQ(s.predicted, 32767);
  EXPECT_EQ(s.index, kAdpcmMaxStepIndex);
  const auto low = Decode(down, s);
  EXPECT_EQ(low.back(), -32768);
  EXPECT_EQ(s.predicted, -32768);
}

TEST(Adpcm, StateOutsideItsRangeIsBroughtIntoIt) {
  const std::uint8_t byte = 0x70;
  std::int16_t out[2];
  State s{100000, 500};
  AdpcmDecode(&byte, 1, out, &s.predicted, &s.index);
  EXPECT_EQ(out[0], 32767);
  EXPECT_LE(s.index, kAdpcmMaxStepIndex);
  State neg{0, -7};
  AdpcmDecode(&byte, 1, out, &neg.predicted, &neg.index);
  EXPECT_EQ(out[0], 12);  // from index 0: 7 * 7 / 4 + 7 / 8
}

// A 1 kHz and a 300 Hz tone at 8000 samples a second, amplitude 10000, coded in 640-byte frames
// and decoded in 160-byte frames. Measured: 20.4 dB and 28.7 dB, the same as a standard IMA coder
// (Python's audioop) gives for these tones.
TEST(Adpcm, ToneRoundTripSignalToNoise) {
  struct Case { double hz, amplitude, minSnrDb; };
  for (const Case c : {Case{1000, 10000, 20}, Case{300, 10000, 28}}) {
    const auto pcm = Tone(8000, c.hz, c.amplitude);
    State enc, dec;
    std::vector<std::int16_t> decoded;
    for (std::size_t at = 0; at < pcm.size(); at += 320) {
      const std::vector<std::int16_t> frame(pcm.begin() + at, pcm.begin() + at + 320);
      const auto bytes = Encode(frame, enc);
      ASSERT_EQ(bytes.size(), 160u);
      const auto samples = Decode(bytes, dec);
      decoded.insert(decoded.end(), samples.begin(), samples.end());
    }
    const double snr = SnrDb(pcm, decoded);
    std::printf("tone %.0f Hz amplitude %.0f: SNR %.1f dB\n", c.hz, c.amplitude, snr);
    EXPECT_GE(snr, c.minSnrDb) << c.hz;
  }
}

// The frames of one stream share the state: coding in frames equals coding in one piece, and a
// decoder that starts from the encoder's state reproduces the encoder's predicted samples.
TEST(Adpcm, StateCarriesAcrossFrames) {
  auto pcm = Tone(4000, 700, 12000);
  for (std::size_t i = 0; i < pcm.size(); i += 97) pcm[i] = static_cast<std::int16_t>(-pcm[i]);  // some jumps
  State whole;
  const auto oneShot = Encode(pcm, whole);

  // Frames of varying (even) sample counts, then 32-sample frames and a last shorter one.
  std::vector<std::size_t> frames = {2, 320, 6, 640};
  std::size_t covered = 968;
  while (covered < pcm.size()) {
    frames.push_back(std::min<std::size_t>(32, pcm.size() - covered));
    covered += frames.back();
  }
  State framed;
  std::vector<std::uint8_t> pieces;
  std::size_t at = 0;
  for (std::size_t frame : frames) {
    const auto bytes = Encode(std::vector<std::int16_t>(pcm.begin() + at, pcm.begin() + at + frame), framed);
    pieces.insert(pieces.end(), bytes.begin(), bytes.end());
    at += frame;
  }
  ASSERT_EQ(at, pcm.size());
  EXPECT_EQ(pieces, oneShot);
  EXPECT_EQ(framed.predicted, whole.predicted);
  EXPECT_EQ(framed.index, whole.index);

  // Predicted samples of the encoder, one sample at a time.
  State step;
  std::vector<std::int16_t> predicted;
  for (std::int16_t sample : pcm) {
    std::uint8_t code;
    AdpcmEncode(&sample, 2, &code, &step.predicted, &step.index);
    predicted.push_back(static_cast<std::int16_t>(step.predicted));
  }

  // Decoding from the middle of the stream with the encoder's state at that point.
  State mid;
  Encode(std::vector<std::int16_t>(pcm.begin(), pcm.begin() + 1000), mid);
  const auto tail = Decode(std::vector<std::uint8_t>(oneShot.begin() + 500, oneShot.end()), mid);
  EXPECT_EQ(tail, std::vector<std::int16_t>(predicted.begin() + 1000, predicted.end()));

  State fresh;
  EXPECT_EQ(Decode(oneShot, fresh), predicted);

  // Restarting a stream means a state of zero: the first frame codes as it did the first time.
  State restarted;
  EXPECT_EQ(Encode(std::vector<std::int16_t>(pcm.begin(), pcm.begin() + 2), restarted),
            std::vector<std::uint8_t>(oneShot.begin(), oneShot.begin() + 1));
}
