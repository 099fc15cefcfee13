// The control as COM containers expect it, seen from the test container: its dispatch interface
// by its own id, dispatch calls only through IID_NULL, UI activation (by verb and by click) with
// the site and frame told, the container's design mode, in-place activation once the window
// exists, the connections of its event point, its registered verbs and its type library for the
// caller's locale.
#include <gtest/gtest.h>

#include <olectl.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "corvane/control/CorvaneIds.h"
#include "tests/corvane/control/DialogCanceller.h"
#include "tests/corvane/control/OcxModule.h"
#include "tests/corvane/control/TestContainer.h"

namespace corvane::test {
namespace {

class ComHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OleInitialize(nullptr);
    ASSERT_EQ(RegisterOcx(), S_OK);
  }
  void SetUp() override { ASSERT_EQ(container.Create(L"CORVANE.CorvaneCtrl.1", kDiidDCorvaneEvents), S_OK); }

  template <class Interface>
  Interface* Query(REFIID iid) {
    Interface* out = nullptr;
    EXPECT_EQ(container.Object()->QueryInterface(iid, reinterpret_cast<void**>(&out)), S_OK);
    return out;
  }

  // The COM identity of an object (its IUnknown), compared without holding it.
  static IUnknown* Identity(IUnknown* object) {
    IUnknown* identity = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return nullptr;
    identity->Release();
    return identity;
  }

  void Click() {
    HWND window = container.ControlWindow();
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  }

  TestContainer container;
};

