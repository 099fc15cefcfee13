#include "corvane/media/YccConverter.h"

#include "corvane/media/JpegDecoder.h"
#include "corvane/media/JpegTables.h"

namespace corvane {

namespace {

// Built while the library loads, like the range-limit table it points into.
const CYccConverter g_yccConverter;

}  // namespace

const CYccConverter& YccConverter() { return g_yccConverter; }

CYccConverter::CYccConverter() : limit_(BuildRangeLimitTable()) {
  for (int i = 0; i < 256; ++i) {
    const int32_t d = i - 128;
    cr_to_red_[i] = (91881 * d + 32768) >> 16;
    cb_to_blue_[i] = (116130 * d + 32768) >> 16;
    cr_to_green_[i] = -46802 * d;
    cb_to_green_[i] = -22554 * d + 32768;
  }
}

namespace {

// One or two output rows that share a chroma row. Each chroma pair gives the terms of two
// horizontally neighbouring pixels in every row.
template <bool kMirror, int kRows>
void ConvertRows(const uint8_t* const* y, const uint8_t* cb, const uint8_t* cr,
                 uint8_t* const* out, int width, const int32_t* crToRed, const int32_t* cbToBlue,
                 const int32_t* crToGreen, const int32_t* cbToGreen, const uint8_t* limit) {
  constexpr int kStep = kMirror ? -3 : 3;
  uint8_t* o[kRows];
  for (int i = 0; i < kRows; ++i) o[i] = kMirror ? out[i] + 3 * (width - 1) : out[i];
  for (int x = 0; x < width; x += 2) {
    const int c = x >> 1;
    const int blue = cbToBlue[cb[c]];
    const int green = (cbToGreen[cb[c]] + crToGreen[cr[c]]) >> 16;
    const int red = crToRed[cr[c]];
    for (int i = 0; i < kRows; ++i) {
      const int y0 = y[i][x], y1 = y[i][x + 1];
      uint8_t* p = o[i];
      p[0] = limit[y0 + blue];
      p[1] = limit[y0 + green];
      p[2] = limit[y0 + red];
      p[kStep + 0] = limit[y1 + blue];
      p[kStep + 1] = limit[y1 + green];
      p[kStep + 2] = limit[y1 + red];
      o[i] = p + 2 * kStep;
    }
  }
}

}  // namespace

void CYccConverter::ToBgr24(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                            int width, int height, int chromaFormat, bool bottomUp,
                            bool mirror) const {
  const int chromaWidth = width / 2;
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  auto outRow = [&](int r) { return out + (bottomUp ? height - 1 - r : r) * rowBytes; };
  const int rowsPerChroma = chromaFormat == CHROMA_420 ? 2 : 1;
  for (int r = 0; r < height; r += rowsPerChroma) {
    const uint8_t* cbRow = cb + static_cast<size_t>(r / rowsPerChroma) * chromaWidth;
    const uint8_t* crRow = cr + static_cast<size_t>(r / rowsPerChroma) * chromaWidth;
    const uint8_t* lumaRows[2] = {y + static_cast<size_t>(r) * width,
                                  y + static_cast<size_t>(r + 1) * width};
    uint8_t* outRows[2] = {outRow(r), rowsPerChroma == 2 ? outRow(r + 1) : nullptr};
    if (rowsPerChroma == 2) {
      if (mirror)
        ConvertRows<true, 2>(lumaRows, cbRow, crRow, outRows, width, cr_to_red_, cb_to_blue_,
                             cr_to_green_, cb_to_green_, limit_);
      else
        ConvertRows<false, 2>(lumaRows, cbRow, crRow, outRows, width, cr_to_red_, cb_to_blue_,
                              cr_to_green_, cb_to_green_, limit_);
    } else if (mirror) {
      ConvertRows<true, 1>(lumaRows, cbRow, crRow, outRows, width, cr_to_red_, cb_to_blue_,
                           cr_to_green_, cb_to_green_, limit_);
    } else {
      ConvertRows<false, 1>(lumaRows, cbRow, crRow, outRows, width, cr_to_red_, cb_to_blue_,
                            cr_to_green_, cb_to_green_, limit_);
    }
  }
}

void CYccConverter::ToPackedYuv(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                uint8_t* out, int width, int height, int chromaFormat) const {
  const int chromaWidth = width / 2;
  for (int r = 0; r < height; ++r) {
    const int chromaRow = chromaFormat == CHROMA_420 ? r / 2 : r;
    const uint8_t* yRow = y + static_cast<size_t>(r) * width;
    const uint8_t* cbRow = cb + static_cast<size_t>(chromaRow) * chromaWidth;
    const uint8_t* crRow = cr + static_cast<size_t>(chromaRow) * chromaWidth;
    for (int x = 0; x < width; ++x, out += 3) {
      out[0] = yRow[x];
      out[1] = cbRow[x >> 1];
      out[2] = crRow[x >> 1];
    }
  }
}

}  // namespace corvane
