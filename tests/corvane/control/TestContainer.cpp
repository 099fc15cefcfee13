// The test container: client site, in-place site, event sink and late-bound calls.
#include "tests/corvane/control/TestContainer.h"

#include <olectl.h>

#include <map>

namespace corvane::test {

// Names of the control's events by dispatch id, for readable test expectations.
static const wchar_t* const kEventNames[] = {
    L"", L"OnMonitorConnectResult", L"OnMonitorDisconnected", L"OnPlayVideoResult", L"OnVideoStopped",
    L"OnPlayAudioResult", L"OnAudioStopped", L"OnMonitorParamsChanged", L"OnAlarm", L"OnStatistic",
    L"OnStartRecordResult", L"OnRecordStopped", L"OnManagementConnectResult", L"OnManagementDisconnected",
    L"OnUpgradeProgress", L"OnManagementParamsChanged", L"OnImageSizeChanged", L"OnAlarmStopped",
    L"OnNet2ParamsChanged", L"OnDDNSStatus", L"OnFocus", L"OnCameraSearched", L"OnMail2ParamsChanged",
    L"OnWLanParamsChanged", L"OnFtp2ParamsChanged", L"OnDatetimeParamsChanged", L"OnUPNPStatus",
    L"OnOtherDevicesParamsChanged", L"OnPTZOnScreen", L"OnStartTalkResult", L"OnTalkStopped"};

// Receives the control's events through Invoke() and keeps them as text for the tests. The count
// changed by AddRef() and Release() does not govern its life: TestContainer deletes it, after
// Destroy() has ended the connection.
class EventSink final : public IDispatch {
 public:
  explicit EventSink(REFIID iid) : iid_(iid) {}
  // Grows in the order of arrival and is handed out by reference through TestContainer::Events().
  std::vector<ReceivedEvent> events;
  std::function<void(DISPID)> reaction;

  // Answers to the event interface's own id as well, because a connection point may ask its sink
  // for exactly that. A dispatch interface has the same methods as IDispatch, so one pointer
  // serves all three ids.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, iid_)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // owned by the container
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    // The thread id records on which thread the event was delivered.
    ReceivedEvent e{dispid, {}, GetCurrentThreadId()};
    // Walking down restores the declared order: with three arguments the indexes are 2, 1, 0. The
    // decrement sits inside the condition because i is unsigned and would wrap if tested for being
    // at least 0.
    for (UINT i = params->cArgs; i-- > 0;) {  // last first in DISPPARAMS
      VARIANT text;
      VariantInit(&text);
      // Converts into a separate variant, so the caller's arguments stay unchanged. One that has
      // no text form is kept as a question mark, which holds its position in the list.
      if (SUCCEEDED(VariantChangeType(&text, &params->rgvarg[i], 0, VT_BSTR)))
        e.args.emplace_back(V_BSTR(&text), SysStringLen(V_BSTR(&text)));
      else
        e.args.emplace_back(L"?");
      VariantClear(&text);
      // The type of each argument is part of the interface: prefix it.
      const VARTYPE vt = V_VT(&params->rgvarg[i]);
      // A short 5 becomes "s:5" and a long 5 "l:5", so an expectation fails if the control sends
      // the right value with the wrong type. Types other than short, long and string get a
      // question mark as their letter.
      e.args.back() = (vt == VT_I2 ? L"s:" : vt == VT_I4 ? L"l:" : vt == VT_BSTR ? L"t:" : L"?:") + e.args.back();
    }
    // Stored before the reaction runs, so a reaction that looks at Events() finds the current
    // event as the last one.
    events.push_back(std::move(e));
    if (reaction) reaction(dispid);
    return S_OK;
  }

 private:
  IID iid_;
  ULONG refs_ = 1;
};

// The container's frame: it keeps the active object that the control names, as a frame does to
// route keys to it.
class TestFrame final : public IOleInPlaceFrame {
 public:
  // Holds the log by reference and writes to it even while being destroyed, so the log must
  // outlive the frame.
  TestFrame(HWND host, SiteLog& log) : host_(host), log_(log) {}
  // Releases the active object if the control has not withdrawn it. This call raises
  // activeObjectCalls once more.
  ~TestFrame() { SetActiveObject(nullptr, nullptr); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceUIWindow) ||
        IsEqualIID(iid, IID_IOleInPlaceFrame)) {
      *object = static_cast<IOleInPlaceFrame*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // owned by the container
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* w) override {
    *w = host_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // The frame offers no room for toolbars; with the refusal in RequestBorderSpace() the control
  // has to do without them.
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* active, LPCOLESTR) override {
    // The new object is referenced before the old one is released. If the same object is named
    // twice and the frame held its last reference, the other order would destroy it in between.
    // Null is valid and withdraws the active object.
    if (active) active->AddRef();
    if (log_.activeObject) log_.activeObject->Release();
    log_.activeObject = active;
    // Counts each call, including those that pass null.
    ++log_.activeObjectCalls;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE means that the key was not used, so the caller goes on handling it.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  HWND host_;
  SiteLog& log_;
  ULONG refs_ = 1;
};

