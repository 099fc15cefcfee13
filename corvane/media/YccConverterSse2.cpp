// CYccConverter's rows on SSE2, sixteen pixels (eight chroma pairs) at a time.
//
// The portable converter adds table terms to luma and clamps by table:
//   blue  = clamp(y + ((116130 * d_cb + 32768) >> 16))
//   red   = clamp(y + ((91881 * d_cr + 32768) >> 16))
//   green = clamp(y + ((-22554 * d_cb - 46802 * d_cr + 32768) >> 16))
// with d = sample - 128. The same products are formed here exactly in 32 bits with pmaddwd, each
// multiplier split so that both of its 16-bit halves fit: 116130 = 4 * 29032 + 2,
// 91881 = 4 * 22970 + 1, 46802 = 2 * 23401. y plus a term lies in -227..480, and the unsigned
// saturating pack clamps it to 0..255 exactly as the table does.
#include "corvane/media/JpegSimd.h"

#if CORVANE_JPEG_SSE2

#include "corvane/media/JpegVectorOps.h"

namespace corvane {

namespace {

// (a * ka + b * kb + 32768) >> 16 for eight 16-bit pairs (a[i], b[i]), as eight 16-bit values.
CORVANE_JPEG_INLINE __m128i Term(__m128i a, __m128i b, __m128i k) {
  const __m128i half = _mm_set1_epi32(32768);
  const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), k), half);
  const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), k), half);
  return _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
}

struct ChromaTerms {
  __m128i blue, green, red;  // eight 16-bit terms, one per chroma pair
};

CORVANE_JPEG_INLINE ChromaTerms Terms(const uint8_t* cb, const uint8_t* cr) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i centre = _mm_set1_epi16(128);
  const __m128i dcb =
      _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)), zero),
                    centre);
  const __m128i dcr =
      _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)), zero),
                    centre);
  ChromaTerms t;
  t.blue = Term(_mm_slli_epi16(dcb, 2), dcb, Pair<V128>(29032, 2));
  t.red = Term(_mm_slli_epi16(dcr, 2), dcr, Pair<V128>(22970, 1));
  t.green = Term(dcb, _mm_slli_epi16(dcr, 1), Pair<V128>(-22554, -23401));
  return t;
}

// One colour of sixteen pixels: luma plus the term of each pixel's chroma pair, clamped.
CORVANE_JPEG_INLINE __m128i Colour(__m128i y, __m128i term) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(y, zero), _mm_unpacklo_epi16(term, term));
  const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(y, zero), _mm_unpackhi_epi16(term, term));
  return _mm_packus_epi16(lo, hi);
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
CORVANE_JPEG_INLINE void StoreBgr(uint8_t* out, __m128i y, const ChromaTerms& t, bool mirror) {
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
    const ChromaTerms t = Terms(cb + x / 2, cr + x / 2);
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
