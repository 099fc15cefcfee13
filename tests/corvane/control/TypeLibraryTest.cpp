// The type library embedded in Corvane.ocx against the control's own member table: every
// property and method with its dispatch id, name, types and parameter names; the 30 events; the
// library's and interfaces' identities.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "corvane/control/CorvaneIds.h"
#include "corvane/control/MemberTable.h"
#include "tests/corvane/control/OcxModule.h"

namespace corvane::test {
namespace {

// Each test gets its own copy of the library from the fixture, looks up one type by GUID through
// Info and reads what that type declares. The two interface tests first copy names and types out
// of the borrowed descriptors into maps keyed by dispatch id, then walk the control's table and
// look up each entry by its id. VarTypeOf and Narrow bring the two sides to comparable values.
// Descriptors go back to the type info that lent them, and the strings and interface pointers are
// freed separately.
VARTYPE VarTypeOf(AutoType type) {
  switch (type) {
    case AutoType::Short: return VT_I2;
    case AutoType::Long: return VT_I4;
    case AutoType::Bool: return VT_BOOL;
    case AutoType::String: return VT_BSTR;
    case AutoType::Void: return VT_VOID;
  }
  return VT_EMPTY;
}

// Keeps only the low byte of each UTF-16 unit, so text survives unchanged only up to U+00FF. A
// null BSTR gives an empty string, and the caller still has to free the BSTR.
std::string Narrow(BSTR text) {
  std::string out;
  for (UINT i = 0; text && i < SysStringLen(text); ++i) out.push_back(static_cast<char>(text[i]));
  return out;
}

class TypeLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // REGKIND_NONE loads the library without registering it. If loading fails, the test body is
    // skipped but TearDown still runs, hence its null check.
    ASSERT_EQ(LoadTypeLibEx(OcxPath().c_str(), REGKIND_NONE, &library), S_OK);
  }
  void TearDown() override {
    if (library) library->Release();
  }
  // The caller owns the returned reference and must release it. A failed lookup is recorded
  // without ending the test, and the result is then null.
  ITypeInfo* Info(REFGUID guid) {
    ITypeInfo* info = nullptr;
    EXPECT_EQ(library->GetTypeInfoOfGuid(guid, &info), S_OK);
    return info;
  }
  ITypeLib* library = nullptr;
};

TEST_F(TypeLibrary, LibraryIdentity) {
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, kTypeLibId));
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  EXPECT_EQ(attr->lcid, 0x409u);
  EXPECT_TRUE(attr->wLibFlags & LIBFLAG_FCONTROL);
  library->ReleaseTLibAttr(attr);
  BSTR name = nullptr, doc = nullptr, help = nullptr;
  // Index -1 asks for the documentation of the library itself instead of one of its types.
  ASSERT_EQ(library->GetDocumentation(-1, &name, &doc, nullptr, &help), S_OK);
  EXPECT_EQ(Narrow(name), "CORVANELib");
  EXPECT_EQ(Narrow(doc), "Corvane ActiveX Control module");
  EXPECT_EQ(Narrow(help), "Corvane.hlp");
  SysFreeString(name);
  SysFreeString(doc);
  SysFreeString(help);

  ITypeInfo* coclass = Info(kClsidCorvaneCtrl);
  TYPEATTR* type = nullptr;
  coclass->GetTypeAttr(&type);
  EXPECT_TRUE(type->wTypeFlags & TYPEFLAG_FCONTROL);
  EXPECT_TRUE(type->wTypeFlags & TYPEFLAG_FCANCREATE);
  ASSERT_EQ(type->cImplTypes, 2);
  coclass->ReleaseTypeAttr(type);
  // The order of the two interfaces is left open: the source flag decides which GUID is expected.
  // Flags of 3 (default 1 plus source 2) call for the event interface, flags of 1 for the dispatch
  // interface.
  for (UINT i = 0; i < 2; ++i) {
    INT flags = 0;
    coclass->GetImplTypeFlags(i, &flags);
    HREFTYPE ref;
    coclass->GetRefTypeOfImplType(i, &ref);
    ITypeInfo* implemented = nullptr;
    coclass->GetRefTypeInfo(ref, &implemented);
    TYPEATTR* ia = nullptr;
    implemented->GetTypeAttr(&ia);
    EXPECT_TRUE(flags & IMPLTYPEFLAG_FDEFAULT);
    EXPECT_TRUE(IsEqualGUID(ia->guid, (flags & IMPLTYPEFLAG_FSOURCE) ? kDiidDCorvaneEvents : kDiidDCorvane));
    implemented->ReleaseTypeAttr(ia);
    implemented->Release();
  }
  coclass->Release();
}

