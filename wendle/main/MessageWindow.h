#pragma once
// A hidden message-only window whose messages go to one handler: the main form's socket
// notifications (WSAAsyncSelect) and the closed library's found devices arrive here, so every
// datagram and every library record is handled on the user-interface thread, one at a time.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <functional>

namespace wendle::main {

class TMessageWindow {
 public:
  using Handler = std::function<bool(UINT msg, WPARAM wp, LPARAM lp)>;
  explicit TMessageWindow(Handler handler);
  ~TMessageWindow();
  TMessageWindow(const TMessageWindow&) = delete;
  TMessageWindow& operator=(const TMessageWindow&) = delete;
  HWND Handle() const { return hwnd_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  Handler handler_;
  HWND hwnd_ = nullptr;
};

}  // namespace wendle::main
