// The picture the video window shows: the camera's frame (its JPEG bytes and clocks) and the
// decoded 24-bit BGR picture, bottom row first, rows of width * 3 bytes without padding. It is
// replaced by the media thread and painted by DrawVideo, both under the control's FrameLock.
#pragma once

#include <cstdint>
#include <memory>

#include "corvane/core/HeapObjects.h"

namespace corvane {

// Releases a decoded picture with the function of the decoder that made it.
struct ImageRelease {
  void (*release)(std::uint8_t*) = nullptr;
  void operator()(std::uint8_t* image) const {
    if (release) release(image);
    else delete[] image;
  }
};
using ImageBuffer = std::unique_ptr<std::uint8_t, ImageRelease>;

struct ShownPicture {
  std::unique_ptr<VideoFrame> frame;  // CurrentFrame
  ImageBuffer image;                  // CurrentImage; none: nothing to show
  std::int16_t width = 0;             // ImageWidth, ImageHeight: the size of image
  std::int16_t height = 0;
};

}  // namespace corvane
