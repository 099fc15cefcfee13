// Fixed tables shared by the JPEG decoder and encoder: the zig-zag order, the standard Huffman
// specifications and quantisation tables of the baseline process, and the range-limit table.
#pragma once

#include <cstdint>

namespace corvane {

// Zig-zag position k -> natural (row-major) position; entries 64..79 map to 63 so that a run that
// overshoots the block end stays inside the coefficient array.
extern const uint8_t kJpegNaturalOrder[80];

// Standard Huffman specifications: 16 counts (codes of length 1..16) followed by the symbols.
extern const uint8_t kStdLumaDcSpec[16 + 12];
extern const uint8_t kStdLumaAcSpec[16 + 162];
extern const uint8_t kStdChromaDcSpec[16 + 12];
extern const uint8_t kStdChromaAcSpec[16 + 162];

// Basic luminance and chrominance quantisation tables, natural order.
extern const uint8_t kStdLumaQuant[64];
extern const uint8_t kStdChromaQuant[64];

// Scales a basic table by a libjpeg scale factor into zig-zag order: (v * scale + 50) / 100,
// clamped to 1..255.
void ScaleQuantTableZigZag(const uint8_t basic[64], int scale, uint8_t zigzagOut[64]);

// The decoder's built-in tables: DHT luma DC, DHT luma AC, DHT chroma DC, DHT chroma AC, DQT 0 and
// DQT 1 (quality 75), stored as complete marker segments back to back.
constexpr int kBuiltInTablesSize = 570;
const uint8_t* BuiltInTableSegments();

// The shared range-limit table (1408 bytes, built on first use). The result points at the value 0
// of the run 0..255: limit[i] is 0 for i in -256..-1, i for 0..255 and 255 for 256..639;
// limit + 128 indexed by a 10-bit value gives the inverse DCT's wrapped clamp.
const uint8_t* BuildRangeLimitTable();

}  // namespace corvane
