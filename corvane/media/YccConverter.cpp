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

void CYccConverter::ConvertRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                               uint8_t* out, int width, bool mirror) const {
  const uint8_t* limit = limit_;
  int step = 3;
  if (mirror) {
    out += 3 * (width - 1);
    step = -3;
  }
  for (int x = 0; x < width; x += 2, ++cb, ++cr) {
    const int blue = cb_to_blue_[*cb];
    const int green = (cb_to_green_[*cb] + cr_to_green_[*cr]) >> 16;
    const int red = cr_to_red_[*cr];
    for (int i = 0; i < 2; ++i, out += step) {
      const int luma = y[x + i];
      out[0] = limit[luma + blue];
      out[1] = limit[luma + green];
      out[2] = limit[luma + red];
    }
  }
}

void CYccConverter::ToBgr24(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                            int width, int height, int chromaFormat, bool bottomUp,
                            bool mirror) const {
  const int chromaWidth = width / 2;
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  for (int r = 0; r < height; ++r) {
    const int chromaRow = chromaFormat == CHROMA_420 ? r / 2 : r;
    const int memRow = bottomUp ? height - 1 - r : r;
    ConvertRow(y + static_cast<size_t>(r) * width, cb + static_cast<size_t>(chromaRow) * chromaWidth,
               cr + static_cast<size_t>(chromaRow) * chromaWidth, out + memRow * rowBytes, width,
               mirror);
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
