// Decoding and encoding speed of the Corvane JPEG code against libjpeg-turbo on camera-like frames.
//
// libjpeg-turbo reads JSIMD_FORCENONE once per process, so the program runs itself three times
// (option --turbo-child PATH): with libjpeg-turbo's SIMD code against our best vector path and
// against our SSE2 path, and with its plain C code (JSIMD_FORCENONE=1) against our portable path.
// Each child measures both coders in alternating rounds, so that both see the same machine load. Output is bottom-up BGR for both
// decoders (libjpeg-turbo with fast upsampling and the accurate integer DCT: the same pixels as
// ours).
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/media/JpegCodePath.h"
#include "corvane/media/JpegEncoder.h"
#include "corvane/media/JpegFrame.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

struct Config {
  int width, height, subsamp, quality;
};

// The decoder accepts sides up to 1024, so 1024 x 576 stands in for 1280 x 720 when decoding; the
// encoder has no such limit and is measured at 640 x 480 and 1280 x 720.
const Config kConfigs[] = {
    {640, 480, TJSAMP_420, 50},  {640, 480, TJSAMP_420, 70},  {640, 480, TJSAMP_420, 90},
    {640, 480, TJSAMP_422, 50},  {640, 480, TJSAMP_422, 70},  {640, 480, TJSAMP_422, 90},
    {1024, 576, TJSAMP_420, 50}, {1024, 576, TJSAMP_420, 70}, {1024, 576, TJSAMP_420, 90},
    {1024, 576, TJSAMP_422, 50}, {1024, 576, TJSAMP_422, 70}, {1024, 576, TJSAMP_422, 90},
};
// One row for each camera picture size the decoder takes (sides up to 1024): QQVGA, QCIF, QVGA,
// CIF, VGA, D1 (PAL), SVGA, XGA; 4:2:2 at quality 70, as cameras commonly send.
const Config kCameraConfigs[] = {
    {160, 120, TJSAMP_422, 70}, {176, 144, TJSAMP_422, 70}, {320, 240, TJSAMP_422, 70},
    {352, 288, TJSAMP_422, 70}, {640, 480, TJSAMP_422, 70}, {704, 576, TJSAMP_422, 70},
    {800, 600, TJSAMP_422, 70}, {1024, 768, TJSAMP_422, 70},
};
const Config kEncodeConfigs[] = {{640, 480, TJSAMP_420, 70}, {1280, 720, TJSAMP_420, 70}};

// A camera-like frame (BGR): smooth lighting, a bright window, a textured wall, edges, text-like
// strokes and sensor noise.
Bytes CameraFrame(int width, int height) {
  Bytes bgr(static_cast<size_t>(width) * height * 3);
  uint32_t state = 2463534242u;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int noise = static_cast<int>(state % 11) - 5;
      int r = 60 + 120 * x / width, g = 70 + 100 * y / height, b = 80 + ((x ^ y) & 31);
      if (x > width / 5 && x < width / 2 && y > height / 6 && y < height / 2) r = g = b = 225;
      if (y > height * 3 / 5 && ((x / 8) + (y / 8)) % 2) r -= 30, g -= 20, b -= 10;
      if (y > height * 4 / 5 && (x / 3 + y / 7) % 6 == 0) r = g = b = 25;
      const int v[3] = {b + noise, g + noise, r + noise};
      for (int c = 0; c < 3; ++c)
        bgr[(static_cast<size_t>(y) * width + x) * 3 + c] =
            static_cast<unsigned char>(v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c]);
    }
  }
  return bgr;
}

