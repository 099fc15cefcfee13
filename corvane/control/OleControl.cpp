// Embedding, in-place activation, drawing and class information of the control framework.
#include "corvane/core/StageClock.h"
#include "corvane/control/OleControl.h"

#include <olectl.h>

#include "corvane/control/Module.h"

namespace corvane {

namespace {

constexpr wchar_t kWindowClass[] = L"CorvaneControlWindow";

// Registers the window class on first use; later activations find it through GetClassInfoExW and
// return early. CS_DBLCLKS is what makes Windows send double-click messages to the control.
void RegisterWindowClassOnce(WNDPROC procedure) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(ModuleInstance(), kWindowClass, &wc)) return;
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = procedure;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);
}

}  // namespace

// The class points at a window procedure inside this module, so it must not outlive the code.
// Windows refuses the call while a window of the class still exists.
void UnregisterControlWindowClass() { UnregisterClassW(kWindowClass, ModuleInstance()); }

namespace {

// Converts in place from pixels to HIMETRIC, the 0.01 mm unit OLE uses for extents, at 2540 units
// per inch. At 96 dpi, 192 x 144 pixels become 5080 x 3810. Without a device context, or with a
// reported dpi of 0, 96 is assumed.
void PixelsToHimetric(HWND window, SIZEL& size) {
  HDC dc = GetDC(window);
  const int dpiX = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  const int dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(window, dc);
  size.cx = MulDiv(size.cx, 2540, dpiX ? dpiX : 96);
  size.cy = MulDiv(size.cy, 2540, dpiY ? dpiY : 96);
}

}  // namespace

COleControl::COleControl(REFIID eventInterface)
    : events_(static_cast<IConnectionPointContainer*>(this), eventInterface) {
  // Holds the module in memory for the object's lifetime; the destructor gives this back as its
  // last statement.
  ModuleAddRef();
}

COleControl::~COleControl() {
  DestroyControlWindow();
  if (adviseHolder_) adviseHolder_->Release();
  if (viewSink_) viewSink_->Release();
  ReleaseInPlaceSite();
  if (site_) site_->Release();
  ModuleRelease();
}

HRESULT COleControl::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The object has several COM bases, each with its own vtable pointer, so each answer needs its
  // own cast. IUnknown is always answered through IOleObject, because COM compares that pointer to
  // tell whether two interfaces belong to one object.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleObject))
    *object = static_cast<IOleObject*>(this);
  else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceObject))
    *object = static_cast<IOleInPlaceObject*>(this);
  else if (IsEqualIID(iid, IID_IOleInPlaceActiveObject))
    *object = static_cast<IOleInPlaceActiveObject*>(this);
  else if (IsEqualIID(iid, IID_IOleControl))
    *object = static_cast<IOleControl*>(this);
  else if (IsEqualIID(iid, IID_IViewObject) || IsEqualIID(iid, IID_IViewObject2))
    *object = static_cast<IViewObject2*>(this);
  else if (IsEqualIID(iid, IID_IPersistStreamInit) || IsEqualIID(iid, IID_IPersist))
    *object = static_cast<IPersistStreamInit*>(this);
  else if (IsEqualIID(iid, IID_IPersistPropertyBag))
    *object = static_cast<IPersistPropertyBag*>(this);
  else if (IsEqualIID(iid, IID_IPersistStorage))
    *object = static_cast<IPersistStorage*>(this);
  else if (IsEqualIID(iid, IID_IConnectionPointContainer))
    *object = static_cast<IConnectionPointContainer*>(this);
  else if (IsEqualIID(iid, IID_IProvideClassInfo) || IsEqualIID(iid, IID_IProvideClassInfo2))
    *object = static_cast<IProvideClassInfo2*>(this);
  else if (IsEqualIID(iid, IID_ISpecifyPropertyPages))
    *object = static_cast<ISpecifyPropertyPages*>(this);
  else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, GetDispatchInterfaceId()))
    *object = static_cast<IDispatch*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG COleControl::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG COleControl::Release() {
  // The count left is kept in a local because the member is gone once the object deletes itself.
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// --- IOleObject ------------------------------------------------------------------------------

HRESULT COleControl::SetClientSite(IOleClientSite* site) {
  // The new site is referenced before the old one is released, so setting the same site again
  // cannot drop its last reference in between. A null site just clears the old one.
  if (site) site->AddRef();
  if (site_) site_->Release();
  site_ = site;
  return S_OK;
}

HRESULT COleControl::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = site_;
  if (site_) site_->AddRef();
  return S_OK;
}