TEST_F(TypeLibrary, DispatchInterfaceMatchesTheMemberTable) {
  ITypeInfo* info = Info(kDiidDCorvane);
  ASSERT_NE(info, nullptr);
  TYPEATTR* attr = nullptr;
  info->GetTypeAttr(&attr);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FHIDDEN);
  // Copied out because attr must not be read once it has been released.
  const UINT vars = attr->cVars, funcs = attr->cFuncs;
  info->ReleaseTypeAttr(attr);

  std::map<int, std::pair<std::string, VARTYPE>> properties;
  for (UINT i = 0; i < vars; ++i) {
    VARDESC* var = nullptr;
    info->GetVarDesc(i, &var);
    BSTR name = nullptr;
    info->GetDocumentation(var->memid, &name, nullptr, nullptr, nullptr);
    properties[var->memid] = {Narrow(name), var->elemdescVar.tdesc.vt};
    SysFreeString(name);
    info->ReleaseVarDesc(var);
  }
  std::map<int, std::vector<std::string>> methods;  // name, then parameter names
  std::map<int, std::vector<VARTYPE>> methodTypes;  // result, then parameter types
  for (UINT i = 0; i < funcs; ++i) {
    FUNCDESC* func = nullptr;
    info->GetFuncDesc(i, &func);
    // 101 to 172 is 72 ids, the number of methods expected below; functions with other ids enter
    // neither map.
    if (func->memid >= 101 && func->memid <= 172) {
      BSTR names[8] = {};
      UINT count = 0;
      // GetNames puts the method's own name first and its parameters after it, the order in which
      // the expected list is built.
      info->GetNames(func->memid, names, 8, &count);
      for (UINT n = 0; n < count; ++n) {
        methods[func->memid].push_back(Narrow(names[n]));
        SysFreeString(names[n]);
      }
      // The result type leads, so a Short method with one String parameter gives {VT_I2, VT_BSTR}.
      methodTypes[func->memid].push_back(func->elemdescFunc.tdesc.vt);
      for (SHORT p = 0; p < func->cParams; ++p) methodTypes[func->memid].push_back(func->lprgelemdescParam[p].tdesc.vt);
    }
    info->ReleaseFuncDesc(func);
  }
  EXPECT_EQ(properties.size(), 100u);
  EXPECT_EQ(methods.size(), 72u);

  std::size_t count = 0;
  const MemberInfo* members = AllMembers(count);
  for (std::size_t i = 0; i < count; ++i) {
    const MemberInfo& m = members[i];
    if (m.kind != MemberKind::Method) {
      // Indexing with an id the library lacks inserts an empty entry, so a missing member shows up
      // as a mismatch. The size checks have to come before this loop for that reason.
      EXPECT_EQ(properties[m.dispid].first, m.name) << m.dispid;
      EXPECT_EQ(properties[m.dispid].second, VarTypeOf(m.type)) << m.name;
      continue;
    }
    std::vector<std::string> names{m.name};
    std::vector<VARTYPE> types{VarTypeOf(m.type)};
    for (int p = 0; p < m.paramCount; ++p) {
      names.push_back(m.paramNames[p]);
      types.push_back(VarTypeOf(m.params[p]));
    }
    EXPECT_EQ(methods[m.dispid], names) << m.name;
    EXPECT_EQ(methodTypes[m.dispid], types) << m.name;
  }
  info->Release();
}

TEST_F(TypeLibrary, EventInterfaceMatchesTheEventTable) {
  ITypeInfo* info = Info(kDiidDCorvaneEvents);
  ASSERT_NE(info, nullptr);
  std::size_t count = 0;
  const EventInfo* events = AllEvents(count);
  std::map<int, std::vector<std::string>> declared;
  TYPEATTR* attr = nullptr;
  info->GetTypeAttr(&attr);
  const UINT funcs = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < funcs; ++i) {
    FUNCDESC* func = nullptr;
    info->GetFuncDesc(i, &func);
    if (func->memid >= 1 && func->memid <= 30) {
      BSTR names[8] = {};
      UINT n = 0;
      info->GetNames(func->memid, names, 8, &n);
      for (UINT k = 0; k < n; ++k) {
        declared[func->memid].push_back(Narrow(names[k]));
        SysFreeString(names[k]);
      }
    }
    info->ReleaseFuncDesc(func);
  }
  ASSERT_EQ(declared.size(), 30u);
  for (std::size_t i = 0; i < count; ++i) {
    // Events are compared by name and parameter names only, not by parameter types.
    std::vector<std::string> expected{events[i].name};
    for (int p = 0; p < events[i].paramCount; ++p) expected.push_back(events[i].paramNames[p]);
    EXPECT_EQ(declared[events[i].dispid], expected);
  }
  info->Release();
}

}  // namespace
}  // namespace corvane::test
