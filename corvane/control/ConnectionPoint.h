// The event connection point of the control: sinks that take the event interface as IDispatch.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <vector>

namespace corvane {

class ConnectionPoint : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer* container, REFIID iid) : container_(container), iid_(iid) {}
  ~ConnectionPoint();

  // Calls method `dispid` on every sink; args in natural order (first parameter first).
  void Fire(DISPID dispid, std::vector<VARIANT>& args);
  void DisconnectAll();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

 private:
  struct Sink {
    DWORD cookie;
    IDispatch* sink;
  };
  IConnectionPointContainer* container_;  // owns this object
  IID iid_;
  std::vector<Sink> sinks_;
  DWORD nextCookie_ = 1;
};

}  // namespace corvane
