// A class factory that makes one kind of object through a creation function.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace corvane {

using CreateObjectFn = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);

class ClassFactory : public IClassFactory {
 public:
  explicit ClassFactory(CreateObjectFn create) : create_(create) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  CreateObjectFn create_;
};

// The module's class-factory lookup over its two classes.
HRESULT GetModuleClassObject(REFCLSID clsid, REFIID iid, void** object);

}  // namespace corvane
