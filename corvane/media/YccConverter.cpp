#include "corvane/media/YccConverter.h"

#include "corvane/media/JpegCodePath.h"
#include "corvane/media/JpegDecoder.h"
#include "corvane/media/JpegSimd.h"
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
template <bool kMirror, bool kTwoRows>
void ConvertRows(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb, const uint8_t* cr,
                 uint8_t* out0, uint8_t* out1, int width, const int32_t* crToRed,
                 const int32_t* cbToBlue, const int32_t* crToGreen, const int32_t* cbToGreen,
                 const uint8_t* limit) {
  constexpr int kStep = kMirror ? -3 : 3;
  if (kMirror) {
    out0 += 3 * (width - 1);
    if (kTwoRows) out1 += 3 * (width - 1);
  }
  const int pairs = width / 2;
  for (int c = 0; c < pairs; ++c) {
    // The limit table shifted by each term, indexed by the luma byte.
    const uint8_t* blue = limit + cbToBlue[cb[c]];
    const uint8_t* green = limit + ((cbToGreen[cb[c]] + crToGreen[cr[c]]) >> 16);
    const uint8_t* red = limit + crToRed[cr[c]];
    unsigned luma = y0[2 * c];
    out0[0] = blue[luma];
    out0[1] = green[luma];
    out0[2] = red[luma];
    luma = y0[2 * c + 1];
    out0[kStep + 0] = blue[luma];
    out0[kStep + 1] = green[luma];
    out0[kStep + 2] = red[luma];
    out0 += 2 * kStep;
    if (kTwoRows) {
      luma = y1[2 * c];
      out1[0] = blue[luma];
      out1[1] = green[luma];
      out1[2] = red[luma];
      luma = y1[2 * c + 1];
      out1[kStep + 0] = blue[luma];
      out1[kStep + 1] = green[luma];
      out1[kStep + 2] = red[luma];
      out1 += 2 * kStep;
    }
  }
}

// The vector rows work in groups of sixteen pixels.
bool VectorRows(int width) {
  return kJpegHaveSse2 && width >= 16 && ActiveJpegCodePath() != JpegCodePath::kPortable;
}

}  // namespace

void CYccConverter::ToBgr24(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                            int width, int height, int chromaFormat, bool bottomUp,
                            bool mirror) const {
  const int chromaWidth = width / 2;
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  auto outRow = [&](int r) { return out + (bottomUp ? height - 1 - r : r) * rowBytes; };
  const int rowsPerChroma = chromaFormat == CHROMA_420 ? 2 : 1;
  [[maybe_unused]] const bool vector = VectorRows(width);
  for (int r = 0; r < height; r += rowsPerChroma) {
    const uint8_t* cbRow = cb + static_cast<size_t>(r / rowsPerChroma) * chromaWidth;
    const uint8_t* crRow = cr + static_cast<size_t>(r / rowsPerChroma) * chromaWidth;
    const uint8_t* luma = y + static_cast<size_t>(r) * width;
    const bool twoRows = rowsPerChroma == 2;
#if CORVANE_JPEG_SSE2
    if (vector) {
      ConvertRowsToBgrSse2(luma, twoRows ? luma + width : nullptr, cbRow, crRow, outRow(r),
                           twoRows ? outRow(r + 1) : nullptr, width, mirror);
      continue;
    }
#endif
    if (twoRows) {
      auto convert = mirror ? ConvertRows<true, true> : ConvertRows<false, true>;
      convert(luma, luma + width, cbRow, crRow, outRow(r), outRow(r + 1), width, cr_to_red_,
              cb_to_blue_, cr_to_green_, cb_to_green_, limit_);
    } else {
      auto convert = mirror ? ConvertRows<true, false> : ConvertRows<false, false>;
      convert(luma, nullptr, cbRow, crRow, outRow(r), nullptr, width, cr_to_red_, cb_to_blue_,
              cr_to_green_, cb_to_green_, limit_);
    }
  }
}

void CYccConverter::ToPackedYuv(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                uint8_t* out, int width, int height, int chromaFormat) const {
  const int chromaWidth = width / 2;
  [[maybe_unused]] const bool vector = VectorRows(width);
  for (int r = 0; r < height; ++r) {
    const int chromaRow = chromaFormat == CHROMA_420 ? r / 2 : r;
    const uint8_t* yRow = y + static_cast<size_t>(r) * width;
    const uint8_t* cbRow = cb + static_cast<size_t>(chromaRow) * chromaWidth;
    const uint8_t* crRow = cr + static_cast<size_t>(chromaRow) * chromaWidth;
#if CORVANE_JPEG_SSE2
    if (vector) {
      PackYuvRowSse2(yRow, cbRow, crRow, out, width);
      out += static_cast<size_t>(width) * 3;
      continue;
    }
#endif
    for (int x = 0; x < width; ++x, out += 3) {
      out[0] = yRow[x];
      out[1] = cbRow[x >> 1];
      out[2] = crRow[x >> 1];
    }
  }
}

}  // namespace corvane
