// What the scripts that start a simulated camera hand a Wine test program: settings in the
// environment, and paths of this machine's file system, which the program sees on drive Z:.
#pragma once

#include <cstdlib>
#include <string>

namespace corvane::test {

// The variable's value, empty when it is not set.
inline std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A path of this machine's file system as the program sees it (drive Z:).
inline std::string WinPath(const std::string& unixPath) {
  std::string out = "Z:";
  for (char c : unixPath) out.push_back(c == '/' ? '\\' : c);
  return out;
}

}  // namespace corvane::test
