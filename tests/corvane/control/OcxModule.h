// The Corvane.ocx under test: its path as Wine sees it (the build tree on drive Z:), loaded and
// self-registered once per test program.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <string>

namespace corvane::test {

// A file of the build tree as Wine sees it.
inline std::wstring WinePath(const char* unixPath) {
  std::wstring path = L"Z:";
  for (const char* p = unixPath; *p; ++p) path.push_back(*p == '/' ? L'\\' : static_cast<wchar_t>(*p));
  return path;
}

inline std::wstring OcxPath() { return WinePath(CORVANE_OCX_UNIX_PATH); }

// The module loaded by path, with the class-object and unload exports a host looks up in it.
struct OcxExports {
  HMODULE module = nullptr;
  HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(STDAPICALLTYPE* canUnload)() = nullptr;
  bool Loaded() const { return module && getClassObject && canUnload; }
};

inline OcxExports LoadOcx() {
  OcxExports ocx;
  ocx.module = LoadLibraryW(OcxPath().c_str());
  if (!ocx.module) return ocx;
  ocx.getClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(ocx.module, "DllGetClassObject")));
  ocx.canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(ocx.module, "DllCanUnloadNow")));
  return ocx;
}

// Loads the module and calls its DllRegisterServer; returns that call's result.
inline HRESULT RegisterOcx() {
  HMODULE module = LoadLibraryW(OcxPath().c_str());
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  auto registerServer = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
  return registerServer ? registerServer() : E_FAIL;
}

}  // namespace corvane::test
