// The live-view session's thread body run by a test: a queue and post targets shared with the
// test thread (Harness), the clock, and the session's thread (RunningSession).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/ControlMessages.h"
#include "corvane/session/MonitorLoop.h"
#include "support/LoopbackSockets.h"
#include "tests/corvane/session/SimulatedTime.h"
#include "tests/corvane/session/WakeSocket.h"

namespace corvane::test {

using namespace std::chrono;

struct Seen {
  std::string target;
  unsigned message;
  std::intptr_t wParam;
  std::intptr_t lParam;
  std::shared_ptr<HeapObject> object;
  Tick at;  // the simulated clock when it was posted (0 without one)
  std::string Text() const {
    return target + " " + std::to_string(message) + " " + std::to_string(static_cast<long long>(wParam)) + " " +
           std::to_string(static_cast<long long>(lParam));
  }
};

// The session thread's queue and post targets, shared with the test thread. Its wait sleeps on
// the links and a wake socket that every post and stop sets; with a simulated clock that clock
// does the sleeping.
class Harness : public SessionQueue, public SessionTargets {
 public:
  explicit Harness(SimulatedTime* time = nullptr) : time_(time) {}

  std::atomic<bool> throwOnTake{false};   // every queue take throws std::bad_alloc
  std::atomic<unsigned> throwOnMedia{0};  // the next media post of this message throws it

  // SessionQueue
  bool Take(QueuedMessage& m) override {
    if (throwOnTake) throw std::bad_alloc();  // an injected allocation failure
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    m = queue_.front();
    queue_.pop_front();
    return true;
  }
  bool StopRequested() override { return stop_; }
  void WaitForWork(const LinkWait* links, std::size_t count, std::uint32_t timeoutMs) override {
    if (time_) return time_->Sleep(links, count, timeoutMs, [this] { return WorkWaiting(); });
    if (!WorkWaiting()) WaitForLinks(links, count, timeoutMs, &wake_.Handle());
    wake_.Drain();
  }
  // SessionTargets
  bool PostWindow(unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr o) override {
    if (windowRefusals_ > 0) {  // a full queue: the post fails and its object is freed
      --windowRefusals_;
      ++windowRefused_;
      return false;
    }
    return Record("window", m, w, l, std::move(o));
  }
  bool WindowGone() override { return false; }
  bool PostMedia(unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr o) override {
    if (m != 0 && throwOnMedia.exchange(0) == m) throw std::bad_alloc();  // an injected allocation failure
    return Record("media", m, w, l, std::move(o));
  }
  bool PostAudio(unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr o) override { return Record("audio", m, w, l, std::move(o)); }
  std::atomic<std::int32_t>& FramesInFlight() override { return frames_; }
  QueueBudget& MediaQueue() override { return mediaQueue_; }
  QueueBudget& AudioQueue() override { return audioQueue_; }

  void Post(unsigned message, std::intptr_t w = 0, std::intptr_t l = 0) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back({message, w, l, false});
    }
    Wake();
  }
  // As the control's stop does: the quit message and the stop flag.
  void Quit() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back({0, 0, 0, true});
    }
    stop_ = true;
    Wake();
  }
  // Ends the session's wait, as a timer does when its time came (the test moved the clock).
  void Wake() {
    if (time_)
      time_->Wake();
    else
      wake_.Wake();
  }
  ~Harness() {
    // Requests the session never took.
    for (const QueuedMessage& m : queue_) {
      const HeapSlots slots = HeapSlotsOf(Receiver::MonitorSession, m.message);
      if (slots.wParam) FreeHeapParam(m.wParam);
      if (slots.lParam) FreeHeapParam(m.lParam);
    }
  }
  bool WaitFor(const std::string& text, int timeoutMs = 5000) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, milliseconds(timeoutMs), [&] {
      for (const Seen& s : seen_)
        if (s.Text() == text) return true;
      return false;
    });
  }
  bool WaitForCount(const std::string& target, unsigned message, std::size_t count, int timeoutMs = 5000) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, milliseconds(timeoutMs), [&] { return CountLocked(target, message) >= count; });
  }
  std::vector<Seen> Posts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  std::size_t Queued() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
  }

 private:
  bool Record(const char* target, unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr o) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back({target, m, w, l, std::shared_ptr<HeapObject>(std::move(o)), time_ ? time_->Now() : 0});
    changed_.notify_all();
    return true;
  }
  bool WorkWaiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_ || !queue_.empty();
  }
  std::size_t CountLocked(const std::string& target, unsigned message) {
    std::size_t n = 0;
    for (const Seen& s : seen_) n += (s.target == target && s.message == message);
    return n;
  }

  SimulatedTime* time_;
  WakeSocket wake_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<QueuedMessage> queue_;
  std::vector<Seen> seen_;
  std::atomic<bool> stop_{false};
  std::atomic<std::int32_t> frames_{0};
  QueueBudget mediaQueue_{kMediaQueueBytes};
  QueueBudget audioQueue_{kAudioQueueBytes};

 public:
  // Window posts that fail from now on, and those that failed.
  std::atomic<int> windowRefusals_{0};
  std::atomic<int> windowRefused_{0};
};

// The system's ticks moved on by whatever the test adds.
class ShiftedTicks : public TickSource {
 public:
  std::atomic<std::uint32_t> shift{0};
  Tick Now() override { return SystemTicks().Now() + shift.load(); }
};

// Runs a session against a port on its own thread; the destructor stops and joins it.
class RunningSession {
 public:
  RunningSession(Harness& h, std::uint16_t port, const std::string& user = "admin", const std::string& pw = "pw",
                 TickSource& ticks = SystemTicks())
      : harness_(h) {
    MonitorSettings settings;
    settings.address = loopback::LoopbackAddressNet();
    settings.port = loopback::PortNet(port);
    settings.credentials.Set(user, pw);
    settings.bufferTime = 1;
    settings.connectBoundMs = 3000;
    thread_ = std::thread([this, &ticks, s = std::move(settings)]() mutable {
      RunMonitorSession(std::move(s), harness_, harness_, ticks);
      ended_ = true;
    });
  }
  ~RunningSession() {
    if (!ended_) harness_.Quit();
    thread_.join();
  }
  bool Ended() const { return ended_; }
  // Waits until the thread has ended; false when it has not within timeoutMs.
  bool WaitEnded(int timeoutMs) {
    const auto end = steady_clock::now() + milliseconds(timeoutMs);
    while (!ended_ && steady_clock::now() < end) std::this_thread::sleep_for(milliseconds(5));
    return ended_;
  }

 private:
  Harness& harness_;
  std::thread thread_;
  std::atomic<bool> ended_{false};
};

}  // namespace corvane::test
