#include "corvane/record/FrameHeader.h"

namespace corvane {

bool JpegFrameSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
  if (!data) return false;
  // Bytes before the start of the picture are skipped, as the decoder does.
  std::size_t p = 0;
  while (p + 1 < size && !(data[p] == 0xFF && data[p + 1] == 0xD8)) ++p;
  if (p + 1 >= size) return false;
  p += 2;
  while (p < size) {
    if (data[p] != 0xFF) return false;  // not at a marker: the segments do not add up
    while (p < size && data[p] == 0xFF) ++p;  // fill bytes
    if (p >= size) return false;
    const std::uint8_t marker = data[p++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length follows
    if (marker == 0x00 || marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the scan
    if (p + 2 > size) return false;
    const std::size_t length = (std::size_t{data[p]} << 8) | data[p + 1];
    if (length < 2 || length > size - p) return false;
    if (marker == 0xC0) {
      if (length < 7) return false;
      height = (data[p + 3] << 8) | data[p + 4];
      width = (data[p + 5] << 8) | data[p + 6];
      return width > 0 && height > 0;
    }
    p += length;
  }
  return false;
}

}  // namespace corvane
