// Self-registration failure codes under Wine: a failing step returns its code, and what earlier
// steps wrote stays in the registry. The real steps run against Corvane.ocx; one step at a time
// is replaced by a failing one.
#include <gtest/gtest.h>

#include <vector>

#include "corvane/control/CorvaneIds.h"
#include "corvane/control/Module.h"
#include "corvane/control/Registration.h"
#include "tests/corvane/control/OcxModule.h"

namespace corvane::test {
namespace {

// Takes a path relative to HKEY_CLASSES_ROOT. Any failure to open the key counts as absent, a
// refused access as well as a missing key, and the handle is closed at once so that no open key
// outlives the check and gets in the way of a later removal.
bool ClassesKeyExists(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The ids are spelled out instead of being built from the constants in CorvaneIds.h, so a changed
// id there shows up as a failing test.
const wchar_t kControlKey[] = L"CLSID\\{A4150320-98EC-4DB6-9BFB-EBF4B6FBEB16}";
const wchar_t kPageKey[] = L"CLSID\\{9295EF0A-5BA1-47F8-8157-7105D163395C}";
const wchar_t kTypeLibKey[] = L"TypeLib\\{FFADB6E3-6BB9-4141-B420-BCC6FAE74040}";
const wchar_t kCategoriesKey[] = L"CLSID\\{A4150320-98EC-4DB6-9BFB-EBF4B6FBEB16}\\Implemented Categories";

// Each test starts with the type library and both classes unregistered and ends with a full
// registration. A test may therefore leave the registry half written, as the failing-step tests do
// on purpose.
class RegistrationSteps_ : public ::testing::Test {
 protected:
  // Runs once for the whole suite. COM and the module instance must be in place before the first
  // SetUp(), because Clean() already calls the unregistration functions.
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    // The steps read the module's strings and path: point them at the real module.
    SetModuleInstance(LoadLibraryW(OcxPath().c_str()));
  }
  static void TearDownTestSuite() {
    // Give the module back: a later test of this program sees it unload when it lets it go.
    FreeLibrary(ModuleInstance());
    // Cleared after FreeLibrary() so that no later code reads strings or a path through a handle
    // that may be stale.
    SetModuleInstance(nullptr);
    CoUninitialize();
  }
  // Without this, keys left by an earlier test or by a prior registration would satisfy the
  // EXPECT_TRUE checks even if a step had written nothing.
  void SetUp() override { Clean(); }
  void TearDown() override {
    // Leave the control registered for the other tests of the prefix.
    EXPECT_EQ(RunRegistrationSteps(RegisterServerSteps(OcxPath())), kSelfRegOk);
  }
  // Calls the three removals directly instead of going through RunRegistrationSteps(), which stops
  // at the first failure: with the type library already absent it would leave both classes in
  // place. The results are ignored because the keys may well be missing here.
  static void Clean() {
    UnregisterTypeLibrary();
    UnregisterControlClass();
    UnregisterPropertyPageClass();
  }
  static std::function<bool()> Failing() {
    return [] { return false; };
  }
};

// Runs both lists without a replaced step, which sets the baseline for the failure tests: the keys
// they look for do appear on success and do go away on removal.
TEST_F(RegistrationSteps_, AllStepsSucceed) {
  EXPECT_EQ(RunRegistrationSteps(RegisterServerSteps(OcxPath())), kSelfRegOk);
  EXPECT_TRUE(ClassesKeyExists(kTypeLibKey));
  EXPECT_TRUE(ClassesKeyExists(kControlKey));
  EXPECT_TRUE(ClassesKeyExists(kPageKey));
  EXPECT_TRUE(ClassesKeyExists(kCategoriesKey));
  EXPECT_EQ(RunRegistrationSteps(UnregisterServerSteps()), kSelfRegOk);
  EXPECT_FALSE(ClassesKeyExists(kTypeLibKey));
  EXPECT_FALSE(ClassesKeyExists(kControlKey));
  EXPECT_FALSE(ClassesKeyExists(kPageKey));
}

// Nothing is replaced here. Only the path handed to RegisterServerSteps() differs, so the failure
// comes from the type library step itself, and the missing control key shows that the class steps
// were not reached.
TEST_F(RegistrationSteps_, TypeLibraryFailureGivesItsCodeAndWritesNothing) {
  // A module without a type library: the real first step fails.
  EXPECT_EQ(RunRegistrationSteps(RegisterServerSteps(L"C:\\windows\\system32\\kernel32.dll")), kSelfRegTypeLibError);
  EXPECT_FALSE(ClassesKeyExists(kTypeLibKey));
  EXPECT_FALSE(ClassesKeyExists(kControlKey));
}

// Shows that the run stops at the first failure without rolling back. The type library and
// classes[0], the control, were written before the failing entry and stay; the page and the
// categories come at or after it and are absent.
TEST_F(RegistrationSteps_, ClassFailureKeepsTheTypeLibrary) {
  RegistrationSteps steps = RegisterServerSteps(OcxPath());
  steps.classes[1] = Failing();  // the property page
  EXPECT_EQ(RunRegistrationSteps(steps), kSelfRegClassError);
  EXPECT_TRUE(ClassesKeyExists(kTypeLibKey));
  EXPECT_TRUE(ClassesKeyExists(kControlKey));
  EXPECT_FALSE(ClassesKeyExists(kPageKey));
  EXPECT_FALSE(ClassesKeyExists(kCategoriesKey));
}

// Categories have no code of their own: a failure in that list is reported with the class code.
// The list is also run in order, so the entries before index 3 have marked the first category,
// while the second mark is missing.
TEST_F(RegistrationSteps_, CategoryFailureGivesTheClassCodeAndKeepsEarlierSteps) {
  RegistrationSteps steps = RegisterServerSteps(OcxPath());
  steps.categories[3] = Failing();  // marking the second category
  EXPECT_EQ(RunRegistrationSteps(steps), kSelfRegClassError);
  EXPECT_TRUE(ClassesKeyExists(kControlKey));
  EXPECT_TRUE(ClassesKeyExists(
      L"CLSID\\{A4150320-98EC-4DB6-9BFB-EBF4B6FBEB16}\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}"));
  EXPECT_FALSE(ClassesKeyExists(
      L"CLSID\\{A4150320-98EC-4DB6-9BFB-EBF4B6FBEB16}\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}"));
}

TEST_F(RegistrationSteps_, UnregistrationFailureCodes) {
  // An ASSERT, because the checks below mean something only when there is a complete registration
  // to remove.
  ASSERT_EQ(RunRegistrationSteps(RegisterServerSteps(OcxPath())), kSelfRegOk);
  RegistrationSteps steps = UnregisterServerSteps();
  // Entry 0 of the removal list deals with the control class, which is why its key must survive
  // this run.
  steps.classes[0] = Failing();
  EXPECT_EQ(RunRegistrationSteps(steps), kSelfRegClassError);
  EXPECT_FALSE(ClassesKeyExists(kTypeLibKey));  // the earlier step's removal stays
  EXPECT_TRUE(ClassesKeyExists(kControlKey));
  // With the type library already gone, unregistering it fails first.
  EXPECT_EQ(RunRegistrationSteps(UnregisterServerSteps()), kSelfRegTypeLibError);
  EXPECT_TRUE(ClassesKeyExists(kControlKey));
}

// Goes through the exported functions as regsvr32 does, so it also covers how the exports turn the
// step results into an HRESULT. TearDown() registers again after the removal tested here.
TEST_F(RegistrationSteps_, ModuleExportsRegisterAndUnregister) {
  HMODULE module = LoadLibraryW(OcxPath().c_str());
  ASSERT_NE(module, nullptr);
  // The detour through void* avoids a compiler warning about casting between unrelated function
  // pointer types, since GetProcAddress() returns a generic FARPROC.
  auto reg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
  auto unreg =
      reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
  auto canUnload =
      reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  // Checked before the first call, as GetProcAddress() gives null for an export that does not
  // exist.
  ASSERT_TRUE(reg && unreg && canUnload);
  EXPECT_EQ(reg(), S_OK);
  EXPECT_TRUE(ClassesKeyExists(kControlKey));
  EXPECT_EQ(unreg(), S_OK);
  EXPECT_FALSE(ClassesKeyExists(kControlKey));
  EXPECT_EQ(canUnload(), S_OK);  // no object alive
  FreeLibrary(module);
}

// Follows DllCanUnloadNow through the life of a factory and a control. It needs no registration,
// because the class objects are requested straight from the module's export.
TEST(ModuleExports, ClassObjectsAndUnloadTest) {
  const OcxExports ocx = LoadOcx();
  ASSERT_TRUE(ocx.Loaded());
  IClassFactory* factory = nullptr;
  ASSERT_EQ(ocx.getClassObject(kClsidCorvaneCtrl, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(ocx.canUnload(), S_FALSE);  // the factory is held
  IUnknown* control = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&control)), S_OK);
  // The factory goes first so that the next S_FALSE can be due to the control alone.
  factory->Release();
  EXPECT_EQ(ocx.canUnload(), S_FALSE);  // a control is alive
  // Any live IUnknown serves as the outer object, as the call is expected to be refused. The later
  // S_OK from canUnload() also shows that the refused creation left nothing counted.
  IUnknown* outer = control;
  IUnknown* aggregated = nullptr;
  ASSERT_EQ(ocx.getClassObject(kClsidCorvaneCtrl, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&aggregated)), CLASS_E_NOAGGREGATION);
  factory->Release();
  control->Release();
  EXPECT_EQ(ocx.canUnload(), S_OK);
  IClassFactory* page = nullptr;
  EXPECT_EQ(ocx.getClassObject(kClsidCorvanePropPage, IID_IClassFactory, reinterpret_cast<void**>(&page)), S_OK);
  // The line before is an EXPECT, which lets the test go on after a failure, so the pointer may
  // still be null.
  if (page) page->Release();
  // The type library's id is a well-formed GUID that names no class, which makes it a fitting
  // request for the not-available answer.
  IClassFactory* none = nullptr;
  EXPECT_EQ(ocx.getClassObject(kTypeLibId, IID_IClassFactory, reinterpret_cast<void**>(&none)), CLASS_E_CLASSNOTAVAILABLE);
  // Must come after the last Release(): the code of these objects lives in the module.
  FreeLibrary(ocx.module);
}

