/*
 * Converts planar YCbCr pictures whose chroma is halved across the row into BGR24 or packed
 * three-byte YUV. The whole-picture calls pass tight strides and the full row range to the
 * row-range calls, which choose row kernels once per call and then walk the rows. Without a vector
 * kernel, BGR goes through PortableRows and the lookup tables, and packed YUV through a plain
 * loop. The tables are filled in the constructor and only read afterwards. Rows are addressed by
 * their number in the whole picture, so a picture can be converted in several ranges.
 */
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
    // Chroma 128 is neutral: d is 0 there and each term comes out as 0.
    const int32_t d = i - 128;
    // 65536 stands for 1.0, and the added 32768 rounds to nearest. Cr 255 gives (91881 * 127 +
    // 32768) >> 16 = 178.
    cr_to_red_[i] = (91881 * d + 32768) >> 16;
    cb_to_blue_[i] = (116130 * d + 32768) >> 16;
    // The green parts keep their fraction bits, because they are summed before the one shift in
    // ConvertRows. Only the Cb part carries the rounding half; in both tables it would count
    // twice. Cb = Cr = 255 gives (-5943854 - 2831590) >> 16 = -134.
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
  // A mirrored row is written from its last pixel backwards, while the bytes inside a pixel stay
  // in B, G, R order. Width 4 starts at byte 9 and goes on at 6, 3 and 0.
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
    // The single-row forms get null for y1 and out1, so both may be touched only under kTwoRows.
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

// The row operations one picture uses: the widest vector ones that its code path and width allow
// (the AVX2 rows take groups of 32 pixels, the SSE2 ones groups of 16), else none.
struct RowKernels {
  // Both pointers are set together; null sends the caller to its portable code.
  void (*bgr)(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*,
              int, bool) = nullptr;
  void (*yuv)(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int) = nullptr;

  // The widest kernel is tried first. On the AVX2 path a width of 24 falls through to the SSE2
  // rows, and a width of 8 leaves both pointers null. The minimum widths matter because the vector
  // loops move their last group back to width - kPixels, which must not be negative.
  explicit RowKernels(int width) {
    const JpegCodePath path = ActiveJpegCodePath();
#if CORVANE_JPEG_AVX2
    if (path == JpegCodePath::kAvx2 && width >= 32) {
      bgr = ConvertRowsToBgrAvx2;
      yuv = PackYuvRowAvx2;
      return;
    }
#endif
#if CORVANE_JPEG_SSE2
    if (path != JpegCodePath::kPortable && width >= 16) {
      bgr = ConvertRowsToBgrSse2;
      yuv = PackYuvRowSse2;
    }
#endif
    (void)path;
    (void)width;
  }
};

}  // namespace

void CYccConverter::ToBgr24(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                            int width, int height, int chromaFormat, bool bottomUp,
                            bool mirror) const {
  ToBgr24Rows(y, width, cb, cr, width / 2, out, width, height, chromaFormat, bottomUp, mirror, 0,
              height);
}

void CYccConverter::ToPackedYuv(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                uint8_t* out, int width, int height, int chromaFormat) const {
  ToPackedYuvRows(y, width, cb, cr, width / 2, out, width, chromaFormat, 0, height);
}

void CYccConverter::ToBgr24Rows(const uint8_t* y, size_t lumaStride, const uint8_t* cb,
                                const uint8_t* cr, size_t chromaStride, uint8_t* out, int width,
                                int height, int chromaFormat, bool bottomUp, bool mirror,
                                int firstRow, int endRow) const {
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  // out is the start of the whole picture and height its full height, even for a partial range;
  // bottom up, the row's place is counted from the end.
  auto outRow = [&](int r) { return out + (bottomUp ? height - 1 - r : r) * rowBytes; };
  const int rowsPerChroma = chromaFormat == CHROMA_420 ? 2 : 1;
  const RowKernels kernels(width);
  // In 4:2:0 each step takes two luma rows and one chroma row, hence the even bounds: rows 6 to 9
  // use chroma rows 3 and 4.
  for (int r = firstRow; r < endRow; r += rowsPerChroma) {
    const uint8_t* cbRow = cb + static_cast<size_t>(r / rowsPerChroma) * chromaStride;
    const uint8_t* crRow = cr + static_cast<size_t>(r / rowsPerChroma) * chromaStride;
    const uint8_t* luma = y + static_cast<size_t>(r) * lumaStride;
    const bool twoRows = rowsPerChroma == 2;
    const uint8_t* luma1 = twoRows ? luma + lumaStride : nullptr;
    // The second output row is looked up rather than derived from the first, since bottom up it
    // lies before it in memory.
    uint8_t* out1 = twoRows ? outRow(r + 1) : nullptr;
    if (kernels.bgr)
      kernels.bgr(luma, luma1, cbRow, crRow, outRow(r), out1, width, mirror);
    else
      PortableRows(luma, luma1, cbRow, crRow, outRow(r), out1, width, mirror);
  }
}

void CYccConverter::ToPackedYuvRows(const uint8_t* y, size_t lumaStride, const uint8_t* cb,
                                    const uint8_t* cr, size_t chromaStride, uint8_t* out,
                                    int width, int chromaFormat, int firstRow, int endRow) const {
  const RowKernels kernels(width);
  out += static_cast<size_t>(firstRow) * width * 3;
  // out advances in the loop header so that the continue after a vector row moves it too.
  for (int r = firstRow; r < endRow; ++r, out += static_cast<size_t>(width) * 3) {
    // Rows go singly here, so in 4:2:0 rows 4 and 5 both read chroma row 2.
    const int chromaRow = chromaFormat == CHROMA_420 ? r / 2 : r;
    const uint8_t* yRow = y + static_cast<size_t>(r) * lumaStride;
    const uint8_t* cbRow = cb + static_cast<size_t>(chromaRow) * chromaStride;
    const uint8_t* crRow = cr + static_cast<size_t>(chromaRow) * chromaStride;
    if (kernels.yuv) {
      kernels.yuv(yRow, cbRow, crRow, out, width);
      continue;
    }
    uint8_t* o = out;
    for (int x = 0; x < width; ++x, o += 3) {
      o[0] = yRow[x];
      o[1] = cbRow[x >> 1];
      o[2] = crRow[x >> 1];
    }
  }
}

void CYccConverter::PortableRows(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                                 const uint8_t* cr, uint8_t* out0, uint8_t* out1, int width,
                                 bool mirror) const {
  if (y1) {
    // Mirroring and row count are settled here by choosing an instantiation, which keeps both
    // tests out of the pixel loop.
    auto convert = mirror ? ConvertRows<true, true> : ConvertRows<false, true>;
    convert(y0, y1, cb, cr, out0, out1, width, cr_to_red_, cb_to_blue_, cr_to_green_,
            cb_to_green_, limit_);
  } else {
    auto convert = mirror ? ConvertRows<true, false> : ConvertRows<false, false>;
    convert(y0, nullptr, cb, cr, out0, nullptr, width, cr_to_red_, cb_to_blue_, cr_to_green_,
            cb_to_green_, limit_);
  }
}

}  // namespace corvane
