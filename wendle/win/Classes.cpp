// Registration of the layer's window classes and of the common controls it uses.
#include "wendle/win/Component.h"

#include <commctrl.h>

#include <mutex>

namespace wendle::ui {

LRESULT CALLBACK FormWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ImageWindowProc(HWND, UINT, WPARAM, LPARAM);

namespace {

// A plain container (tab sheets): children's notifications go to their controls.
LRESULT CALLBACK ContainerWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (ContainerProc(hwnd, msg, wp, lp, result)) return result;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Unicode classes: windows of the layer hold UTF-16 texts.
void Register(const wchar_t* name, WNDPROC proc, HBRUSH background) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = LayerInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

}  // namespace

HINSTANCE LayerInstance() { return GetModuleHandleA(nullptr); }

void RegisterLayerClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof(icc);
    icc.dwICC = ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES |
                ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&icc);
    const auto face = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    Register(L"WendleForm", FormWindowProc, face);
    Register(L"WendleTabSheet", ContainerWindowProc, face);
    Register(L"WendleImage", ImageWindowProc, face);
  });
}

}  // namespace wendle::ui
