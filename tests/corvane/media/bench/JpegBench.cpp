// Decoding and encoding speed of the Corvane JPEG code against libjpeg-turbo on camera-like frames.
//
// libjpeg-turbo reads JSIMD_FORCENONE once per process, so the program runs itself four times
// (option --turbo-child PATH): with libjpeg-turbo's SIMD code against our best vector path,
// against our SSE2 path and against our portable path (the one the 32-bit build ships), and with
// its plain C code (JSIMD_FORCENONE=1) against our portable path. Each child checks that both
// decoders give the same pixels on every picture, then measures both coders in alternating rounds,
// so that both see the same machine load.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchCoders.h"
#include "BenchPictures.h"
#include "BenchTotals.h"
#include "corvane/media/JpegCodePath.h"
#include "corvane/media/JpegEncoder.h"

using namespace jpegbench;

namespace {

constexpr size_t kTableRows = sizeof kConfigs / sizeof kConfigs[0];
constexpr size_t kCameraRows = sizeof kCameraConfigs / sizeof kCameraConfigs[0];
constexpr size_t kEncodeRows = sizeof kEncodeConfigs / sizeof kEncodeConfigs[0];
// The decode rows: the table, the camera sizes, then the sequence of different pictures.
constexpr size_t kDecodeRows = kTableRows + kCameraRows + 1;

const Config& DecodeConfig(size_t row) {
  return row < kTableRows ? kConfigs[row] : kCameraConfigs[row - kTableRows];
}

// Each decode row's pictures; empty when the sequence's fixtures cannot be read.
std::vector<std::vector<Picture>> DecodeRows() {
  std::vector<std::vector<Picture>> rows;
  for (size_t row = 0; row + 1 < kDecodeRows; ++row) {
    const Config& c = DecodeConfig(row);
    rows.push_back({{TurboEncode(CameraFrame(c.width, c.height), c), c.width, c.height}});
  }
  rows.push_back(SequencePictures());
  if (rows.back().empty()) rows.clear();
  return rows;
}

// Per decode row "ours turbo" in MP/s, then the same per encode config, with our code on path.
int TurboChild(corvane::JpegCodePath path) {
  corvane::SetJpegCodePath(path);
  corvane::InitJpegEncoder();
  const std::vector<std::vector<Picture>> rows = DecodeRows();
  if (rows.empty()) {
    std::fprintf(stderr, "JPEG fixtures not found\n");
    return 1;
  }
  for (const std::vector<Picture>& pictures : rows) {
    for (const Picture& p : pictures) {
      if (!DecodesAlike(p)) {
        std::fprintf(stderr, "corvane (path %d) refused %dx%d or decoded it unlike libjpeg-turbo\n",
                     static_cast<int>(path), p.width, p.height);
        return 1;
      }
    }
    double ours = 0, turbo = 0;
    DecodePair(pictures, ours, turbo);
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

std::vector<double> RunChild(const char* self, corvane::JpegCodePath path, bool turboSimd) {
  std::vector<double> values;
  const std::string env = turboSimd ? "env -u JSIMD_FORCENONE " : "JSIMD_FORCENONE=1 ";
  const std::string cmd =
      env + "'" + self + "' --turbo-child " + std::to_string(static_cast<int>(path));
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return values;
  double v;
  while (std::fscanf(p, "%lf", &v) == 1) values.push_back(v);
  pclose(p);
  return values;
}

// Time-weighted totals of one comparison over each group of decode rows and over all of them.
struct Comparison {
  TimeTotals table, camera, sequence, all;

  void Add(size_t row, double megapixels, double ours, double turbo) {
    (row < kTableRows ? table : row < kTableRows + kCameraRows ? camera : sequence)
        .Add(megapixels, ours, turbo);
    all.Add(megapixels, ours, turbo);
  }
  void Print(const char* what) const {
    std::printf("%s: %.2fx over all rows (table %.2fx, camera sizes %.2fx, sequence %.2fx), "
                "worst row %.2fx\n",
                what, all.Ratio(), table.Ratio(), camera.Ratio(), sequence.Ratio(), all.worst);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--turbo-child") == 0)
    return TurboChild(static_cast<corvane::JpegCodePath>(argc > 2 ? std::atoi(argv[2]) : 0));

  const std::vector<std::vector<Picture>> rows = DecodeRows();
  if (rows.empty()) {
    std::fprintf(stderr, "JPEG fixtures not found\n");
    return 1;
  }
  using corvane::JpegCodePath;
  const JpegCodePath best = corvane::BestJpegCodePath();
  const std::vector<double> simd = RunChild(argv[0], best, true);
  const std::vector<double> sse2 =
      best == JpegCodePath::kAvx2 ? RunChild(argv[0], JpegCodePath::kSse2, true) : simd;
  const std::vector<double> plain = RunChild(argv[0], JpegCodePath::kPortable, false);
  const std::vector<double> plainSimd =
      best == JpegCodePath::kPortable ? simd : RunChild(argv[0], JpegCodePath::kPortable, true);
  const size_t values = 2 * (kDecodeRows + kEncodeRows);
  if (simd.size() != values || sse2.size() != values || plain.size() != values ||
      plainSimd.size() != values) {
    std::fprintf(stderr, "benchmark child runs failed\n");
    return 1;
  }

  const char* bestName = best == JpegCodePath::kAvx2   ? "AVX2"
                         : best == JpegCodePath::kSse2 ? "SSE2"
                                                       : "portable";
  std::printf(
      "Decode, megapixels/s (BGR bottom-up; libjpeg-turbo: islow DCT, fast upsampling); every\n"
      "picture decodes to the same pixels in both. corvane: our best path (%s) and sse2: our SSE2\n"
      "path, each timed against turbo-simd in its own run; portable: our portable path, timed\n"
      "against turbo-c (libjpeg-turbo without SIMD); p/simd: our portable path timed against\n"
      "turbo-simd in its own run (the 32-bit build has only the portable path). Ratios: ours /\n"
      "libjpeg-turbo. sequence: %zu different pictures (camera frames of several sizes,\n"
      "subsamplings and qualities between the test fixtures of even sides) decoded in turn.\n",
      bestName, rows.back().size());
  std::printf("%-10s %-4s %3s %7s %9s %11s %7s %7s %9s %9s %7s %7s\n", "size", "samp", "q", "KiB",
              "corvane", "turbo-simd", "ratio", "sse2", "portable", "turbo-c", "ratio", "p/simd");
  Comparison fast, baseline, portable, portableSimd;
  for (size_t i = 0; i < kDecodeRows; ++i) {
    const double megapixels = Megapixels(rows[i]);
    fast.Add(i, megapixels, simd[2 * i], simd[2 * i + 1]);
    baseline.Add(i, megapixels, sse2[2 * i], sse2[2 * i + 1]);
    portable.Add(i, megapixels, plain[2 * i], plain[2 * i + 1]);
    portableSimd.Add(i, megapixels, plainSimd[2 * i], plainSimd[2 * i + 1]);
    if (i == kTableRows) std::printf("camera picture sizes:\n");
    if (i + 1 < kDecodeRows) {
      const Config& c = DecodeConfig(i);
      std::printf("%4dx%-5d %-4s %3d", c.width, c.height, c.subsamp == TJSAMP_420 ? "420" : "422",
                  c.quality);
    } else {
      std::printf("%-10s %-4s %3s", "sequence", "mix", "-");
    }
    std::printf(" %7.1f %9.1f %11.1f %6.2fx %6.2fx %9.1f %9.1f %6.2fx %6.2fx\n",
                Kibibytes(rows[i]), simd[2 * i], simd[2 * i + 1], simd[2 * i] / simd[2 * i + 1],
                sse2[2 * i] / sse2[2 * i + 1], plain[2 * i], plain[2 * i + 1],
                plain[2 * i] / plain[2 * i + 1], plainSimd[2 * i] / plainSimd[2 * i + 1]);
  }
  std::printf("Summary: libjpeg-turbo's total time over ours to decode every row's pictures once\n"
              "(rows weigh by their time; above 1: ours is faster).\n");
  fast.Print((std::string(bestName) + " decoder vs libjpeg-turbo with SIMD").c_str());
  baseline.Print("SSE2 decoder vs libjpeg-turbo with SIMD");
  portable.Print("portable decoder vs libjpeg-turbo without SIMD");
  portableSimd.Print("portable decoder vs libjpeg-turbo with SIMD");
  std::printf("\n");

  std::printf("Encode 4:2:0 quality 70 from YUV, megapixels/s\n");
  std::printf("%-10s %9s %11s %7s %7s %9s %9s %7s %7s\n", "size", "corvane", "turbo-simd", "ratio",
              "sse2", "portable", "turbo-c", "ratio", "p/simd");
  for (size_t k = 0; k < kEncodeRows; ++k) {
    const Config& c = kEncodeConfigs[k];
    const size_t at = 2 * (kDecodeRows + k);
    std::printf("%4dx%-5d %9.1f %11.1f %6.2fx %6.2fx %9.1f %9.1f %6.2fx %6.2fx\n", c.width,
                c.height, simd[at], simd[at + 1], simd[at] / simd[at + 1],
                sse2[at] / sse2[at + 1], plain[at], plain[at + 1], plain[at] / plain[at + 1],
                plainSimd[at] / plainSimd[at + 1]);
  }
  return 0;
}
