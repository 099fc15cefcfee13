// Where a path really leads on this computer: ".." resolved by the system's full-path rule, links
// followed by opening the deepest part of the path that exists and asking for its final path.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

namespace corvane {

// The final path of an open file or folder, without the "\\?\" prefix; empty when unknown.
std::string FinalPathOfHandle(HANDLE handle);

// The resolved absolute path, or empty when it cannot be resolved.
std::string ResolvedPath(const std::string& path);

// How many file-system calls the resolution of paths and the writing of snapshots have made in
// this process: tests see from it that a refused path never reached the file system.
std::atomic<unsigned long>& PathFileSystemCalls();

}  // namespace corvane
