// libFuzzer entry: any bytes through both decoder entries; the sanitizers report every fault.
#include <cstddef>
#include <cstdint>

#include "corvane/media/JpegFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t length = static_cast<uint32_t>(size);
  uint8_t* image = nullptr;
  uint8_t* yuv = nullptr;
  uint16_t width = 0, height = 0;
  if (corvane::DecodeJpegFrameYuv(data, length, &image, &yuv, &width, &height, size & 1,
                                  size & 2)) {
    // Touch the last byte of both pictures so that a short allocation shows.
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    volatile uint8_t sink = image[bytes - 1] ^ yuv[bytes - 1];
    (void)sink;
  } else if (image || yuv || width || height) {
    __builtin_trap();  // a failure must leave null outputs
  }
  corvane::FreeJpegImage(image);
  corvane::FreeJpegImage(yuv);
  return 0;
}
