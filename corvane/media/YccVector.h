// CYccConverter's arithmetic as vector steps, written once for SSE2 and AVX2. Included only by the
// vector kernels' sources.
//
// The portable converter adds table terms to luma and clamps by table:
//   blue  = clamp(y + ((116130 * d_cb + 32768) >> 16))
//   red   = clamp(y + ((91881 * d_cr + 32768) >> 16))
//   green = clamp(y + ((-22554 * d_cb - 46802 * d_cr + 32768) >> 16))
// with d = sample - 128. The same products are formed here exactly in 32 bits with Madd, each
// multiplier split so that both of its 16-bit halves fit: 116130 = 4 * 29032 + 2,
// 91881 = 4 * 22970 + 1, 46802 = 2 * 23401. y plus a term lies in -227..480, and the unsigned
// saturating pack clamps it to 0..255 exactly as the table does.
#pragma once

#include "corvane/media/JpegVectorOps.h"

#if CORVANE_JPEG_SSE2

namespace corvane {
namespace {

template <class V>
struct ChromaTerms {
  V blue, green, red;  // 16-bit terms, one per chroma sample
};

// The terms of 16-bit chroma samples cb and cr (0..255).
template <class V>
CORVANE_JPEG_INLINE ChromaTerms<V> Terms(V cb, V cr) {
  const V centre = Splat16<V>(128);
  const V dcb = Sub16(cb, centre), dcr = Sub16(cr, centre);
  const V half = Splat32<V>(32768);
  ChromaTerms<V> t;
  t.blue = Products(Slli16(dcb, 2), dcb, Pair<V>(29032, 2), half, 16);
  t.red = Products(Slli16(dcr, 2), dcr, Pair<V>(22970, 1), half, 16);
  t.green = Products(dcb, Slli16(dcr, 1), Pair<V>(-22554, -23401), half, 16);
  return t;
}

// One colour of the pixels whose luma bytes are y: luma plus the term of each pixel's chroma
// sample (terms[i] covers the pixel pair 2i, 2i + 1 within each half), clamped.
template <class V>
CORVANE_JPEG_INLINE V Colour(V y, V term) {
  const V lo = Add16(UnpackLo8(y, Zero<V>()), UnpackLo16(term, term));
  const V hi = Add16(UnpackHi8(y, Zero<V>()), UnpackHi16(term, term));
  return PackUs16(lo, hi);
}

// The row loops over groups of pixels of one register width. Group supplies kPixels (pixels per
// group), Luma(p) (kPixels luma bytes), Chroma(p) (kPixels / 2 chroma samples as 16-bit values),
// Twice(p) (kPixels / 2 chroma bytes, each repeated), Reverse(v) (bytes in reverse order) and
// StoreInterleaved(out, a, b, c) (kPixels pixels of three bytes). The last group is moved left to
// end at the row's end, so that it overlaps the one before (rewriting the same bytes) rather than
// reading past the row; width is at least kPixels.
template <class Group>
struct YccRows {
  // Group pixels from luma and terms; mirrored: stored right to left ending at
  // out + 3 * kPixels.
  template <class V, class T>
  static CORVANE_JPEG_INLINE void StoreBgr(uint8_t* out, V y, const T& t, bool mirror) {
    V b = Colour(y, t.blue), g = Colour(y, t.green), r = Colour(y, t.red);
    if (mirror) {
      b = Group::Reverse(b);
      g = Group::Reverse(g);
      r = Group::Reverse(r);
    }
    Group::StoreInterleaved(out, b, g, r);
  }

  static void ToBgr(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb, const uint8_t* cr,
                    uint8_t* out0, uint8_t* out1, int width, bool mirror) {
    constexpr int n = Group::kPixels;
    for (int x = 0; x < width; x += n) {
      if (x > width - n) x = width - n;
      const auto t = Terms(Group::Chroma(cb + x / 2), Group::Chroma(cr + x / 2));
      const int at = 3 * (mirror ? width - n - x : x);
      StoreBgr(out0 + at, Group::Luma(y0 + x), t, mirror);
      if (y1) StoreBgr(out1 + at, Group::Luma(y1 + x), t, mirror);
    }
  }

  static void ToPackedYuv(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                          int width) {
    constexpr int n = Group::kPixels;
    for (int x = 0; x < width; x += n) {
      if (x > width - n) x = width - n;
      Group::StoreInterleaved(out + 3 * x, Group::Luma(y + x), Group::Twice(cb + x / 2),
                              Group::Twice(cr + x / 2));
    }
  }
};

}  // namespace
}  // namespace corvane

#endif  // CORVANE_JPEG_SSE2
