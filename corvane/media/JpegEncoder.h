// Baseline JPEG encoder for recorded pictures with fixed settings: 4:2:0 sampling, the standard
// Huffman tables, quantisation at libjpeg quality 70 and a restart marker after every two
// macroblocks. Input is a packed YUV picture (Y, Cb, Cr a pixel, top row first).
#pragma once

#include <cstdint>

namespace corvane {

struct JpegFastBits;

// Builds the code and divisor tables on its first call; later calls do nothing.
void InitJpegEncoder();

// Codes a width x height packed YUV picture into output, which holds capacity bytes. Sides that
// are not multiples of 16 are padded by repeating the edge pixels, so the stream decodes to the
// size its header announces. The result is the stream's length, or 0 when the sides are outside
// 1..65535, a pointer is null or the stream does not fit capacity (nothing useful is left in the
// output then). The second argument is not used.
int EncodeJpegFrame(const uint8_t* yuv, int unused, uint8_t* output, int width, int height,
                    int capacity);

// Size of the fixed header that precedes the entropy-coded data.
constexpr int kJpegEncoderHeaderSize = 611;

class CJpegEncoder {
 public:
  // Room for the worst case of one restart interval: 12 blocks of at most 208 bytes each, every
  // byte possibly stuffed; writes are bounded by it in any case.
  static constexpr int kIntervalBufferSize = 5120;

  CJpegEncoder(const uint8_t* yuv, int width, int height, uint8_t* output, int capacity);
  int Encode();

 private:
  void EncodeMcu(int column, int row);
  void EncodeBlock(int component, int32_t* samples);
  // The vector path: the same stream from 16-bit blocks, the vector transform and quantiser and a
  // word-wide bit writer.
  void EncodeMcuFast(int column, int row, JpegFastBits& bits);
  void EncodeBlockFast(int component, const int16_t* quantised, uint64_t nonzero,
                       JpegFastBits& bits);
  template <class Sample>
  void GatherMacroblock(int column, int row, Sample samples[6][64]) const;
  bool FinishInterval(JpegFastBits* bits);
  void PutBits(uint32_t value, int n);
  void PutByte(uint8_t b);
  void PadByte();
  bool Append(const uint8_t* bytes, int n);
  bool FlushInterval();

  const uint8_t* yuv_;
  int width_, height_;
  uint8_t* output_;
  int capacity_;
  int write_pos_ = 0;
  bool overflow_ = false;

  uint8_t interval_[kIntervalBufferSize];
  int interval_bytes_ = 0;
  uint32_t bit_acc_ = 0;
  int bit_pos_ = 0;  // bits already placed in the current byte
  int32_t dc_pred_[3] = {0, 0, 0};
  bool vector_ = false;
  bool avx2_ = false;
};

}  // namespace corvane
