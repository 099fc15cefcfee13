// Builds the benchmark's pictures.
#include "BenchPictures.h"

#include <string>

#include "JpegTestSupport.h"

namespace jpegbench {

// A row's position is its number: DecodeConfig looks it up by index, and the parent process
// matches its children's output to rows by position alone.
const Config kConfigs[12] = {
    {640, 480, TJSAMP_420, 50},  {640, 480, TJSAMP_420, 70},  {640, 480, TJSAMP_420, 90},
    {640, 480, TJSAMP_422, 50},  {640, 480, TJSAMP_422, 70},  {640, 480, TJSAMP_422, 90},
    {1024, 576, TJSAMP_420, 50}, {1024, 576, TJSAMP_420, 70}, {1024, 576, TJSAMP_420, 90},
    {1024, 576, TJSAMP_422, 50}, {1024, 576, TJSAMP_422, 70}, {1024, 576, TJSAMP_422, 90},
};
const Config kCameraConfigs[8] = {
    {160, 120, TJSAMP_422, 70}, {176, 144, TJSAMP_422, 70}, {320, 240, TJSAMP_422, 70},
    {352, 288, TJSAMP_422, 70}, {640, 480, TJSAMP_422, 70}, {704, 576, TJSAMP_422, 70},
    {800, 600, TJSAMP_422, 70}, {1024, 768, TJSAMP_422, 70},
};
// EncodePair reads only the sides; its calls fix 4:2:0 and quality 70, so other values here would
// have no effect.
const Config kEncodeConfigs[2] = {{640, 480, TJSAMP_420, 70}, {1280, 720, TJSAMP_420, 70}};

// The same arguments give the same bytes, so the parent process and its children build equal
// pictures without passing them on.
Bytes CameraFrame(int width, int height, unsigned variant) {
  Bytes bgr(static_cast<size_t>(width) * height * 3);
  // A zero state would stay zero and give constant noise; the variants used, 0 to 9, do not lead
  // to it.
  uint32_t state = 2463534242u ^ (variant * 2654435761u);
  const bool mirrored = variant & 1;
  for (int y = 0; y < height; ++y) {
    for (int col = 0; col < width; ++col) {
      // Only the scene is mirrored; the noise still follows the output columns.
      const int x = mirrored ? width - 1 - col : col;
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int noise = static_cast<int>(state % 11) - 5;
      // Multiplying before dividing keeps the integer ramp: x = 320 of 640 gives r = 60 + 60,
      // where x / width alone would be 0.
      int r = 60 + 120 * x / width, g = 70 + 100 * y / height, b = 80 + ((x ^ y) & 31);
      // Later layers replace or darken earlier ones, so the order counts. At 640 x 480 the window
      // covers x 129 to 319 and y 81 to 239, the checks start at y 289 and the strokes at y 385.
      if (x > width / 5 && x < width / 2 && y > height / 6 && y < height / 2) r = g = b = 225;
      if (y > height * 3 / 5 && ((x / 8) + (y / 8)) % 2) r -= 30, g -= 20, b -= 10;
      if (y > height * 4 / 5 && (x / 3 + y / 7) % 6 == 0) r = g = b = 25;
      const int v[3] = {b + noise, g + noise, r + noise};
      for (int c = 0; c < 3; ++c)
        bgr[(static_cast<size_t>(y) * width + col) * 3 + c] =
            static_cast<unsigned char>(v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c]);
    }
  }
  return bgr;
}

Bytes TurboEncode(const Bytes& bgr, const Config& c) {
  tjhandle h = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 the library allocates the stream itself, so it is copied out and
  // released with tjFree. Pitch 0 means rows without padding.
  tjCompress2(h, bgr.data(), c.width, 0, c.height, TJPF_BGR, &jpeg, &size, c.subsamp, c.quality,
              TJFLAG_ACCURATEDCT);
  Bytes out(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(h);
  return out;
}

namespace {

// The sides must be those of the file: DecodesAlike compares them with the decoded ones, and
// output buffers are sized from them.
struct Fixture {
  const char* name;
  int width, height;
};

const Config kSequenceFrames[] = {
    {640, 480, TJSAMP_420, 75}, {1024, 576, TJSAMP_422, 85}, {320, 240, TJSAMP_420, 40},
    {800, 600, TJSAMP_422, 60}, {160, 120, TJSAMP_420, 90}, {704, 576, TJSAMP_420, 65},
    {352, 288, TJSAMP_422, 80}, {1024, 768, TJSAMP_420, 70}, {640, 360, TJSAMP_422, 95},
};
const Fixture kSequenceFixtures[] = {
    {"q60_422_176x144_rst5", 176, 144}, {"q75_420_64x48", 64, 48},
    {"q85_420_200x160_rst2", 200, 160}, {"q80_422_120x90_optimized", 120, 90},
    {"q90_422_200x150", 200, 150},      {"q100_420_40x24", 40, 24},
    {"q1_420_48x32_dqt255", 48, 32},    {"q75_420_200x150", 200, 150},
};

}  // namespace

std::vector<Picture> SequencePictures() {
  std::vector<Picture> pictures;
  const size_t frames = sizeof kSequenceFrames / sizeof kSequenceFrames[0];
  const size_t fixtures = sizeof kSequenceFixtures / sizeof kSequenceFixtures[0];
  // Nine frames and eight fixtures give 17 pictures, beginning and ending with a frame; the longer
  // list runs on alone.
  for (size_t i = 0; i < frames || i < fixtures; ++i) {
    if (i < frames) {
      const Config& c = kSequenceFrames[i];
      // Variants start at 1, so no frame here has the noise of the single-picture rows, which use
      // variant 0.
      pictures.push_back(
          {TurboEncode(CameraFrame(c.width, c.height, static_cast<unsigned>(i + 1)), c), c.width,
           c.height});
    }
    if (i < fixtures) {
      const Fixture& f = kSequenceFixtures[i];
      Bytes jpeg = jpegtest::ReadFile(jpegtest::FixturePath(std::string(f.name) + ".jpg"));
      // One unreadable fixture drops the whole sequence, so a shorter mix is never timed as if it
      // were complete.
      if (jpeg.empty()) return {};
      pictures.push_back({std::move(jpeg), f.width, f.height});
    }
  }
  return pictures;
}

double Megapixels(const std::vector<Picture>& pictures) {
  double sum = 0;
  // The sum covers the whole list because one timed run decodes every picture in it.
  for (const Picture& p : pictures) sum += p.width * p.height / 1e6;
  return sum;
}

double Kibibytes(const std::vector<Picture>& pictures) {
  double sum = 0;
  for (const Picture& p : pictures) sum += p.jpeg.size() / 1024.0;
  return sum;
}

}  // namespace jpegbench
