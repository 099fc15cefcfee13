// How much memory one control lets a camera take from the host, in total. A camera sends as much
// as its link carries; without these bounds a fast or misbehaving camera grows the jitter buffer,
// the frame queues of the media and audio threads and a recording's index until the host (a
// 32-bit one first) runs out of address space. With 16 controls in one host the bounds add up to
// 16 x (8 + 8 + 1 + 4) MiB = 336 MiB, besides the data link's one packet of at most 1 MiB each
// and the one picture kept back while the media queue is full.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "corvane/core/HeapObjects.h"

namespace corvane {

// Frames held in the live view's jitter buffer.
constexpr std::size_t kJitterBufferBytes = 8u * 1024u * 1024u;
// Frames posted to the media thread and not yet taken by it.
constexpr std::size_t kMediaQueueBytes = 8u * 1024u * 1024u;
// Camera audio posted to the audio thread and not yet taken by it.
constexpr std::size_t kAudioQueueBytes = 1024u * 1024u;
// Entries of a recording part's index held in memory (16 bytes each, 4 MiB): the part is closed
// before its index would grow past this, and the next part goes on.
constexpr std::uint32_t kAviIndexEntries = 256u * 1024u;

// What a frame costs while it waits: its bytes and the bookkeeping around them (the record, the
// heap block, the queue's node), so that a flood of empty frames is bounded too.
constexpr std::size_t kFrameOverheadBytes = 128;
inline std::size_t HeldBytes(const VideoFrame& frame) { return frame.data.size() + kFrameOverheadBytes; }
inline std::size_t HeldBytes(const AudioFrame& frame) { return frame.data.size() + kFrameOverheadBytes; }

// The bytes of frames queued to one thread: the poster charges a frame before it posts it (and
// drops it, counted, when the charge would pass the bound), the receiver releases it when it
// takes it. Shared by reference with both threads.
//
// A poster that would rather drop the oldest frame than the newest keeps the newest back while
// the queue is full and marks the oldest waiting one to be skipped: the receiver skips the next
// frame it takes (its bytes come back as it is taken) and the kept frame follows once it fits.
class QueueBudget {
 public:
  explicit QueueBudget(std::size_t limit) : limit_(limit) {}

  // Charges `bytes`; false (nothing charged, the drop counted) when that would pass the bound.
  bool Charge(std::size_t bytes) {
    if (TryCharge(bytes)) return true;
    ++dropped_;
    return false;
  }
  // Charges `bytes`; false (nothing charged, nothing counted) when that would pass the bound.
  bool TryCharge(std::size_t bytes) {
    std::size_t held = held_.load();
    do {
      if (held + bytes > limit_) return false;
    } while (!held_.compare_exchange_weak(held, held + bytes));
    return true;
  }
  void Release(std::size_t bytes) { held_.fetch_sub(bytes); }

  // A frame the poster dropped without queueing it.
  void CountDrop() { ++dropped_; }
  // The oldest waiting frame is dropped (counted now): the receiver skips the next one it takes.
  void DropOldest() {
    ++skips_;
    ++dropped_;
  }
  // For the receiver, for each frame it takes: true when that frame is to be skipped.
  bool TakeSkip() {
    std::uint32_t skips = skips_.load();
    do {
      if (skips == 0) return false;
    } while (!skips_.compare_exchange_weak(skips, skips - 1));
    return true;
  }
  // Frames marked to be skipped and not taken yet.
  std::uint32_t Skips() const { return skips_.load(); }
  // A new stream begins: no waiting frame of the last one is to be skipped.
  void ClearSkips() { skips_.store(0); }

  std::size_t Held() const { return held_.load(); }
  std::size_t Limit() const { return limit_; }
  std::uint32_t Dropped() const { return dropped_.load(); }

 private:
  const std::size_t limit_;
  std::atomic<std::size_t> held_{0};
  std::atomic<std::uint32_t> dropped_{0};
  std::atomic<std::uint32_t> skips_{0};
};

}  // namespace corvane
