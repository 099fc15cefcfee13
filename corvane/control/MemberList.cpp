// Writes the control's members as the type library declares them, one line each, for the
// README: the dispatch interface's properties and methods, then the event interface's events.
// The type library declares every property settable; the properties whose set the control refuses
// are marked read-only from the control's member table.
// Usage: corvane_member_list OCX OUTPUT   (Unix paths are taken as drive Z: under Wine)
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

#include "corvane/control/MemberTable.h"

namespace {

// Turns a Unix path into the form Win32 calls expect under Wine: a leading slash gains the drive
// prefix and each forward slash becomes a backslash. "/tmp/a.ocx" becomes "Z:\tmp\a.ocx", while
// the relative "out/a.md" becomes "out\a.md" with no drive.
std::wstring WindowsPath(const wchar_t* path) {
  std::wstring out = path[0] == L'/' ? L"Z:" : L"";
  for (const wchar_t* p = path; *p; ++p) out.push_back(*p == L'/' ? L'\\' : *p);
  return out;
}

// Covers the five variant types that correspond to the AutoType values of the member table;
// another type shows up in the output as "?" instead of stopping the run.
const char* TypeName(VARTYPE vt) {
  switch (vt) {
    case VT_I2: return "short";
    case VT_I4: return "long";
    case VT_BOOL: return "BOOL";
    case VT_BSTR: return "BSTR";
    case VT_VOID: return "void";
    default: return "?";
  }
}

std::string Narrow(BSTR text) {
  std::string out;
  // A BSTR may be null, which yields an empty string. Each UTF-16 unit is cut to one char, so only
  // ASCII names come through unchanged.
  for (UINT i = 0; text && i < SysStringLen(text); ++i) out.push_back(static_cast<char>(text[i]));
  return out;
}

std::string NameOf(ITypeInfo* info, MEMBERID id) {
  BSTR name = nullptr;
  info->GetDocumentation(id, &name, nullptr, nullptr, nullptr);
  std::string out = Narrow(name);
  SysFreeString(name);
  return out;
}

// Writes one type info's variables first and its functions after them. The events flag changes
// only the wording of the function lines, as an event has no result worth listing.
void WriteInterface(ITypeInfo* info, FILE* out, bool events) {
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return;
  for (WORD i = 0; i < attr->cVars; ++i) {
    VARDESC* var = nullptr;
    if (FAILED(info->GetVarDesc(i, &var))) continue;
    // The type library supplies the id and type, and the member table decides read-only; an id the
    // table lacks is listed as settable.
    const corvane::MemberInfo* member = corvane::FindMember(static_cast<int>(var->memid));
    const bool readOnly = member && member->kind == corvane::MemberKind::ReadOnlyProperty;
    std::fprintf(out, "- %ld `%s` %sproperty, %s\n", static_cast<long>(var->memid), NameOf(info, var->memid).c_str(),
                 readOnly ? "read-only " : "", TypeName(var->elemdescVar.tdesc.vt));
    info->ReleaseVarDesc(var);
  }
  for (WORD i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* func = nullptr;
    if (FAILED(info->GetFuncDesc(i, &func))) continue;
    // GetNames puts the function's own name at index 0 and its parameters after it, so eight slots
    // hold a name and up to seven parameters.
    BSTR names[8] = {};
    UINT count = 0;
    info->GetNames(func->memid, names, 8, &count);
    std::string line = Narrow(names[0]) + "(";
    for (SHORT p = 0; p < func->cParams; ++p) {
      if (p) line += ", ";
      line += TypeName(func->lprgelemdescParam[p].tdesc.vt);
      // Parameter p has its name at index p + 1. With a count of 2, parameter 0 is written with
      // its name and parameter 1 with its type alone.
      if (static_cast<UINT>(p + 1) < count) line += " " + Narrow(names[p + 1]);
    }
    line += ")";
    for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
    if (events)
      std::fprintf(out, "- %ld `%s` event\n", static_cast<long>(func->memid), line.c_str());
    else
      std::fprintf(out, "- %ld `%s` method, returns %s\n", static_cast<long>(func->memid), line.c_str(),
                   TypeName(func->elemdescFunc.tdesc.vt));
    info->ReleaseFuncDesc(func);
  }
  info->ReleaseTypeAttr(attr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: corvane_member_list OCX OUTPUT\n");
    return 2;
  }
  ITypeLib* library = nullptr;
  // REGKIND_NONE loads the library without registering it, so running the tool leaves the registry
  // untouched.
  if (FAILED(LoadTypeLibEx(WindowsPath(argv[1]).c_str(), REGKIND_NONE, &library))) {
    std::fprintf(stderr, "no type library in the control\n");
    return 1;
  }
  FILE* out = _wfopen(WindowsPath(argv[2]).c_str(), L"wb");
  if (!out) return 1;
  int found = 0;
  // The outer loop goes over the names, so the dispatch interface is written first whatever order
  // the library stores its types in.
  for (const wchar_t* name : {L"_DCorvane", L"_DCorvaneEvents"}) {
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
      BSTR typeName = nullptr;
      library->GetDocumentation(static_cast<INT>(i), &typeName, nullptr, nullptr, nullptr);
      const bool match = typeName && std::wstring(typeName) == name;
      SysFreeString(typeName);
      ITypeInfo* info = nullptr;
      if (!match || FAILED(library->GetTypeInfo(i, &info))) continue;
      WriteInterface(info, out, std::wstring(name) == L"_DCorvaneEvents");
      info->Release();
      ++found;
    }
  }
  library->Release();
  std::fclose(out);
  // Success needs both interfaces; with only one found the file is still written, but the exit
  // code is 1.
  return found == 2 ? 0 : 1;
}
