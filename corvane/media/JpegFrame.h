// Frame entries of the JPEG decoder: a camera picture to a BGR picture (3 bytes a pixel, rows of
// width * 3 bytes, bottom row first unless flipped, right to left when mirrored) and optionally the
// packed YUV picture (Y, Cb, Cr a pixel, top row first). Width and height are the frame's sides
// rounded up to even. Buffers are released with FreeJpegImage.
#pragma once

#include <cstdint>

namespace corvane {

// On success stores a new buffer, its width and height and returns true. On any failure the
// result is false and *image is null, width and height 0.
bool DecodeJpegFrame(const uint8_t* data, uint32_t length, uint8_t** image, uint16_t* width,
                     uint16_t* height, bool flip, bool mirror);
// The same, and a packed YUV picture of the same size; on failure both pointers are null.
bool DecodeJpegFrameYuv(const uint8_t* data, uint32_t length, uint8_t** image, uint8_t** yuv,
                        uint16_t* width, uint16_t* height, bool flip, bool mirror);
// Releases a buffer returned by either entry; null is allowed.
void FreeJpegImage(uint8_t* image);

// Entries on a frame record: only its length and data fields are read.
template <class Frame>
bool DecodeJpegFrame(const Frame* frame, uint8_t** image, uint16_t* width, uint16_t* height,
                     bool flip, bool mirror) {
  return DecodeJpegFrame(frame ? reinterpret_cast<const uint8_t*>(frame->data) : nullptr,
                         frame ? frame->length : 0, image, width, height, flip, mirror);
}
template <class Frame>
bool DecodeJpegFrameYuv(const Frame* frame, uint8_t** image, uint8_t** yuv, uint16_t* width,
                        uint16_t* height, bool flip, bool mirror) {
  return DecodeJpegFrameYuv(frame ? reinterpret_cast<const uint8_t*>(frame->data) : nullptr,
                            frame ? frame->length : 0, image, yuv, width, height, flip, mirror);
}

}  // namespace corvane
