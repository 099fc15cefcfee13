#include "corvane/session/NoticeGate.h"

#include <algorithm>
#include <vector>

namespace corvane {

namespace {
constexpr std::uint64_t kOne = 1000;  // one notice of credit
}

NoticeGate::NoticeGate(Post post, std::uint32_t burst, std::uint32_t perSecond)
    : post_(std::move(post)), burst_(std::uint64_t{burst} * kOne), perSecond_(perSecond), credit_(burst_) {}

void NoticeGate::Refill(Tick now) {
  if (started_) {
    const std::uint64_t gained = std::uint64_t{ElapsedMs(now, last_)} * perSecond_;  // ms x per second = thousandths
    credit_ = credit_ + gained > burst_ ? burst_ : credit_ + gained;
  }
  started_ = true;
  last_ = now;
}

bool NoticeGate::TakeCredit() {
  if (credit_ < kOne) return false;
  credit_ -= kOne;
  return true;
}

void NoticeGate::Send(Notice& notice) {
  post_(notice.message, notice.wParam, notice.lParam, std::move(notice.object));
}

void NoticeGate::Offer(Tick now, std::uint32_t key, unsigned message, std::intptr_t wParam, std::intptr_t lParam,
                       HeapObjectPtr object) {
  Notice notice{false, key, message, wParam, lParam, std::move(object)};
  const auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                 [key](const Notice& w) { return !w.edge && w.key == key; });
  if (same != waiting_.end()) {
    *same = std::move(notice);  // the older value is dropped (its object freed)
    ++replaced_;
  } else {
    waiting_.push_back(std::move(notice));
  }
  Flush(now);
}

void NoticeGate::OfferEdge(Tick now, unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  if (edgesWaiting_ >= kEdgesWaiting) {
    waiting_.erase(std::find_if(waiting_.begin(), waiting_.end(), [](const Notice& w) { return w.edge; }));
    --edgesWaiting_;
    ++edgesDropped_;
  }
  waiting_.push_back(Notice{true, 0, message, wParam, lParam, nullptr});
  ++edgesWaiting_;
  Flush(now);
}

// A notice leaves the queue before it is posted: a post that fails with an exception (the session
// then ends) has already given its object away, and the notice must not be posted again empty.
void NoticeGate::Flush(Tick now) {
  Refill(now);
  while (!waiting_.empty() && TakeCredit()) {
    Notice next = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    if (next.edge) --edgesWaiting_;
    Send(next);
  }
}

std::uint32_t NoticeGate::NextFlushIn(Tick now) const {
  if (waiting_.empty()) return kNeverDue;
  if (!started_ || credit_ >= kOne) return 0;
  if (perSecond_ == 0) return kNeverDue;
  // Credit grows by perSecond thousandths a millisecond: the first whole millisecond that
  // completes a notice, counted from the last refill.
  const std::uint64_t missing = kOne - credit_;
  const std::uint64_t after = (missing + perSecond_ - 1) / perSecond_;
  const std::uint64_t elapsed = ElapsedMs(now, last_);
  return elapsed >= after ? 0 : static_cast<std::uint32_t>(after - elapsed);
}

void NoticeGate::FlushAll() {
  std::vector<Notice> all;
  all.swap(waiting_);
  edgesWaiting_ = 0;
  for (Notice& w : all) Send(w);
}

}  // namespace corvane
