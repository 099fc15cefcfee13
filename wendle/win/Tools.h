// TTools: class methods for the temporary folder, folder trees, text splitting, the program's path, an
// HTTP GET over WinInet and a new GUID as text. The Base64 encoder is in wendle/base/Base64.h.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "wendle/base/FolderTree.h"

namespace wendle {

class TTools {
 public:
  TTools() = delete;

  // The Windows temporary folder as the system returns it (with a final "\").
  static std::string GetTempDir();
  // Creates every missing folder of the path; true when it exists afterwards (and for an empty path).
  static bool ForceDirs(const std::string& path);
  // Appends the fields of `text` split at `separator` (n separators give n + 1 fields).
  static void SplitString(const std::string& text, const std::string& separator, std::vector<std::string>& list);
  // Deletes the folder's content, and the folder when `remove_folder` is set. Links (junctions, symbolic
  // links) are removed without following them, the given folder too when it is one. Always true.
  static bool DeleteFolder(const std::string& path, bool remove_folder);
  // The full path of the program file, and its folder with a final "\".
  static std::string ModulePath();
  static std::string AppPath();
  // One HTTP GET: true and the answer's text (up to its first NUL) when any answer bytes arrived. The
  // answer is read until the peer closes, 512000 bytes or the time-out. The HTTP status is not examined.
  static bool HttpGet(const std::string& url, std::string& result, DWORD timeout_ms, const std::string& user = "",
                      const std::string& password = "");
  // A new GUID in its upper-case text form without braces (36 characters).
  static std::string NewGuidString();

  static constexpr size_t kHttpGetLimit = 512000;
};

// The folder-tree rules over Win32 (FindFirstFile, attributes, reparse points).
class Win32FolderOps : public FolderOps {
 public:
  char Separator() const override { return '\\'; }
  bool FolderExists(const std::string& path) override;
  bool IsLink(const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  std::vector<FolderEntry> List(const std::string& folder) override;
  void ClearReadOnly(const std::string& path) override;
  void RemoveFile(const std::string& path) override;
  void RemoveFolder(const std::string& path) override;
  void RemoveLink(const std::string& path, bool to_folder) override;
};

}  // namespace wendle