Bytes TurboEncode(const Bytes& bgr, const Config& c) {
  tjhandle h = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(h, bgr.data(), c.width, 0, c.height, TJPF_BGR, &jpeg, &size, c.subsamp, c.quality,
              TJFLAG_ACCURATEDCT);
  Bytes out(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(h);
  return out;
}

// Measures two coders in alternating rounds so that both see the same machine load; returns the
// best round of each in megapixels per second.
template <class F, class G>
void MeasurePair(double megapixels, F f, G g, double& bestF, double& bestG) {
  f();
  g();
  bestF = bestG = 0;
  for (int round = 0; round < 6; ++round) {
    for (int which = 0; which < 2; ++which) {
      int runs = 0;
      const auto start = Clock::now();
      double elapsed = 0;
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

// Our decoder and libjpeg-turbo's on the same picture.
void DecodePair(const Bytes& jpeg, const Config& c, double& ours, double& turbo) {
  tjhandle h = tjInitDecompress();
  Bytes out(static_cast<size_t>(c.width) * c.height * 3);
  MeasurePair(
      c.width * c.height / 1e6,
      [&] {
        unsigned char* image = nullptr;
        uint16_t w, hgt;
        corvane::DecodeJpegFrame(jpeg.data(), static_cast<uint32_t>(jpeg.size()), &image, &w,
                                 &hgt, false, false);
        corvane::FreeJpegImage(image);
      },
      [&] {
        tjDecompress2(h, jpeg.data(), jpeg.size(), out.data(), c.width, 0, c.height, TJPF_BGR,
                      TJFLAG_BOTTOMUP | TJFLAG_FASTUPSAMPLE | TJFLAG_ACCURATEDCT);
      },
      ours, turbo);
  tjDestroy(h);
}

// Our encoder from packed YUV and libjpeg-turbo's from planar YUV 4:2:0 at quality 70 (neither
// converts colours).
void EncodePair(const Bytes& bgr, const Config& c, double& ours, double& turbo) {
  // Our encoder takes packed YUV; build it from the frame with libjpeg's full-range equations.
  Bytes packed(bgr.size());
  for (size_t p = 0; p < bgr.size(); p += 3) {
    const double b = bgr[p], g = bgr[p + 1], r = bgr[p + 2];
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    packed[p] = static_cast<unsigned char>(y + 0.5);
    packed[p + 1] = static_cast<unsigned char>(128 + (b - y) * 0.564 + 0.5);
    packed[p + 2] = static_cast<unsigned char>(128 + (r - y) * 0.713 + 0.5);
  }
  Bytes stream(4 << 20);
  tjhandle hc = tjInitCompress();
  Bytes planar(tjBufSizeYUV2(c.width, 1, c.height, TJSAMP_420));
  tjEncodeYUV3(hc, bgr.data(), c.width, 0, c.height, TJPF_BGR, planar.data(), 1, TJSAMP_420, 0);
  unsigned char* jpeg = tjAlloc(static_cast<int>(tjBufSize(c.width, c.height, TJSAMP_420)));
  MeasurePair(
      c.width * c.height / 1e6,
      [&] {
        corvane::EncodeJpegFrame(packed.data(), 0, stream.data(), c.width, c.height,
                                 static_cast<int>(stream.size()));
      },
      [&] {
        unsigned long size = tjBufSize(c.width, c.height, TJSAMP_420);
        tjCompressFromYUV(hc, planar.data(), c.width, 1, c.height, TJSAMP_420, &jpeg, &size, 70,
                          TJFLAG_NOREALLOC | TJFLAG_ACCURATEDCT);
      },
      ours, turbo);
  tjFree(jpeg);
  tjDestroy(hc);
}

std::vector<Config> DecodeConfigs() {
  std::vector<Config> all(std::begin(kConfigs), std::end(kConfigs));
  all.insert(all.end(), std::begin(kCameraConfigs), std::end(kCameraConfigs));
  return all;
}

// Per decode config "ours turbo" in MP/s, then the same per encode config, with our code on path.
int TurboChild(corvane::JpegCodePath path) {
  corvane::SetJpegCodePath(path);
  corvane::InitJpegEncoder();
  for (const Config& c : DecodeConfigs()) {
    const Bytes jpeg = TurboEncode(CameraFrame(c.width, c.height), c);
    unsigned char* probe = nullptr;
    uint16_t pw, ph;
    if (!corvane::DecodeJpegFrame(jpeg.data(), static_cast<uint32_t>(jpeg.size()), &probe, &pw,
                                  &ph, false, false)) {
      std::fprintf(stderr, "corvane refused %dx%d\n", c.width, c.height);
      return 1;
    }
    corvane::FreeJpegImage(probe);
    double ours = 0, turbo = 0;
    DecodePair(jpeg, c, ours, turbo);
    std::printf("%.3f %.3f\n", ours, turbo);
    std::fflush(stdout);
  }
  for (const Config& c : kEncodeConfigs) {
    double ours = 0, turbo = 0;
    EncodePair(CameraFrame(c.width, c.height), c, ours, turbo);
    std::printf("%.3f %.3f\n", ours, turbo);
  }
  return 0;
}

std::vector<double> RunChild(const char* self, corvane::JpegCodePath path) {
  std::vector<double> values;
  const bool noSimd = path == corvane::JpegCodePath::kPortable;
  const std::string cmd = std::string(noSimd ? "JSIMD_FORCENONE=1 " : "env -u JSIMD_FORCENONE ") +
                          "'" + self + "' --turbo-child " + std::to_string(static_cast<int>(path));
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return values;
  double v;
  while (std::fscanf(p, "%lf", &v) == 1) values.push_back(v);
  pclose(p);
  return values;
}

struct Summary {
  double sum = 0, worst = 1e9;
  int rows = 0;
  void Add(double ratio) {
    sum += ratio;
    worst = ratio < worst ? ratio : worst;
    ++rows;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--turbo-child") == 0)
    return TurboChild(static_cast<corvane::JpegCodePath>(argc > 2 ? std::atoi(argv[2]) : 0));

  const std::vector<Config> configs = DecodeConfigs();
  const size_t n = configs.size();
  const size_t main = sizeof kConfigs / sizeof kConfigs[0];
  const size_t enc = sizeof kEncodeConfigs / sizeof kEncodeConfigs[0];
  const corvane::JpegCodePath best = corvane::BestJpegCodePath();
  const std::vector<double> simd = RunChild(argv[0], best);
  const std::vector<double> sse2 = best == corvane::JpegCodePath::kAvx2
                                       ? RunChild(argv[0], corvane::JpegCodePath::kSse2)
                                       : simd;
  const std::vector<double> plain = RunChild(argv[0], corvane::JpegCodePath::kPortable);
  if (simd.size() != 2 * (n + enc) || sse2.size() != 2 * (n + enc) ||
      plain.size() != 2 * (n + enc)) {
    std::fprintf(stderr, "benchmark child runs failed\n");
    return 1;
  }

  const char* bestName = best == corvane::JpegCodePath::kAvx2   ? "AVX2"
                         : best == corvane::JpegCodePath::kSse2 ? "SSE2"
                                                                : "portable";
  std::printf("Decode, megapixels/s (BGR bottom-up; libjpeg-turbo: islow DCT, fast upsampling).\n"
              "corvane: our best path (%s) and sse2: our SSE2 path, each timed against turbo-simd\n"
              "in its own run; portable: our portable path, timed against turbo-c (libjpeg-turbo\n"
              "without SIMD). Ratios: ours / libjpeg-turbo.\n",
              bestName);
  std::printf("%-10s %-4s %3s %7s %9s %11s %7s %7s %9s %9s %7s\n", "size", "samp", "q", "KiB",
              "corvane", "turbo-simd", "ratio", "sse2", "portable", "turbo-c", "ratio");
  Summary fast, camera, baseline, portable;
  for (size_t i = 0; i < n; ++i) {
    const Config& c = configs[i];
    if (i == main) std::printf("camera picture sizes:\n");
    const Bytes jpeg = TurboEncode(CameraFrame(c.width, c.height), c);
    const double ratio = simd[2 * i] / simd[2 * i + 1];
    const double sse2Ratio = sse2[2 * i] / sse2[2 * i + 1];
    const double plainRatio = plain[2 * i] / plain[2 * i + 1];
    (i < main ? fast : camera).Add(ratio);
    if (i < main) {
      baseline.Add(sse2Ratio);
      portable.Add(plainRatio);
    }
    std::printf("%4dx%-5d %-4s %3d %7.1f %9.1f %11.1f %6.2fx %6.2fx %9.1f %9.1f %6.2fx\n",
                c.width, c.height, c.subsamp == TJSAMP_420 ? "420" : "422", c.quality,
                jpeg.size() / 1024.0, simd[2 * i], simd[2 * i + 1], ratio, sse2Ratio,
                plain[2 * i], plain[2 * i + 1], plainRatio);
  }
  std::printf("decoder vs libjpeg-turbo with SIMD, table: mean %.2fx, worst %.2fx\n",
              fast.sum / fast.rows, fast.worst);
  std::printf("decoder vs libjpeg-turbo with SIMD, camera sizes: mean %.2fx, worst %.2fx\n",
              camera.sum / camera.rows, camera.worst);
  std::printf("SSE2 decoder vs libjpeg-turbo with SIMD, table: mean %.2fx, worst %.2fx\n",
              baseline.sum / baseline.rows, baseline.worst);
  std::printf("portable decoder vs libjpeg-turbo without SIMD, table: mean %.2fx, worst %.2fx\n\n",
              portable.sum / portable.rows, portable.worst);

  std::printf("Encode 4:2:0 quality 70 from YUV, megapixels/s\n");
  std::printf("%-10s %9s %11s %7s %7s %9s %9s %7s\n", "size", "corvane", "turbo-simd", "ratio",
              "sse2", "portable", "turbo-c", "ratio");
  for (size_t k = 0; k < enc; ++k) {
    const Config& c = kEncodeConfigs[k];
    const size_t at = 2 * (n + k);
    std::printf("%4dx%-5d %9.1f %11.1f %6.2fx %6.2fx %9.1f %9.1f %6.2fx\n", c.width, c.height,
                simd[at], simd[at + 1], simd[at] / simd[at + 1], sse2[at] / sse2[at + 1],
                plain[at], plain[at + 1], plain[at] / plain[at + 1]);
  }
  return 0;
}
