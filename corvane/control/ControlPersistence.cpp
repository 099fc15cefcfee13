// Persistence of the control framework. The control stores only its version; the framework adds
// the control's extent. No automation property is saved or loaded.
#include "corvane/control/OleControl.h"

namespace corvane {

namespace {

// Saves and restores the control's extent through a stream, a property bag or a storage. The
// stream form is three DWORDs in fixed order: version, width, height; the storage form wraps the
// same data in one named stream. The property bag stores named values instead, and each may be
// missing on load. A successful load clears the dirty flag.
HRESULT ReadDword(IStream* stream, DWORD& value) {
  ULONG read = 0;
  const HRESULT hr = stream->Read(&value, sizeof value, &read);
  if (FAILED(hr)) return hr;
  return read == sizeof value ? S_OK : E_FAIL;
}

// A write that succeeds but takes fewer than four bytes is reported as a full medium.
HRESULT WriteDword(IStream* stream, DWORD value) {
  ULONG written = 0;
  const HRESULT hr = stream->Write(&value, sizeof value, &written);
  if (FAILED(hr)) return hr;
  return written == sizeof value ? S_OK : STG_E_MEDIUMFULL;
}

bool ReadBagLong(IPropertyBag* bag, IErrorLog* log, const wchar_t* name, LONG& value) {
  VARIANT v;
  VariantInit(&v);
  // The preset type asks the bag for a long. A bag may still answer with another type, so the
  // value is converted afterwards: the string "120" becomes 120.
  V_VT(&v) = VT_I4;
  if (FAILED(bag->Read(name, &v, log))) return false;
  const bool ok = SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4));
  if (ok) value = V_I4(&v);
  VariantClear(&v);
  return ok;
}

HRESULT WriteBagLong(IPropertyBag* bag, const wchar_t* name, LONG value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return bag->Write(name, &v);
}

}  // namespace

HRESULT COleControl::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = GetClassId();
  return S_OK;
}

HRESULT COleControl::InitNew() {
  dirty_ = false;
  return S_OK;
}

HRESULT COleControl::Load(LPSTREAM stream) {
  if (!stream) return E_POINTER;
  // All three values are read before the extent is touched, so a short stream leaves the old
  // extent in place. The version is read to move past it and is not compared.
  DWORD version = 0, cx = 0, cy = 0;
  HRESULT hr = ReadDword(stream, version);
  if (SUCCEEDED(hr)) hr = ReadDword(stream, cx);
  if (SUCCEEDED(hr)) hr = ReadDword(stream, cy);
  if (FAILED(hr)) return hr;
  extent_.cx = static_cast<LONG>(cx);
  extent_.cy = static_cast<LONG>(cy);
  dirty_ = false;
  return S_OK;
}

HRESULT COleControl::Save(LPSTREAM stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  HRESULT hr = WriteDword(stream, GetControlVersion());
  if (SUCCEEDED(hr)) hr = WriteDword(stream, static_cast<DWORD>(extent_.cx));
  if (SUCCEEDED(hr)) hr = WriteDword(stream, static_cast<DWORD>(extent_.cy));
  if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
  return hr;
}

HRESULT COleControl::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  // Three DWORDs of 4 bytes, 12 in all; this must change together with what Save writes.
  size->QuadPart = 3 * sizeof(DWORD);
  return S_OK;
}

HRESULT COleControl::Load(IPropertyBag* bag, IErrorLog* log) {
  if (!bag) return E_POINTER;
  LONG value = 0;
  // A missing or unconvertible value leaves that side of the extent as it was, and the load still
  // succeeds.
  if (ReadBagLong(bag, log, L"_ExtentX", value)) extent_.cx = value;
  if (ReadBagLong(bag, log, L"_ExtentY", value)) extent_.cy = value;
  dirty_ = false;
  return S_OK;
}

HRESULT COleControl::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) {
  if (!bag) return E_POINTER;
  HRESULT hr = WriteBagLong(bag, L"_Version", static_cast<LONG>(GetControlVersion()));
  if (SUCCEEDED(hr)) hr = WriteBagLong(bag, L"_ExtentX", extent_.cx);
  if (SUCCEEDED(hr)) hr = WriteBagLong(bag, L"_ExtentY", extent_.cy);
  // The flag stays set when any write failed, so the control still counts as unsaved.
  if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
  return hr;
}

namespace {
constexpr wchar_t kContentsStream[] = L"Contents";
}  // namespace

HRESULT COleControl::InitNew(IStorage*) { return InitNew(); }

HRESULT COleControl::Load(IStorage* storage) {
  if (!storage) return E_POINTER;
  IStream* stream = nullptr;
  HRESULT hr = storage->OpenStream(kContentsStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
  if (FAILED(hr)) return hr;
  hr = Load(stream);
  stream->Release();
  return hr;
}

HRESULT COleControl::Save(IStorage* storage, BOOL) {
  if (!storage) return E_POINTER;
  IStream* stream = nullptr;
  // STGM_CREATE replaces a stream left by an earlier save.
  HRESULT hr = storage->CreateStream(kContentsStream, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
  if (FAILED(hr)) return hr;
  hr = Save(stream, TRUE);
  stream->Release();
  return hr;
}

}  // namespace corvane
