#pragma once
// Reads the next dialog box that opens in this process (a message box, a file dialog) from a thread
// of its own, through the Unicode window functions, then closes it with a button's command: a modal
// dialog under Wine's null driver cannot be clicked.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/DialogOfThisProcess.h"

namespace mainform {

class DialogReader {
 public:
  explicit DialogReader(WPARAM button) : thread_([this, button] { Run(button); }) {}
  ~DialogReader() { Join(); }
  // Waits until the dialog was read and closed (or 20 s went by without one).
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool Found() const { return found_; }
  const std::wstring& Caption() const { return caption_; }
  // The texts of the dialog's child windows, and the items of its combo boxes.
  const std::vector<std::wstring>& Texts() const { return texts_; }
  bool Shows(const std::wstring& text) const {
    for (const std::wstring& t : texts_) {
      if (t == text) return true;
    }
    return false;
  }

 private:
  static std::wstring Text(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
  }

  static BOOL CALLBACK Child(HWND child, LPARAM self) {
    auto* reader = reinterpret_cast<DialogReader*>(self);
    reader->texts_.push_back(Text(child));
    wchar_t kind[32] = {};
    GetClassNameW(child, kind, 32);
    if (lstrcmpiW(kind, L"ComboBox") == 0) {
      const LRESULT count = SendMessageW(child, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count && i < 64; ++i) {
        const LRESULT length = SendMessageW(child, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0 || length > 1000) continue;
        std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(child, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item[0]));
        item.resize(static_cast<std::size_t>(length));
        reader->texts_.push_back(item);
      }
    }
    return TRUE;
  }

  void Run(WPARAM button) {
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < 20000) {
      HWND dialog = VisibleDialogOfThisProcess();
      if (dialog) {
        Sleep(200);  // the dialog fills its controls as it opens
        caption_ = Text(dialog);
        EnumChildWindows(dialog, &DialogReader::Child, reinterpret_cast<LPARAM>(this));
        found_ = true;
        PostMessageW(dialog, WM_COMMAND, button, 0);
        return;
      }
      Sleep(20);
    }
  }

  std::atomic<bool> found_{false};
  std::wstring caption_;
  std::vector<std::wstring> texts_;
  std::thread thread_;
};

}  // namespace mainform
