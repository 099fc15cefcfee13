// Helpers for the management session tests: a port that plays the session thread's queue and the
// control window, a clock the test can move, and a camera on the far end of a loopback TCP link
// that reads the session's packets with its own header reading.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <mutex>
#include <thread>
#include <vector>

#include "corvane/management/ManagementSession.h"
#include "tests/corvane/session/SessionTestSupport.h"
#include "tests/corvane/session/SimulatedTime.h"
#include "tests/corvane/session/WakeSocket.h"
#include "tests/support/LoopbackSockets.h"

namespace corvane::test {

// Counts the heap objects handed to the session that were freed.
inline std::atomic<int>& FreedObjects() {
  static std::atomic<int> freed{0};
  return freed;
}
struct CountedPath : PathObject {
  explicit CountedPath(std::string p) : PathObject(std::move(p)) {}
  ~CountedPath() override { ++FreedObjects(); }
};
template <BlockKind K>
struct CountedBlock : BlockObject<K> {
  ~CountedBlock() override { ++FreedObjects(); }
};

struct WindowPost {
  unsigned message;
  std::intptr_t wParam;
  std::intptr_t lParam;
  std::shared_ptr<HeapObject> object;
};

// A clock that runs with real time from `base`, and that the test can push forward; a push ends
// the session's wait, as its timer would have when that much time had passed.
class TestClock {
 public:
  explicit TestClock(Tick base = 1000) : base_(base), start_(std::chrono::steady_clock::now()) {}
  Tick Now() const {
    const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    return static_cast<Tick>(base_ + static_cast<Tick>(real.count()) + static_cast<Tick>(advance_.load()));
  }
  void Advance(std::uint32_t ms) {
    advance_ += ms;
    if (onAdvance) onAdvance();
  }
  std::function<void()> onAdvance;  // set before the session starts

 private:
  Tick base_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<std::uint64_t> advance_{0};
};

// The session thread's queue and the control window. Its wait sleeps on the link and a wake
// socket that every post and clock push sets; with a simulated clock that clock does the sleeping.
class FakePort : public ManagementPort {
 public:
  explicit FakePort(TestClock& clock, SimulatedTime* time = nullptr) : clock_(clock), time_(time) {
    clock_.onAdvance = [this] { Wake(); };
  }

  // The next post of this window message throws std::bad_alloc (0: none).
  std::atomic<unsigned> throwOnWindow{0};

  // Queues a request as the control's posting operations do.
  void Post(unsigned message, HeapObject* object = nullptr) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back({message, HeapObjectPtr(object)});
    }
    Wake();
  }
  void Quit() { Post(kQuitMessage); }

  Tick Now() override { return time_ ? time_->Now() : clock_.Now(); }
  void WaitForWork(const LinkWait* links, std::size_t count, std::uint32_t timeoutMs) override {
    if (time_) return time_->Sleep(links, count, timeoutMs, [this] { return Queued() > 0; });
    if (Queued() == 0) WaitForLinks(links, count, timeoutMs, &wake_.Handle());
    wake_.Drain();
  }
  bool TakeMessage(SessionMessage& out, bool quitOnly) override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (quitOnly && it->message != kQuitMessage) continue;
      out.message = it->message;
      out.object = std::move(it->object);
      queue_.erase(it);
      ++taken_;
      return true;
    }
    return false;
  }
  bool QuitPending() override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const SessionMessage& m : queue_)
      if (m.message == kQuitMessage) return true;
    return false;
  }
  void PostToSelf(unsigned message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({message, nullptr});
    selfPosts_.push_back(message);
  }
  void Wake() {
    if (time_)
      time_->Wake();
    else
      wake_.Wake();
  }
  bool PostToWindow(unsigned message, std::intptr_t w, std::intptr_t l, HeapObjectPtr object) override {
    // An allocation failure injected into one post of that message.
    if (message != 0 && throwOnWindow.exchange(0) == message) throw std::bad_alloc();
    std::lock_guard<std::mutex> lock(mutex_);
    if (windowRefusals > 0) {  // a full queue: the post fails and its object is freed
      --windowRefusals;
      ++windowRefused;
      return false;
    }
    window_.push_back({message, w, l, std::shared_ptr<HeapObject>(object.release())});
    changed_.notify_all();
    return true;
  }
  bool WindowGone() override { return false; }
  // The next `count` window posts fail, as they do while the window's queue is full.
  void RefuseWindowPosts(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    windowRefusals = count;
  }
  int WindowRefused() {
    std::lock_guard<std::mutex> lock(mutex_);
    return windowRefused;
  }

  // Waits until the window has received `message` (count times); false after timeoutMs.
  bool WaitForWindow(unsigned message, std::size_t count = 1, int timeoutMs = 5000) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      std::size_t n = 0;
      for (const WindowPost& p : window_) n += p.message == message;
      return n >= count;
    });
  }
  std::vector<WindowPost> Window() {
    std::lock_guard<std::mutex> lock(mutex_);
    return window_;
  }
  std::vector<WindowPost> WindowOf(unsigned message) {
    std::vector<WindowPost> out;
    for (const WindowPost& p : Window())
      if (p.message == message) out.push_back(p);
    return out;
  }
  std::vector<unsigned> SelfPosts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return selfPosts_;
  }
  std::size_t Queued() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
  }

 private:
  int windowRefusals = 0;
  int windowRefused = 0;
  TestClock& clock_;
  SimulatedTime* time_;
  WakeSocket wake_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<SessionMessage> queue_;
  std::vector<WindowPost> window_;
  std::vector<unsigned> selfPosts_;
  std::size_t taken_ = 0;
};