HRESULT COleControl::Close(DWORD) {
  // The window goes first and the event sinks after it, so the sinks are still connected while the
  // window is being destroyed.
  InPlaceDeactivate();
  events_.DisconnectAll();
  return S_OK;
}

HRESULT COleControl::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT COleControl::GetClipboardData(DWORD, IDataObject** data) {
  if (data) *data = nullptr;
  return E_NOTIMPL;
}

HRESULT COleControl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect) {
  // A site passed with the verb is adopted only when none was set before; an existing one stays in
  // use.
  if (site && !site_) SetClientSite(site);
  switch (verb) {
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
      return InPlaceActivate(parent, rect);
    case OLEIVERB_PRIMARY:
    case OLEIVERB_UIACTIVATE: {
      const HRESULT hr = InPlaceActivate(parent, rect);
      return FAILED(hr) ? hr : UIActivate();
    }
    case OLEIVERB_HIDE:
      // Hiding keeps the window and the in-place state, so a later show verb only has to make the
      // same window visible again.
      if (window_) ShowWindow(window_, SW_HIDE);
      return S_OK;
    case OLEIVERB_PROPERTIES:
      OpenPropertyPages();
      return S_OK;
    default:
      // Negative verbs are OLE's predefined ones, and those not handled above are refused with
      // E_NOTIMPL. An unknown positive verb, such as 3, gets OLEOBJ_S_INVALIDVERB, which is a
      // success code.
      return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
  }
}

HRESULT COleControl::EnumVerbs(IEnumOLEVERB** verbs) {
  // The verb list comes from the class's registry entries, so it depends on what registration
  // wrote there and not on the cases in DoVerb.
  return OleRegEnumVerbs(GetClassId(), verbs);
}

HRESULT COleControl::GetUserClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = GetClassId();
  return S_OK;
}

HRESULT COleControl::GetUserType(DWORD, LPOLESTR* name) {
  if (!name) return E_POINTER;
  const std::wstring text = ModuleString(GetUserTypeNameId());
  *name = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!*name) return E_OUTOFMEMORY;
  std::wmemcpy(*name, text.c_str(), text.size() + 1);
  return S_OK;
}

// Only records the size the container wants, in HIMETRIC. The window itself is moved and sized by
// SetObjectRects.
HRESULT COleControl::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  extent_ = *size;
  return S_OK;
}

HRESULT COleControl::GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  *size = extent_;
  return S_OK;
}

HRESULT COleControl::Advise(IAdviseSink* sink, DWORD* connection) {
  // The advise holder is created on the first Advise, so Unadvise and EnumAdvise have to cope with
  // there being none.
  if (!adviseHolder_ && FAILED(CreateOleAdviseHolder(&adviseHolder_))) return E_OUTOFMEMORY;
  return adviseHolder_->Advise(sink, connection);
}

HRESULT COleControl::Unadvise(DWORD connection) {
  return adviseHolder_ ? adviseHolder_->Unadvise(connection) : OLE_E_NOCONNECTION;
}

HRESULT COleControl::EnumAdvise(IEnumSTATDATA** advise) {
  if (!advise) return E_POINTER;
  *advise = nullptr;
  return adviseHolder_ ? adviseHolder_->EnumAdvise(advise) : E_FAIL;
}

HRESULT COleControl::GetMiscStatus(DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = GetMiscStatus();
  return S_OK;
}

// --- in-place activation -----------------------------------------------------------------------

