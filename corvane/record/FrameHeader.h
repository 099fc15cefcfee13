// The picture size of a camera frame, read from its baseline frame header (SOF0) by walking the
// JPEG marker segments from the start of the picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

// False when the frame has no SOF0 segment before its scan, a segment runs past the data, or a
// side is 0.
bool JpegFrameSize(const std::uint8_t* data, std::size_t size, int& width, int& height);

}  // namespace corvane
