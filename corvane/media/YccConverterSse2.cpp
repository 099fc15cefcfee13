// CYccConverter's rows on SSE2, sixteen pixels (eight chroma pairs) at a time (arithmetic in
// YccVector.h).
#include "corvane/media/JpegSimd.h"

#if CORVANE_JPEG_SSE2

#include "corvane/media/YccVector.h"

namespace corvane {

namespace {

// The chroma terms of eight chroma pairs.
CORVANE_JPEG_INLINE auto Terms8(const uint8_t* cb, const uint8_t* cr) {
  return Terms(UnpackLo8(_mm_loadl_epi64(reinterpret_cast<const V128*>(cb)), Zero<V128>()),
               UnpackLo8(_mm_loadl_epi64(reinterpret_cast<const V128*>(cr)), Zero<V128>()));
}

// Reverses the order of sixteen bytes.
CORVANE_JPEG_INLINE __m128i Reverse(__m128i v) {
  v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// Four pixels of four bytes (the fourth 0) to twelve bytes in the low part of the result.
CORVANE_JPEG_INLINE __m128i Squeeze(__m128i v) {
  // Inside each 64-bit half: pixel 0 stays, pixel 1 moves down one byte.
  const __m128i low3 = _mm_set1_epi64x(0xFFFFFF);
  const __m128i t = _mm_or_si128(_mm_and_si128(v, low3),
                                 _mm_andnot_si128(low3, _mm_srli_epi64(v, 8)));
  // Then the upper half's six bytes follow the lower half's six.
  return _mm_or_si128(_mm_move_epi64(t), _mm_slli_si128(_mm_unpackhi_epi64(t, _mm_setzero_si128()), 6));
}

// Stores sixteen pixels of three bytes (a, b, c in memory order) at out: 48 bytes.
CORVANE_JPEG_INLINE void StoreInterleaved(uint8_t* out, __m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ab0 = _mm_unpacklo_epi8(a, b), ab1 = _mm_unpackhi_epi8(a, b);
  const __m128i c0 = _mm_unpacklo_epi8(c, zero), c1 = _mm_unpackhi_epi8(c, zero);
  const __m128i p0 = Squeeze(_mm_unpacklo_epi16(ab0, c0));
  const __m128i p1 = Squeeze(_mm_unpackhi_epi16(ab0, c0));
  const __m128i p2 = Squeeze(_mm_unpacklo_epi16(ab1, c1));
  const __m128i p3 = Squeeze(_mm_unpackhi_epi16(ab1, c1));
  __m128i* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
  _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
  _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
}

// Sixteen BGR pixels from luma and terms; mirrored: stored right to left ending at out + 48.
template <class Terms>
CORVANE_JPEG_INLINE void StoreBgr(uint8_t* out, __m128i y, const Terms& t, bool mirror) {
  __m128i b = Colour(y, t.blue), g = Colour(y, t.green), r = Colour(y, t.red);
  if (mirror) {
    b = Reverse(b);
    g = Reverse(g);
    r = Reverse(r);
  }
  StoreInterleaved(out, b, g, r);
}

}  // namespace

void ConvertRowsToBgrSse2(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                          const uint8_t* cr, uint8_t* out0, uint8_t* out1, int width,
                          bool mirror) {
  // Groups of sixteen pixels; the last group is moved left to end at the row's end, so that it
  // overlaps the one before (rewriting the same bytes) rather than reading past the row.
  for (int x = 0; x < width; x += 16) {
    if (x > width - 16) x = width - 16;
    const auto t = Terms8(cb + x / 2, cr + x / 2);
    const int at = 3 * (mirror ? width - 16 - x : x);
    StoreBgr(out0 + at, _mm_loadu_si128(reinterpret_cast<const __m128i*>(y0 + x)), t, mirror);
    if (y1)
      StoreBgr(out1 + at, _mm_loadu_si128(reinterpret_cast<const __m128i*>(y1 + x)), t, mirror);
  }
}

void PackYuvRowSse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                    int width) {
  for (int x = 0; x < width; x += 16) {
    if (x > width - 16) x = width - 16;
    const __m128i cb8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2));
    const __m128i cr8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2));
    StoreInterleaved(out + 3 * x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x)),
                     _mm_unpacklo_epi8(cb8, cb8), _mm_unpacklo_epi8(cr8, cr8));
  }
}

}  // namespace corvane

#endif  // CORVANE_JPEG_SSE2
