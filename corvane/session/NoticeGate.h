// Paces the notices a session posts to the control window for what the camera sends of its own
// accord (image settings, alarms, the other-devices table, management replies). A camera that
// sends them as fast as its link goes must not fill the host thread's message queue: a notice is
// posted at once while the pace allows, otherwise it waits. A state (the value of one parameter)
// waits under its key, where a newer value of the same key replaces it (the host gets the latest
// value, never a backlog). An edge (an alarm's start or end) is never replaced: each one waits in
// its turn, at most kEdgesWaiting of them. What waits is posted in order as the pace allows
// again, and all of it before the session's end report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/core/HeapObjects.h"
#include "corvane/session/SessionClock.h"

namespace corvane {

// Notices posted at once, and then per second, by one session.
constexpr std::uint32_t kNoticeBurst = 32;
constexpr std::uint32_t kNoticesPerSecond = 50;
// Edges that wait at most: more than a second of the pace. Past it the oldest waiting edge is
// dropped, so the host still gets the newest edges in order and ends in the camera's last state.
constexpr std::size_t kEdgesWaiting = 64;

class NoticeGate {
 public:
  using Post = std::function<void(unsigned message, std::intptr_t wParam, std::intptr_t lParam, HeapObjectPtr object)>;

  explicit NoticeGate(Post post, std::uint32_t burst = kNoticeBurst, std::uint32_t perSecond = kNoticesPerSecond);

  // A state: its newer value replaces an older one of the same key that still waits.
  void Offer(Tick now, std::uint32_t key, unsigned message, std::intptr_t wParam, std::intptr_t lParam,
             HeapObjectPtr object = nullptr);
  // An edge: it reaches the host after every notice that waits before it, replaced by none.
  void OfferEdge(Tick now, unsigned message, std::intptr_t wParam, std::intptr_t lParam);
  // Posts what waits, oldest first, as far as the pace allows.
  void Flush(Tick now);
  // Posts everything that waits, whatever the pace.
  void FlushAll();
  // Milliseconds from `now` until the pace lets the next waiting notice go (kNeverDue when none
  // waits).
  std::uint32_t NextFlushIn(Tick now) const;

  std::size_t Waiting() const { return waiting_.size(); }
  // Notices replaced by a newer one of their key before they were posted.
  std::uint32_t Replaced() const { return replaced_; }
  // Edges dropped because kEdgesWaiting of them already waited.
  std::uint32_t EdgesDropped() const { return edgesDropped_; }

 private:
  struct Notice {
    bool edge;
    std::uint32_t key;
    unsigned message;
    std::intptr_t wParam;
    std::intptr_t lParam;
    HeapObjectPtr object;
  };
  void Refill(Tick now);
  bool TakeCredit();
  void Send(Notice& notice);

  Post post_;
  std::uint64_t burst_;      // in thousandths of a notice
  std::uint32_t perSecond_;
  std::uint64_t credit_;     // in thousandths of a notice
  bool started_ = false;
  Tick last_ = 0;
  std::vector<Notice> waiting_;  // one per state's key and every edge, in the order they first waited
  std::size_t edgesWaiting_ = 0;
  std::uint32_t replaced_ = 0;
  std::uint32_t edgesDropped_ = 0;
};

}  // namespace corvane
