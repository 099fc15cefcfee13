// The video window's mouse input: presses give the control the focus frame, the PTZ grid tells
// the host a pan/tilt direction while pressed (and the stop at the release or when the capture
// is lost), a right double-click turns the grid on and off, a left double-click switches full
// screen.
#include <windowsx.h>

#include "corvane/control/CorvaneCtrl.h"
#include "corvane/control/EventIds.h"

namespace corvane {

bool CCorvaneCtrl::HandleVideoInput(UINT message, WPARAM, LPARAM lParam) {
  ControlState& s = core_.State();
  HWND window = ControlWindow();
  auto cellAt = [&] {
    RECT client;
    GetClientRect(window, &client);
    return PtzCell(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), client.right, client.bottom);
  };
  auto showCursor = [&](int cell) {
    const int resource = PtzCursorResource(cell);
    if (resource) SetCursor(PtzCursor(resource - 213));
  };
  auto focus = [&] {
    SetCapture(window);
    s.HasFocus = 1;
    RepaintVideo();
    FireEvent(event_id::kOnFocus, {});
  };
  switch (message) {
    case WM_LBUTTONDOWN: {
      const bool live = PtzGridLive(s);
      const int cell = live ? cellAt() : 0;
      if (const int fired = ptzPress_.Press(cell, live)) {
        showCursor(fired);
        FireEvent(event_id::kOnPTZOnScreen, {AutoValue::Short(fired)});
      }
      focus();
      return false;
    }
    case WM_LBUTTONUP:
      // The stop is settled before the capture goes, so that its loss does not fire it again.
      if (ptzPress_.Release(PtzGridLive(s))) FireEvent(event_id::kOnPTZOnScreen, {AutoValue::Short(0)});
      ReleaseCapture();
      return false;
    case WM_CAPTURECHANGED:
      if (ptzPress_.CaptureLost()) FireEvent(event_id::kOnPTZOnScreen, {AutoValue::Short(0)});
      return false;
    case WM_MOUSEMOVE:
      if (PtzGridLive(s)) showCursor(cellAt());
      return false;
    case WM_RBUTTONDOWN:
      focus();
      return false;
    case WM_RBUTTONUP:
      ReleaseCapture();
      return false;
    case WM_RBUTTONDBLCLK:
      s.PtzGridActive = s.PtzGridActive ? 0 : 1;
      return false;
    case WM_LBUTTONDBLCLK:
      if (s.FullScreenEnabled != 0) return true;  // full screen is locked: not even passed on
      ToggleFullScreen();
      return false;
    default:
      return false;
  }
}

void CCorvaneCtrl::ToggleFullScreen() {
  ControlState& s = core_.State();
  HWND window = ControlWindow();
  if (s.InFullScreen == 0) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    SavedPlacement.length = sizeof SavedPlacement;
    GetWindowPlacement(window, &SavedPlacement);
    SavedParent = SetParent(window, nullptr);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_CHILD)) | WS_POPUP);
    MoveWindow(window, 0, 0, width, height, TRUE);
    s.InFullScreen = 1;
  } else {
    SetParent(window, SavedParent);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPlacement(window, &SavedPlacement);
    s.InFullScreen = 0;
  }
}

}  // namespace corvane
