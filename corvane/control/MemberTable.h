// The automation members (properties 1-100, methods 101-172) and the 30 events of the control,
// as plain data: names, dispatch ids, value types and parameter names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

enum class AutoType : std::uint8_t { Void, Short, Long, Bool, String };
enum class MemberKind : std::uint8_t { Property, ReadOnlyProperty, Method };

constexpr int kMaxAutoParams = 5;

struct MemberInfo {
  int dispid;
  const char* name;
  MemberKind kind;
  AutoType type;  // property type, or the method's result
  int paramCount;
  AutoType params[kMaxAutoParams];
  const char* paramNames[kMaxAutoParams];
};

struct EventInfo {
  int dispid;
  const char* name;
  int paramCount;
  AutoType params[kMaxAutoParams];
  const char* paramNames[kMaxAutoParams];
};

const MemberInfo* AllMembers(std::size_t& count);
const EventInfo* AllEvents(std::size_t& count);

// Looks a member up by dispatch id; null when there is none.
const MemberInfo* FindMember(int dispid);
// Looks a member up by name, ignoring case as automation does. Property 99 answers to both
// "FullScreenEnabled" (its type-library name) and "FullScreenDisabled" (what it does).
const MemberInfo* FindMemberByName(const char* name);
const EventInfo* FindEvent(int dispid);

}  // namespace corvane
