// CMonitorSession: the control's live-view session object. It starts and stops the session
// thread (MonitorThreadProc) and hands requests to it as thread messages; the protocol itself is
// the portable live-view session (corvane/session).
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "corvane/control/WindowMailbox.h"
#include "corvane/control/WorkerThread.h"
#include "corvane/core/ControlState.h"

namespace corvane {

// Where the audio thread hands its talk-back frames: the running session thread's mailbox, if
// any. Shared by reference count between the session object and the audio thread.
class TalkFrameTarget {
 public:
  // Hands a frame to the session thread; without a running session it is freed.
  void PostTalkFrame(std::unique_ptr<AudioFrame> frame);
  // Asks the session thread to stop talk-back (the audio thread ended the talk itself).
  void PostStopTalk();
  void Set(std::shared_ptr<WorkerMailbox> mailbox);

 private:
  // Posts to the running session thread, if any; a message that is not posted is freed.
  void Post(ThreadMessage message);

  std::mutex lock_;
  std::shared_ptr<WorkerMailbox> mailbox_;
};

// What a session thread reaches of its control, all shared by reference count.
struct MonitorLinks {
  std::shared_ptr<WindowMailbox> window;
  std::shared_ptr<TalkFrameTarget> talk;  // set to the session thread while one runs
  std::shared_ptr<WorkerMailbox> media;
  std::shared_ptr<WorkerMailbox> audio;
  std::shared_ptr<WorkerSharedState> shared;
};

class CMonitorSession {
 public:
  explicit CMonitorSession(MonitorLinks links);
  ~CMonitorSession();
  CMonitorSession(const CMonitorSession&) = delete;
  CMonitorSession& operator=(const CMonitorSession&) = delete;

  // -11 while the previous session thread still runs; -10 when no thread could be started;
  // else 0. Address and port in network order; the account is wiped when the session ends.
  int Start(std::uint32_t address, std::uint16_t port, const std::string& user, const std::string& password,
            std::int16_t bufferTime);
  // Stops the session thread (bounded); -11 without a thread, else 0.
  int Stop();
  // Whether a thread is still running: the last Stop's bound passed before it ended.
  bool LeftRunning() const { return leftRunning_; }
  // The posting operations: -11 without a thread handle, -10 when the post failed (its heap
  // objects freed), else 0.
  int Post(ThreadMessage message);

 private:
  MonitorLinks links_;
  WorkerThread thread_{Receiver::MonitorSession};
  bool leftRunning_ = false;
};

}  // namespace corvane
