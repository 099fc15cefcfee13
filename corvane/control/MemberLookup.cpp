// Look-ups over the member table.
#include "corvane/control/MemberTable.h"

#include <cctype>

namespace corvane {

namespace {

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    // The cast matters because std::tolower is undefined for a negative char other than EOF.
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  // The loop stops at the end of the shorter name, so the names match only if both ended there:
  // "Play" against "PlayFile" compares the terminator with 'F' and fails.
  return *a == *b;
}

constexpr int kFullScreenDispid = 99;

}  // namespace

// A linear scan that returns a pointer into the table itself, so the caller must not free it. The
// first entry with the id wins.
const MemberInfo* FindMember(int dispid) {
  std::size_t count = 0;
  const MemberInfo* members = AllMembers(count);
  for (std::size_t i = 0; i < count; ++i)
    if (members[i].dispid == dispid) return &members[i];
  return nullptr;
}

const MemberInfo* FindMemberByName(const char* name) {
  if (!name) return nullptr;
  // The name table calls property 99 by what it does: true disables full screen.
  if (SameNameIgnoringCase(name, "FullScreenDisabled")) return FindMember(kFullScreenDispid);
  std::size_t count = 0;
  const MemberInfo* members = AllMembers(count);
  for (std::size_t i = 0; i < count; ++i)
    if (SameNameIgnoringCase(members[i].name, name)) return &members[i];
  return nullptr;
}

const EventInfo* FindEvent(int dispid) {
  std::size_t count = 0;
  const EventInfo* events = AllEvents(count);
  for (std::size_t i = 0; i < count; ++i)
    if (events[i].dispid == dispid) return &events[i];
  return nullptr;
}

}  // namespace corvane
