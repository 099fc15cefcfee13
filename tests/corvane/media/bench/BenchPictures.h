// The pictures the JPEG benchmark decodes and encodes: camera-like frames coded by libjpeg-turbo
// at chosen sizes, subsamplings and qualities, and a sequence of different pictures.
#pragma once

#include <turbojpeg.h>

#include <vector>

namespace jpegbench {

using Bytes = std::vector<unsigned char>;

struct Config {
  int width, height, subsamp, quality;
};

// A coded picture and its sides.
struct Picture {
  Bytes jpeg;
  int width, height;
};

// The decoder accepts sides up to 1024, so 1024 x 576 stands in for 1280 x 720 when decoding; the
// encoder has no such limit and is measured at 640 x 480 and 1280 x 720.
extern const Config kConfigs[12];
// One row for each camera picture size the decoder takes (sides up to 1024): QQVGA, QCIF, QVGA,
// CIF, VGA, D1 (PAL), SVGA, XGA; 4:2:2 at quality 70, as cameras commonly send.
extern const Config kCameraConfigs[8];
extern const Config kEncodeConfigs[2];

// A camera-like frame (BGR): smooth lighting, a bright window, a textured wall, edges, text-like
// strokes and sensor noise. A non-zero variant changes the noise and, when odd, mirrors the scene.
Bytes CameraFrame(int width, int height, unsigned variant = 0);

// The frame coded by libjpeg-turbo with c's subsampling and quality (accurate DCT).
Bytes TurboEncode(const Bytes& bgr, const Config& c);

// Camera frames of several sizes, subsamplings, qualities and noise, alternating with the test
// fixtures of even sides (restart intervals, optimised tables, extreme quantisation), so that no
// two pictures in a row are alike. Empty when a fixture cannot be read.
std::vector<Picture> SequencePictures();

double Megapixels(const std::vector<Picture>& pictures);
double Kibibytes(const std::vector<Picture>& pictures);

}  // namespace jpegbench