HRESULT COleControl::InPlaceActivate(HWND parentHint, LPCRECT rectHint) {
  // A window that already exists means activation is done, so the site is neither asked nor
  // notified a second time.
  if (window_) {
    ShowWindow(window_, SW_SHOW);
    return S_OK;
  }
  if (!site_) return E_UNEXPECTED;
  // A site without in-place support is tolerated: activation then relies on the caller's parent
  // window and rectangle alone.
  if (!inPlaceSite_ &&
      FAILED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite_))))
    inPlaceSite_ = nullptr;
  HWND parent = parentHint;
  // These 192 x 144 pixels are a fallback for a caller that gives no rectangle; a successful
  // GetWindowContext below overwrites the position.
  RECT position = rectHint ? *rectHint : RECT{0, 0, 192, 144};
  if (inPlaceSite_) {
    if (inPlaceSite_->CanInPlaceActivate() != S_OK) {
      ReleaseInPlaceSite();
      return E_FAIL;
    }
    // The site's own window takes precedence over the caller's hint.
    inPlaceSite_->GetWindow(&parent);
    RECT clip = {};
    OLEINPLACEFRAMEINFO info = {};
    info.cb = sizeof info;
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    if (SUCCEEDED(inPlaceSite_->GetWindowContext(&frame, &document, &position, &clip, &info))) {
      // GetWindowContext hands over references to the frame and document, kept for UIActivate and
      // given back in ReleaseInPlaceSite. Either pointer may be null.
      frame_ = frame;
      document_ = document;
    }
  }
  if (!parent) {
    ReleaseInPlaceSite();
    return E_FAIL;
  }
  RegisterWindowClassOnce(&COleControl::WindowProc);
  // The control object is handed to WM_CREATE through the creation parameter. WM_NCCREATE stores
  // the window in window_; a refused WM_CREATE leaves none.
  HWND window = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, position.left,
                                position.top, position.right - position.left, position.bottom - position.top,
                                parent, nullptr, ModuleInstance(), this);
  if (!window) {
    // Nothing was told to the site: only let go of what activation took from it.
    ReleaseInPlaceSite();
    return E_FAIL;
  }
  // The site learns of the activation once the window exists (it may ask for it at once).
  if (inPlaceSite_) {
    const HRESULT hr = inPlaceSite_->OnInPlaceActivate();
    // The site refused after the window was made, so the window is destroyed again and the site's
    // error is passed on.
    if (FAILED(hr)) {
      DestroyControlWindow();
      ReleaseInPlaceSite();
      return hr;
    }
  }
  return S_OK;
}

// Makes the control the container's active object and gives it the keyboard focus. It needs an
// existing window, so DoVerb activates in place first. The site is told only on the change to UI
// active, while the focus is put right on each call.
HRESULT COleControl::UIActivate() {
  if (!window_) return E_UNEXPECTED;
  if (!uiActive_) {
    if (inPlaceSite_) {
      const HRESULT hr = inPlaceSite_->OnUIActivate();
      // On a refusal the flag is still false, so a later click or verb tries again.
      if (FAILED(hr)) return hr;
    }
    uiActive_ = true;
    // The frame and document route keys to the active object's TranslateAccelerator.
    IOleInPlaceActiveObject* active = static_cast<IOleInPlaceActiveObject*>(this);
    const std::wstring name = ModuleString(GetUserTypeNameId());
    if (frame_) frame_->SetActiveObject(active, name.c_str());
    if (document_) document_->SetActiveObject(active, name.c_str());
  }
  // Skipping SetFocus when the window already has it avoids needless focus work.
  if (GetFocus() != window_) SetFocus(window_);
  return S_OK;
}

// Gives back the frame, document and in-place site together and clears the pointers, so calling it
// twice, or before any activation, does no harm.
void COleControl::ReleaseInPlaceSite() {
  if (frame_) frame_->Release();
  if (document_) document_->Release();
  if (inPlaceSite_) inPlaceSite_->Release();
  frame_ = nullptr;
  document_ = nullptr;
  inPlaceSite_ = nullptr;
}

// The control site is queried afresh for each change of focus and released at once; a container
// without IOleControlSite is simply not told.
void COleControl::NotifyFocus(BOOL gained) {
  IOleControlSite* controlSite = nullptr;
  if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleControlSite, reinterpret_cast<void**>(&controlSite)))) {
    controlSite->OnFocus(gained);
    controlSite->Release();
  }
}

// Asks the container through its ambient property whether the control is running or being
// designed. It answers true when there is no site, no IDispatch, or no value convertible to a
// Boolean, so a plain host gets a working control.
bool COleControl::AmbientUserMode() const {
  IDispatch* ambient = nullptr;
  if (!site_ || FAILED(site_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient)))) return true;
  VARIANT value;
  VariantInit(&value);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  bool userMode = true;
  if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                &value, nullptr, nullptr)) &&
      SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BOOL)))
    userMode = V_BOOL(&value) != VARIANT_FALSE;
  VariantClear(&value);
  ambient->Release();
  return userMode;
}

