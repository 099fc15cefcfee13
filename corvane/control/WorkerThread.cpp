// Worker threads with message queues, bounded joins and leak-free shutdown.
#include "corvane/control/WorkerThread.h"

namespace corvane {

namespace {

struct ThreadStart {
  std::shared_ptr<void> keepAlive;  // holds the shared state for the thread's whole life
  void* shared;
};

}  // namespace

WorkerThread::~WorkerThread() {
  if (handle_) StopAndJoin();
}

void WorkerThread::FreeHeapParams(Receiver receiver, UINT message, WPARAM wParam, LPARAM lParam) {
  const HeapSlots slots = HeapSlotsOf(receiver, message);
  if (slots.wParam) FreeHeapParam(static_cast<std::intptr_t>(wParam));
  if (slots.lParam) FreeHeapParam(static_cast<std::intptr_t>(lParam));
}

bool WorkerThread::Start(int priority, Handler handler, ExitHook atExit) {
  auto shared = std::make_shared<Shared>();
  shared->handler = std::move(handler);
  shared->atExit = std::move(atExit);
  return Launch(priority, std::move(shared));
}

bool WorkerThread::StartBody(int priority, Body body) {
  auto shared = std::make_shared<Shared>();
  shared->body = std::move(body);
  return Launch(priority, std::move(shared));
}

bool WorkerThread::Launch(int priority, std::shared_ptr<Shared> shared) {
  if (handle_) return false;
  shared->receiver = receiver_;
  shared->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!shared->ready) return false;
  auto* start = new ThreadStart{shared, shared.get()};
  DWORD id = 0;
  HANDLE handle = CreateThread(nullptr, 0, &WorkerThread::ThreadProc, start, CREATE_SUSPENDED, &id);
  if (!handle) {
    delete start;
    CloseHandle(shared->ready);
    return false;
  }
  SetThreadPriority(handle, priority);
  ResumeThread(handle);
  // The queue exists once the thread has peeked at it; posts before that would fail.
  WaitForSingleObject(shared->ready, kWorkerJoinBoundMs);
  CloseHandle(shared->ready);
  shared->ready = nullptr;
  shared_ = std::move(shared);
  handle_ = handle;
  threadId_ = id;
  return true;
}

DWORD WINAPI WorkerThread::ThreadProc(void* parameter) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
  auto* shared = static_cast<Shared*>(start->shared);
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the queue
  {
    std::lock_guard<std::mutex> guard(shared->lock);
    shared->threadId = GetCurrentThreadId();
    shared->accepting = true;
  }
  SetEvent(shared->ready);
  if (shared->body) {
    shared->body();
  } else {
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (shared->handler) shared->handler(msg);
      else FreeHeapParams(shared->receiver, msg.message, msg.wParam, msg.lParam);
    }
  }
  {
    // From here no post reaches the queue; what is in it is freed.
    std::lock_guard<std::mutex> guard(shared->lock);
    shared->accepting = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      if (msg.message != WM_QUIT) FreeHeapParams(shared->receiver, msg.message, msg.wParam, msg.lParam);
  }
  if (shared->atExit) shared->atExit();
  return 0;
}

bool WorkerThread::HasEnded() const {
  return !handle_ || WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0;
}

bool WorkerThread::Post(ThreadMessage message) {
  WPARAM w = message.wObject ? reinterpret_cast<WPARAM>(message.wObject.get()) : static_cast<WPARAM>(message.wParam);
  LPARAM l = message.lObject ? reinterpret_cast<LPARAM>(message.lObject.get()) : static_cast<LPARAM>(message.lParam);
  if (!shared_) return false;  // the unique_ptrs free the objects
  std::lock_guard<std::mutex> guard(shared_->lock);
  if (!shared_->accepting) return false;
  if (!PostThreadMessageW(shared_->threadId, message.message, w, l)) return false;
  message.wObject.release();
  message.lObject.release();
  return true;
}

void WorkerThread::PostQuit() {
  if (!shared_) return;
  std::lock_guard<std::mutex> guard(shared_->lock);
  if (shared_->accepting) PostThreadMessageW(shared_->threadId, WM_QUIT, 0, 0);
}

bool WorkerThread::StopAndJoin(DWORD boundMs) {
  if (!handle_) return true;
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
  CloseHandle(handle_);
  handle_ = nullptr;
  threadId_ = 0;
  shared_.reset();  // a stuck thread keeps its own reference
  return ended;
}

void WorkerThread::CloseIfEnded() {
  if (handle_ && WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0) {
    CloseHandle(handle_);
    handle_ = nullptr;
    threadId_ = 0;
    shared_.reset();
  }
}

}  // namespace corvane
