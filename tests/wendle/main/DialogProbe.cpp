// Test tooling: finds a message box or a file dialog that another program of the same Wine session
// shows for real, tells where it and its text are on the screen, and closes it on request, so that a
// test can read the dialog's pixels off the display and then go on.
//   wendle_dialog_probe message|file [close]
// Prints "window X Y W H" (the dialog on the screen), "text X Y W H" (the message text, or the file
// type box of a file dialog), "says TEXT" (that control's text) and "caption TEXT" (the dialog's),
// texts in UTF-8. Waits up to 150 s for the dialog, as long as the test lets the program run (on a
// loaded machine its Wine start alone can take a minute); exit code 1 when none showed. With "close"
// the dialog is answered (OK for a message box, Cancel for a file dialog) instead.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

// Control ids the system gives the message box's text and the file dialog's file type box.
constexpr int kMessageTextId = 0xFFFF;
constexpr int kFileTypeBoxId = 0x470;

struct Search {
  int controlId = 0;
  HWND dialog = nullptr;
};

BOOL CALLBACK Visit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t kind[16] = {};
  GetClassNameW(window, kind, 16);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (lstrcmpW(kind, L"#32770") != 0 || process == GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  if (!GetDlgItem(window, search->controlId)) return TRUE;
  search->dialog = window;
  return FALSE;
}

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// The control's text; for a combo box the item it shows. Asked by message: GetWindowText does not
// ask a window of another process.
std::wstring Shown(HWND control) {
  wchar_t text[1024] = {};
  SendMessageW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  return text;
}

void PrintRect(const char* name, RECT r) {
  std::printf("%s %ld %ld %ld %ld\n", name, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring kind = argv && argc >= 2 ? argv[1] : L"";
  const bool close = argc == 3 && std::wstring(argv[2]) == L"close";
  if ((kind != L"message" && kind != L"file") || argc > 3 || (argc == 3 && !close)) {
    std::fprintf(stderr, "usage: wendle_dialog_probe message|file [close]\n");
    return 2;
  }
  Search search;
  search.controlId = kind == L"message" ? kMessageTextId : kFileTypeBoxId;
  HWND control = nullptr;
  for (int i = 0; i < 1500; ++i) {
    search.dialog = nullptr;
    EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
    control = search.dialog ? GetDlgItem(search.dialog, search.controlId) : nullptr;
    // A file dialog fills its file type box as it opens.
    if (control && (close || !Shown(control).empty())) break;
    control = nullptr;
    Sleep(100);
  }
  LocalFree(argv);
  if (!control) {
    std::fprintf(stderr, "wendle_dialog_probe: no %s dialog showed\n", kind == L"message" ? "message" : "file");
    return 1;
  }
  if (close) {
    PostMessageW(search.dialog, WM_COMMAND, kind == L"message" ? IDOK : IDCANCEL, 0);
    return 0;
  }
  RECT r{};
  GetWindowRect(search.dialog, &r);
  PrintRect("window", r);
  // The message text is drawn in the static's client area; the file type in the whole box.
  if (kind == L"message") {
    GetClientRect(control, &r);
    MapWindowPoints(control, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
  } else {
    GetWindowRect(control, &r);
  }
  PrintRect("text", r);
  std::printf("says %s\n", Utf8(Shown(control)).c_str());
  std::printf("caption %s\n", Utf8(Shown(search.dialog)).c_str());
  return 0;
}
