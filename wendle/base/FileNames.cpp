/*
 * Cuts and changes path texts without touching the disk. NameStart sets the border for both
 * extract functions, so folder part and name joined give the path again.
 */
#include "wendle/base/FileNames.h"

namespace wendle {

namespace {
size_t NameStart(const std::string& path) {
  const size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? 0 : at + 1;
}
}  // namespace

std::string ExtractFileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const size_t start = NameStart(path);
  const size_t dot = path.rfind('.');
  // A dot before the name belongs to a folder.
  if (dot == std::string::npos || dot < start) return path + ext;
  return path.substr(0, dot) + ext;
}

}  // namespace wendle
