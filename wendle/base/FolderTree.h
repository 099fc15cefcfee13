// Creating and deleting folder trees, written over a small file-system interface so that the same rules
// run on Win32 (Tools.cpp) and, in tests, on a POSIX file system.
#pragma once
#include <string>
#include <vector>

namespace wendle {

struct FolderEntry {
  std::string name;       // without the folder part
  bool is_folder = false; // a folder, or for a link: a link to a folder
  bool is_link = false;   // a symbolic link, junction or other reparse point: removed, never entered
  bool read_only = false;
};

class FolderOps {
 public:
  virtual ~FolderOps() = default;
  virtual char Separator() const = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  // Whether the path (without a final separator) is itself a link: a symbolic link, junction or
  // other reparse point.
  virtual bool IsLink(const std::string& path) = 0;
  virtual bool CreateFolder(const std::string& path) = 0;
  virtual std::vector<FolderEntry> List(const std::string& folder) = 0;  // without "." and ".."
  virtual void ClearReadOnly(const std::string& path) = 0;
  virtual void RemoveFile(const std::string& path) = 0;
  virtual void RemoveFolder(const std::string& path) = 0;
  // Removes the link itself; whatever it points to is left alone.
  virtual void RemoveLink(const std::string& path, bool to_folder) = 0;
};

// Creates every missing folder of `path`: each prefix up to and including a separator, then the whole
// path when it does not end with one. True when the folder exists afterwards, and for an empty path.
bool ForceDirsWith(FolderOps& fs, const std::string& path);

// Deletes every file and sub-folder of the folder, and the folder itself when `remove_folder` is set.
// Read-only entries lose that attribute first. Links are removed as links and never followed, so a link
// to an outside folder leaves that folder's content alone; a folder given as a link is not entered
// either: with `remove_folder` the link itself goes, without it nothing happens. Errors are skipped;
// the result is always true.
bool DeleteFolderWith(FolderOps& fs, const std::string& path, bool remove_folder);

}  // namespace wendle
