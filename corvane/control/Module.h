// The module's instance, path and object/lock counts (for DllCanUnloadNow).
#pragma once

#include <windows.h>

#include <string>

namespace corvane {

void SetModuleInstance(HINSTANCE instance);
HINSTANCE ModuleInstance();
std::wstring ModulePath();

void ModuleAddRef();
void ModuleRelease();
bool ModuleCanUnload();

// Loads string resource `id` of the module.
std::wstring ModuleString(UINT id);

}  // namespace corvane
