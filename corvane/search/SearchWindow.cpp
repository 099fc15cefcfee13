/*
 * Keys cameras by their id text up to the first NUL, so differing bytes after it never make a
 * duplicate look new.
 */
#include "corvane/search/SearchWindow.h"

namespace corvane {

std::string SearchIdText(const char* id, std::size_t width) {
  std::size_t n = 0;
  while (n < width && id[n]) ++n;
  return std::string(id, n);
}

bool SearchWindow::AddCamera(const char (&id)[13]) {
  if (ids_.size() >= kMaxSearchCameras) return false;
  return ids_.insert(SearchIdText(id, sizeof id)).second;
}

}  // namespace corvane
