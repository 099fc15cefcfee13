#include "wendle/base/FolderTree.h"

namespace wendle {

bool ForceDirsWith(FolderOps& fs, const std::string& path) {
  if (path.empty() || fs.FolderExists(path)) return true;
  const char sep = fs.Separator();
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == sep) fs.CreateFolder(path.substr(0, i + 1));  // failures (it exists) are ignored
  }
  if (path.back() != sep) fs.CreateFolder(path);
  return fs.FolderExists(path);
}

namespace {

// `depth` bounds the recursion: a tree deeper than any real path is left as it is.
void DeleteTree(FolderOps& fs, std::string folder, bool remove_folder, int depth) {
  if (depth > 512) return;
  const char sep = fs.Separator();
  if (folder.back() != sep) folder += sep;
  for (const FolderEntry& e : fs.List(folder)) {
    if (e.name.empty() || e.name == "." || e.name == "..") continue;
    const std::string path = folder + e.name;
    if (e.read_only) fs.ClearReadOnly(path);
    if (e.is_link) {
      fs.RemoveLink(path, e.is_folder);
    } else if (e.is_folder) {
      DeleteTree(fs, path, true, depth + 1);
    } else {
      fs.RemoveFile(path);
    }
  }
  if (remove_folder) fs.RemoveFolder(folder);
}

}  // namespace

bool DeleteFolderWith(FolderOps& fs, const std::string& path, bool remove_folder) {
  if (path.empty()) return true;
  std::string bare = path;
  while (bare.size() > 1 && bare.back() == fs.Separator()) bare.pop_back();
  if (fs.IsLink(bare)) {
    // Its content is somebody else's folder.
    if (remove_folder) fs.RemoveLink(bare, true);
    return true;
  }
  DeleteTree(fs, path, remove_folder, 0);
  return true;
}

}  // namespace wendle
