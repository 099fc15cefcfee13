// Module-wide state of the COM server.
#include "corvane/control/Module.h"

#include <atomic>

namespace corvane {

namespace {
HINSTANCE g_instance = nullptr;
std::atomic<long> g_references{0};
}  // namespace

void SetModuleInstance(HINSTANCE instance) { g_instance = instance; }

HINSTANCE ModuleInstance() {
  if (!g_instance) {
    // Linked into a test executable rather than loaded as a DLL: find the module holding this code.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&SetModuleInstance), reinterpret_cast<HMODULE*>(&g_instance));
  }
  return g_instance;
}

std::wstring ModulePath() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(ModuleInstance(), path, MAX_PATH);
  return std::wstring(path, n);
}

void ModuleAddRef() { ++g_references; }
void ModuleRelease() { --g_references; }
bool ModuleCanUnload() { return g_references == 0; }

std::wstring ModuleString(UINT id) {
  const wchar_t* text = nullptr;
  const int n = LoadStringW(ModuleInstance(), id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 ? std::wstring(text, n) : std::wstring();
}

}  // namespace corvane
