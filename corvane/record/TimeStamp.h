// Burns the camera's date and time into a packed YUV picture (Y, Cb, Cr a pixel, top row first):
// 19 glyphs of 8 x 8 pixels, white on black, in the bottom-right 152 x 8 pixels.
#pragma once

#include <cstdint>

namespace corvane {

constexpr int kStampGlyphSize = 8;
constexpr int kStampWidth = 19 * kStampGlyphSize;

// Draws one glyph ('0'-'9', '-', ':', ' ') with its top-left pixel at column x, row y. The whole
// 8 x 8 cell is written; the caller keeps it inside the picture.
void DrawGlyph(std::uint8_t* image, int width, int height, int x, int y, char character);

// Stamps the local time of `time` (seconds since 1970-01-01). A picture narrower than 152 or
// lower than 8 pixels, or a time the C library cannot convert, is left as it is.
void StampTimestamp(std::uint8_t* image, int width, int height, std::uint32_t time);

}  // namespace corvane
