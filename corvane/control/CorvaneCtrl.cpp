// Construction, identity and type information of CCorvaneCtrl.
#include "corvane/control/CorvaneCtrl.h"

#include <shlobj.h>

#include <mutex>

#include "corvane/control/CorvaneIds.h"
#include "corvane/control/Module.h"
#include "corvane/control/resource.h"
#include "corvane/media/JpegEncoder.h"

namespace corvane {

namespace {

constexpr char kFolderKeyBase[] = "SOFTWARE\\Quarrendon\\Corvane\\";

// Reads one recording folder: the default value of its key, created when missing; the common
// documents folder when the key cannot be opened or the value is missing or empty.
std::string ReadFolderKey(const char* name) {
  const std::string path = std::string(kFolderKeyBase) + name;
  HKEY key = nullptr;
  char buffer[260] = {};
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) == ERROR_SUCCESS) {
    DWORD size = sizeof buffer - 1;  // keeps a terminator whatever the value holds
    if (RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
      buffer[0] = 0;
    RegCloseKey(key);
  }
  if (buffer[0]) return buffer;
  char documents[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, documents);
  return documents;
}

}  // namespace

CCorvaneCtrl::CCorvaneCtrl() : COleControl(kDiidDCorvaneEvents), core_(*this) {
  ReadRecordFolders();
  for (int i = 0; i < 8; ++i)
    PtzCursors[i] = static_cast<HCURSOR>(LoadImageW(ModuleInstance(), MAKEINTRESOURCEW(213 + i), IMAGE_CURSOR, 0, 0,
                                                    LR_DEFAULTSIZE));
  ProbeProtectedMode();
  InitJpegEncoder();  // the encoder's tables exist before any media thread codes a picture
}

CCorvaneCtrl::~CCorvaneCtrl() {
  // The window's destruction stops the workers; it must run while this object is whole.
  DestroyControlWindow();
  for (HCURSOR& cursor : PtzCursors)
    if (cursor) DestroyCursor(cursor);
}

void CCorvaneCtrl::ReadRecordFolders() {
  core_.State().RecordPath = ReadFolderKey("RecordPath");
  core_.State().AlarmRecordPath = ReadFolderKey("AlarmRecordPath");
}

void CCorvaneCtrl::ProbeProtectedMode() {
  core_.State().IsInProtectMode = 0;
  HMODULE library = LoadLibraryW(L"ieframe.dll");
  if (!library) return;
  using ProbeFn = HRESULT(WINAPI*)(BOOL*);
  auto probe = reinterpret_cast<ProbeFn>(reinterpret_cast<void*>(GetProcAddress(library, "IEIsProtectedModeProcess")));
  BOOL inProtectedMode = FALSE;
  if (probe && SUCCEEDED(probe(&inProtectedMode)) && inProtectedMode) core_.State().IsInProtectMode = 1;
  FreeLibrary(library);
}

REFCLSID CCorvaneCtrl::GetClassId() const { return kClsidCorvaneCtrl; }
REFIID CCorvaneCtrl::GetEventInterfaceId() const { return kDiidDCorvaneEvents; }
UINT CCorvaneCtrl::GetUserTypeNameId() const { return IDS_CORVANE; }
DWORD CCorvaneCtrl::GetMiscStatus() const { return kControlMiscStatus; }
REFCLSID CCorvaneCtrl::GetPropertyPageId() const { return kClsidCorvanePropPage; }
DWORD CCorvaneCtrl::GetControlVersion() const { return kControlVersion; }

ITypeLib* CorvaneTypeLibrary() {
  static std::once_flag once;
  static ITypeLib* library = nullptr;
  std::call_once(once, [] {
    if (FAILED(LoadRegTypeLib(kTypeLibId, kTypeLibMajor, kTypeLibMinor, LOCALE_USER_DEFAULT, &library)))
      if (FAILED(LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, &library))) library = nullptr;
  });
  return library;
}

ITypeInfo* CCorvaneCtrl::GetTypeInfoOf(REFGUID guid) {
  // One cache per process, filled on first use; the type infos live as long as the library.
  static std::mutex lock;
  static struct { GUID guid; ITypeInfo* info; } cache[4];
  std::lock_guard<std::mutex> guard(lock);
  for (auto& entry : cache)
    if (entry.info && IsEqualGUID(entry.guid, guid)) return entry.info;
  ITypeLib* library = CorvaneTypeLibrary();
  ITypeInfo* info = nullptr;
  if (!library || FAILED(library->GetTypeInfoOfGuid(guid, &info))) return nullptr;
  for (auto& entry : cache) {
    if (!entry.info) {
      entry.guid = guid;
      entry.info = info;
      return info;
    }
  }
  info->Release();
  return nullptr;
}

HRESULT CreateCorvaneCtrl(IUnknown*, REFIID iid, void** object) {
  auto* control = new CCorvaneCtrl();
  const HRESULT hr = control->QueryInterface(iid, object);
  control->Release();
  return hr;
}

}  // namespace corvane
