// Path texts in the Windows form ("\" and "/" separate folders, a drive ends with ":").
#pragma once
#include <string>

namespace wendle {

// The file name part of a path (after the last separator).
std::string ExtractFileName(const std::string& path);
// The folder part of a path including its final separator (empty when there is none).
std::string ExtractFilePath(const std::string& path);
// The path with the extension of its file name (from the last "." of the name) replaced by `ext`,
// which includes its ".". A name without "." gets `ext` appended.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

}  // namespace wendle
