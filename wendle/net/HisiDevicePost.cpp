/*
 * Moves found-device records from the library's thread to a window's thread, as heap copies whose
 * address travels in lParam.
 */
#include "wendle/net/HisiDevicePost.h"

THisiFoundHandler MakeHisiDevicePoster(HWND window) {
  return [window](const TDevInfo* record) {
    if (!record) return;
    auto copy = std::make_unique<TDevInfo>(*record);
    // The pointer must be given up only after the post succeeded, and then at once, or it would
    // free what the window is about to read.
    if (PostMessageA(window, WM_HISI_DEVICE, 0, reinterpret_cast<LPARAM>(copy.get()))) copy.release();
  };
}

std::unique_ptr<TDevInfo> TakeHisiDevice(LPARAM lParam) {
  return std::unique_ptr<TDevInfo>(reinterpret_cast<TDevInfo*>(lParam));
}

int DrainHisiDevices(HWND window) {
  int freed = 0;
  MSG msg;
  while (PeekMessageA(&msg, window, WM_HISI_DEVICE, WM_HISI_DEVICE, PM_REMOVE)) {
    TakeHisiDevice(msg.lParam);
    ++freed;
  }
  return freed;
}
