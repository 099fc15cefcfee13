// A dialog box (class "#32770") that this process shows. The desktop's top-level windows belong to
// every program of the Wine server, and the tests of a run go side by side: a test that takes the
// first dialog of the desktop may take another program's.
#pragma once

#include <windows.h>

// The first visible top-level dialog of this process, or nullptr.
inline HWND VisibleDialogOfThisProcess() {
  HWND dialog = nullptr;
  while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(dialog, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(dialog)) return dialog;
  }
  return nullptr;
}
