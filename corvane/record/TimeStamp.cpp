/*
 * Writes a time as text over the bottom-right corner of a picture, in place. StampTimestamp checks
 * the picture and gets the text, then DrawGlyph finds each character's row bits through GlyphIndex
 * and overwrites that cell's pixels. Nothing is kept between calls.
 */
#include "corvane/record/TimeStamp.h"

#include <string>

#include "corvane/core/CameraTime.h"

namespace corvane {

namespace {

// Rows top to bottom, the highest bit the leftmost pixel: digits 0-9, '-', ':', then blank.
constexpr std::uint8_t kGlyphs[13][8] = {
    {0x00, 0x38, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x38}, {0x00, 0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x3C},
    {0x00, 0x38, 0x6C, 0x0C, 0x18, 0x30, 0x60, 0x7C}, {0x00, 0x38, 0x6C, 0x0C, 0x38, 0x0C, 0x6C, 0x38},
    {0x0C, 0x0C, 0x1C, 0x3C, 0x6C, 0x7E, 0x0C, 0x0C}, {0x00, 0x7C, 0x60, 0x78, 0x0C, 0x0C, 0x6C, 0x38},
    {0x00, 0x3C, 0x60, 0x60, 0x7C, 0x66, 0x66, 0x3C}, {0x00, 0x7C, 0x18, 0x18, 0x30, 0x30, 0x30, 0x30},
    {0x00, 0x38, 0x6C, 0x6C, 0x38, 0x6C, 0x6C, 0x38}, {0x00, 0x38, 0x6C, 0x6C, 0x3C, 0x0C, 0x0C, 0x38},
    {0x00, 0x00, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x18},
    {0, 0, 0, 0, 0, 0, 0, 0}};

int GlyphIndex(char c) {
  if (c == ' ') return 12;
  if (c == '-') return 10;
  if (c == ':') return 11;
  if (c >= '0' && c <= '9') return c - '0';
  return 12;  // nothing else occurs in the stamp text
}

}  // namespace

void DrawGlyph(std::uint8_t* image, int width, int /*height*/, int x, int y, char character) {
  const std::uint8_t* glyph = kGlyphs[GlyphIndex(character)];
  for (int r = 0; r < kStampGlyphSize; ++r) {
    // The cast widens the row offset before it is multiplied, so it is not computed in int.
    std::uint8_t* pixel = image + (static_cast<std::size_t>(y + r) * width + x) * 3;
    for (int c = 0; c < kStampGlyphSize; ++c, pixel += 3) {
      // Bit 7 is column 0: row 0x18 sets columns 3 and 4.
      const bool set = (glyph[r] >> (7 - c)) & 1;
      pixel[0] = set ? 0xFF : 0x00;
      // Cb and Cr at 0x80 are neutral, so no colour of the picture shows through the cell.
      pixel[1] = 0x80;
      pixel[2] = 0x80;
    }
  }
}

void StampTimestamp(std::uint8_t* image, int width, int height, std::uint32_t time) {
  // DrawGlyph checks no bounds; this test keeps x and y from going negative. At width 640 the
  // glyphs start at columns 488 to 632.
  if (!image || width < kStampWidth || height < kStampGlyphSize) return;
  std::string text;
  if (!StampText(time, text)) return;
  for (int i = 0; i < 19; ++i)
    DrawGlyph(image, width, height, width - kStampWidth + kStampGlyphSize * i, height - kStampGlyphSize, text[i]);
}

}  // namespace corvane
