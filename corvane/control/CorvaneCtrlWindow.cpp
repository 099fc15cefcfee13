// The control window: its creation starts the media and audio threads and makes the two session
// objects; its destruction stops every worker (with a bound) and frees what is still queued.
// Window messages 1025-1064 from the workers go to the core's handlers on this (host) thread.
#include <winsock2.h>
#include <windows.h>

#include "corvane/control/AudioThread.h"
#include "corvane/control/CorvaneCtrl.h"
#include "corvane/control/MediaThread.h"
#include "corvane/control/SearchThread.h"
#include "corvane/core/ControlMessages.h"
#include "corvane/core/ResultCodes.h"

namespace corvane {

bool CCorvaneCtrl::OnCreateWindow() {
  WSADATA data;
  windowsSocketsStarted_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  ControlState& state = core_.State();
  windowMailbox_ = std::make_shared<WindowMailbox>(ControlWindow());
  talkTarget_ = std::make_shared<TalkFrameTarget>();
  painter_ = std::make_shared<VideoPainter>(core_.SharedState());
  painter_->Attach(ControlWindow());
  // The workers hold what they reach of the control by reference count. A thread that cannot be
  // created is not reported.
  StartMediaThread(media_, windowMailbox_, core_.SharedState(), painter_);
  audio_.StartBody(THREAD_PRIORITY_HIGHEST,
                   [links = AudioLinks{windowMailbox_, talkTarget_, state.Shared}](WorkerQueue& queue) {
                     AudioThreadProc(queue, links);
                   });
  state.MediaThreadId = media_.ThreadId();
  state.AudioThreadId = audio_.ThreadId();
  monitor_ = std::make_unique<CMonitorSession>(
      MonitorLinks{windowMailbox_, talkTarget_, media_.Mailbox(), audio_.Mailbox(), state.Shared});
  management_ = std::make_unique<CManagementSession>(windowMailbox_);
  return true;
}

void CCorvaneCtrl::OnDestroyWindow() {
  if (monitor_) monitor_->Stop();
  if (management_) management_->Stop();
  // Quit to every worker still held, every 10 ms, until all have ended or the bound is reached.
  const ULONGLONG start = GetTickCount64();
  bool mediaEnded = true;
  bool audioEnded = true;
  while (search_.IsHeld() || media_.IsHeld() || audio_.IsHeld()) {
    if (GetTickCount64() - start >= kWorkerJoinBoundMs) {
      search_.StopAndJoin(0);
      mediaEnded = media_.StopAndJoin(0);
      audioEnded = audio_.StopAndJoin(0);
      break;
    }
    search_.PostQuit();
    media_.PostQuit();
    audio_.PostQuit();
    Sleep(kWorkerJoinStepMs);
    search_.CloseIfEnded();
    audio_.CloseIfEnded();
    media_.CloseIfEnded();
  }
  core_.State().MediaThreadId = 0;
  core_.State().AudioThreadId = 0;
  // From here no worker reaches the window; what they posted and nobody handled is freed.
  if (windowMailbox_) windowMailbox_->Close();
  DrainWindowQueue();
  // The end reports just freed will never be handled: a re-activated control must find the
  // status words of the workers that ended off, or it could never connect again.
  CorvaneCore::EndedWorkers ended;
  ended.monitor = !monitor_ || !monitor_->LeftRunning();
  ended.management = !management_ || !management_->LeftRunning();
  ended.media = mediaEnded;
  ended.audio = audioEnded;
  core_.WindowGone(ended);
  monitor_.reset();
  management_.reset();
  // The painter (and its DrawDib context) goes when the last thread that paints lets it go.
  if (painter_) painter_->Detach();
  painter_.reset();
  if (windowsSocketsStarted_) WSACleanup();
  windowsSocketsStarted_ = false;
}

// No handler runs after destruction: what the workers posted and nobody handled is freed here.
void CCorvaneCtrl::DrainWindowQueue() {
  MSG msg;
  while (PeekMessageW(&msg, ControlWindow(), window_msg::kFirst, window_msg::kLast, PM_REMOVE))
    WorkerThread::FreeHeapParams(Receiver::ControlWindow, msg.message, msg.wParam, msg.lParam);
}

bool CCorvaneCtrl::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The mouse handlers and the worker messages fire events, and a host may release the control
  // from inside an event: it is kept alive to the handler's end, and the hold's end (which may
  // end the control) comes after the answer was taken.
  LifeHold hold(*this);
  if (HandleVideoInput(message, wParam, lParam)) {
    result = 0;
    return true;
  }
  if (message < window_msg::kFirst || message > window_msg::kLast) return false;
  if (!core_.HandleWindowMessage(message, static_cast<std::intptr_t>(wParam), static_cast<std::intptr_t>(lParam)))
    WorkerThread::FreeHeapParams(Receiver::ControlWindow, message, wParam, lParam);
  result = 0;
  return true;
}

// The framework's paint goes through DrawVideo, which paints the window itself.
void CCorvaneCtrl::OnDraw(HDC, const RECT&) { RepaintVideo(); }

void CCorvaneCtrl::RepaintVideo() {
  if (painter_) painter_->DrawVideo();
}

int CCorvaneCtrl::StartSession(SessionKind kind, std::uint32_t address, std::uint16_t port, const std::string& user,
                               const std::string& password) {
  if (!monitor_ || !management_) return kResultWrongState;  // no window: no session objects
  if (kind == SessionKind::Monitor)
    return monitor_->Start(address, port, user, password, core_.State().BufferTime);
  std::string account[2] = {user, password};  // Start wipes its copies once the thread has them
  return management_->Start(address, port, account[0], account[1]);
}

int CCorvaneCtrl::StopSession(SessionKind kind) {
  if (!monitor_ || !management_) return kResultWrongState;
  return kind == SessionKind::Monitor ? monitor_->Stop() : management_->Stop();
}

int CCorvaneCtrl::PostToSession(SessionKind kind, ThreadMessage message) {
  if (!monitor_ || !management_) return kResultWrongState;
  return kind == SessionKind::Monitor ? monitor_->Post(std::move(message)) : management_->Post(std::move(message));
}

bool CCorvaneCtrl::PostToMedia(ThreadMessage message) { return media_.Post(std::move(message)); }
bool CCorvaneCtrl::PostToAudio(ThreadMessage message) { return audio_.Post(std::move(message)); }

int CCorvaneCtrl::StartSearch() {
  // One search at a time: stop the running one, forget what it found.
  if (search_.IsHeld()) search_.StopAndJoin();
  core_.State().SearchResults.clear();
  // The search reports to the window: without one (never sited, or destroyed) it cannot run.
  auto window = windowMailbox_;
  if (!ControlWindow() || !window ||
      !search_.StartBody(THREAD_PRIORITY_NORMAL, [window](WorkerQueue&) { SearchThreadProc(window); }))
    return kResultPostFailed;
  return kResultOk;
}

}  // namespace corvane
