// A worker thread with its own message queue. Requests reach it as thread messages; WM_QUIT ends
// it. Heap objects in messages belong to the worker once the post succeeded: what is still queued
// when the worker ends is freed by the worker, and a post to a worker that no longer takes
// messages fails and frees what it carried.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>

#include "corvane/control/ControlHost.h"
#include "corvane/control/ControlMessages.h"

namespace corvane {

// How long window destruction and session stops wait for a worker before giving up on it.
constexpr DWORD kWorkerJoinBoundMs = 5000;
constexpr DWORD kWorkerJoinStepMs = 10;

class WorkerThread {
 public:
  // Runs on the worker for every message but WM_QUIT; it owns the message's heap objects.
  using Handler = std::function<void(const MSG&)>;
  // Runs on the worker after its queue has been drained, just before it ends.
  using ExitHook = std::function<void()>;
  // Runs on the worker in place of the message loop: it reads its queue itself and ends the
  // thread when it returns.
  using Body = std::function<void()>;

  explicit WorkerThread(Receiver receiver) : receiver_(receiver) {}
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the thread at `priority` and waits (bounded) until its queue exists.
  bool Start(int priority, Handler handler = {}, ExitHook atExit = {});
  // Starts the thread at `priority` with a body of its own instead of the message loop.
  bool StartBody(int priority, Body body);

  bool IsHeld() const { return handle_ != nullptr; }
  bool HasEnded() const;
  DWORD ThreadId() const { return threadId_; }

  // Posts a message; false when the worker no longer takes messages or the post failed, in
  // which case the message's heap objects have been freed.
  bool Post(ThreadMessage message);
  void PostQuit();

  // Posts WM_QUIT every 10 ms until the thread has ended or `boundMs` has passed, then closes
  // the handle. Returns false when the thread was still running (it is left to end by itself).
  bool StopAndJoin(DWORD boundMs = kWorkerJoinBoundMs);
  // Closes the handle of an ended thread and forgets it.
  void CloseIfEnded();

  // Frees the heap objects that the parameters of `message` carry for `receiver`.
  static void FreeHeapParams(Receiver receiver, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct Shared {
    std::mutex lock;
    bool accepting = false;
    DWORD threadId = 0;
    Receiver receiver;
    Handler handler;
    ExitHook atExit;
    Body body;
    HANDLE ready = nullptr;
  };
  static DWORD WINAPI ThreadProc(void* parameter);
  bool Launch(int priority, std::shared_ptr<Shared> shared);

  Receiver receiver_;
  std::shared_ptr<Shared> shared_;
  HANDLE handle_ = nullptr;
  DWORD threadId_ = 0;
};

}  // namespace corvane
