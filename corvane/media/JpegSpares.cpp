#include "corvane/media/JpegSpares.h"

#include <cstring>
#include <new>

namespace corvane {

namespace {

// A picture buffer is one block: a 16-byte head holding the usable size, then the picture.
constexpr size_t kHead = 16;

size_t Capacity(const uint8_t* block) {
  size_t capacity;
  std::memcpy(&capacity, block, sizeof capacity);
  return capacity;
}

void FreeBlock(uint8_t* block) { delete[] block; }

// A camera shows its current picture while the next is decoded, and a recording adds a packed
// copy: a few buffers per control.
JpegSparePool<uint8_t, 8, FreeBlock> g_images;

}  // namespace

uint8_t* NewJpegImage(size_t bytes) {
  uint8_t* block = g_images.Take([bytes](const uint8_t& b) { return Capacity(&b) >= bytes; });
  if (!block) {
    block = new (std::nothrow) uint8_t[kHead + bytes];
    if (!block) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
  }
  return block + kHead;
}

void DeleteJpegImage(uint8_t* image) {
  if (image) g_images.Give(image - kHead);
}

}  // namespace corvane
