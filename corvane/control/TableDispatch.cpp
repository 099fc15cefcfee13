// IDispatch of the control: names through the type library (with the control's own name table
// as fallback), calls through the member table, with automation strings converted to and from
// the local ANSI code page at this boundary.
#include <olectl.h>

#include "corvane/control/ArgumentWipe.h"
#include "corvane/control/CorvaneCtrl.h"
#include "corvane/control/CorvaneIds.h"
#include "corvane/session/LoginCredentials.h"

namespace corvane {

namespace {

// Converts into `out` in place, so that no moved-from copy of the text is left behind.
void ToAnsiInto(BSTR text, std::string& out) {
  out.clear();
  if (!text) return;
  const int length = static_cast<int>(SysStringLen(text));
  const int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, length, &out[0], n, nullptr, nullptr);
}

std::string ToAnsi(BSTR text) {
  std::string out;
  ToAnsiInto(text, out);
  return out;
}

BSTR FromAnsi(const std::string& text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(n));
  if (out && n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out, n);
  return out;
}

VARTYPE VarTypeOf(AutoType type) {
  switch (type) {
    case AutoType::Short: return VT_I2;
    case AutoType::Long: return VT_I4;
    case AutoType::Bool: return VT_BOOL;
    case AutoType::String: return VT_BSTR;
    case AutoType::Void: break;
  }
  return VT_EMPTY;
}

// Converts one argument to the member's parameter type.
HRESULT ToAutoValue(const VARIANT& source, AutoType type, AutoValue& out) {
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = VariantChangeType(&value, const_cast<VARIANT*>(&source), 0, VarTypeOf(type));
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  switch (type) {
    case AutoType::Short: out = AutoValue::Short(V_I2(&value)); break;
    case AutoType::Long: out = AutoValue::Long(V_I4(&value)); break;
    case AutoType::Bool: out = AutoValue::Bool(V_BOOL(&value) != VARIANT_FALSE); break;
    case AutoType::String:
      out.type = AutoType::String;
      out.number = 0;
      ToAnsiInto(V_BSTR(&value), out.text);
      // The converted copy may hold a camera account: wiped before it is freed.
      if (V_BSTR(&value)) WipeBytes(V_BSTR(&value), SysStringByteLen(V_BSTR(&value)));
      break;
    case AutoType::Void: break;
  }
  VariantClear(&value);
  return S_OK;
}

void ToVariant(const AutoValue& value, VARIANT* out) {
  VariantInit(out);
  switch (value.type) {
    case AutoType::Short: V_VT(out) = VT_I2; V_I2(out) = static_cast<SHORT>(value.number); break;
    case AutoType::Long: V_VT(out) = VT_I4; V_I4(out) = value.number; break;
    case AutoType::Bool: V_VT(out) = VT_BOOL; V_BOOL(out) = value.number ? VARIANT_TRUE : VARIANT_FALSE; break;
    case AutoType::String: V_VT(out) = VT_BSTR; V_BSTR(out) = FromAnsi(value.text); break;
    case AutoType::Void: break;
  }
}

}  // namespace

HRESULT CCorvaneCtrl::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT CCorvaneCtrl::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  *info = GetTypeInfoOf(kDiidDCorvane, lcid);
  if (!*info) return TYPE_E_CANTLOADLIBRARY;
  (*info)->AddRef();
  return S_OK;
}

HRESULT CCorvaneCtrl::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids || count == 0) return E_INVALIDARG;
  if (ITypeInfo* info = GetTypeInfoOf(kDiidDCorvane, lcid)) {
    if (SUCCEEDED(info->GetIDsOfNames(names, count, ids))) return S_OK;
  }
  // The name table: member names only (it also knows property 99 as FullScreenDisabled).
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  BSTR name = SysAllocString(names[0]);
  const MemberInfo* member = FindMemberByName(ToAnsi(name).c_str());
  SysFreeString(name);
  if (!member) return DISP_E_UNKNOWNNAME;
  ids[0] = member->dispid;
  return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT CCorvaneCtrl::Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* exception, UINT* argError) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const MemberInfo* member = FindMember(dispid);
  if (!member) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (member->kind == MemberKind::Method && !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
    return DISP_E_MEMBERNOTFOUND;
  if (member->kind != MemberKind::Method && !put && !(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)))
    return DISP_E_MEMBERNOTFOUND;

  // Parameter slots in declaration order: named arguments by their position id, then the
  // positional ones (which DISPPARAMS holds last first).
  const std::size_t wanted = put ? 1 : static_cast<std::size_t>(member->kind == MemberKind::Method ? member->paramCount : 0);
  if (params->cArgs != wanted) return DISP_E_BADPARAMCOUNT;
  std::vector<const VARIANT*> slots(wanted, nullptr);
  std::vector<UINT> slotArg(wanted, 0);
  const UINT named = params->cNamedArgs;
  for (UINT i = 0; i < named; ++i) {
    const DISPID id = params->rgdispidNamedArgs[i];
    const std::size_t slot = (put && id == DISPID_PROPERTYPUT) ? 0 : static_cast<std::size_t>(id);
    if (id < 0 && !(put && id == DISPID_PROPERTYPUT)) return DISP_E_PARAMNOTFOUND;
    if (slot >= wanted || slots[slot]) return DISP_E_PARAMNOTFOUND;
    slots[slot] = &params->rgvarg[i];
    slotArg[slot] = i;
  }
  const UINT positional = params->cArgs - named;
  for (UINT p = 0; p < positional; ++p) {
    const UINT argIndex = params->cArgs - 1 - p;
    if (slots[p]) return DISP_E_PARAMNOTFOUND;
    slots[p] = &params->rgvarg[argIndex];
    slotArg[p] = argIndex;
  }

  std::vector<AutoValue> args(wanted);
  struct WipeOnExit {
    std::vector<AutoValue>& args;
    ~WipeOnExit() { WipeTextArguments(args); }
  } wipe{args};
  for (std::size_t i = 0; i < wanted; ++i) {
    const AutoType type = put ? member->type : member->params[i];
    if (!slots[i]) return DISP_E_PARAMNOTOPTIONAL;
    if (FAILED(ToAutoValue(*slots[i], type, args[i]))) {
      if (argError) *argError = slotArg[i];
      return DISP_E_TYPEMISMATCH;
    }
  }

  // Hold the control while a member runs: a modal dialog runs the host's messages, and the host
  // may release the control from there.
  AddRef();
  AutoValue value;
  const InvokeStatus status = core_.Invoke(*member, put, args, value);
  Release();  // may end the control; only locals are used after this
  switch (status) {
    case InvokeStatus::Ok: break;
    case InvokeStatus::SetNotSupported:
      if (exception) {
        ZeroMemory(exception, sizeof *exception);
        exception->scode = CTL_E_SETNOTSUPPORTED;
        exception->bstrSource = SysAllocString(L"Corvane");
        exception->bstrDescription = SysAllocString(L"Set not supported.");
      }
      return DISP_E_EXCEPTION;
    case InvokeStatus::BadParamCount: return DISP_E_BADPARAMCOUNT;
    case InvokeStatus::UnknownMember: return DISP_E_MEMBERNOTFOUND;
  }
  if (result) ToVariant(value, result);
  return S_OK;
}

}  // namespace corvane
