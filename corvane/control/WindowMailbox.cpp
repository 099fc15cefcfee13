#include "corvane/control/WindowMailbox.h"

#include "corvane/session/StatusReport.h"

namespace corvane {

bool WindowMailbox::Post(ThreadMessage message) {
  const auto w = static_cast<WPARAM>(message.PostedW());
  const auto l = static_cast<LPARAM>(message.PostedL());
  // Held across the post so that Close cannot slip between the check and the post: after Close
  // returns no message reaches the window's queue, and the queue can be drained for good.
  std::lock_guard<std::mutex> guard(lock_);
  if (!window_ || !PostMessageW(window_, message.message, w, l)) return false;
  message.HandedOver();
  return true;
}

void WindowMailbox::Close() {
  std::lock_guard<std::mutex> guard(lock_);
  window_ = nullptr;
}

void WindowMailbox::PostReport(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  PostUntilTaken(
      [&] {
        ThreadMessage m;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        return Post(std::move(m));
      },
      [&] { return Closed(); });
}

bool WindowMailbox::Closed() {
  std::lock_guard<std::mutex> guard(lock_);
  return !window_ || !IsWindow(window_);
}

}  // namespace corvane
