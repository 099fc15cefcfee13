// The management session thread on Windows: its message queue as the session's request queue,
// the control window as the target of its results, the system tick count as its clock.
#include "corvane/control/ManagementThread.h"

#include <memory>

#include "corvane/control/MessageOrLinkWait.h"
#include "corvane/core/ResultCodes.h"
#include "corvane/management/ManagementSession.h"

namespace corvane {

namespace {

// How long a start waits for a previous session thread that has reported its end to finish.
constexpr DWORD kEndingThreadBoundMs = 1000;

class WindowsManagementPort final : public ManagementPort {
 public:
  WindowsManagementPort(WorkerQueue& queue, std::shared_ptr<WindowMailbox> window)
      : queue_(queue), window_(std::move(window)) {}

  Tick Now() override { return SystemTicks().Now(); }

  bool TakeMessage(SessionMessage& out, bool quitOnly) override {
    MSG msg;
    if (quitOnly ? !PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) : !queue_.Take(msg)) return false;
    out.message = msg.message;
    // The heap object a request carries belongs to this thread from here on.
    if (HeapSlotsOf(Receiver::ManagementSession, msg.message).wParam)
      out.object.reset(reinterpret_cast<HeapObject*>(msg.wParam));
    return true;
  }

  bool QuitPending() override {
    MSG msg;
    return queue_.StopRequested() || PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
  }

  void WaitForWork(const LinkWait* links, std::size_t count, std::uint32_t timeoutMs) override {
    if (!queue_.StopRequested()) WaitForMessageOrLinks(links, count, timeoutMs);
  }

  void PostToSelf(unsigned message) override { PostThreadMessageW(GetCurrentThreadId(), message, 0, 0); }

  bool PostToWindow(unsigned message, std::intptr_t wParam, std::intptr_t lParam, HeapObjectPtr object) override {
    ThreadMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.wObject = std::move(object);
    return window_->Post(std::move(m));  // a failed post frees the object
  }
  bool WindowGone() override { return window_->Closed(); }

 private:
  WorkerQueue& queue_;
  std::shared_ptr<WindowMailbox> window_;
};

// What the thread takes with it: its own copies, so it never reaches back into the control.
struct ManagementStart {
  std::shared_ptr<WindowMailbox> window;
  std::uint32_t addressNet;
  std::uint16_t portNet;
  LoginCredentials account;
};

void ManagementThreadProc(WorkerQueue& queue, ManagementStart& start) {
  WindowsManagementPort port(queue, start.window);
  RunManagementSession(start.addressNet, start.portNet, std::move(start.account), port);
}

}  // namespace

int CManagementSession::Start(std::uint32_t addressNet, std::uint16_t portNet, std::string& user,
                              std::string& password) {
  // The caller's copies of the account are wiped on every way out, a refusal included.
  struct WipeOnExit {
    std::string& user;
    std::string& password;
    ~WipeOnExit() {
      WipeString(user);
      WipeString(password);
    }
  } wipe{user, password};
  // The control asks only once the session's end was reported; the thread may still be freeing
  // what was left in its queue, which takes far less than the bound.
  thread_.WaitEnded(kEndingThreadBoundMs);
  thread_.CloseIfEnded();
  if (thread_.IsHeld()) return kResultWrongState;
  auto start = std::make_shared<ManagementStart>();
  start->window = window_;
  start->addressNet = addressNet;
  start->portNet = portNet;
  // The connect method checked the lengths already.
  if (!start->account.Set(user, password)) return kResultBadArgument;
  if (!thread_.StartBody(THREAD_PRIORITY_NORMAL, [start](WorkerQueue& queue) { ManagementThreadProc(queue, *start); })) return kResultPostFailed;
  return kResultOk;
}

int CManagementSession::Stop() {
  if (!thread_.IsHeld()) return kResultWrongState;
  leftRunning_ = !thread_.StopAndJoin(kManagementStopBoundMs);
  return kResultOk;
}

int CManagementSession::Post(ThreadMessage message) {
  if (!thread_.IsHeld()) return kResultWrongState;
  return thread_.Post(std::move(message)) ? kResultOk : kResultPostFailed;
}

}  // namespace corvane
