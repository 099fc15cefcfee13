// Checks in the registry what Corvane.ocx's self-registration wrote ("registered") or left after
// its removal ("unregistered"). Prints every mismatch; exit code 0 when there is none. Run under
// Wine between `regsvr32 Corvane.ocx` and `regsvr32 /u Corvane.ocx`.
#include <windows.h>
#include <comcat.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Raised by Fail() alone and read at the end of wmain() for the summary and the exit code.
int g_failures = 0;

// Reports and counts but does not stop, so one run lists every mismatch that the checks come
// across.
void Fail(const std::wstring& what) {
  std::fwprintf(stderr, L"registry check failed: %ls\n", what.c_str());
  ++g_failures;
}

// Reads one value below HKEY_CLASSES_ROOT; a null name means the key's default value. On failure
// the output is left untouched, and the result does not tell a missing key from a missing value.
bool ReadValue(const std::wstring& path, const wchar_t* name, std::wstring& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  wchar_t buffer[1024] = {};
  // The registry may hold a string without its terminating null. The buffer is zeroed and its last
  // character is kept out of the size, so the text is terminated in any case. That leaves 1023
  // characters; a longer value makes the query fail and is reported as missing.
  DWORD size = sizeof buffer - sizeof(wchar_t);
  DWORD type = 0;
  const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return false;
  value = buffer;
  return true;
}

bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Compares exactly, including case, and words a missing value differently from a wrong one.
void ExpectValue(const std::wstring& path, const wchar_t* name, const std::wstring& expected) {
  std::wstring value;
  if (!ReadValue(path, name, value)) Fail(path + L" [" + (name ? name : L"default") + L"] missing");
  else if (value != expected) Fail(path + L" = \"" + value + L"\", expected \"" + expected + L"\"");
}

// For values that begin with the folder the module was registered from, which this program does
// not know. Case is ignored, as in Windows file names. The size test comes first because the
// offset would otherwise wrap: a 31-character path and the 12-character tail "\Corvane.ocx" are
// compared from offset 19.
void ExpectEndsWith(const std::wstring& path, const std::wstring& tail) {
  std::wstring value;
  if (!ReadValue(path, nullptr, value)) Fail(path + L" missing");
  else if (value.size() < tail.size() || _wcsicmp(value.c_str() + value.size() - tail.size(), tail.c_str()) != 0)
    Fail(path + L" = \"" + value + L"\", expected to end in \"" + tail + L"\"");
}

// Works in both directions: a key that should be there and is not, or one that should be gone and
// is not, counts as a failure.
void ExpectKey(const std::wstring& path, bool present) {
  if (KeyExists(path) != present) Fail(path + (present ? L" missing" : L" still present"));
}

const wchar_t kControl[] = L"CLSID\\{A4150320-98EC-4DB6-9BFB-EBF4B6FBEB16}";
const wchar_t kPage[] = L"CLSID\\{9295EF0A-5BA1-47F8-8157-7105D163395C}";
const wchar_t kTypeLib[] = L"TypeLib\\{FFADB6E3-6BB9-4141-B420-BCC6FAE74040}";
const wchar_t kScriptable[] = L"Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
const wchar_t kInitializable[] = L"Component Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
// The same id as in kControl, in binary form for the category manager; the two must be changed
// together.
const GUID kControlClsid = {0xA4150320, 0x98EC, 0x4DB6, {0x9B, 0xFB, 0xEB, 0xF4, 0xB6, 0xFB, 0xEB, 0x16}};
// In the order of kScriptable and kInitializable, whose paths hold the same two ids.
const GUID kCategories[2] = {{0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}},
                             {0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}}};

// Looks at the definitions of the categories themselves, not at the control's membership. The
// value name 409 is the locale id in hex under which the description is stored.
void CheckCategoryDefinitions() {
  ExpectValue(kScriptable, L"409", L"Controls that are safely scriptable");
  ExpectValue(kInitializable, L"409", L"Controls safely initializable from persistent data");
}

