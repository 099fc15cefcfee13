// Cancels the next dialog box that opens in this process, from a thread of its own (a modal
// dialog under Wine's null driver cannot be clicked). Other programs' dialogs are left alone.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/DialogOfThisProcess.h"

namespace corvane::test {

class DialogCanceller {
 public:
  DialogCanceller()
      : thread_([this] {
          const ULONGLONG start = GetTickCount64();
          while (GetTickCount64() - start < 10000) {
            HWND dialog = VisibleDialogOfThisProcess();
            if (dialog) {
              wchar_t title[256] = {};
              GetWindowTextW(dialog, title, 256);
              title_ = title;
              owner_ = GetWindow(dialog, GW_OWNER);
              ownerDisabled_ = owner_ && !IsWindowEnabled(owner_);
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
  // The dialog's owner window, and whether the dialog had disabled it (read once Found() holds).
  HWND Owner() const { return found_ ? owner_ : nullptr; }
  bool OwnerDisabled() const { return found_ && ownerDisabled_; }

 private:
  std::atomic<bool> found_{false};
  std::wstring title_;
  HWND owner_ = nullptr;
  bool ownerDisabled_ = false;
  std::thread thread_;
};

}  // namespace corvane::test
