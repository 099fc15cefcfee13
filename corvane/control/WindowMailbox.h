// The one way a worker posts to the control window. Shared by reference count with the workers,
// so a worker that outlives the control still finds it; once the window is gone the mailbox is
// closed and a post fails. Whatever a failed post carried is freed here.
#pragma once

#include <windows.h>

#include <mutex>

#include "corvane/control/ControlHost.h"

namespace corvane {

class WindowMailbox {
 public:
  explicit WindowMailbox(HWND window) : window_(window) {}
  WindowMailbox(const WindowMailbox&) = delete;
  WindowMailbox& operator=(const WindowMailbox&) = delete;

  // Posts a window message; a heap object travels as wParam (wObject) or lParam (lObject) and
  // belongs to the window's handler once the post succeeded. False (objects freed) when the
  // window is gone or the post failed.
  bool Post(ThreadMessage message);
  // Posts a report without heap objects (a stream's or a recording's result, which the window's
  // status words follow), again every few milliseconds until the window takes it or is gone:
  // a queue that is full empties as the host thread goes on.
  void PostReport(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
  // Called when the window is destroyed: later posts fail.
  void Close();
  // True once the window is gone (closed, or its handle no longer names a window).
  bool Closed();

 private:
  std::mutex lock_;
  HWND window_;
};

}  // namespace corvane