HRESULT COleControl::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = window_;
  return window_ ? S_OK : E_FAIL;
}

// Undoes activation in reverse: UI state, window, notice to the site, and last the site's
// references, which the earlier steps still use. Without a window there is nothing to undo.
HRESULT COleControl::InPlaceDeactivate() {
  if (!window_) return S_OK;
  UIDeactivate();
  DestroyControlWindow();
  if (inPlaceSite_) inPlaceSite_->OnInPlaceDeactivate();
  ReleaseInPlaceSite();
  return S_OK;
}

HRESULT COleControl::UIDeactivate() {
  if (!uiActive_) return S_OK;
  // Cleared before the container is called, so a nested UIDeactivate from one of these calls
  // returns at once.
  uiActive_ = false;
  if (frame_) frame_->SetActiveObject(nullptr, nullptr);
  if (document_) document_->SetActiveObject(nullptr, nullptr);
  if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
  return S_OK;
}

// The clipping rectangle is ignored. The position is given as edges, so width is right minus left:
// edges 10 and 202 give 192. Without a window the rectangle is not kept; activation asks the site
// for it.
HRESULT COleControl::SetObjectRects(LPCRECT position, LPCRECT) {
  if (!position) return E_POINTER;
  if (window_)
    MoveWindow(window_, position->left, position->top, position->right - position->left,
               position->bottom - position->top, TRUE);
  return S_OK;
}

void COleControl::DestroyControlWindow() {
  // DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so OnDestroyWindow has run
  // by the next line.
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
}

// Finds the control object through the window's user data and routes messages to it. Mouse
// messages pass the design-mode check first, then the framework handles its own messages, and the
// rest go to OnWindowMessage, with DefWindowProcW for what that leaves.
LRESULT CALLBACK COleControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<COleControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    self = static_cast<COleControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  // No object is attached before WM_NCCREATE or after WM_NCDESTROY; such messages get the default
  // handling.
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    // In a container's design mode the mouse belongs to the container (selecting, placing):
    // the control neither activates nor reacts to it.
    if (!self->AmbientUserMode()) return DefWindowProcW(window, message, wParam, lParam);
    // A click makes the control UI active, so that the container hands it the keys.
    if ((message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) && !self->uiActive_)
      self->UIActivate();
  }
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The break lets focus messages go on to OnWindowMessage after the container was told.
      self->NotifyFocus(message == WM_SETFOCUS);
      break;
    case WM_CREATE:
      // Returning -1 makes CreateWindowExW destroy the window and return null, which
      // InPlaceActivate reports as E_FAIL.
      return self->OnCreateWindow() ? 0 : -1;
    case WM_DESTROY:
      self->OnDestroyWindow();
      return 0;
    case WM_NCDESTROY:
      // This is the window's last message. Clearing both links here also covers a window destroyed
      // along with its parent, where DestroyControlWindow was never called.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      if (self->window_ == window) self->window_ = nullptr;
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_PAINT: {
      CORVANE_STAGE(kWindowPaint);
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region; without it Windows would keep sending
      // WM_PAINT.
      HDC dc = BeginPaint(window, &ps);
      RECT bounds;
      GetClientRect(window, &bounds);
      self->OnDraw(dc, bounds);
      EndPaint(window, &ps);
      return 0;
    }
    default:
      break;
  }
  LRESULT result = 0;
  if (self->OnWindowMessage(message, wParam, lParam, result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

// --- IOleControl ---------------------------------------------------------------------------------

HRESULT COleControl::GetControlInfo(CONTROLINFO* info) {
  if (!info) return E_POINTER;
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

HRESULT COleControl::FreezeEvents(BOOL freeze) {
  // Freezes nest: two TRUE calls need two FALSE calls. A surplus FALSE is clamped to 0, so it
  // cannot cancel a later freeze.
  freezeCount_ += freeze ? 1 : -1;
  if (freezeCount_ < 0) freezeCount_ = 0;
  return S_OK;
}

// --- IViewObject2 ----------------------------------------------------------------------------------

HRESULT COleControl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                          BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!dc) return E_INVALIDARG;
  // The container's bounds win; without them the window's client area is used, and with no window
  // either, the rectangle stays empty. OnDraw is the same routine that WM_PAINT uses.
  RECT rect = {0, 0, 0, 0};
  if (bounds) rect = {bounds->left, bounds->top, bounds->right, bounds->bottom};
  else if (window_) GetClientRect(window_, &rect);
  OnDraw(dc, rect);
  return S_OK;
}

HRESULT COleControl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** set) {
  if (set) *set = nullptr;
  return S_FALSE;
}

