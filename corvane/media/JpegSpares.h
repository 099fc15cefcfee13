// Recycling of the JPEG decoder's memory between pictures: once a stream of frames is under way,
// decoding one allocates nothing. Released buffers and working sets wait in a few process-wide
// slots, taken and given back with atomic exchanges (no lock); a slot that is taken by another
// thread is simply skipped, and what finds no free slot is freed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace corvane {

template <class T>
void DeleteJpegSpare(T* spare) {
  delete spare;
}

// A fixed number of slots holding spare objects of type T, which the pool owns and frees with
// kFree.
template <class T, int kSlots, void (*kFree)(T*) = DeleteJpegSpare<T>>
class JpegSparePool {
 public:
  constexpr JpegSparePool() = default;
  ~JpegSparePool() {
    closed_.store(true);
    for (auto& slot : slots_)
      if (T* spare = slot.exchange(nullptr)) kFree(spare);
  }
  JpegSparePool(const JpegSparePool&) = delete;
  JpegSparePool& operator=(const JpegSparePool&) = delete;

  // A spare for which fits(spare) holds, or null.
  template <class Fits>
  T* Take(Fits fits) {
    for (auto& slot : slots_) {
      T* spare = slot.load(std::memory_order_acquire);
      if (spare && fits(*spare) &&
          slot.compare_exchange_strong(spare, nullptr, std::memory_order_acquire))
        return spare;
    }
    return nullptr;
  }
  // Keeps spare for a later Take, or frees it when every slot is full.
  void Give(T* spare) {
    if (!spare) return;
    if (!closed_.load()) {
      for (auto& slot : slots_) {
        T* empty = nullptr;
        if (slot.compare_exchange_strong(empty, spare, std::memory_order_release)) return;
      }
    }
    kFree(spare);
  }

 private:
  std::atomic<T*> slots_[kSlots] = {};
  std::atomic<bool> closed_{false};  // the process is ending: keep nothing more
};

// Picture buffers for the frame entries: NewJpegImage(bytes) returns a buffer of at least that
// size, DeleteJpegImage takes back one that NewJpegImage returned (null allowed).
uint8_t* NewJpegImage(size_t bytes);
void DeleteJpegImage(uint8_t* image);

}  // namespace corvane
