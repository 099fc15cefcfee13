// Timing of Corvane's coders against libjpeg-turbo's, and the check that both decoders give the
// same pixels. Both decoders write bottom-up BGR (libjpeg-turbo with fast upsampling and the
// accurate integer DCT: the same pixels as ours).
#pragma once

#include <vector>

#include "BenchPictures.h"

namespace jpegbench {

// Our decoder and libjpeg-turbo's each decode the pictures one after another, in alternating
// rounds; the best round of each in megapixels per second.
void DecodePair(const std::vector<Picture>& pictures, double& ours, double& turbo);

// Our encoder from packed YUV and libjpeg-turbo's from planar YUV 4:2:0 at quality 70 (neither
// converts colours); the best round of each in megapixels per second.
void EncodePair(const Bytes& bgr, const Config& c, double& ours, double& turbo);

// Whether our decoder gives the picture libjpeg-turbo gives, byte for byte.
bool DecodesAlike(const Picture& picture);

}  // namespace jpegbench
