// The live-view session's thread body: the control link's connect and login, then loop turns
// that serve the timers, the thread's messages and both links, until the session ends. Between
// turns the thread sleeps until a link or its queue wakes it or the next timed thing falls due.
// Sockets are real; the message queue (and its wait), the post targets and the clock come from
// the caller (the Win32 thread, or a test).
#pragma once

#include <atomic>
#include <cstdint>

#include "corvane/core/HeapObjects.h"
#include "corvane/core/MemoryBounds.h"
#include "corvane/session/LoginCredentials.h"
#include "corvane/session/SessionClock.h"
#include "corvane/session/TcpLink.h"

namespace corvane {

struct QueuedMessage {
  unsigned message = 0;
  std::intptr_t wParam = 0;
  std::intptr_t lParam = 0;
  bool quit = false;  // the system's quit message
};

// The session thread's message queue.
class SessionQueue {
 public:
  virtual ~SessionQueue() = default;
  // Takes the next waiting message without waiting; false when none waits.
  virtual bool Take(QueuedMessage& message) = 0;
  // True once the thread was told to stop; asked between the slices of a connect or send.
  virtual bool StopRequested() = 0;
  // Sleeps until a message waits, a stop is requested, one of the links is ready (readable, or
  // writable where asked) or timeoutMs has passed (kWaitForever: no time-out). Returns at once
  // when one of them already holds.
  virtual void WaitForWork(const LinkWait* links, std::size_t count, std::uint32_t timeoutMs) = 0;
};

// Where the session's reports and frames go. A heap object travels as wParam and belongs to the
// receiver once the post succeeded; when the post fails it is freed.
class SessionTargets {
 public:
  virtual ~SessionTargets() = default;
  // False when the post failed (its object freed): the window is gone or its queue is full.
  virtual bool PostWindow(unsigned message, std::intptr_t wParam, std::intptr_t lParam, HeapObjectPtr object) = 0;
  // True once the window takes no posts any more (it was destroyed).
  virtual bool WindowGone() = 0;
  virtual bool PostMedia(unsigned message, std::intptr_t wParam, std::intptr_t lParam, HeapObjectPtr object) = 0;
  virtual bool PostAudio(unsigned message, std::intptr_t wParam, std::intptr_t lParam, HeapObjectPtr object) = 0;
  virtual std::atomic<std::int32_t>& FramesInFlight() = 0;
  virtual QueueBudget& MediaQueue() = 0;
  virtual QueueBudget& AudioQueue() = 0;
};

struct MonitorSettings {
  std::uint32_t address = 0;  // network order
  std::uint16_t port = 0;     // network order
  LoginCredentials credentials;
  std::int16_t bufferTime = 1;  // the control's BufferTime when the session started
  std::uint32_t connectBoundMs = kConnectBoundMs;
  std::uint32_t sendBoundMs = kSendBoundMs;
};

// Runs one session to its end; the last thing it posts is the window message of its end (1025
// before login, 1026 after). That end and the login result are posted again and again until the
// window takes them or is gone.
void RunMonitorSession(MonitorSettings settings, SessionQueue& queue, SessionTargets& targets, TickSource& ticks);

}  // namespace corvane
