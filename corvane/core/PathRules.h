// Rules for the file paths that the control writes to. A web page hosting the control chooses
// some of them (Photo2, StartRecord2, and DefaultFileName inside generated names): those must lie
// inside one of the two recording folders, so that a page cannot write files anywhere.
#pragma once

#include <string>

namespace corvane {

// A file name without folder parts: no '\', '/' or ':', and not "." or "..". Empty is allowed.
bool IsPlainFileName(const std::string& name);

// Whether a page-chosen path has the one form that the control resolves: absolute on a drive
// ("C:\..." or "C:/..."), with no alternate data stream (no ':' after the drive), no device
// name ("NUL", "COM1", "COM\xB9", "CONOUT$", ...), no wildcard or control character and no component that
// ends in a dot or a space. Decided by the text alone: UNC ("\\host\share"), device ("\\.\"),
// "\\?\", relative and drive-relative paths are refused before any file-system call.
bool IsLocalDrivePath(const std::string& path);

// Resolves "." and ".." components by the text alone (no file system) and makes the separators
// '\'. A ".." above the root stays at the root. Links are the platform's to resolve.
std::string LexicalNormalPath(const std::string& path);

// Whether `path` lies inside `folder` (at any depth, not the folder itself), both already
// resolved: compared without regard to ASCII case, at a separator boundary.
bool PathWithin(const std::string& path, const std::string& folder);

// Whether two resolved paths name the same place: equal without regard to ASCII case or to the
// kind of separator.
bool SamePath(const std::string& a, const std::string& b);

// The base name of a recording: the path without its extension when its last component has a
// dot, else the whole path. False when the file name would be empty.
bool RecordBaseName(const std::string& path, std::string& base);

}  // namespace corvane
