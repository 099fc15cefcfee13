/*
 * Packs 16-bit samples into 4-bit ADPCM codes and back, two codes to a byte with the earlier one
 * in the high half. Encoder and decoder both advance through Reconstruct, so the encoder predicts
 * from the value the decoder will hold and rounding errors do not pile up. The caller keeps the
 * predicted sample and step index between calls, so the blocks of one stream must be processed in
 * order with the same pair.
 */
#include "corvane/core/Adpcm.h"

const std::int32_t kAdpcmStepTable[kAdpcmStepCount] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

const std::int32_t kAdpcmIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

namespace {

std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The shared reconstruction step of both directions: applies one code to the state and returns
// the new predicted sample.
std::int32_t Reconstruct(std::int32_t code, std::int32_t& predicted, std::int32_t& index) {
  const std::int32_t step = kAdpcmStepTable[index];
  const std::int32_t magnitude = code & 7;
  // With step 7 and magnitude 3 this is 21 / 4 + 7 / 8 = 5 in integer division. Changing the
  // rounding alters how existing data decodes.
  const std::int32_t delta = (step * magnitude) / 4 + step / 8;
  predicted = Clamp((code & 8) ? predicted - delta : predicted + delta, -32768, 32767);
  index = Clamp(index + kAdpcmIndexAdjust[magnitude], 0, kAdpcmMaxStepIndex);
  return predicted;
}

}  // namespace

std::int32_t AdpcmEncodedSize(std::int32_t byteCount) {
  if (byteCount < 2) return 0;
  // Rounds up to whole bytes: 10 bytes are 5 samples and need 3 bytes. An odd trailing byte is
  // ignored.
  return (byteCount / 2 + 1) / 2;
}

void AdpcmEncode(const std::int16_t* samples, std::int32_t byteCount, std::uint8_t* out,
                 std::int32_t* predicted, std::int32_t* stepIndex) {
  if (byteCount < 2 || !samples || !out || !predicted || !stepIndex) return;
  std::int32_t pred = Clamp(*predicted, -32768, 32767);
  std::int32_t index = Clamp(*stepIndex, 0, kAdpcmMaxStepIndex);
  const std::int32_t count = byteCount / 2;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t d = samples[i] - pred;
    std::int32_t sign = 0;
    if (d < 0) {
      sign = 8;
      d = -d;
    }
    std::int32_t magnitude = (4 * d) / kAdpcmStepTable[index];
    if (magnitude > 7) magnitude = 7;
    const std::int32_t code = sign + magnitude;
    Reconstruct(code, pred, index);
    // The high half is assigned, which clears old buffer contents; the low half is then merged in.
    // An odd sample count leaves the last low half 0.
    if (i % 2 == 0)
      out[i / 2] = static_cast<std::uint8_t>(code << 4);
    else
      out[i / 2] = static_cast<std::uint8_t>(out[i / 2] | code);
  }
  *predicted = pred;
  *stepIndex = index;
}

// Here count is in ADPCM bytes, and out needs room for 2 * count samples.
void AdpcmDecode(const std::uint8_t* adpcm, std::int32_t count, std::int16_t* out,
                 std::int32_t* predicted, std::int32_t* stepIndex) {
  if (count <= 0 || !adpcm || !out || !predicted || !stepIndex) return;
  std::int32_t pred = Clamp(*predicted, -32768, 32767);
  std::int32_t index = Clamp(*stepIndex, 0, kAdpcmMaxStepIndex);
  for (std::int32_t k = 0; k < count; ++k) {
    out[2 * k] = static_cast<std::int16_t>(Reconstruct(adpcm[k] >> 4, pred, index));
    out[2 * k + 1] = static_cast<std::int16_t>(Reconstruct(adpcm[k] & 15, pred, index));
  }
  *predicted = pred;
  *stepIndex = index;
}
