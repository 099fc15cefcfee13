// Late-bound calls on the control's core by member name, as a host makes them through IDispatch.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "corvane/control/CorvaneCore.h"

namespace corvane::test {

// Calls a method or reads a property; the call itself must be accepted.
inline AutoValue Call(CorvaneCore& core, const char* name, std::vector<AutoValue> args = {}) {
  const MemberInfo* m = FindMemberByName(name);
  EXPECT_NE(m, nullptr) << name;
  AutoValue result;
  if (m) EXPECT_EQ(core.Invoke(*m, false, args, result), InvokeStatus::Ok) << name;
  return result;
}

}  // namespace corvane::test
