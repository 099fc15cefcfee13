/*
 * Turns a compressed picture in memory into newly allocated pixel buffers. Both decoding entries
 * share one routine, which decodes the stream into three component planes, allocates the outputs,
 * then converts the planes to BGR and, on request, to packed YUV. The caller's pointers and sizes
 * are cleared first and set last, so a failure part-way hands over no buffer.
 */
#include "corvane/media/JpegFrame.h"

#include "corvane/media/JpegBitStream.h"
#include "corvane/media/JpegDecoder.h"
#include "corvane/media/JpegSpares.h"
#include "corvane/media/YccConverter.h"

namespace corvane {

namespace {

bool DecodeFrame(const uint8_t* data, uint32_t length, uint8_t** image, uint8_t** yuv,
                 uint16_t* width, uint16_t* height, bool flip, bool mirror) {
  // Every failure leaves null pictures and a zero size behind.
  if (image) *image = nullptr;
  if (yuv) *yuv = nullptr;
  if (width) *width = 0;
  if (height) *height = 0;
  if (!image || !width || !height || !data || length == 0) return false;

  CJpegBitStream stream(data, length);
  CJpegDecoder decoder(&stream);
  if (!decoder.Decode()) return false;

  const int w = decoder.org_width;
  const int h = decoder.org_height;
  // Widening before multiplying keeps the product out of int; 1920 x 1080 gives 6220800 bytes for
  // each picture.
  const size_t bytes = static_cast<size_t>(w) * h * 3;
  uint8_t* bgr = NewJpegImage(bytes);
  if (!bgr) return false;
  uint8_t* packed = nullptr;
  if (yuv) {
    packed = NewJpegImage(bytes);
    if (!packed) {
      // The caller has not received bgr yet, so it would leak if not released here.
      DeleteJpegImage(bgr);
      return false;
    }
  }
  // The decoder keeps ownership of the planes; these pointers must not outlive it.
  const uint8_t* planeY = decoder.components[0]->plane.get();
  const uint8_t* planeCb = decoder.components[1]->plane.get();
  const uint8_t* planeCr = decoder.components[2]->plane.get();
  if (packed) YccConverter().ToPackedYuv(planeY, planeCb, planeCr, packed, w, h, decoder.chroma_format);
  YccConverter().ToBgr24(planeY, planeCb, planeCr, bgr, w, h, decoder.chroma_format, !flip, mirror);

  *image = bgr;
  if (yuv) *yuv = packed;
  *width = static_cast<uint16_t>(w);
  *height = static_cast<uint16_t>(h);
  return true;
}

}  // namespace

bool DecodeJpegFrame(const uint8_t* data, uint32_t length, uint8_t** image, uint16_t* width,
                     uint16_t* height, bool flip, bool mirror) {
  return DecodeFrame(data, length, image, nullptr, width, height, flip, mirror);
}

bool DecodeJpegFrameYuv(const uint8_t* data, uint32_t length, uint8_t** image, uint8_t** yuv,
                        uint16_t* width, uint16_t* height, bool flip, bool mirror) {
  if (!yuv) {
    // Null data and zero length make the shared routine clear the other outputs and return before
    // any decoding.
    DecodeFrame(nullptr, 0, image, nullptr, width, height, flip, mirror);
    return false;
  }
  return DecodeFrame(data, length, image, yuv, width, height, flip, mirror);
}

void FreeJpegImage(uint8_t* image) { DeleteJpegImage(image); }

}  // namespace corvane
