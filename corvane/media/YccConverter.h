// YCbCr -> BGR colour conversion with libjpeg's fixed-point tables (16 fraction bits), and the
// packed YUV layout. Planes are read with exactly width (luma) and width / 2 (chroma) bytes a row;
// width and height are even.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

class CYccConverter {
 public:
  CYccConverter();

  // Bottom up: the picture's row r goes to memory row height - 1 - r. Mirror: column c goes to
  // width - 1 - c. chromaFormat is CHROMA_420 or CHROMA_422.
  void ToBgr24(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int width,
               int height, int chromaFormat, bool bottomUp, bool mirror) const;
  // Y, Cb, Cr a pixel, each chroma sample repeated over the pixels it covers, top row first.
  void ToPackedYuv(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int width,
                   int height, int chromaFormat) const;

  // The same for the picture rows firstRow to endRow - 1 only (both even in 4:2:0), from planes
  // whose rows are lumaStride and chromaStride bytes apart (at least width and width / 2).
  void ToBgr24Rows(const uint8_t* y, size_t lumaStride, const uint8_t* cb, const uint8_t* cr,
                   size_t chromaStride, uint8_t* out, int width, int height, int chromaFormat,
                   bool bottomUp, bool mirror, int firstRow, int endRow) const;
  void ToPackedYuvRows(const uint8_t* y, size_t lumaStride, const uint8_t* cb, const uint8_t* cr,
                       size_t chromaStride, uint8_t* out, int width, int chromaFormat,
                       int firstRow, int endRow) const;

 private:
  // One row (y1 null) or two rows that share a chroma row, with the tables.
  void PortableRows(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb, const uint8_t* cr,
                    uint8_t* out0, uint8_t* out1, int width, bool mirror) const;

  int32_t cr_to_red_[256];
  int32_t cb_to_blue_[256];
  int32_t cr_to_green_[256];
  int32_t cb_to_green_[256];
  const uint8_t* limit_;
};

// The process-wide converter, built before any picture is decoded.
const CYccConverter& YccConverter();

}  // namespace corvane