HRESULT COleControl::SetAdvise(DWORD, DWORD, IAdviseSink* sink) {
  // As in SetClientSite, the reference to the new sink is taken before the old one is dropped.
  // Only one view sink is held, and null removes it.
  if (sink) sink->AddRef();
  if (viewSink_) viewSink_->Release();
  viewSink_ = sink;
  return S_OK;
}

HRESULT COleControl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  if (aspects) *aspects = DVASPECT_CONTENT;
  if (flags) *flags = 0;
  if (sink) {
    *sink = viewSink_;
    if (viewSink_) viewSink_->AddRef();
  }
  return S_OK;
}

HRESULT COleControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  return GetExtent(aspect, size);
}

// --- IConnectionPointContainer --------------------------------------------------------------------

namespace {

// Enumerates the control's one connection point.
class SinglePointEnumerator final : public IEnumConnectionPoints {
 public:
  SinglePointEnumerator(IConnectionPoint* point, ULONG position) : point_(point), position_(position) {
    // Holds the connection point for the enumerator's lifetime; the destructor releases it.
    point_->AddRef();
  }
  virtual ~SinglePointEnumerator() { point_->Release(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumConnectionPoints)) {
      *object = static_cast<IEnumConnectionPoints*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override {
    if (!points) return E_POINTER;
    ULONG n = 0;
    // Position 0 means the point is still to come and 1 means the end. Next with a count of 3 at
    // the start returns one point and S_FALSE, and a second call returns none.
    if (count > 0 && position_ == 0) {
      points[0] = point_;
      point_->AddRef();
      position_ = 1;
      n = 1;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    if (count == 0) return S_OK;
    // Only skipping exactly one from the start is a full success; skipping 2 also moves to the end
    // but reports S_FALSE.
    const bool skipped = position_ == 0 && count == 1;
    position_ = 1;
    return skipped ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** copy) override {
    if (!copy) return E_POINTER;
    *copy = new SinglePointEnumerator(point_, position_);
    return S_OK;
  }

 private:
  IConnectionPoint* point_;
  ULONG position_;
  LONG references_ = 1;
};

}  // namespace

HRESULT COleControl::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (!points) return E_POINTER;
  *points = new SinglePointEnumerator(&events_, 0);
  return S_OK;
}

HRESULT COleControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  // Only the event interface's own id is accepted; other ids get the standard "no connection"
  // error with the output left null.
  if (!IsEqualIID(iid, GetEventInterfaceId())) return CONNECT_E_NOCONNECTION;
  *point = &events_;
  events_.AddRef();
  return S_OK;
}

// --- IProvideClassInfo2 ------------------------------------------------------------------------------

HRESULT COleControl::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = GetTypeInfoOf(GetClassId(), GetUserDefaultLCID());
  if (!*info) return E_FAIL;
  (*info)->AddRef();
  return S_OK;
}

HRESULT COleControl::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  // The default event interface is the only kind of GUID defined for this call, so other kinds are
  // refused.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *guid = GetEventInterfaceId();
  return S_OK;
}

// --- ISpecifyPropertyPages ----------------------------------------------------------------------------

HRESULT COleControl::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  pages->cElems = 1;
  // The caller frees the array with CoTaskMemFree. On failure the count goes back to 0, so that
  // nobody reads a missing element.
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) {
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  pages->pElems[0] = GetPropertyPageId();
  return S_OK;
}

void COleControl::OpenPropertyPages() {
  IUnknown* self = static_cast<IOleObject*>(this);
  CLSID page = GetPropertyPageId();
  // Shows the single property page for this one object. The call is modal and returns when the
  // user closes the dialog; the control's window, if there is one, is its parent.
  OleCreatePropertyFrame(window_, 0, 0, L"", 1, &self, 1, &page, LOCALE_USER_DEFAULT, 0, nullptr);
}

}  // namespace corvane
