// The live view's jitter buffer: video and audio frames ordered by the tick at which they are
// due, each leaving once the buffer time has passed since then. Entries with equal due times
// keep their arrival order.
//
// Due ticks are 32-bit values of the millisecond tick count. They are placed on a 64-bit time
// line relative to the clock when they go in, so that the order stays right when the tick wraps.
// An entry whose due tick still lies ahead of the clock counts as due: holding a frame that the
// camera's clock put ahead of ours would only add to the delay.
//
// The buffer holds at most a bound of bytes: a frame that would pass it pushes out the oldest
// entries (freed and counted), so that what is shown stays the newest.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "corvane/core/HeapObjects.h"
#include "corvane/core/MemoryBounds.h"
#include "corvane/session/SessionClock.h"

namespace corvane {

struct JitterEntry {
  std::unique_ptr<VideoFrame> video;  // exactly one of the two is set
  std::unique_ptr<AudioFrame> audio;
};

class JitterBuffer {
 public:
  using HandOver = std::function<void(JitterEntry&&)>;

  explicit JitterBuffer(std::size_t limitBytes = kJitterBufferBytes) : limit_(limitBytes) {}

  void Insert(Tick due, Tick now, JitterEntry entry);

  // Hands over, from the front, every entry that is due at the clock's reading with the given
  // delay, and stops at the first that is not. `now` is asked once per entry.
  void ReleaseDue(const std::function<Tick()>& now, std::int64_t delayMs, const HandOver& handOver);
  // Hands over every entry (video only: only the video entries, audio ones stay), in order.
  void ReleaseAll(const HandOver& handOver);
  void ReleaseVideo(const HandOver& handOver);

  // Milliseconds from `now` until the front entry is due with the given delay (0 when it is,
  // kNeverDue when the buffer is empty).
  std::uint32_t NextReleaseIn(Tick now, std::int64_t delayMs) const;

  bool Empty() const { return entries_.empty(); }
  std::size_t Size() const { return entries_.size(); }
  std::size_t Bytes() const { return bytes_; }
  // Entries pushed out to keep within the bound.
  std::uint32_t Dropped() const { return dropped_; }

 private:
  std::int64_t Place(Tick tick);
  static std::size_t HeldBy(const JitterEntry& entry);
  JitterEntry TakeFront();

  std::multimap<std::int64_t, JitterEntry> entries_;
  bool anchored_ = false;
  Tick anchor32_ = 0;
  std::int64_t anchor64_ = 0;
  std::size_t limit_;
  std::size_t bytes_ = 0;
  std::uint32_t dropped_ = 0;
};

}  // namespace corvane
