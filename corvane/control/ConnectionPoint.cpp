// Event delivery to the host's sinks, synchronously on the calling (host) thread.
#include "corvane/control/ConnectionPoint.h"

#include <olectl.h>

#include "corvane/control/Module.h"

namespace corvane {

// Keeps the list of event sinks, hands each a cookie, and calls them when an event fires. Advise
// adds a sink and owns one reference to it, which Unadvise or DisconnectAll gives back. Fire and
// EnumConnections both work on copies of the list that hold their own references, so the list may
// change while a copy is in use. The object has no reference count of its own: AddRef and Release
// go to the container.
ConnectionPoint::~ConnectionPoint() { DisconnectAll(); }

// The list is emptied before the first Release, since a sink's Release can run foreign code that
// comes back here; such a call finds no sinks and releases nothing twice.
void ConnectionPoint::DisconnectAll() {
  std::vector<Sink> sinks;
  sinks.swap(sinks_);
  for (Sink& s : sinks) s.sink->Release();
}

void ConnectionPoint::Fire(DISPID dispid, std::vector<VARIANT>& args) {
  // DISPPARAMS takes the arguments last first.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  // There are no named arguments, and an event without arguments passes a null array with count 0.
  // Arguments (a, b) are sent as (b, a).
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                       static_cast<UINT>(reversed.size()), 0};
  // A sink may unadvise itself while it runs: call a copy of the list, each held by a reference.
  std::vector<IDispatch*> sinks;
  for (Sink& s : sinks_) {
    s.sink->AddRef();
    sinks.push_back(s.sink);
  }
  for (IDispatch* sink : sinks) {
    // The result is ignored, so a sink that fails does not keep the event from the later ones. A
    // sink removed by an earlier sink during this event is still called.
    sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    sink->Release();
  }
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// Lifetime follows the container that holds it.
ULONG ConnectionPoint::AddRef() { return container_->AddRef(); }
ULONG ConnectionPoint::Release() { return container_->Release(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = container_;
  container_->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  IDispatch* dispatch = nullptr;
  // The successful query's reference is the one the list keeps. A sink that does not know the
  // event interface's own IID is accepted through plain IDispatch.
  if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&dispatch))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    return CONNECT_E_CANNOTCONNECT;
  *cookie = nextCookie_++;
  sinks_.push_back({*cookie, dispatch});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->cookie == cookie) {
      // The pointer is copied out because erase invalidates the iterator, and Release comes last
      // so that code it runs sees the list already without this sink.
      IDispatch* sink = it->sink;
      sinks_.erase(it);
      sink->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

namespace {

// A snapshot of the connections when the enumerator was made; each sink is held by it. The host
// may keep it after the control is gone, so it holds the module like the control does.
class ConnectionEnumerator final : public IEnumConnections {
 public:
  explicit ConnectionEnumerator(std::vector<CONNECTDATA> connections, std::size_t position = 0)
      : connections_(std::move(connections)), position_(position) {
    ModuleAddRef();
    for (CONNECTDATA& c : connections_) c.pUnk->AddRef();
  }
  ~ConnectionEnumerator() {
    for (CONNECTDATA& c : connections_) c.pUnk->Release();
    ModuleRelease();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumConnections)) {
      *object = static_cast<IEnumConnections*>(this);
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
  HRESULT STDMETHODCALLTYPE Next(ULONG count, CONNECTDATA* out, ULONG* fetched) override {
    // A null fetched is allowed only for a count of at most 1, where the return value alone tells
    // whether an element was delivered.
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count && position_ < connections_.size()) {
      out[n] = connections_[position_++];
      out[n].pUnk->AddRef();  // the caller releases what it was given
      ++n;
    }
    if (fetched) *fetched = n;
    // With three connections, Next(5) from the start delivers 3 and returns S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const std::size_t left = connections_.size() - position_;
    // Clamped to the end: at position 3 of 5, Skip(4) moves to 5 and returns S_FALSE.
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumConnections** copy) override {
    if (!copy) return E_POINTER;
    *copy = new ConnectionEnumerator(connections_, position_);
    return S_OK;
  }

 private:
  std::vector<CONNECTDATA> connections_;
  std::size_t position_;
  // Starts at 1, the reference that the creator hands to its caller.
  LONG references_ = 1;
};

}  // namespace

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  std::vector<CONNECTDATA> snapshot;
  // No AddRef here: the enumerator's constructor takes the references.
  for (const Sink& s : sinks_) snapshot.push_back({s.sink, s.cookie});
  *connections = new ConnectionEnumerator(std::move(snapshot));
  return S_OK;
}

}  // namespace corvane