TEST_F(ComHost, AnswersTheIdOfItsDispatchInterface) {
  IDispatch* byId = Query<IDispatch>(kDiidDCorvane);
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(Identity(byId), Identity(container.Object()));
  LPOLESTR name[] = {const_cast<LPOLESTR>(L"BufferTime")};
  DISPID id = 0;
  ASSERT_EQ(byId->GetIDsOfNames(IID_NULL, name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  ASSERT_EQ(byId->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr), S_OK);
  EXPECT_EQ(V_I2(&value), 1);
  byId->Release();
}

TEST_F(ComHost, DispatchCallsNameNoInterfaceButIidNull) {
  IDispatch* dispatch = container.Dispatch();
  LPOLESTR name[] = {const_cast<LPOLESTR>(L"BufferTime")};
  DISPID id = 0;
  EXPECT_EQ(dispatch->GetIDsOfNames(kDiidDCorvane, name, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNINTERFACE);
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  for (const IID& riid : {IID_IDispatch, kDiidDCorvane, IID_IUnknown})
    EXPECT_EQ(dispatch->Invoke(id, riid, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
  EXPECT_EQ(V_VT(&value), VT_EMPTY);
  EXPECT_EQ(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
            S_OK);
}

TEST_F(ComHost, UiActivationTellsTheSiteAndHandsTheFrameTheActiveObject) {
  SiteLog& site = container.Site();
  EXPECT_EQ(site.uiActivations, 0);  // in place only so far
  EXPECT_EQ(site.activeObject, nullptr);
  ASSERT_EQ(container.DoVerb(OLEIVERB_UIACTIVATE), S_OK);
  EXPECT_EQ(site.uiActivations, 1);
  ASSERT_NE(site.activeObject, nullptr);
  EXPECT_EQ(Identity(site.activeObject), Identity(container.Object()));
  // Keys go to the control's window; the accelerators the frame hands it are not its own.
  EXPECT_EQ(GetFocus(), container.ControlWindow());
  EXPECT_EQ(site.focusNotices, std::vector<BOOL>{TRUE});
  MSG key = {container.ControlWindow(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_EQ(site.activeObject->TranslateAccelerator(&key), S_FALSE);
  // Again: nothing more to tell.
  ASSERT_EQ(container.DoVerb(OLEIVERB_UIACTIVATE), S_OK);
  EXPECT_EQ(site.uiActivations, 1);

  IOleInPlaceObject* inPlace = Query<IOleInPlaceObject>(IID_IOleInPlaceObject);
  ASSERT_EQ(inPlace->UIDeactivate(), S_OK);
  EXPECT_EQ(site.uiDeactivations, 1);
  EXPECT_EQ(site.activeObject, nullptr);
  inPlace->Release();
  EXPECT_NE(container.ControlWindow(), nullptr);  // still in place
}

TEST_F(ComHost, AClickUiActivatesTheControl) {
  SiteLog& site = container.Site();
  Click();
  EXPECT_EQ(site.uiActivations, 1);
  ASSERT_NE(site.activeObject, nullptr);
  EXPECT_EQ(Identity(site.activeObject), Identity(container.Object()));
  EXPECT_EQ(GetFocus(), container.ControlWindow());
  EXPECT_EQ(container.EventNames(), std::vector<std::wstring>{L"OnFocus"});
  Click();
  EXPECT_EQ(site.uiActivations, 1);
  // Deactivation undoes the UI activation first.
  container.Destroy();
  EXPECT_EQ(site.uiDeactivations, 1);
  EXPECT_EQ(site.activeObject, nullptr);
  EXPECT_EQ(site.inPlaceDeactivations, 1);
}

TEST_F(ComHost, InDesignModeTheMouseIsTheContainers) {
  SiteLog& site = container.Site();
  site.userMode = false;
  Click();
  SendMessageW(container.ControlWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 20));
  EXPECT_TRUE(container.Events().empty());
  EXPECT_EQ(site.uiActivations, 0);
  EXPECT_EQ(GetParent(container.ControlWindow()), container.HostWindow());  // no full screen
  // Back in user mode, as the container announces.
  site.userMode = true;
  IOleControl* control = Query<IOleControl>(IID_IOleControl);
  EXPECT_EQ(control->OnAmbientPropertyChange(DISPID_AMBIENT_USERMODE), S_OK);
  control->Release();
  Click();
  EXPECT_EQ(container.EventNames(), std::vector<std::wstring>{L"OnFocus"});
  EXPECT_EQ(site.uiActivations, 1);
}

TEST_F(ComHost, TheSiteHearsOfInPlaceActivationOnceTheWindowExists) {
  EXPECT_EQ(container.Site().inPlaceActivations, 1);
  ASSERT_NE(container.ControlWindow(), nullptr);
  EXPECT_EQ(container.Site().windowAtInPlaceActivation, container.ControlWindow());
}

TEST_F(ComHost, AFailedWindowCreationTellsTheSiteNothing) {
  // A site whose window is gone: the control's window cannot be made.
  HWND gone = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  TestContainer other;
  other.Site().windowOverride = gone;
  EXPECT_TRUE(FAILED(other.Create(L"CORVANE.CorvaneCtrl.1", kDiidDCorvaneEvents)));
  EXPECT_EQ(other.ControlWindow(), nullptr);
  EXPECT_EQ(other.Site().inPlaceActivations, 0);
  EXPECT_EQ(other.Site().inPlaceDeactivations, 0);
  // With a window to live in, the same control activates, and is told so once.
  other.Site().windowOverride = nullptr;
  ASSERT_EQ(other.DoVerb(OLEIVERB_INPLACEACTIVATE), S_OK);
  EXPECT_NE(other.ControlWindow(), nullptr);
  EXPECT_EQ(other.Site().inPlaceActivations, 1);
  EXPECT_EQ(other.Site().windowAtInPlaceActivation, other.ControlWindow());
}

// A second event sink that only counts.
class CountingSink final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    ++calls;
    return S_OK;
  }
  ULONG refs = 1;
  int calls = 0;
};

TEST_F(ComHost, EnumConnectionsListsEverySink) {
  IConnectionPointContainer* points = Query<IConnectionPointContainer>(IID_IConnectionPointContainer);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(points->FindConnectionPoint(kDiidDCorvaneEvents, &point), S_OK);
  points->Release();
  CountingSink extra;
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(&extra, &cookie), S_OK);

  IEnumConnections* connections = nullptr;
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  CONNECTDATA data[4] = {};
  ULONG fetched = 0;
  EXPECT_EQ(connections->Next(4, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);  // the container's sink and this one
  std::set<DWORD> cookies;
  bool foundExtra = false;
  for (ULONG i = 0; i < fetched; ++i) {
    cookies.insert(data[i].dwCookie);
    if (data[i].dwCookie == cookie) foundExtra = Identity(data[i].pUnk) == Identity(&extra);
    data[i].pUnk->Release();
  }
  EXPECT_EQ(cookies.size(), 2u);
  EXPECT_TRUE(foundExtra);
  // Reset, Skip and Clone walk the same list.
  EXPECT_EQ(connections->Reset(), S_OK);
  EXPECT_EQ(connections->Skip(1), S_OK);
  IEnumConnections* copy = nullptr;
  ASSERT_EQ(connections->Clone(&copy), S_OK);
  EXPECT_EQ(copy->Next(1, data, nullptr), S_OK);
  data[0].pUnk->Release();
  EXPECT_EQ(copy->Next(1, data, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(connections->Skip(2), S_FALSE);
  copy->Release();
  connections->Release();

  ASSERT_EQ(point->Unadvise(cookie), S_OK);
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  EXPECT_EQ(connections->Next(4, data, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  data[0].pUnk->Release();
  connections->Release();
  point->Release();
  EXPECT_EQ(extra.refs, 1u);  // every reference the enumerators took was given back
}

TEST_F(ComHost, EnumVerbsListsTheRegisteredVerbsAndEachOneWorks) {
  IEnumOLEVERB* verbs = nullptr;
  ASSERT_EQ(container.Object()->EnumVerbs(&verbs), S_OK);
  std::vector<std::pair<LONG, std::wstring>> listed;
  OLEVERB verb;
  while (verbs->Next(1, &verb, nullptr) == S_OK) {
    listed.emplace_back(verb.lVerb, verb.lpszVerbName ? verb.lpszVerbName : L"");
    EXPECT_TRUE(verb.grfAttribs & OLEVERBATTRIB_ONCONTAINERMENU) << verb.lVerb;
    CoTaskMemFree(verb.lpszVerbName);
  }
  verbs->Release();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::pair<LONG, std::wstring>>{{OLEIVERB_PROPERTIES, L"&Properties"}, {0, L"&Edit"}}));

  // The primary verb activates the control for the user; the properties verb opens its page.
  EXPECT_EQ(container.DoVerb(0), S_OK);
  EXPECT_EQ(container.Site().uiActivations, 1);
  DialogCanceller canceller;
  EXPECT_EQ(container.DoVerb(OLEIVERB_PROPERTIES), S_OK);
  EXPECT_TRUE(canceller.Found());
}

// The control's type library compiled for locale 0x407 (made by the build for this test).
std::wstring GermanTypeLibraryPath() { return WinePath(CORVANE_GERMAN_TLB_UNIX_PATH); }

// The library that a type info comes from, by its locale.
LCID LocaleOfLibrary(ITypeInfo* info) {
  ITypeLib* library = nullptr;
  UINT index = 0;
  if (!info || FAILED(info->GetContainingTypeLib(&library, &index))) return 0xFFFFFFFF;
  TLIBATTR* attr = nullptr;
  library->GetLibAttr(&attr);
  const LCID lcid = attr->lcid;
  library->ReleaseTLibAttr(attr);
  library->Release();
  return lcid;
}

TEST_F(ComHost, TypeInformationComesFromTheLibraryOfTheCallersLocale) {
  // A German edition of the type library, registered beside the English one.
  ITypeLib* german = nullptr;
  ASSERT_EQ(LoadTypeLibEx(GermanTypeLibraryPath().c_str(), REGKIND_NONE, &german), S_OK);
  ASSERT_EQ(RegisterTypeLib(german, const_cast<wchar_t*>(GermanTypeLibraryPath().c_str()), nullptr), S_OK);
  german->Release();

  IDispatch* dispatch = container.Dispatch();
  ITypeInfo* info = nullptr;
  ASSERT_EQ(dispatch->GetTypeInfo(0, 0x407, &info), S_OK);
  EXPECT_EQ(LocaleOfLibrary(info), 0x407u);
  info->Release();
  ASSERT_EQ(dispatch->GetTypeInfo(0, 0x409, &info), S_OK);
  EXPECT_EQ(LocaleOfLibrary(info), 0x409u);
  info->Release();
  // A locale without a library of its own gets the registration's fallback.
  ASSERT_EQ(dispatch->GetTypeInfo(0, 0x411, &info), S_OK);
  EXPECT_NE(LocaleOfLibrary(info), 0xFFFFFFFFu);
  info->Release();
  LPOLESTR name[] = {const_cast<LPOLESTR>(L"SearchCameras")};
  DISPID id = 0;
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, name, 1, 0x407, &id), S_OK);
  EXPECT_EQ(id, 138);

  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"TypeLib\\{FFADB6E3-6BB9-4141-B420-BCC6FAE74040}\\1.0\\407");
}

}  // namespace
}  // namespace corvane::test
