// A worker thread with its own message queue. Requests reach it as thread messages; WM_QUIT ends
// it. Heap objects in messages belong to the worker once the post succeeded: what is still queued
// when the worker ends is freed by the worker, and a post to a worker that no longer takes
// messages fails and frees what it carried.
//
// Lifetime: everything a worker touches after it was started lives in state shared by reference
// count (its mailbox, and whatever its body holds), so a worker that outlives its owner's bounded
// wait never reaches freed memory. While a worker runs, the module's code stays loaded: the
// worker pins the module and counts itself for DllCanUnloadNow.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "corvane/control/ControlHost.h"
#include "corvane/core/ControlMessages.h"

namespace corvane {

// How long window destruction and session stops wait for a worker before giving up on it.
constexpr DWORD kWorkerJoinBoundMs = 5000;
constexpr DWORD kWorkerJoinStepMs = 10;

// The posting side of one worker, shared by reference count with everyone who posts to it.
class WorkerMailbox {
 public:
  explicit WorkerMailbox(Receiver receiver) : receiver_(receiver) {}
  ~WorkerMailbox();
  WorkerMailbox(const WorkerMailbox&) = delete;
  WorkerMailbox& operator=(const WorkerMailbox&) = delete;

  // Posts a message; false when the worker no longer takes messages or the post failed, in which
  // case the message's heap objects have been freed.
  bool Post(ThreadMessage message);
  void PostQuit();
  // Set before the quit messages of a stop: a worker that waits on a socket sees it between
  // the slices of its wait.
  void RequestStop() { stopRequested_ = true; }
  bool StopRequested() const { return stopRequested_; }
  DWORD ThreadId() const { return threadId_; }

 private:
  friend class WorkerThread;
  std::mutex lock_;
  bool accepting_ = false;
  DWORD threadId_ = 0;
  Receiver receiver_;
  std::atomic<bool> stopRequested_{false};
  HANDLE ready_ = nullptr;  // set by the worker once its queue exists; closed with the mailbox
};

// The worker's own side of its queue, for bodies that run their own loop.
class WorkerQueue {
 public:
  explicit WorkerQueue(WorkerMailbox& mailbox) : mailbox_(mailbox) {}
  // Takes the next waiting message without waiting; false when none waits. WM_QUIT is returned
  // like any other message.
  bool Take(MSG& msg);
  // Waits for the next message; false on WM_QUIT.
  bool Next(MSG& msg);
  bool StopRequested() const { return mailbox_.StopRequested(); }
  DWORD ThreadId() const { return mailbox_.ThreadId(); }

 private:
  WorkerMailbox& mailbox_;
};

class WorkerThread {
 public:
  // Runs on the worker for every message but WM_QUIT; it owns the message's heap objects.
  using Handler = std::function<void(const MSG&)>;
  // A worker body with a loop of its own; it returns when the worker is to end.
  using Body = std::function<void(WorkerQueue&)>;
  // Runs on the worker after its queue has been drained, just before it ends.
  using ExitHook = std::function<void()>;

  explicit WorkerThread(Receiver receiver) : receiver_(receiver) {}
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the thread at `priority` with a message loop that hands each message to `handler`
  // (without one, heap objects are freed), and waits (bounded) until its queue exists.
  bool Start(int priority, Handler handler = {}, ExitHook atExit = {});
  // Starts the thread running `body` instead of the message loop.
  bool StartBody(int priority, Body body, ExitHook atExit = {});

  bool IsHeld() const { return handle_ != nullptr; }
  bool HasEnded() const;
  // Waits at most `ms` for the held thread to end; true when it has (or none is held).
  bool WaitEnded(DWORD ms) const;
  DWORD ThreadId() const { return threadId_; }
  // The mailbox of the running worker (null while none is held).
  std::shared_ptr<WorkerMailbox> Mailbox() const { return mailbox_; }

  bool Post(ThreadMessage message);
  void PostQuit();

  // Requests a stop and posts WM_QUIT every 10 ms until the thread has ended or `boundMs` has
  // passed, then closes the handle. Returns false when the thread was still running (it is left
  // to end by itself).
  bool StopAndJoin(DWORD boundMs = kWorkerJoinBoundMs);
  // Closes the handle of an ended thread and forgets it.
  void CloseIfEnded();

  // Frees the heap objects that the parameters of `message` carry for `receiver`.
  static void FreeHeapParams(Receiver receiver, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static DWORD WINAPI ThreadProc(void* parameter);
  void Forget();

  Receiver receiver_;
  std::shared_ptr<WorkerMailbox> mailbox_;
  HANDLE handle_ = nullptr;
  DWORD threadId_ = 0;
};

}  // namespace corvane
