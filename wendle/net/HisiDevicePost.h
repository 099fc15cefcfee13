#pragma once
// Hands devices found by the closed library to the user-interface thread: the handler posts a heap
// copy of the record to a window with message 2126; the window's handler takes ownership. Posting
// never waits, so the library's thread cannot block on a user-interface thread that is itself
// waiting for the library to stop.
#include <windows.h>

#include <memory>

#include "wendle/families/DevInfo.h"
#include "wendle/net/FindHisi.h"

constexpr UINT WM_HISI_DEVICE = 2126;

// A found-device handler that posts a copy to the window (the copy is freed when the post fails).
THisiFoundHandler MakeHisiDevicePoster(HWND window);

// In the window's WM_HISI_DEVICE handler: the posted record, now owned by the caller.
std::unique_ptr<TDevInfo> TakeHisiDevice(LPARAM lParam);

// Frees every record still queued for the window (call after the library was stopped, before the
// window goes). Returns how many were freed.
int DrainHisiDevices(HWND window);
