// Where a path really leads: ".." resolved by the system's full-path rule, and links followed by
// opening the deepest part of the path that exists and asking for its final path.
#include <windows.h>

#include "corvane/control/CorvaneCtrl.h"
#include "corvane/control/ResolvedPaths.h"
#include "corvane/core/PathRules.h"

namespace corvane {

namespace {

std::string FinalPathOf(const std::string& existing) {
  ++PathFileSystemCalls();
  HANDLE h = CreateFileA(existing.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string path = FinalPathOfHandle(h);
  CloseHandle(h);
  return path;
}

}  // namespace

std::atomic<unsigned long>& PathFileSystemCalls() {
  static std::atomic<unsigned long> calls{0};
  return calls;
}

std::string FinalPathOfHandle(HANDLE handle) {
  ++PathFileSystemCalls();
  char final[MAX_PATH * 4] = {};
  const DWORD n = GetFinalPathNameByHandleA(handle, final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= sizeof final) return {};
  std::string path(final, n);
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
  if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::string ResolvedPath(const std::string& path) {
  if (path.empty()) return {};
  // A drive letter mapped to a share is not resolved: that would reach out to the share.
  if (path.size() >= 2 && path[1] == ':') {
    ++PathFileSystemCalls();
    const char root[4] = {path[0], ':', '\\', '\0'};
    const UINT type = GetDriveTypeA(root);
    if (type == DRIVE_REMOTE || type == DRIVE_NO_ROOT_DIR) return {};
  }
  ++PathFileSystemCalls();
  char full[MAX_PATH * 4] = {};
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return {};
  std::string existing(full, n);
  std::string rest;
  while (true) {
    const std::string final = FinalPathOf(existing.size() == 2 && existing[1] == ':' ? existing + "\\" : existing);
    if (!final.empty()) return LexicalNormalPath(final + rest);
    const std::size_t cut = existing.find_last_of('\\');
    if (cut == std::string::npos || cut == 0) return {};
    rest = existing.substr(cut) + rest;
    existing.resize(cut);
  }
}

std::string CCorvaneCtrl::ResolvePath(const std::string& path) { return ResolvedPath(path); }

}  // namespace corvane
