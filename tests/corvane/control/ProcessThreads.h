// The threads of the test process as the system lists them: which exist, which appeared since a
// moment, and whether one has ended.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <set>
#include <vector>

namespace corvane::test {

// The ids of this process's threads.
inline std::set<DWORD> ThreadsOfThisProcess() {
  std::set<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
  CloseHandle(snapshot);
  return ids;
}

inline bool ThreadHasEnded(DWORD id) {
  HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
  if (!thread) return true;  // gone altogether
  const bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended;
}

// The threads that appeared since `before` was taken.
inline std::vector<DWORD> NewThreads(const std::set<DWORD>& before) {
  std::vector<DWORD> fresh;
  for (DWORD id : ThreadsOfThisProcess())
    if (!before.count(id)) fresh.push_back(id);
  return fresh;
}

}  // namespace corvane::test
