#include "corvane/control/WindowMailbox.h"

namespace corvane {

namespace {
constexpr DWORD kReportRetryMs = 10;
}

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
  while (true) {
    ThreadMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    if (Post(std::move(m)) || Closed()) return;
    Sleep(kReportRetryMs);
  }
}

bool WindowMailbox::Closed() {
  std::lock_guard<std::mutex> guard(lock_);
  return !window_ || !IsWindow(window_);
}

}  // namespace corvane
