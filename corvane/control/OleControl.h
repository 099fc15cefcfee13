// A small OLE control framework: the interfaces that a control container needs (embedding,
// in-place activation, drawing, persistence, events, class information, property pages and
// dispatch). A control derives from COleControl and fills in the virtual operations.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>

#include "corvane/control/ConnectionPoint.h"

namespace corvane {

// Unregisters the control window's class; called when the module is unloaded, since a class
// that a DLL registered outlives the DLL otherwise (with a window procedure in unmapped code).
void UnregisterControlWindowClass();

class COleControl : public IOleObject,
                    public IOleInPlaceObject,
                    public IOleInPlaceActiveObject,
                    public IOleControl,
                    public IViewObject2,
                    public IPersistStreamInit,
                    public IPersistPropertyBag,
                    public IPersistStorage,
                    public IConnectionPointContainer,
                    public IProvideClassInfo2,
                    public ISpecifyPropertyPages,
                    public IDispatch {
 public:
  explicit COleControl(REFIID eventInterface);
  virtual ~COleControl();

  HWND ControlWindow() const { return window_; }

  // --- what a control provides -------------------------------------------------------------
  virtual REFCLSID GetClassId() const = 0;
  virtual REFIID GetEventInterfaceId() const = 0;
  // The control's own dispatch interface, answered by QueryInterface like IDispatch.
  virtual REFIID GetDispatchInterfaceId() const = 0;
  // Type information from the control's type library for the caller's locale; not AddRef'ed.
  virtual ITypeInfo* GetTypeInfoOf(REFGUID guid, LCID lcid) = 0;
  virtual UINT GetUserTypeNameId() const = 0;
  virtual DWORD GetMiscStatus() const = 0;
  virtual REFCLSID GetPropertyPageId() const = 0;
  virtual DWORD GetControlVersion() const = 0;
  // Window life: creation returns false to refuse the window.
  virtual bool OnCreateWindow() = 0;
  virtual void OnDestroyWindow() = 0;
  virtual void OnDraw(HDC dc, const RECT& bounds) = 0;
  // Messages that the framework does not handle itself; true when handled.
  virtual bool OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;

  // Fires an event to every connected sink.
  void FireEvent(DISPID dispid, std::vector<VARIANT>& args) { events_.Fire(dispid, args); }

  // Keeps the control alive while the host runs (a host may release it from inside an event).
  // Holds nothing while the control is being destroyed: its window's last messages then arrive
  // with no reference left, and taking one would destroy it twice.
  class LifeHold {
   public:
    explicit LifeHold(COleControl& control) : control_(control.references_ > 0 ? &control : nullptr) {
      if (control_) control_->AddRef();
    }
    ~LifeHold() {
      if (control_) control_->Release();  // may end the control
    }
    LifeHold(const LifeHold&) = delete;
    LifeHold& operator=(const LifeHold&) = delete;

   private:
    COleControl* control_;
  };
  void SetModifiedFlag() { dirty_ = true; }

  // --- IUnknown ----------------------------------------------------------------------------
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // --- IOleObject --------------------------------------------------------------------------
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) override;
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** data) override;
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect) override;
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* name) override;
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* connection) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) override;
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // --- IOleWindow / IOleInPlaceObject / IOleInPlaceActiveObject ------------------------------
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

  // --- IOleControl -------------------------------------------------------------------------
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }  // read when used
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override;

  // --- IViewObject2 ------------------------------------------------------------------------
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds,
                                 LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override;
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** set) override;
  HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) override;

  // --- IPersistStreamInit / IPersistPropertyBag --------------------------------------------
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override;
  HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL clearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT STDMETHODCALLTYPE InitNew() override;
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;

  // --- IPersistStorage: the same data in the storage's "Contents" stream --------------------
  HRESULT STDMETHODCALLTYPE InitNew(IStorage* storage) override;
  HRESULT STDMETHODCALLTYPE Load(IStorage* storage) override;
  HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL sameAsLoad) override;
  HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

  // --- IConnectionPointContainer ------------------------------------------------------------
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  // --- IProvideClassInfo2 ------------------------------------------------------------------
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

  // --- ISpecifyPropertyPages ---------------------------------------------------------------
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

 protected:
  // Window procedure shared by every control window of the module.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void DestroyControlWindow();
  void OpenPropertyPages();
  // The container's ambient UserMode, read through the site's IDispatch: false while the
  // container is in design mode; true when the site does not say.
  bool AmbientUserMode() const;
  // Makes the in-place active control UI active: the site and the frame are told, the control
  // window takes the focus.
  HRESULT UIActivate();

  IOleClientSite* site_ = nullptr;
  IOleInPlaceSite* inPlaceSite_ = nullptr;
  IOleAdviseHolder* adviseHolder_ = nullptr;
  IAdviseSink* viewSink_ = nullptr;
  HWND window_ = nullptr;
  SIZEL extent_ = {5080, 3810};  // HIMETRIC, 192 x 144 pixels at 96 dpi
  bool dirty_ = false;
  int freezeCount_ = 0;

 private:
  HRESULT InPlaceActivate(HWND parentHint, LPCRECT rectHint);
  void ReleaseInPlaceSite();
  void NotifyFocus(BOOL gained);
  IOleInPlaceFrame* frame_ = nullptr;
  IOleInPlaceUIWindow* document_ = nullptr;
  bool uiActive_ = false;
  LONG references_ = 1;
  ConnectionPoint events_;
};

}  // namespace corvane
