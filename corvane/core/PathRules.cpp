/*
 * Judges and rewrites paths purely as text, with no file-system call. IsLocalDrivePath vets the
 * raw path and lets "." and ".." components through; LexicalNormalPath then folds those away.
 * PathWithin and SamePath compare characters only, so both of their arguments must be normalised
 * first: an unresolved "C:\rec\..\x" would count as inside "C:\rec".
 */
#include "corvane/core/PathRules.h"

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The digits of the serial and parallel port names: '0' to '9', and the superscript digits one,
// two and three of the ANSI code page (0xB9, 0xB2, 0xB3 in code page 1252), which the system
// takes as port names too.
bool IsPortDigit(char c) {
  // Where char is signed, bytes such as 0xB9 are negative and would never equal these constants
  // without the cast.
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || b == 0xB9 || b == 0xB2 || b == 0xB3;
}

// The names that open a device in any folder, whatever extension follows them.
bool IsDeviceName(const std::string& component) {
  // Cutting at the first dot, then dropping trailing spaces, reduces "NUL .tar.gz" to "nul".
  std::string base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = Lower(c);
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
  for (const char* device : kDevices)
    if (base == device) return true;
  return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) && IsPortDigit(base[3]);
}

}  // namespace

bool IsLocalDrivePath(const std::string& path) {
  if (path.size() < 3 || !IsLetter(path[0]) || path[1] != ':' || !IsSeparator(path[2])) return false;
  // Starts after the drive's colon, so any colon found here is a second one.
  for (std::size_t i = 2; i < path.size(); ++i) {
    // Unsigned, so that bytes above 127 are not taken for control characters below 32.
    const auto c = static_cast<unsigned char>(path[i]);
    if (c < 32 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return false;
  }
  std::size_t at = 3;
  // A path ending in a separator gives one last empty part; end + 1 then passes size() and ends
  // the loop.
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find_first_of("\\/", at), path.size());
    const std::string part = path.substr(at, end - at);
    if (part != "." && part != ".." && !part.empty() && (part.back() == '.' || part.back() == ' ')) return false;
    if (IsDeviceName(part)) return false;
    at = end + 1;
  }
  return true;
}

bool IsPlainFileName(const std::string& name) {
  if (name == "." || name == "..") return false;
  return name.find_first_of("\\/:") == std::string::npos;
}

std::string LexicalNormalPath(const std::string& path) {
  // The root: a drive ("C:"), a share ("\\server\share") or a leading separator.
  std::size_t at = 0;
  std::string root;
  if (path.size() >= 2 && path[1] == ':') {
    root = path.substr(0, 2);
    at = 2;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    root = "\\\\";
    at = 2;
    for (int part = 0; part < 2; ++part) {  // server and share belong to the root
      const std::size_t end = path.find_first_of("\\/", at);
      root += path.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (part == 0) root += '\\';
      at = end == std::string::npos ? path.size() : end;
      if (part == 0 && at < path.size()) ++at;
    }
  }
  // Taken after the root: true for "C:\a" and false for "C:a", whose root is only "C:".
  const bool absolute = at < path.size() && IsSeparator(path[at]);
  std::vector<std::string> parts;
  while (at < path.size()) {
    while (at < path.size() && IsSeparator(path[at])) ++at;
    const std::size_t end = path.find_first_of("\\/", at);
    const std::string part = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? path.size() : end;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." cancels the last real component. With none left it is dropped under a root, but
      // kept in a plain relative path: "C:\a\..\..\b" becomes "C:\b", while "..\..\b" keeps both.
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute && root.empty()) parts.push_back(part);
      continue;
    }
    parts.push_back(part);
  }
  std::string out = root;
  if (absolute) out += '\\';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

namespace {

// Both strings must hold at least n characters; the callers check the lengths.
bool SamePrefix(const std::string& a, const std::string& b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const char x = Lower(a[i]);
    const char y = Lower(b[i]);
    if (x != y && !(IsSeparator(x) && IsSeparator(y))) return false;
  }
  return true;
}

}  // namespace

bool PathWithin(const std::string& path, const std::string& folder) {
  std::size_t n = folder.size();
  while (n > 0 && IsSeparator(folder[n - 1])) --n;
  // With folder "C:\rec\" n is 6, so "C:\recs\a.avi" fails because path[6] is 's'. At least one
  // character must follow the separator, and an empty folder contains nothing.
  if (n == 0 || path.size() <= n + 1 || !IsSeparator(path[n])) return false;
  return SamePrefix(path, folder, n);
}

bool SamePath(const std::string& a, const std::string& b) { return a.size() == b.size() && SamePrefix(a, b, a.size()); }

bool RecordBaseName(const std::string& path, std::string& base) {
  const std::size_t slash = path.find_last_of("\\/:");
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  // A dot before nameAt belongs to a folder: "C:\a.b\clip" stays whole. For "C:\rec\.avi" base
  // becomes "C:\rec\", no longer than nameAt (7), so the result is false although base has been
  // written.
  base = (dot != std::string::npos && dot >= nameAt) ? path.substr(0, dot) : path;
  return base.size() > nameAt;
}

}  // namespace corvane
