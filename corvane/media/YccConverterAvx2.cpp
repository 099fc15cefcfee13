// CYccConverter's rows on AVX2, thirty-two pixels (sixteen chroma pairs) at a time (arithmetic and
// row loops in YccVector.h); the three-byte pixels are put together by byte shuffles. This source alone is
// compiled for AVX2; it runs only when the processor check allows.
#include "corvane/media/JpegSimd.h"

#if CORVANE_JPEG_AVX2

#include "corvane/media/YccVector.h"

namespace corvane {

namespace {

// Shuffle controls that place sixteen bytes of one component into 48 bytes of three-byte pixels:
// bytes[chunk][component] fills the chunk-th 16 bytes; byte j there is pixel (16 * chunk + j) / 3,
// component (16 * chunk + j) % 3.
struct PlaceControls {
  alignas(32) int8_t bytes[3][3][32];
  PlaceControls() {
    for (int chunk = 0; chunk < 3; ++chunk)
      for (int component = 0; component < 3; ++component)
        for (int j = 0; j < 32; ++j) {
          const int at = 16 * chunk + (j & 15);
          bytes[chunk][component][j] = static_cast<int8_t>(at % 3 == component ? at / 3 : -1);
        }
  }
};
const PlaceControls kPlace;

struct Group32 {
  static constexpr int kPixels = 32;

  static CORVANE_JPEG_INLINE V256 Luma(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const V256*>(p));
  }
  static CORVANE_JPEG_INLINE V256 Chroma(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const V128*>(p)));
  }
  static CORVANE_JPEG_INLINE V256 Twice(const uint8_t* p) {
    const V128 c = _mm_loadu_si128(reinterpret_cast<const V128*>(p));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi8(c, c)),
                                   _mm_unpackhi_epi8(c, c), 1);
  }

  static CORVANE_JPEG_INLINE V256 Reverse(V256 v) {
    const V256 backwards = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                            15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, backwards), 0x4E);
  }

  static CORVANE_JPEG_INLINE V256 Place(V256 v, int chunk, int component) {
    return _mm256_shuffle_epi8(
        v, _mm256_load_si256(reinterpret_cast<const V256*>(kPlace.bytes[chunk][component])));
  }

  static CORVANE_JPEG_INLINE void StoreInterleaved(uint8_t* out, V256 a, V256 b, V256 c) {
    V256 chunk[3];
    for (int i = 0; i < 3; ++i) chunk[i] = Or(Or(Place(a, i, 0), Place(b, i, 1)), Place(c, i, 2));
    // chunk[i] holds the i-th 16 bytes of pixels 0..15 (low half) and of pixels 16..31 (high).
    V256* o = reinterpret_cast<V256*>(out);
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(chunk[0], chunk[1], 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(chunk[2], chunk[0], 0x30));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(chunk[1], chunk[2], 0x31));
  }
};

}  // namespace

void ConvertRowsToBgrAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                          const uint8_t* cr, uint8_t* out0, uint8_t* out1, int width,
                          bool mirror) {
  YccRows<Group32>::ToBgr(y0, y1, cb, cr, out0, out1, width, mirror);
}

void PackYuvRowAvx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                    int width) {
  YccRows<Group32>::ToPackedYuv(y, cb, cr, out, width);
}

}  // namespace corvane

#endif  // CORVANE_JPEG_AVX2
