// A clock for the session loop tests that moves only while the session's thread sleeps. A wait
// that nothing ends before its time-out moves the clock to the end of that time-out at once, as
// far as the test lets time run (RunTo); at that limit the thread sleeps for real until a socket,
// a message or a new limit wakes it. The test counts the loop's turns (its waits) and reads the
// clock at each thing the session does, so a keep-alive or a time-out is seen to the millisecond.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "corvane/session/SessionClock.h"
#include "corvane/session/TcpLink.h"
#include "tests/corvane/session/WakeSocket.h"

namespace corvane::test {

class SimulatedTime : public TickSource {
 public:
  explicit SimulatedTime(Tick start) : now_(start), limit_(start) {}

  Tick Now() override { return now_.load(); }

  // Lets the session's sleeps move the clock up to `limit` (later than the last limit).
  void RunTo(Tick limit) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      limit_ = limit;
    }
    Wake();
  }
  // Wakes a sleeping session: a message was queued for it, or the test sent it something.
  void Wake() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++wakes_;
    }
    wake_.Wake();
  }
  // Waits until the session has seen everything the test did before (its last wake or limit)
  // and sleeps at the limit with nothing to do; false when that did not happen within timeoutMs
  // of real time.
  bool WaitIdle(int timeoutMs = 5000) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idleChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return idle_ && idleSince_ == wakes_ && now_.load() == limit_; });
  }
  // The waits the session's loop made: one a turn.
  unsigned Turns() const { return turns_.load(); }

  // The session's wait. `workWaiting` tells whether a message or a stop waits for the session.
  void Sleep(const LinkWait* links, std::size_t count, std::uint32_t timeoutMs, const std::function<bool()>& workWaiting) {
    ++turns_;
    const Tick start = now_.load();
    for (;;) {
      // What the test did before this wake is in the queue or the sockets by now.
      unsigned seen = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen = wakes_;
      }
      if (workWaiting() || WaitForLinks(links, count, 0)) return;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (wakes_ != seen) continue;  // woken meanwhile: look again
        if (timeoutMs != kWaitForever && static_cast<std::int32_t>(limit_ - (start + timeoutMs)) >= 0) {
          now_ = start + timeoutMs;  // slept its time-out through
          return;
        }
        if (static_cast<std::int32_t>(limit_ - now_.load()) > 0) now_ = limit_;
        idle_ = true;
        idleSince_ = seen;
        idleChanged_.notify_all();
      }
      WaitForLinks(links, count, kWaitForever, &wake_.Handle());
      wake_.Drain();
      std::lock_guard<std::mutex> lock(mutex_);
      idle_ = false;
    }
  }

 private:
  std::atomic<Tick> now_;
  std::atomic<unsigned> turns_{0};
  std::mutex mutex_;
  std::condition_variable idleChanged_;
  Tick limit_;
  bool idle_ = false;
  unsigned wakes_ = 0;      // wakes and new limits so far
  unsigned idleSince_ = 0;  // the wakes the session had seen when it went idle
  WakeSocket wake_;
};

}  // namespace corvane::test
