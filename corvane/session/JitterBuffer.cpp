#include "corvane/session/JitterBuffer.h"

namespace corvane {

// The 64-bit time line follows the last clock reading; a 32-bit tick is placed within ±24 days
// of it, which every due time and reading of a running session is.
std::int64_t JitterBuffer::Place(Tick tick) {
  if (!anchored_) {
    anchored_ = true;
    anchor32_ = tick;
    anchor64_ = tick;
    return anchor64_;
  }
  return anchor64_ + static_cast<std::int32_t>(tick - anchor32_);
}

std::size_t JitterBuffer::HeldBy(const JitterEntry& entry) {
  if (entry.video) return HeldBytes(*entry.video);
  if (entry.audio) return HeldBytes(*entry.audio);
  return kFrameOverheadBytes;
}

JitterEntry JitterBuffer::TakeFront() {
  auto front = entries_.begin();
  JitterEntry entry = std::move(front->second);
  entries_.erase(front);
  bytes_ -= HeldBy(entry);
  return entry;
}

void JitterBuffer::Insert(Tick due, Tick now, JitterEntry entry) {
  const std::size_t held = HeldBy(entry);
  if (held > limit_) {
    ++dropped_;
    return;
  }
  const std::int64_t now64 = Place(now);
  anchor32_ = now;
  anchor64_ = now64;
  const std::int64_t at = now64 + static_cast<std::int32_t>(due - now);
  // The oldest go first; a frame due before everything held is itself the oldest.
  while (!entries_.empty() && bytes_ + held > limit_) {
    if (at < entries_.begin()->first) {
      ++dropped_;
      return;
    }
    TakeFront();
    ++dropped_;
  }
  entries_.emplace(at, std::move(entry));
  bytes_ += held;
}

void JitterBuffer::ReleaseDue(const std::function<Tick()>& now, std::int64_t delayMs, const HandOver& handOver) {
  while (!entries_.empty()) {
    const Tick t = now();
    const std::int64_t t64 = Place(t);
    anchor32_ = t;
    anchor64_ = t64;
    const std::int64_t waited = t64 - entries_.begin()->first;
    if (waited >= 0 && waited < delayMs) return;
    handOver(TakeFront());
  }
}

std::uint32_t JitterBuffer::NextReleaseIn(Tick now, std::int64_t delayMs) const {
  if (entries_.empty()) return kNeverDue;
  // As ReleaseDue places the reading; the buffer holds entries, so it is anchored.
  const std::int64_t t64 = anchor64_ + static_cast<std::int32_t>(now - anchor32_);
  const std::int64_t waited = t64 - entries_.begin()->first;
  if (waited < 0 || waited >= delayMs) return 0;
  return static_cast<std::uint32_t>(delayMs - waited);
}

void JitterBuffer::ReleaseAll(const HandOver& handOver) {
  while (!entries_.empty()) handOver(TakeFront());
}

void JitterBuffer::ReleaseVideo(const HandOver& handOver) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.video) {
      ++it;
      continue;
    }
    JitterEntry entry = std::move(it->second);
    it = entries_.erase(it);
    bytes_ -= HeldBy(entry);
    handOver(std::move(entry));
  }
}

}  // namespace corvane
