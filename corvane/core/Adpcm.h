#pragma once
// IMA ADPCM coder of the camera's audio (camera frames and talk-back): four bits a sample,
// two samples a byte with the first sample in the high nibble. The state (predicted sample and
// step index) belongs to the caller and carries over from one frame of a stream to the next.
#include <cstdint>

constexpr std::int32_t kAdpcmStepCount = 89;
constexpr std::int32_t kAdpcmMaxStepIndex = kAdpcmStepCount - 1;

// The standard IMA step table (7 .. 32767) and the index adjustments for code magnitudes 0 .. 7.
extern const std::int32_t kAdpcmStepTable[kAdpcmStepCount];
extern const std::int32_t kAdpcmIndexAdjust[8];

// Bytes that AdpcmEncode writes for byteCount bytes of 16-bit samples: one per two samples,
// rounded up; 0 below one whole sample.
std::int32_t AdpcmEncodedSize(std::int32_t byteCount);

// Codes byteCount / 2 samples into AdpcmEncodedSize(byteCount) bytes at out. Nothing happens when
// byteCount is below 2 or a pointer is null. The state is read and updated; values outside their
// ranges (predicted -32768..32767, step index 0..88) are first brought into them.
void AdpcmEncode(const std::int16_t* samples, std::int32_t byteCount, std::uint8_t* out,
                 std::int32_t* predicted, std::int32_t* stepIndex);

// Decodes count ADPCM bytes into 2 * count samples at out, with the same state rules.
void AdpcmDecode(const std::uint8_t* adpcm, std::int32_t count, std::int16_t* out,
                 std::int32_t* predicted, std::int32_t* stepIndex);
