// Runs the coders under the clock.
#include "BenchCoders.h"

#include <chrono>
#include <cstring>

#include "corvane/media/JpegEncoder.h"
#include "corvane/media/JpegFrame.h"

namespace jpegbench {

namespace {

using Clock = std::chrono::steady_clock;

// DecodePair and DecodesAlike share these flags, so the decode that is timed is the same one whose
// pixels are compared.
constexpr int kTurboDecodeFlags = TJFLAG_BOTTOMUP | TJFLAG_FASTUPSAMPLE | TJFLAG_ACCURATEDCT;

// Measures two coders in alternating rounds so that both see the same machine load; returns the
// best round of each in megapixels per second.
template <class F, class G>
void MeasurePair(double megapixels, F f, G g, double& bestF, double& bestG) {
  // One untimed call of each coder first, so that the cost of a first run falls in no round.
  f();
  g();
  bestF = bestG = 0;
  for (int round = 0; round < 6; ++round) {
    for (int which = 0; which < 2; ++which) {
      int runs = 0;
      const auto start = Clock::now();
      double elapsed = 0;
      // The body runs before the test, so there is at least one run and elapsed is 0.08 s or more
      // when it divides below. A 640 x 480 picture (0.3072 megapixels) at 1 ms a run gives 80 runs
      // and 0.3072 * 80 / 0.08 = 307.2.
      do {
        which == 0 ? f() : g();
        ++runs;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      } while (elapsed < 0.08);
      double& best = which == 0 ? bestF : bestG;
      if (megapixels * runs / elapsed > best) best = megapixels * runs / elapsed;
    }
  }
}

size_t BgrSize(const Picture& p) { return static_cast<size_t>(p.width) * p.height * 3; }

}  // namespace

void DecodePair(const std::vector<Picture>& pictures, double& ours, double& turbo) {
  tjhandle h = tjInitDecompress();
  size_t largest = 0;
  // One buffer for the largest picture serves them all, so libjpeg-turbo's side allocates no
  // output while the clock runs.
  for (const Picture& p : pictures) largest = BgrSize(p) > largest ? BgrSize(p) : largest;
  Bytes out(largest);
  MeasurePair(
      Megapixels(pictures),
      [&] {
        // Results are not checked here; TurboChild passes each picture through DecodesAlike before
        // timing it.
        for (const Picture& p : pictures) {
          unsigned char* image = nullptr;
          uint16_t w, hgt;
          corvane::DecodeJpegFrame(p.jpeg.data(), static_cast<uint32_t>(p.jpeg.size()), &image,
                                   &w, &hgt, false, false);
          corvane::FreeJpegImage(image);
        }
      },
      [&] {
        for (const Picture& p : pictures)
          tjDecompress2(h, p.jpeg.data(), p.jpeg.size(), out.data(), p.width, 0, p.height,
                        TJPF_BGR, kTurboDecodeFlags);
      },
      ours, turbo);
  tjDestroy(h);
}

void EncodePair(const Bytes& bgr, const Config& c, double& ours, double& turbo) {
  // Our encoder takes packed YUV; build it from the frame with libjpeg's full-range equations.
  Bytes packed(bgr.size());
  // The size must be a multiple of 3: each step reads a whole pixel.
  for (size_t p = 0; p < bgr.size(); p += 3) {
    const double b = bgr[p], g = bgr[p + 1], r = bgr[p + 2];
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    packed[p] = static_cast<unsigned char>(y + 0.5);
    // No clamp is needed: pure blue has y = 29.07 and gives 128 + 225.93 * 0.564 + 0.5 = 255.9,
    // stored as 255, and pure yellow gives 1.
    packed[p + 1] = static_cast<unsigned char>(128 + (b - y) * 0.564 + 0.5);
    packed[p + 2] = static_cast<unsigned char>(128 + (r - y) * 0.713 + 0.5);
  }
  Bytes stream(4 << 20);
  tjhandle hc = tjInitCompress();
  Bytes planar(tjBufSizeYUV2(c.width, 1, c.height, TJSAMP_420));
  // Converted once, before the clock starts. The row padding of 1 must be the same in the size,
  // here and in tjCompressFromYUV.
  tjEncodeYUV3(hc, bgr.data(), c.width, 0, c.height, TJPF_BGR, planar.data(), 1, TJSAMP_420, 0);
  // TJFLAG_NOREALLOC forbids the library to grow the buffer, so it has the worst-case size from
  // the start.
  unsigned char* jpeg = tjAlloc(static_cast<int>(tjBufSize(c.width, c.height, TJSAMP_420)));
  MeasurePair(
      c.width * c.height / 1e6,
      [&] {
        corvane::EncodeJpegFrame(packed.data(), 0, stream.data(), c.width, c.height,
                                 static_cast<int>(stream.size()));
      },
      [&] {
        // Set again on each run: the library reads it as the buffer's capacity and overwrites it
        // with the stream's length.
        unsigned long size = tjBufSize(c.width, c.height, TJSAMP_420);
        tjCompressFromYUV(hc, planar.data(), c.width, 1, c.height, TJSAMP_420, &jpeg, &size, 70,
                          TJFLAG_NOREALLOC | TJFLAG_ACCURATEDCT);
      },
      ours, turbo);
  tjFree(jpeg);
  tjDestroy(hc);
}

bool DecodesAlike(const Picture& p) {
  unsigned char* image = nullptr;
  uint16_t w = 0, h = 0;
  if (!corvane::DecodeJpegFrame(p.jpeg.data(), static_cast<uint32_t>(p.jpeg.size()), &image, &w,
                                &h, false, false))
    return false;
  tjhandle t = tjInitDecompress();
  Bytes out(BgrSize(p));
  // The order matters: equal sides ensure that image holds as many bytes as out, and out is only
  // compared once libjpeg-turbo has succeeded. The result is kept in a variable so that both
  // clean-ups run whatever it is.
  const bool alike = w == p.width && h == p.height &&
                     tjDecompress2(t, p.jpeg.data(), p.jpeg.size(), out.data(), p.width, 0,
                                   p.height, TJPF_BGR, kTurboDecodeFlags) == 0 &&
                     std::memcmp(image, out.data(), out.size()) == 0;
  tjDestroy(t);
  corvane::FreeJpegImage(image);
  return alike;
}

}  // namespace jpegbench
