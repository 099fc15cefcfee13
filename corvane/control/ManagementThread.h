// CManagementSession: the control's management session object. It starts ManagementThreadProc,
// the session thread that runs the "MO_M" session (corvane/management) with this thread's
// message queue for requests and the control window's mailbox for results, stops it within a bound and
// hands it requests. A session that ended keeps its handle until Stop or the next Start; posts
// to it then fail (and free what they carried), and what it left queued was freed as it ended.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "corvane/control/ControlHost.h"
#include "corvane/control/WindowMailbox.h"
#include "corvane/control/WorkerThread.h"

namespace corvane {

// A Stop waits this long at most: one bounded send (a quit also ends it), or the close after a
// reboot, a reset or the last chunk, which waits up to 10 s for it to leave.
constexpr DWORD kManagementStopBoundMs = 20000;

class CManagementSession {
 public:
  explicit CManagementSession(std::shared_ptr<WindowMailbox> window) : window_(std::move(window)) {}
  ~CManagementSession() { Stop(); }
  CManagementSession(const CManagementSession&) = delete;
  CManagementSession& operator=(const CManagementSession&) = delete;

  // -11 while the previous session thread still runs, -10 when no thread could be started, else 0.
  // Address and port in network order; the account is copied into the thread and wiped here.
  int Start(std::uint32_t addressNet, std::uint16_t portNet, std::string& user, std::string& password);
  // -11 without a thread; otherwise quits the thread every 10 ms until it has ended (bounded).
  int Stop();
  // Whether a thread is still running: the last Stop's bound passed before it ended.
  bool LeftRunning() const { return leftRunning_; }
  // 0 posted, -10 the post failed (its heap objects freed), -11 no thread.
  int Post(ThreadMessage message);

 private:
  std::shared_ptr<WindowMailbox> window_;
  WorkerThread thread_{Receiver::ManagementSession};
  bool leftRunning_ = false;
};

}  // namespace corvane
