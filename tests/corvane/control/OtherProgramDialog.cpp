// Another program with a dialog open, for the tests that must leave it alone: shows one message box
// with the caption given on the command line and ends with the button that closed it.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  return MessageBoxW(nullptr, L"Another program's dialog", argc > 1 ? argv[1] : L"", MB_OKCANCEL);
}
