// Worker threads with message queues, bounded joins and leak-free shutdown.
#include "corvane/control/WorkerThread.h"

#include "corvane/core/StageClock.h"
#include "corvane/control/Module.h"

namespace corvane {

namespace {

struct ThreadStart {
  std::shared_ptr<WorkerMailbox> mailbox;  // kept for the thread's whole life
  WorkerThread::Body body;
  WorkerThread::ExitHook atExit;
  HMODULE pinned = nullptr;  // the module holding this code, loaded once more for the thread
};

// Takes a reference on the module that holds this code, so that it stays mapped until the
// thread has left it (FreeLibraryAndExitThread). Null when linked into a program.
HMODULE PinModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&PinModule), &module);
  return module;
}

}  // namespace

WorkerMailbox::~WorkerMailbox() {
  if (ready_) CloseHandle(ready_);
}

bool WorkerMailbox::Post(ThreadMessage message) {
  const auto w = static_cast<WPARAM>(message.PostedW());
  const auto l = static_cast<LPARAM>(message.PostedL());
  std::lock_guard<std::mutex> guard(lock_);
  if (!accepting_) return false;  // the unique_ptrs free the objects
  CORVANE_STAGE(kPostMedia);
  if (!PostThreadMessageW(threadId_, message.message, w, l)) return false;
  message.HandedOver();
  return true;
}

void WorkerMailbox::PostQuit() {
  std::lock_guard<std::mutex> guard(lock_);
  if (accepting_) PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
}

bool WorkerQueue::Take(MSG& msg) { return PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE; }

bool WorkerQueue::Next(MSG& msg) {
  CORVANE_STAGE(kMediaTake);
  return GetMessageW(&msg, nullptr, 0, 0) > 0;
}

WorkerThread::~WorkerThread() {
  if (handle_) StopAndJoin();
}

void WorkerThread::FreeHeapParams(Receiver receiver, UINT message, WPARAM wParam, LPARAM lParam) {
  const HeapSlots slots = HeapSlotsOf(receiver, message);
  if (slots.wParam) FreeHeapParam(static_cast<std::intptr_t>(wParam));
  if (slots.lParam) FreeHeapParam(static_cast<std::intptr_t>(lParam));
}

bool WorkerThread::Start(int priority, Handler handler, ExitHook atExit) {
  const Receiver receiver = receiver_;
  return StartBody(
      priority,
      [handler = std::move(handler), receiver](WorkerQueue& queue) {
        MSG msg;
        while (queue.Next(msg)) {
          if (handler)
            handler(msg);
          else
            FreeHeapParams(receiver, msg.message, msg.wParam, msg.lParam);
        }
      },
      std::move(atExit));
}

bool WorkerThread::StartBody(int priority, Body body, ExitHook atExit) {
  if (handle_) return false;
  auto mailbox = std::make_shared<WorkerMailbox>(receiver_);
  mailbox->ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!mailbox->ready_) return false;
  auto* start = new ThreadStart{mailbox, std::move(body), std::move(atExit), PinModule()};
  ModuleAddRef();  // the module may not be unloaded while the thread runs
  DWORD id = 0;
  HANDLE handle = CreateThread(nullptr, 0, &WorkerThread::ThreadProc, start, CREATE_SUSPENDED, &id);
  if (!handle) {
    if (start->pinned) FreeLibrary(start->pinned);
    delete start;
    ModuleRelease();
    return false;
  }
  SetThreadPriority(handle, priority);
  ResumeThread(handle);
  // The queue exists once the thread has peeked at it; posts before that would fail. The event
  // belongs to the mailbox, which the thread holds too, so a late SetEvent finds it open.
  WaitForSingleObject(mailbox->ready_, kWorkerJoinBoundMs);
  mailbox_ = std::move(mailbox);
  handle_ = handle;
  threadId_ = id;
  return true;
}

DWORD WINAPI WorkerThread::ThreadProc(void* parameter) {
  HMODULE pinned = nullptr;
  {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
    pinned = start->pinned;
    WorkerMailbox& mailbox = *start->mailbox;
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the queue
    {
      std::lock_guard<std::mutex> guard(mailbox.lock_);
      mailbox.threadId_ = GetCurrentThreadId();
      mailbox.accepting_ = true;
    }
    SetEvent(mailbox.ready_);
    {
      // The last barrier: nothing thrown by a worker's body crosses the thread's entry (it would
      // end the host's process). The worker ends as if told to quit.
      WorkerQueue queue(mailbox);
      try {
        if (start->body) start->body(queue);
      } catch (...) {
      }
    }
    {
      // From here no post reaches the queue; what is in it is freed.
      std::lock_guard<std::mutex> guard(mailbox.lock_);
      mailbox.accepting_ = false;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_QUIT) FreeHeapParams(mailbox.receiver_, msg.message, msg.wParam, msg.lParam);
    }
    try {
      if (start->atExit) start->atExit();
    } catch (...) {
    }
    ModuleRelease();
  }
  if (pinned) FreeLibraryAndExitThread(pinned, 0);
  return 0;
}

bool WorkerThread::HasEnded() const { return WaitEnded(0); }

bool WorkerThread::WaitEnded(DWORD ms) const { return !handle_ || WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

bool WorkerThread::Post(ThreadMessage message) {
  if (!mailbox_) return false;  // the unique_ptrs free the objects
  return mailbox_->Post(std::move(message));
}

void WorkerThread::PostQuit() {
  if (mailbox_) mailbox_->PostQuit();
}

bool WorkerThread::StopAndJoin(DWORD boundMs) {
  if (!handle_) return true;
  if (mailbox_) mailbox_->RequestStop();
  const ULONGLONG start = GetTickCount64();
  bool ended = false;
  while (true) {
    if (WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0) {
      ended = true;
      break;
    }
    if (GetTickCount64() - start >= boundMs) break;
    PostQuit();
    Sleep(kWorkerJoinStepMs);
  }
  Forget();
  return ended;
}

void WorkerThread::CloseIfEnded() {
  if (handle_ && WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0) Forget();
}

void WorkerThread::Forget() {
  CloseHandle(handle_);
  handle_ = nullptr;
  threadId_ = 0;
  mailbox_.reset();  // a stuck thread keeps its own reference
}

}  // namespace corvane
