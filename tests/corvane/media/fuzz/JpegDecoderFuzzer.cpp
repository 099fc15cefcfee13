// libFuzzer entry: any bytes through both decoder entries on every code path (portable, SSE2 and,
// where the processor has it, AVX2), and every small picture that decodes through the encoder on
// every path; the sanitizers report every fault, and the paths must give the same pictures and the
// same streams.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "corvane/media/JpegCodePath.h"
#include "corvane/media/JpegEncoder.h"
#include "corvane/media/JpegFrame.h"

namespace {

struct Decoded {
  bool ok = false;
  uint16_t width = 0, height = 0;
  std::vector<uint8_t> bgr, yuv;
};

Decoded Decode(corvane::JpegCodePath path, const uint8_t* data, size_t size) {
  corvane::SetJpegCodePath(path);
  Decoded d;
  uint8_t* image = nullptr;
  uint8_t* yuv = nullptr;
  d.ok = corvane::DecodeJpegFrameYuv(data, static_cast<uint32_t>(size), &image, &yuv, &d.width,
                                     &d.height, size & 1, size & 2);
  if (d.ok) {
    // Copying the whole of both pictures shows a short allocation.
    const size_t bytes = static_cast<size_t>(d.width) * d.height * 3;
    d.bgr.assign(image, image + bytes);
    d.yuv.assign(yuv, yuv + bytes);
  } else if (image || yuv || d.width || d.height) {
    __builtin_trap();  // a failure must leave null outputs
  }
  corvane::FreeJpegImage(image);
  corvane::FreeJpegImage(yuv);
  return d;
}

std::vector<uint8_t> Encode(corvane::JpegCodePath path, const Decoded& d) {
  corvane::SetJpegCodePath(path);
  std::vector<uint8_t> out(static_cast<size_t>(d.width) * d.height * 8 + 1024);
  const int n = corvane::EncodeJpegFrame(d.yuv.data(), 0, out.data(), d.width, d.height,
                                         static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Decoded portable = Decode(corvane::JpegCodePath::kPortable, data, size);
  // Small pictures only go through the encoder: its paths depend on content and on the sides
  // modulo 16, and large ones would slow the search down.
  const bool encode = portable.ok && portable.width * portable.height <= 160 * 120;
  const std::vector<uint8_t> stream =
      encode ? Encode(corvane::JpegCodePath::kPortable, portable) : std::vector<uint8_t>();
  for (corvane::JpegCodePath path : {corvane::JpegCodePath::kSse2, corvane::JpegCodePath::kAvx2}) {
    if (!corvane::JpegCodePathAvailable(path)) continue;
    const Decoded vector = Decode(path, data, size);
    if (portable.ok != vector.ok || portable.width != vector.width ||
        portable.height != vector.height || portable.bgr != vector.bgr ||
        portable.yuv != vector.yuv)
      __builtin_trap();  // the code paths disagree
    if (encode && Encode(path, portable) != stream) __builtin_trap();
  }
  return 0;
}