// The camera end of the session's TCP link.
class FakeCamera {
 public:
  // With receiveBuffer the connection gets that small a receive buffer (set before it is made),
  // so that a camera that stops reading makes the session's sends block soon.
  explicit FakeCamera(int receiveBuffer = 0) {
    listener_ = loopback::TcpListener(&port_);
    if (receiveBuffer > 0 && listener_ != loopback::kInvalid) loopback::SetReceiveBuffer(listener_, receiveBuffer);
  }
  ~FakeCamera() {
    if (socket_ != loopback::kInvalid) loopback::Close(socket_);
    if (listener_ != loopback::kInvalid) loopback::Close(listener_);
  }
  std::uint16_t PortNet() const { return loopback::PortNet(port_); }
  bool Accept(std::uint32_t timeoutMs = 5000) {
    socket_ = loopback::Accept(listener_, timeoutMs);
    return socket_ != loopback::kInvalid;
  }
  CodecSocket Socket() const { return socket_; }

  void Send(const Bytes& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const long n = sockcompat::SendSome(socket_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  void Reply(std::uint16_t command, const Bytes& payload = {}) { Send(Packet("MO_M", command, payload)); }

  // The next whole packet the session sent; an empty tag when none came within timeoutMs or the
  // link closed.
  SentPacket Next(int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (auto p = TakeBuffered()) return *p;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || closed_) return {};
      if (sockcompat::WaitReadable(socket_, static_cast<std::uint32_t>(left.count())) != sockcompat::WaitResult::Ready)
        continue;
      std::uint8_t chunk[65536];
      const long n = sockcompat::RecvSome(socket_, chunk, sizeof chunk);
      if (n <= 0) {
        closed_ = true;
        continue;
      }
      buffer_.insert(buffer_.end(), chunk, chunk + n);
    }
  }
  // True when the session closed the link within timeoutMs (after any packets still buffered).
  bool ClosedWithin(int timeoutMs) {
    while (!closed_) {
      const SentPacket p = Next(timeoutMs);
      if (p.tag.empty()) break;
    }
    return closed_;
  }

  // Runs the login from the camera's side: request, reply, credentials, result 0.
  void Login() {
    const SentPacket request = Next();
    EXPECT_EQ(request.command, MO_CMD_LOGIN_REQUEST);
    Reply(MO_CMD_LOGIN_REPLY, Payload().U16(0).Text("CAM000000001", 13).U32(0x01000000).U32(0).U32(0));
    const SentPacket credentials = Next();
    EXPECT_EQ(credentials.command, MO_CMD_LOGIN);
    Reply(MO_CMD_LOGIN_RESULT, Payload().U16(0));
  }

 private:
  std::unique_ptr<SentPacket> TakeBuffered() {
    if (buffer_.size() < 23) return nullptr;
    const std::uint32_t n = buffer_[15] | (buffer_[16] << 8) | (buffer_[17] << 16) |
                            (static_cast<std::uint32_t>(buffer_[18]) << 24);
    if (buffer_.size() < 23 + static_cast<std::size_t>(n)) return nullptr;
    auto packets = SplitPackets(Bytes(buffer_.begin(), buffer_.begin() + 23 + n));
    buffer_.erase(buffer_.begin(), buffer_.begin() + 23 + n);
    return std::make_unique<SentPacket>(packets.at(0));
  }

  CodecSocket listener_ = loopback::kInvalid;
  CodecSocket socket_ = loopback::kInvalid;
  std::uint16_t port_ = 0;
  Bytes buffer_;
  bool closed_ = false;
};

// One session thread against a fake camera.
struct SessionRun {
  TestClock clock;
  FakePort port{clock};
  FakeCamera camera;
  std::thread thread;
  std::atomic<bool> done{false};
  std::int16_t result = 0;

  explicit SessionRun(Tick base = 1000, const std::string& user = "admin", const std::string& password = "secret")
      : SessionRun(base, nullptr, user, password) {}
  // On a simulated clock: the session's sleeps move it.
  explicit SessionRun(SimulatedTime& time) : SessionRun(time.Now(), &time, "admin", "secret") {}
  SessionRun(Tick base, SimulatedTime* time, const std::string& user, const std::string& password)
      : clock(base), port(clock, time) {
    LoginCredentials account;
    account.Set(user, password);
    auto shared = std::make_shared<LoginCredentials>(std::move(account));
    const std::uint16_t portNet = camera.PortNet();
    thread = std::thread([this, shared, portNet] {
      result = RunManagementSession(loopback::LoopbackAddressNet(), portNet, std::move(*shared), port);
      done = true;
    });
  }
  ~SessionRun() {
    port.Quit();
    if (thread.joinable()) thread.join();
  }
  // Waits for the thread to end; false after timeoutMs.
  bool Ended(int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done && thread.joinable()) thread.join();
    return done;
  }
  void LoggedIn() {
    ASSERT_TRUE(camera.Accept());
    camera.Login();
    ASSERT_TRUE(port.WaitForWindow(1035));
    // The seven gets.
    for (std::int16_t expected : {4, 17, 29, 32, 35, 38, 43}) EXPECT_EQ(camera.Next().command, expected);
  }
};

}  // namespace corvane::test
