// The property page: dialog 200 with one static text, caption string 200 ("General"). Nothing on
// it is bound to a property, so applying changes nothing.
#include "corvane/control/CorvanePropPage.h"

#include <string>

#include "corvane/control/Module.h"
#include "corvane/control/resource.h"

namespace corvane {

namespace {

constexpr int kPageWidthUnits = 250;  // the dialog resource's size in dialog units
constexpr int kPageHeightUnits = 62;

// The page's dialog has nothing to exchange: it accepts the default focus and ignores the rest.
INT_PTR CALLBACK PageDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The page's 250 x 62 dialog units in pixels of its dialog font, as the dialog itself maps them.
// The dialog is a child window, so the probe gets a hidden parent of its own. {0, 0} on failure.
SIZE PageSizeInPixels() {
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, ModuleInstance(), nullptr);
  if (!parent) return {0, 0};
  SIZE size = {0, 0};
  HWND probe = CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(IDD_PROPPAGE_CORVANE), parent, PageDialogProc, 0);
  if (probe) {
    RECT units = {0, 0, kPageWidthUnits, kPageHeightUnits};
    // The mapping works in place, and as left and top are 0, right and bottom become the width and
    // height in pixels.
    if (MapDialogRect(probe, &units)) size = {units.right, units.bottom};
  }
  DestroyWindow(parent);  // and the probe with it
  return size;
}

// A reference-counted COM object that owns up to three things: the site, the dialog window and the
// array of objects it was given. The dialog exists only between Activate and Deactivate, and the
// destructor gives back whatever is still held.
class CCorvanePropPage final : public IPropertyPage {
 public:
  CCorvanePropPage() { ModuleAddRef(); }
  virtual ~CCorvanePropPage() {
    if (dialog_) DestroyWindow(dialog_);
    // A count of zero makes SetObjects release the old objects and stop there.
    SetObjects(0, nullptr);
    if (site_) site_->Release();
    ModuleRelease();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPage)) {
      *object = static_cast<IPropertyPage*>(this);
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
    // Returns the local copy, since the object may already be deleted and references_ gone with
    // it.
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override {
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference in between.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL) override {
    // A second Activate without a Deactivate is refused; otherwise the first window's handle would
    // be overwritten and lost.
    if (dialog_) return E_UNEXPECTED;
    dialog_ = CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(IDD_PROPPAGE_CORVANE), parent, PageDialogProc, 0);
    if (!dialog_) return E_FAIL;
    if (rect) Move(rect);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Deactivate() override {
    if (dialog_) DestroyWindow(dialog_);
    // Clearing the handle lets the page be activated again and keeps the destructor from
    // destroying the window twice.
    dialog_ = nullptr;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override {
    if (!info) return E_POINTER;
    const std::wstring title = ModuleString(IDS_CORVANE_PPG_CAPTION);
    info->cb = sizeof *info;
    // The caller frees the title with CoTaskMemFree, so it has to come from the matching
    // allocator. "General" takes 8 wide characters with its terminator, 16 bytes on Windows.
    info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc((title.size() + 1) * sizeof(wchar_t)));
    if (!info->pszTitle) return E_OUTOFMEMORY;
    std::wmemcpy(info->pszTitle, title.c_str(), title.size() + 1);
    const SIZE size = PageSizeInPixels();
    // Zero width is the failure mark of PageSizeInPixels. The title is taken back, so a failed
    // call leaves the caller nothing to free.
    if (size.cx == 0) {
      CoTaskMemFree(info->pszTitle);
      info->pszTitle = nullptr;
      return E_FAIL;
    }
    info->size = size;
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override {
    for (ULONG i = 0; i < objectCount_; ++i) objects_[i]->Release();
    delete[] objects_;
    objects_ = nullptr;
    // Reset before the early return, so an empty call leaves a consistent empty state and a later
    // call releases nothing twice.
    objectCount_ = 0;
    if (count == 0 || !objects) return S_OK;
    objects_ = new IUnknown*[count];
    for (ULONG i = 0; i < count; ++i) {
      objects_[i] = objects[i];
      objects_[i]->AddRef();
    }
    objectCount_ = count;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Show(UINT command) override {
    if (dialog_) ShowWindow(dialog_, command);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override {
    if (!rect) return E_POINTER;
    // MoveWindow wants a width and height, not corners: left 10 and right 260 give a width of 250.
    if (dialog_) MoveWindow(dialog_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
  }
  // S_FALSE means that there are no unsaved changes to apply.
  HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Apply() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
  // S_FALSE says the key was not handled here, which leaves it to the property frame.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  // Starts at one, the creator's own reference.
  LONG references_ = 1;
  IPropertyPageSite* site_ = nullptr;
  HWND dialog_ = nullptr;
  IUnknown** objects_ = nullptr;
  ULONG objectCount_ = 0;
};

}  // namespace

HRESULT CreateCorvanePropPage(IUnknown*, REFIID iid, void** object) {
  auto* page = new CCorvanePropPage();
  const HRESULT hr = page->QueryInterface(iid, object);
  // Drops the creator's reference. After a successful query the count goes from 2 to 1 and the
  // caller owns the page; after a failed one it goes from 1 to 0 and the page is deleted.
  page->Release();
  return hr;
}

}  // namespace corvane