TEST(ModuleResources, StringsBitmapDialogAndCursors) {
  // Mapped as data, the module's entry point does not run and only its resources can be read.
  HMODULE module = LoadLibraryExW(OcxPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  // The language is part of each lookup: FindResourceExW() is asked for this language, so the
  // resources have to be stored under it. The value is 4 for the primary language plus 2 shifted
  // left by 10, which gives 2052.
  const LANGID chinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);  // 2052
  EXPECT_NE(FindResourceExW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(1), chinese), nullptr);  // strings 0-15
  // String tables are stored in blocks of 16, and block n holds the ids from (n - 1) * 16 on.
  // Block 13 thus covers 192 to 207, where strings 200 to 207 lie.
  EXPECT_NE(FindResourceExW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(13), chinese), nullptr);  // 200-207
  EXPECT_NE(FindResourceExW(module, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(1), chinese), nullptr);
  EXPECT_NE(FindResourceExW(module, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(200), chinese), nullptr);
  EXPECT_NE(FindResourceExW(module, L"TYPELIB", MAKEINTRESOURCEW(1), chinese), nullptr);
  // Type 12 is the cursor group, the entry that a cursor is loaded by; the single images are
  // stored under another type with ids of their own.
  for (int id = 213; id <= 220; ++id)
    EXPECT_NE(FindResourceExW(module, MAKEINTRESOURCEW(12), MAKEINTRESOURCEW(id), chinese), nullptr) << id;
  FreeLibrary(module);

  module = LoadLibraryW(OcxPath().c_str());
  for (int id = 213; id <= 220; ++id) {
    // Loaded without LR_SHARED, so each cursor belongs to the test and is destroyed at the end of
    // the round.
    HCURSOR cursor = static_cast<HCURSOR>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
    ASSERT_NE(cursor, nullptr) << id;
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_EQ(info.yHotspot, 0u);
    // GetIconInfo() creates new bitmaps that the caller must delete. The colour bitmap is null for
    // a monochrome cursor, hence the checks.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DestroyCursor(cursor);
  }
  FreeLibrary(module);
}

