#include "corvane/control/PartFiles.h"

#include <windows.h>

#include "corvane/control/ResolvedPaths.h"
#include "corvane/core/PathRules.h"

namespace corvane {

CreateResult PartFiles::CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) {
  file.reset();
  const std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos || !IsLocalDrivePath(path)) return disk_.CreateNew(path, file);
  const std::string folder = path.substr(0, cut);
  // Held without delete sharing while the part is made: the folder can be neither moved nor
  // removed (and so not replaced) between the check and the creation.
  HANDLE held = CreateFileA(cut == 2 ? (folder + "\\").c_str() : folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (held == INVALID_HANDLE_VALUE) return CreateResult::Failed;
  const std::string where = FinalPathOfHandle(held);
  const CreateResult result =
      (!where.empty() && SamePath(LexicalNormalPath(where), LexicalNormalPath(folder))) ? disk_.CreateNew(path, file)
                                                                                          : CreateResult::Failed;
  CloseHandle(held);
  return result;
}

}  // namespace corvane
