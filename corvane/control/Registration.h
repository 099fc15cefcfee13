// Self-registration of the module: type library, control class, property page class and the
// component categories, each as a step that the registration sequence runs in order.
#pragma once

#include <windows.h>

#include <string>

#include "corvane/control/RegistrationSequence.h"

namespace corvane {

bool RegisterTypeLibraryOf(const std::wstring& modulePath);
bool UnregisterTypeLibrary();

bool RegisterControlClass(const std::wstring& modulePath);
bool UnregisterControlClass();
bool RegisterPropertyPageClass(const std::wstring& modulePath);
bool UnregisterPropertyPageClass();

// Creates a component category (description cut at 127 characters) with locale 0x409.
HRESULT CreateComponentCategory(REFGUID catid, const wchar_t* description);
// Marks a class as implementing one category.
HRESULT RegisterClassImplementedCategory(REFCLSID clsid, REFGUID catid);

// The steps of DllRegisterServer / DllUnregisterServer for the module at `modulePath`.
RegistrationSteps RegisterServerSteps(const std::wstring& modulePath);
RegistrationSteps UnregisterServerSteps();

}  // namespace corvane