TEST(ModuleResources, VersionResource) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(OcxPath().c_str(), &handle);
  ASSERT_GT(size, 0u);
  // VerQueryValueW() returns pointers into this buffer and copies nothing, so the buffer has to
  // outlive fixed, translation and the values read by text().
  std::vector<BYTE> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(OcxPath().c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0u);
  // Each DWORD packs two 16-bit parts. High part 0 and low part 34, after two zeros in the other
  // DWORD, make the same 0, 0, 0, 34 as the FileVersion string below.
  EXPECT_EQ(fixed->dwFileVersionLS, 34u);
  auto text = [&](const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT n = 0;
    // The block name is the language followed by the code page in hex, 0409 and 04b0. It must
    // agree with the translation entry checked at the end.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    // A missing entry gives a marker text, so it cannot be mistaken for an entry that is present
    // but empty.
    if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &n)) return std::wstring(L"<none>");
    // The length includes the terminating null: "Corvane" is reported as 8 and 7 characters are
    // kept. The test for 0 keeps the subtraction from wrapping around.
    return std::wstring(value, n ? n - 1 : 0);
  };
  EXPECT_EQ(text(L"FileDescription"), L"Corvane ActiveX Control Module");
  EXPECT_EQ(text(L"ProductName"), L"Corvane ActiveX Control Module");
  EXPECT_EQ(text(L"FileVersion"), L"0, 0, 0, 34");
  EXPECT_EQ(text(L"InternalName"), L"Corvane");
  EXPECT_EQ(text(L"OriginalFilename"), L"Corvane.OCX");
  EXPECT_EQ(text(L"OLESelfRegister"), L"");
  DWORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  // The language is the low word and the code page the high word, so 0409 and 04B0 read as one
  // DWORD give 0x04B00409, the reverse of their order in the block name.
  EXPECT_EQ(*translation, 0x04B00409u);
}

}  // namespace
}  // namespace corvane::test