// Goes through the raw registry values first and then asks the category manager, so COM must be
// initialized by then.
void CheckRegistered() {
  const std::wstring control = kControl;
  ExpectValue(control, nullptr, L"Corvane Control");
  ExpectEndsWith(control + L"\\InprocServer32", L"\\Corvane.ocx");
  ExpectValue(control + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
  ExpectValue(control + L"\\ProgID", nullptr, L"CORVANE.CorvaneCtrl.1");
  ExpectKey(control + L"\\Control", true);
  ExpectEndsWith(control + L"\\ToolboxBitmap32", L"\\Corvane.ocx, 1");
  ExpectValue(control + L"\\MiscStatus", nullptr, L"0");
  // The subkey 1 is the content aspect, whose status overrides the default in the parent key.
  ExpectValue(control + L"\\MiscStatus\\1", nullptr, L"131473");
  ExpectValue(control + L"\\Verb\\0", nullptr, L"&Edit,0,2");
  ExpectValue(control + L"\\Verb\\-7", nullptr, L"&Properties,0,2");
  ExpectValue(control + L"\\TypeLib", nullptr, L"{FFADB6E3-6BB9-4141-B420-BCC6FAE74040}");
  ExpectValue(control + L"\\Version", nullptr, L"1.0");
  ExpectValue(L"CORVANE.CorvaneCtrl.1", nullptr, L"Corvane Control");
  ExpectValue(L"CORVANE.CorvaneCtrl.1\\CLSID", nullptr, L"{A4150320-98EC-4DB6-9BFB-EBF4B6FBEB16}");

  const std::wstring page = kPage;
  ExpectValue(page, nullptr, L"Corvane Property Page");
  ExpectEndsWith(page + L"\\InprocServer32", L"\\Corvane.ocx");
  // The page is created by class id only, so a ProgID for it would be a mistake in the
  // registration.
  ExpectKey(page + L"\\ProgID", false);
  ExpectKey(L"CORVANE.CorvanePropPage.1", false);

  const std::wstring typeLib = kTypeLib;
  ExpectValue(typeLib + L"\\1.0", nullptr, L"Corvane ActiveX Control module");
  // FLAGS is stored as decimal text. Only bit 2 is tested and other flags may be set too: "2" and
  // "6" pass, "0" and "4" fail.
  std::wstring flags;
  if (!ReadValue(typeLib + L"\\1.0\\FLAGS", nullptr, flags) || !(std::wcstoul(flags.c_str(), nullptr, 10) & 2))
    Fail(L"type library not flagged as a control library");
  // A type library is registered under a key for its bitness. The choice follows the bitness of
  // this program, which must therefore match that of the registered control.
  ExpectEndsWith(typeLib + (sizeof(void*) == 8 ? L"\\1.0\\409\\win64" : L"\\1.0\\409\\win32"), L"\\Corvane.ocx");
  ExpectValue(L"Interface\\{897E106C-7908-4ED0-B1A8-E362EDE5B755}", nullptr, L"_DCorvane");
  ExpectValue(L"Interface\\{5A229343-AF9C-4467-AABF-FF755DE24F5C}", nullptr, L"_DCorvaneEvents");

  CheckCategoryDefinitions();
  ICatInformation* info = nullptr;
  if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatInformation,
                              reinterpret_cast<void**>(&info)))) {
    Fail(L"no component category manager");
    return;
  }
  CATID implemented[2] = {kCategories[0], kCategories[1]};
  // The required count passed below is 0, so this element only supplies a valid pointer and is not
  // a condition.
  CATID required[1] = {};
  // Compared with S_OK because a class outside the categories gives S_FALSE, which SUCCEEDED()
  // would accept.
  if (info->IsClassOfCategories(kControlClsid, 2, implemented, 0, required) != S_OK)
    Fail(L"control class not listed as implementing both categories");
  info->Release();
}

// The ProgID and the interface are separate keys outside the class and type library keys, so their
// removal has to be checked on its own.
void CheckUnregistered() {
  ExpectKey(kControl, false);
  ExpectKey(L"CORVANE.CorvaneCtrl.1", false);
  ExpectKey(kPage, false);
  ExpectKey(kTypeLib, false);
  ExpectKey(L"Interface\\{897E106C-7908-4ED0-B1A8-E362EDE5B755}", false);
  CheckCategoryDefinitions();  // the categories stay
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: corvane_registry_check registered|unregistered\n");
    // Differs from the 1 that stands for mismatches, so a calling script can tell a wrong call
    // from a failed check.
    return 2;
  }
  // Needed for CoCreateInstance() in CheckRegistered(), which releases its interface before COM is
  // closed again.
  CoInitialize(nullptr);
  if (std::wcscmp(argv[1], L"registered") == 0) CheckRegistered();
  else CheckUnregistered();
  CoUninitialize();
  std::fwprintf(stdout, L"%ls: %d failure(s)\n", argv[1], g_failures);
  return g_failures == 0 ? 0 : 1;
}
