/*
 * Ties one message-only window to one handler through the object pointer stored in the window's
 * user data.
 */
#include "wendle/main/MessageWindow.h"

#include <mutex>

namespace wendle::main {

namespace {
const char kClassName[] = "WendleMessageWindow";
}

TMessageWindow::TMessageWindow(Handler handler) : handler_(std::move(handler)) {
  static std::once_flag once;
  // Registered once per process, because registering the same class name a second time would fail.
  std::call_once(once, [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &TMessageWindow::WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassExA(&wc);
  });
  hwnd_ = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
  // Messages sent during CreateWindowExA arrive before this pointer is stored and take the default
  // path.
  if (hwnd_) SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TMessageWindow::~TMessageWindow() {
  if (hwnd_) {
    // Cleared first, because DestroyWindow still sends messages, which must no longer reach the
    // handler.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

LRESULT CALLBACK TMessageWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<TMessageWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && self->handler_ && self->handler_(msg, wp, lp)) return 0;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace wendle::main