// Plays the container's side towards the control. Four interfaces share one reference count, and
// what the control reports goes into the SiteLog that tests read through TestContainer::Site().
// Some answers are taken from the same log, so a test can steer the site by setting fields there.
class ClientSite final : public IOleClientSite, public IOleInPlaceSite, public IOleControlSite, public IDispatch {
 public:
  ClientSite(HWND host, TestFrame* frame, SiteLog& siteLog) : log(siteLog), host_(host), frame_(frame) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // Each interface is a separate base with its own address, so each id needs its own cast.
    // IUnknown is reached through IOleClientSite whichever interface is asked, as COM compares
    // identity by that pointer.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
      *object = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite))
      *object = static_cast<IOleInPlaceSite*>(this);
    else if (IsEqualIID(iid, IID_IOleControlSite))
      *object = static_cast<IOleControlSite*>(this);
    else if (IsEqualIID(iid, IID_IDispatch))  // the ambient properties
      *object = static_cast<IDispatch*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // owned by the container

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** m) override {
    *m = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override {
    *c = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* w) override {
    *w = log.windowOverride ? log.windowOverride : host_;
    // A test can set windowOverride to make the control believe that it has another parent window.
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
    ++log.inPlaceActivations;
    // Notes whether the control's window already existed when this notice came: the handle if it
    // is a direct child of the host by then, else null. The search is under host_ even when
    // windowOverride is set.
    log.windowAtInPlaceActivation = FindWindowExW(host_, nullptr, L"CorvaneControlWindow", nullptr);
    // Set by the test, so that a site refusing the activation can be played too.
    return log.inPlaceActivateAnswer;
  }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override {
    ++log.uiActivations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    *frame = frame_;
    // The caller receives a reference of its own and releases it when done.
    frame_->AddRef();
    *doc = nullptr;
    // The same 320 by 240 rectangle that TestContainer::DoVerb() passes; keep the two alike, or
    // the control is told two positions.
    SetRect(pos, 10, 10, 330, 250);
    SetRect(clip, 0, 0, 640, 480);
    info->fMDIApp = FALSE;
    info->hwndFrame = host_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override {
    ++log.uiDeactivations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
    ++log.inPlaceDeactivations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleControlSite
  HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** d) override {
    *d = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnFocus(BOOL gained) override {
    // Keeps each notice in order, so a test can see gain and loss as a sequence and not just the
    // last state.
    log.focusNotices.push_back(gained);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }

  // IDispatch: the container's ambient properties (only UserMode is answered).
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    // Any other ambient property is reported as unknown, so the control has to fall back on its
    // own defaults.
    if (dispid != DISPID_AMBIENT_USERMODE || !result) return DISP_E_MEMBERNOTFOUND;
    VariantInit(result);
    V_VT(result) = VT_BOOL;
    // Read at the time of the question, so a test that wants design mode must set userMode before
    // the control asks.
    V_BOOL(result) = log.userMode ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  // Belongs to the TestContainer and is shared with its TestFrame.
  SiteLog& log;

 private:
  HWND host_;
  TestFrame* frame_;
  ULONG refs_ = 1;
};

// Builds the host window, the frame and the site, in that order because each needs the one before.
// The control comes later with Create() or CreateFrom().
TestContainer::TestContainer() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"CorvaneTestContainer";
  // For a second container in the same process this fails because the class exists already. The
  // result is not checked, as the window is then created from the existing class.
  RegisterClassW(&wc);
  // Created without WS_VISIBLE, so a test that needs the control on screen has to show the host
  // itself.
  host_ = CreateWindowW(L"CorvaneTestContainer", L"Container", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 480,
                        nullptr, nullptr, wc.hInstance, nullptr);
  frame_ = new TestFrame(host_, log_);
  site_ = new ClientSite(host_, frame_, log_);
}

// The control goes first because closing it still calls into the site and the frame. Deleting the
// frame releases a remaining active object, and the host window is the last to go.
TestContainer::~TestContainer() {
  Destroy();
  delete sink_;
  delete site_;
  delete frame_;
  if (host_) DestroyWindow(host_);
}

HRESULT TestContainer::Create(const wchar_t* progId, REFIID eventIid) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  if (FAILED(hr)) return hr;
  IOleObject* object = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) return hr;
  // Hands its only reference over; the overload stores it and Destroy() releases it.
  return Create(object, eventIid);
}

