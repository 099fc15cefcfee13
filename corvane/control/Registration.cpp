// What DllRegisterServer writes and DllUnregisterServer removes.
#include "corvane/control/Registration.h"

#include <comcat.h>
#include <oleauto.h>

#include <cwchar>

#include "corvane/control/CorvaneIds.h"
#include "corvane/control/Module.h"
#include "corvane/control/resource.h"

namespace corvane {

namespace {

std::wstring GuidText(REFGUID guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// Sets the default value (name null) or a named string value of HKCR\<path>.
bool SetClassesValue(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool DeleteClassesTree(const std::wstring& path) {
  const LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return false;
  RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
  return true;
}

// The in-process server entries that every class of the module has.
bool RegisterInprocClass(REFCLSID clsid, const std::wstring& typeName, const std::wstring& modulePath) {
  const std::wstring key = L"CLSID\\" + GuidText(clsid);
  return SetClassesValue(key, nullptr, typeName) &&
         SetClassesValue(key + L"\\InprocServer32", nullptr, modulePath) &&
         SetClassesValue(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
}

// The verbs that hosts list from the registration (EnumVerbs): "name,menu flags,verb attributes",
// shown on the container's menu. The primary verb activates the control; -7 opens its page.
constexpr wchar_t kPrimaryVerb[] = L"&Edit,0,2";
constexpr wchar_t kPropertiesVerb[] = L"&Properties,0,2";

}  // namespace

bool RegisterTypeLibraryOf(const std::wstring& modulePath) {
  ITypeLib* library = nullptr;
  if (FAILED(LoadTypeLibEx(modulePath.c_str(), REGKIND_NONE, &library))) return false;
  // The help directory is the module's folder.
  std::wstring folder = modulePath.substr(0, modulePath.find_last_of(L"\\/") + 1);
  const HRESULT hr = RegisterTypeLib(library, const_cast<wchar_t*>(modulePath.c_str()),
                                     folder.empty() ? nullptr : const_cast<wchar_t*>(folder.c_str()));
  library->Release();
  return SUCCEEDED(hr);
}

bool UnregisterTypeLibrary() {
  const SYSKIND kind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
  if (SUCCEEDED(UnRegisterTypeLib(kTypeLibId, kTypeLibMajor, kTypeLibMinor, 0, kind))) return true;
  // The library is registered under its own locale (0x409), which a look-up with locale 0 does
  // not find: remove its registration directly, as the framework's unregistration does, with
  // the interfaces that it registered. No registration at all is a failure.
  const std::wstring library = L"TypeLib\\" + GuidText(kTypeLibId);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, library.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  for (const GUID& iid : {kDiidDCorvane, kDiidDCorvaneEvents}) DeleteClassesTree(L"Interface\\" + GuidText(iid));
  return DeleteClassesTree(library);
}

bool RegisterControlClass(const std::wstring& modulePath) {
  const std::wstring typeName = ModuleString(IDS_CORVANE);
  const std::wstring clsid = GuidText(kClsidCorvaneCtrl);
  const std::wstring key = L"CLSID\\" + clsid;
  wchar_t misc[16];
  std::swprintf(misc, 16, L"%lu", static_cast<unsigned long>(kControlMiscStatus));
  wchar_t version[16];
  std::swprintf(version, 16, L"%u.%u", kTypeLibMajor, kTypeLibMinor);
  return RegisterInprocClass(kClsidCorvaneCtrl, typeName, modulePath) &&
         SetClassesValue(key + L"\\ProgID", nullptr, kControlProgId) &&
         SetClassesValue(key + L"\\Control", nullptr, L"") &&
         SetClassesValue(key + L"\\ToolboxBitmap32", nullptr, modulePath + L", " + std::to_wstring(IDB_CORVANE)) &&
         SetClassesValue(key + L"\\MiscStatus", nullptr, L"0") &&
         SetClassesValue(key + L"\\MiscStatus\\1", nullptr, misc) &&
         SetClassesValue(key + L"\\Verb\\0", nullptr, kPrimaryVerb) &&
         SetClassesValue(key + L"\\Verb\\-7", nullptr, kPropertiesVerb) &&
         SetClassesValue(key + L"\\TypeLib", nullptr, GuidText(kTypeLibId)) &&
         SetClassesValue(key + L"\\Version", nullptr, version) &&
         SetClassesValue(kControlProgId, nullptr, typeName) &&
         SetClassesValue(std::wstring(kControlProgId) + L"\\CLSID", nullptr, clsid);
}

bool UnregisterControlClass() {
  const bool a = DeleteClassesTree(L"CLSID\\" + GuidText(kClsidCorvaneCtrl));
  const bool b = DeleteClassesTree(kControlProgId);
  return a && b;
}

bool RegisterPropertyPageClass(const std::wstring& modulePath) {
  return RegisterInprocClass(kClsidCorvanePropPage, ModuleString(IDS_CORVANE_PPG), modulePath);
}

bool UnregisterPropertyPageClass() { return DeleteClassesTree(L"CLSID\\" + GuidText(kClsidCorvanePropPage)); }

HRESULT CreateComponentCategory(REFGUID catid, const wchar_t* description) {
  ICatRegister* manager = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                reinterpret_cast<void**>(&manager));
  if (FAILED(hr)) return hr;
  CATEGORYINFO info = {};
  info.catid = catid;
  info.lcid = kCategoryLocale;
  const std::size_t length = std::wcslen(description) > 127 ? 127 : std::wcslen(description);
  std::wmemcpy(info.szDescription, description, length);
  info.szDescription[length] = 0;
  hr = manager->RegisterCategories(1, &info);
  manager->Release();
  return hr;
}

HRESULT RegisterClassImplementedCategory(REFCLSID clsid, REFGUID catid) {
  ICatRegister* manager = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                reinterpret_cast<void**>(&manager));
  if (FAILED(hr)) return hr;
  CATID id = catid;
  hr = manager->RegisterClassImplCategories(clsid, 1, &id);
  manager->Release();
  return hr;
}

RegistrationSteps RegisterServerSteps(const std::wstring& modulePath) {
  RegistrationSteps steps;
  steps.typeLibrary = [modulePath] { return RegisterTypeLibraryOf(modulePath); };
  steps.classes = {[modulePath] { return RegisterControlClass(modulePath); },
                   [modulePath] { return RegisterPropertyPageClass(modulePath); }};
  steps.categories = {
      [] { return SUCCEEDED(CreateComponentCategory(kCatidSafeForScripting, L"Controls that are safely scriptable")); },
      [] {
        return SUCCEEDED(CreateComponentCategory(kCatidSafeForInitializing,
                                                 L"Controls safely initializable from persistent data"));
      },
      [] { return SUCCEEDED(RegisterClassImplementedCategory(kClsidCorvaneCtrl, kCatidSafeForScripting)); },
      [] { return SUCCEEDED(RegisterClassImplementedCategory(kClsidCorvaneCtrl, kCatidSafeForInitializing)); },
  };
  return steps;
}

RegistrationSteps UnregisterServerSteps() {
  RegistrationSteps steps;
  steps.typeLibrary = [] { return UnregisterTypeLibrary(); };
  steps.classes = {[] { return UnregisterControlClass(); }, [] { return UnregisterPropertyPageClass(); }};
  return steps;
}

}  // namespace corvane
