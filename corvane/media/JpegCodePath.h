// Which implementation runs the JPEG coders' inner loops (inverse and forward DCT, quantisation,
// colour conversion, packing, sample gathering): the portable C++ one or an x86 vector one. All
// give identical pictures and streams; the best vector one is the default.
//
// SSE2 is part of every x86_64 processor, so the 64-bit Windows binaries need no processor check
// for it; the AVX2 code is taken only when the processor (and the system) supports it, checked at
// run time. A build for another processor, or one configured with CORVANE_JPEG_SIMD=OFF, has the
// portable code only.
#pragma once

namespace corvane {

enum class JpegCodePath { kPortable = 0, kSse2 = 1, kAvx2 = 2 };

// The best path this build and processor offer.
JpegCodePath BestJpegCodePath();

// Whether this build and processor can run path.
bool JpegCodePathAvailable(JpegCodePath path);

// The path that new decodes and encodes take. Read once at the start of each picture.
JpegCodePath ActiveJpegCodePath();

// Chooses the path for the whole process (tests and benchmarks compare them); a path that this
// build or processor lacks falls back to the best one available. Returns the path now in use.
JpegCodePath SetJpegCodePath(JpegCodePath path);

}  // namespace corvane