// Takes over the caller's reference without adding one, so the caller must not release the object.
HRESULT TestContainer::Create(IOleObject* object, REFIID eventIid) {
  object_ = object;
  return Embed(eventIid);
}

// Creates the control from a given class factory, which needs no registration. The factory remains
// the caller's.
HRESULT TestContainer::CreateFrom(IClassFactory* factory, REFIID eventIid) {
  const HRESULT hr = factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&object_));
  if (FAILED(hr)) return hr;
  return Embed(eventIid);
}

// Brings the object to life in the order a host does: site, initialization, event connection,
// activation. If a step fails, the code is returned and what was obtained so far stays in the
// members until Destroy().
HRESULT TestContainer::Embed(REFIID eventIid) {
  HRESULT hr = S_OK;
  DWORD misc = 0;
  object_->GetMiscStatus(DVASPECT_CONTENT, &misc);
  // A control with this flag wants its site before InitNew(), so that it can already read ambient
  // properties such as UserMode while it initializes.
  if (misc & OLEMISC_SETCLIENTSITEFIRST) object_->SetClientSite(site_);
  IPersistStreamInit* persist = nullptr;
  // Optional: an object without this interface is embedded without being initialized through it.
  if (SUCCEEDED(object_->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) {
    persist->InitNew();
    persist->Release();
  }
  hr = object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_));
  if (FAILED(hr)) return hr;
  // Events(), EventNames() and OnEvent() use the sink without checking it, so they may be called
  // only once embedding has come this far.
  sink_ = new EventSink(eventIid);
  IConnectionPointContainer* points = nullptr;
  hr = object_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points));
  if (FAILED(hr)) return hr;
  hr = points->FindConnectionPoint(eventIid, &point_);
  points->Release();
  if (FAILED(hr)) return hr;
  // Connected before the activation, so events fired while the control activates are recorded too.
  hr = point_->Advise(static_cast<IDispatch*>(sink_), &cookie_);
  if (FAILED(hr)) return hr;
  return DoVerb(OLEIVERB_INPLACEACTIVATE);
}

HRESULT TestContainer::DoVerb(LONG verb) {
  RECT rect = {10, 10, 330, 250};
  return object_->DoVerb(verb, nullptr, site_, 0, host_, &rect);
}

SiteLog& TestContainer::Site() { return log_; }

// Clears each pointer as it goes, so the second call from the destructor does nothing. The sink is
// kept, and its events can still be read afterwards.
void TestContainer::Destroy() {
  if (point_) {
    // Ends the connection before Close(), so events that closing might fire are not delivered to
    // the sink.
    point_->Unadvise(cookie_);
    point_->Release();
    point_ = nullptr;
  }
  if (dispatch_) {
    dispatch_->Release();
    dispatch_ = nullptr;
  }
  if (object_) {
    object_->Close(OLECLOSE_NOSAVE);
    // Makes the control let go of the site, which the destructor deletes without regard to its
    // reference count.
    object_->SetClientSite(nullptr);
    object_->Release();
    object_ = nullptr;
  }
}

// Null when there is no object or it has no in-place interface. IOleInPlaceObject derives from
// IOleWindow, so the pointer can be held as the base type.
HWND TestContainer::ControlWindow() const {
  IOleWindow* window = nullptr;
  HWND handle = nullptr;
  if (object_ && SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&window)))) {
    window->GetWindow(&handle);
    window->Release();
  }
  return handle;
}

// The name is only read; the cast is there because GetIDsOfNames() takes non-const strings.
static HRESULT IdOf(IDispatch* dispatch, const wchar_t* name, DISPID& id) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  return dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
}

// On success the caller owns the result and must clear it. If the name is unknown, the result has
// not even been initialized, so look at the HRESULT first.
HRESULT TestContainer::Get(const wchar_t* name, VARIANT* result) {
  DISPID id;
  HRESULT hr = IdOf(dispatch_, name, id);
  if (FAILED(hr)) return hr;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VariantInit(result);
  return dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
}

HRESULT TestContainer::Put(const wchar_t* name, const VARIANT& value, EXCEPINFO* exception) {
  DISPID id;
  HRESULT hr = IdOf(dispatch_, name, id);
  if (FAILED(hr)) return hr;
  VARIANT arg = value;
  // A property put passes its new value as a named argument with this reserved id;
  // IDispatch::Invoke() requires it.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&arg, &putId, 1, 1};
  return dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, exception,
                           nullptr);
}

HRESULT TestContainer::Call(const wchar_t* name, std::vector<VARIANT> args, VARIANT* result) {
  return CallNamed(name, {}, std::move(args), result);
}

