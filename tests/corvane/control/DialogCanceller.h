// Cancels the next dialog box that opens in this process, from a thread of its own (a modal
// dialog under Wine's null driver cannot be clicked).
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace corvane::test {

class DialogCanceller {
 public:
  DialogCanceller()
      : thread_([this] {
          const ULONGLONG start = GetTickCount64();
          while (GetTickCount64() - start < 10000) {
            HWND dialog = FindWindowW(L"#32770", nullptr);
            if (dialog) {
              wchar_t title[256] = {};
              GetWindowTextW(dialog, title, 256);
              title_ = title;
              PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
              found_ = true;
              return;
            }
            Sleep(20);
          }
        }) {}
  ~DialogCanceller() { thread_.join(); }
  bool Found() const { return found_; }
  // The dialog's caption (read once Found() holds).
  std::wstring Title() const { return found_ ? title_ : std::wstring(); }

 private:
  std::atomic<bool> found_{false};
  std::wstring title_;
  std::thread thread_;
};

}  // namespace corvane::test
