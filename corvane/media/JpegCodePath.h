// Which implementation runs the JPEG coders' inner loops (inverse and forward DCT, quantisation,
// colour conversion, packing): the portable C++ one or the x86 vector one. Both give identical
// pictures and streams; the vector one is the default wherever this build has it.
//
// The vector code needs SSE2 (part of every x86_64 processor, so the 64-bit Windows binaries need
// no processor check); a build for another processor, or one configured with
// CORVANE_JPEG_SIMD=OFF, has the portable code only.
#pragma once

namespace corvane {

enum class JpegCodePath { kPortable = 0, kSse2 = 1 };

// The best path this build and processor offer.
JpegCodePath BestJpegCodePath();

// The path that new decodes and encodes take. Read once at the start of each picture.
JpegCodePath ActiveJpegCodePath();

// Chooses the path for the whole process (tests and benchmarks compare the two); a path that this
// build lacks falls back to the best one available. Returns the path now in use.
JpegCodePath SetJpegCodePath(JpegCodePath path);

}  // namespace corvane
