#include "corvane/control/PathRules.h"

#include <vector>

namespace corvane {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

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
  const bool absolute = at < path.size() && IsSeparator(path[at]);
  std::vector<std::string> parts;
  while (at < path.size()) {
    while (at < path.size() && IsSeparator(path[at])) ++at;
    const std::size_t end = path.find_first_of("\\/", at);
    const std::string part = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? path.size() : end;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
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

bool PathWithin(const std::string& path, const std::string& folder) {
  std::size_t n = folder.size();
  while (n > 0 && IsSeparator(folder[n - 1])) --n;
  if (n == 0 || path.size() <= n + 1 || !IsSeparator(path[n])) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char a = Lower(path[i]);
    const char b = Lower(folder[i]);
    if (a != b && !(IsSeparator(a) && IsSeparator(b))) return false;
  }
  return true;
}

bool RecordBaseName(const std::string& path, std::string& base) {
  const std::size_t slash = path.find_last_of("\\/:");
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  base = (dot != std::string::npos && dot >= nameAt) ? path.substr(0, dot) : path;
  return base.size() > nameAt;
}

}  // namespace corvane
