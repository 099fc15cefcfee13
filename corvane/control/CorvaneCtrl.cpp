// Construction, identity and type information of CCorvaneCtrl.
#include "corvane/control/CorvaneCtrl.h"

#include <shlobj.h>

#include <mutex>
#include <vector>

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
REFIID CCorvaneCtrl::GetDispatchInterfaceId() const { return kDiidDCorvane; }
UINT CCorvaneCtrl::GetUserTypeNameId() const { return IDS_CORVANE; }
DWORD CCorvaneCtrl::GetMiscStatus() const { return kControlMiscStatus; }
REFCLSID CCorvaneCtrl::GetPropertyPageId() const { return kClsidCorvanePropPage; }
DWORD CCorvaneCtrl::GetControlVersion() const { return kControlVersion; }

namespace {

// The libraries and type infos loaded so far, per locale. A caller cannot grow this without bound:
// beyond a few locales the first library loaded serves.
constexpr std::size_t kCachedLocales = 8;
std::mutex g_typeLock;
struct CachedLibrary {
  LCID lcid;
  ITypeLib* library;
};
std::vector<CachedLibrary> g_libraries;
struct CachedInfo {
  ITypeLib* library;
  GUID guid;
  ITypeInfo* info;
};
std::vector<CachedInfo> g_infos;

LCID ConcreteLocale(LCID lcid) {
  if (lcid == LOCALE_USER_DEFAULT) return GetUserDefaultLCID();
  if (lcid == LOCALE_SYSTEM_DEFAULT) return GetSystemDefaultLCID();
  return lcid;
}

ITypeLib* LibraryFor(LCID lcid) {  // g_typeLock held
  for (const CachedLibrary& entry : g_libraries)
    if (entry.lcid == lcid) return entry.library;
  if (g_libraries.size() >= kCachedLocales) return g_libraries.front().library;
  ITypeLib* library = nullptr;
  if (FAILED(LoadRegTypeLib(kTypeLibId, kTypeLibMajor, kTypeLibMinor, lcid, &library)) &&
      FAILED(LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, &library)))
    return nullptr;
  g_libraries.push_back({lcid, library});
  return library;
}

}  // namespace

ITypeLib* CorvaneTypeLibrary(LCID lcid) {
  std::lock_guard<std::mutex> guard(g_typeLock);
  return LibraryFor(ConcreteLocale(lcid));
}

ITypeInfo* CCorvaneCtrl::GetTypeInfoOf(REFGUID guid, LCID lcid) {
  // The type infos live as long as their libraries, that is as long as the process.
  std::lock_guard<std::mutex> guard(g_typeLock);
  ITypeLib* library = LibraryFor(ConcreteLocale(lcid));
  if (!library) return nullptr;
  for (const CachedInfo& entry : g_infos)
    if (entry.library == library && IsEqualGUID(entry.guid, guid)) return entry.info;
  ITypeInfo* info = nullptr;
  if (FAILED(library->GetTypeInfoOfGuid(guid, &info))) return nullptr;
  g_infos.push_back({library, guid, info});
  return info;
}

HRESULT CreateCorvaneCtrl(IUnknown*, REFIID iid, void** object) {
  auto* control = new CCorvaneCtrl();
  const HRESULT hr = control->QueryInterface(iid, object);
  control->Release();
  return hr;
}

}  // namespace corvane
