// The host thread's message loop for the benchmarks: it handles messages for a time, blocked in
// its message loop as a page's thread is.
#pragma once

#include <windows.h>

namespace corvane::test {

inline void RunHostLoop(double seconds) {
  const UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(seconds * 1000), nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(nullptr, timer);
}

}  // namespace corvane::test
