// CYccConverter's rows on SSE2, sixteen pixels (eight chroma pairs) at a time (arithmetic and
// row loops in YccVector.h).
#include "corvane/media/JpegSimd.h"

#if CORVANE_JPEG_SSE2

#include "corvane/media/YccVector.h"

namespace corvane {

namespace {

struct Group16 {
  static constexpr int kPixels = 16;

  static CORVANE_JPEG_INLINE V128 Luma(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const V128*>(p));
  }
  static CORVANE_JPEG_INLINE V128 Chroma(const uint8_t* p) {
    return UnpackLo8(_mm_loadl_epi64(reinterpret_cast<const V128*>(p)), Zero<V128>());
  }
  static CORVANE_JPEG_INLINE V128 Twice(const uint8_t* p) {
    const V128 c = _mm_loadl_epi64(reinterpret_cast<const V128*>(p));
    return UnpackLo8(c, c);
  }

  static CORVANE_JPEG_INLINE V128 Reverse(V128 v) {
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  }

  // Four pixels of four bytes (the fourth 0) to twelve bytes in the low part of the result.
  static CORVANE_JPEG_INLINE V128 Squeeze(V128 v) {
    // Inside each 64-bit half: pixel 0 stays, pixel 1 moves down one byte.
    const V128 low3 = _mm_set1_epi64x(0xFFFFFF);
    const V128 t = _mm_or_si128(_mm_and_si128(v, low3), _mm_andnot_si128(low3, _mm_srli_epi64(v, 8)));
    // Then the upper half's six bytes follow the lower half's six.
    return _mm_or_si128(_mm_move_epi64(t),
                        _mm_slli_si128(_mm_unpackhi_epi64(t, _mm_setzero_si128()), 6));
  }

  static CORVANE_JPEG_INLINE void StoreInterleaved(uint8_t* out, V128 a, V128 b, V128 c) {
    const V128 zero = _mm_setzero_si128();
    const V128 ab0 = _mm_unpacklo_epi8(a, b), ab1 = _mm_unpackhi_epi8(a, b);
    const V128 c0 = _mm_unpacklo_epi8(c, zero), c1 = _mm_unpackhi_epi8(c, zero);
    const V128 p0 = Squeeze(_mm_unpacklo_epi16(ab0, c0));
    const V128 p1 = Squeeze(_mm_unpackhi_epi16(ab0, c0));
    const V128 p2 = Squeeze(_mm_unpacklo_epi16(ab1, c1));
    const V128 p3 = Squeeze(_mm_unpackhi_epi16(ab1, c1));
    V128* o = reinterpret_cast<V128*>(out);
    _mm_storeu_si128(o, _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
    _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
    _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
  }
};

}  // namespace

void ConvertRowsToBgrSse2(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                          const uint8_t* cr, uint8_t* out0, uint8_t* out1, int width,
                          bool mirror) {
  YccRows<Group16>::ToBgr(y0, y1, cb, cr, out0, out1, width, mirror);
}

void PackYuvRowSse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                    int width) {
  YccRows<Group16>::ToPackedYuv(y, cb, cr, out, width);
}

}  // namespace corvane

#endif  // CORVANE_JPEG_SSE2
