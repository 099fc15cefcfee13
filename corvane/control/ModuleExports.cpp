// The four exports of Corvane.ocx.
#include <windows.h>

#include "corvane/control/ClassFactory.h"
#include "corvane/control/Module.h"
#include "corvane/control/OleControl.h"
#include "corvane/control/Registration.h"

// Keeps the instance handle on load, since module paths, string resources and the window class all
// depend on it. Thread notifications are turned off because only process attach and detach are
// handled.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    corvane::SetModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  // Unloaded by FreeLibrary (not at process exit): the window class goes with the module.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) corvane::UnregisterControlWindowClass();
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  return corvane::GetModuleClassObject(clsid, iid, object);
}

// S_OK lets COM unload the DLL, so it is given only while the module's reference count is zero;
// each live control holds one of those references.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return corvane::ModuleCanUnload() ? S_OK : S_FALSE; }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  return corvane::RunRegistrationSteps(corvane::RegisterServerSteps(corvane::ModulePath()));
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return corvane::RunRegistrationSteps(corvane::UnregisterServerSteps());
}
