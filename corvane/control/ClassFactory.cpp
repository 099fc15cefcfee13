// Class factories of the control and of its property page. The factories are static objects;
// their references only count towards the module's unload test.
#include "corvane/control/ClassFactory.h"

#include "corvane/control/CorvaneCtrl.h"
#include "corvane/control/CorvaneIds.h"
#include "corvane/control/CorvanePropPage.h"
#include "corvane/control/Module.h"

namespace corvane {

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The count returned is a constant, as no factory is ever deleted; the real count is the module's.
ULONG ClassFactory::AddRef() {
  ModuleAddRef();
  return 2;
}

ULONG ClassFactory::Release() {
  ModuleRelease();
  return 1;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An outer object is refused here, so create_ is reached only with a null outer.
  if (outer) return CLASS_E_NOAGGREGATION;
  return create_(outer, iid, object);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  // Locks share the count that factory references use, so each lock needs its matching unlock
  // before that count can fall back.
  if (lock) ModuleAddRef();
  else ModuleRelease();
  return S_OK;
}

HRESULT GetModuleClassObject(REFCLSID clsid, REFIID iid, void** object) {
  static ClassFactory controlFactory(&CreateCorvaneCtrl);
  static ClassFactory pageFactory(&CreateCorvanePropPage);
  if (!object) return E_POINTER;
  *object = nullptr;
  // QueryInterface takes the module reference that the caller gives back through Release; an
  // interface the factory lacks yields E_NOINTERFACE, an unknown class CLASS_E_CLASSNOTAVAILABLE.
  if (IsEqualCLSID(clsid, kClsidCorvaneCtrl)) return controlFactory.QueryInterface(iid, object);
  if (IsEqualCLSID(clsid, kClsidCorvanePropPage)) return pageFactory.QueryInterface(iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace corvane
