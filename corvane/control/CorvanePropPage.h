// CCorvanePropPage: the control's one property page, "General", with no property on it.
#pragma once

#include <windows.h>
#include <ocidl.h>

namespace corvane {

HRESULT CreateCorvanePropPage(IUnknown* outer, REFIID iid, void** object);

}  // namespace corvane
