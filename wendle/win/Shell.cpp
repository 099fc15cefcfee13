/*
 * Opens an address through the Windows shell, unless a hook is set, which then gets the address
 * and decides the result.
 */
#include "wendle/win/Shell.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h: the shell needs its types.
#include <shellapi.h>

#include "wendle/win/WinText.h"

namespace wendle::ui {

namespace {
ShellOpenHook g_shell_open_hook;
}  // namespace

void SetShellOpenHook(ShellOpenHook hook) { g_shell_open_hook = std::move(hook); }

bool ShellOpen(const std::string& address) {
  if (g_shell_open_hook) return g_shell_open_hook(address);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", ToWide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports errors as values up to 32.
  return result > 32;
}

}  // namespace wendle::ui