// Without names, the arguments are positional. With names, all of them are taken as named, so args
// and argNames must have the same length and order; mixing the two kinds is not supported.
HRESULT TestContainer::CallNamed(const wchar_t* name, const std::vector<std::wstring>& argNames,
                                 std::vector<VARIANT> args, VARIANT* result) {
  std::vector<LPOLESTR> names{const_cast<LPOLESTR>(name)};
  for (const std::wstring& n : argNames) names.push_back(const_cast<LPOLESTR>(n.c_str()));
  std::vector<DISPID> ids(names.size());
  // Looks up the method and its argument names in one call: ids[0] is the method and ids[1]
  // onwards are the arguments.
  HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), LOCALE_USER_DEFAULT,
                                        ids.data());
  if (FAILED(hr)) return hr;
  // DISPPARAMS wants positional arguments last first, so a, b, c is passed as c, b, a. These are
  // plain copies that share their strings with args.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  std::vector<DISPID> named;
  if (!argNames.empty()) {
    // Named arguments: rgvarg[i] goes with rgdispidNamedArgs[i]; keep the caller's order.
    reversed.assign(args.begin(), args.end());
    named.assign(ids.begin() + 1, ids.end());
  }
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), named.empty() ? nullptr : named.data(),
                       static_cast<UINT>(reversed.size()), static_cast<UINT>(named.size())};
  if (result) VariantInit(result);
  hr = dispatch_->Invoke(ids[0], IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr, nullptr);
  // Frees what the caller handed over, such as a string from TextArg(). Only args is cleared,
  // since clearing the copies as well would free the same strings twice.
  for (VARIANT& v : args) VariantClear(&v);
  return hr;
}

// Failure and a value that is not a string both give the same marker text, which makes a test
// comparison fail visibly instead of crashing.
std::wstring TestContainer::GetText(const wchar_t* name) {
  VARIANT v;
  if (FAILED(Get(name, &v)) || V_VT(&v) != VT_BSTR) return L"<error>";
  std::wstring text(V_BSTR(&v), SysStringLen(V_BSTR(&v)));
  VariantClear(&v);
  return text;
}

long TestContainer::GetNumber(const wchar_t* name) {
  VARIANT v;
  if (FAILED(Get(name, &v))) return kNoNumber;
  VARIANT n;
  VariantInit(&n);
  // Accepts whatever converts to a long. A boolean true arrives as -1, because VARIANT_TRUE is -1.
  const HRESULT converted = VariantChangeType(&n, &v, 0, VT_I4);
  VariantClear(&v);
  return SUCCEEDED(converted) ? V_I4(&n) : kNoNumber;
}

// Events and window messages reach this thread only while it pumps, so tests wait here instead of
// sleeping. The condition is tested before the time, so one that already holds succeeds at once.
// It may run twice per round and must bear repeated calls.
bool TestContainer::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG start = GetTickCount64();
  while (!done()) {
    if (GetTickCount64() - start > timeoutMs) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Sleeps until a message arrives, but 10 ms at most, so that conditions no message announces,
    // such as a freed port, are still noticed.
    if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

std::vector<ReceivedEvent>& TestContainer::Events() { return sink_->events; }

// Replaces the previous reaction; an empty function turns it off. It runs inside the control's own
// call to the sink.
void TestContainer::OnEvent(std::function<void(DISPID)> reaction) { sink_->reaction = std::move(reaction); }

std::vector<std::wstring> TestContainer::EventNames() {
  std::vector<std::wstring> names;
  // Ids start at 1 and the table has an empty entry 0, so the id is the index: 21 gives
  // OnCameraSearched. Ids outside 1 to 30 give a question mark and are not looked up.
  for (const ReceivedEvent& e : sink_->events)
    names.push_back(e.dispid >= 1 && e.dispid <= 30 ? kEventNames[e.dispid] : L"?");
  return names;
}

VARIANT ShortArg(short v) {
  VARIANT a;
  VariantInit(&a);
  V_VT(&a) = VT_I2;
  V_I2(&a) = v;
  return a;
}

VARIANT LongArg(long v) {
  VARIANT a;
  VariantInit(&a);
  V_VT(&a) = VT_I4;
  V_I4(&a) = v;
  return a;
}

VARIANT BoolArg(bool v) {
  VARIANT a;
  VariantInit(&a);
  V_VT(&a) = VT_BOOL;
  V_BOOL(&a) = v ? VARIANT_TRUE : VARIANT_FALSE;
  return a;
}

// Allocates the string. Arguments given to Call() are cleared there after the method has run, but
// Put() works on a copy and frees nothing, so its caller has to clear the value.
VARIANT TextArg(const wchar_t* text) {
  VARIANT a;
  VariantInit(&a);
  V_VT(&a) = VT_BSTR;
  V_BSTR(&a) = SysAllocString(text);
  return a;
}

}  // namespace corvane::test
