// The listening window of one search: it ends 1000 ms after it was last opened, and it is opened
// again only by a reply that adds a camera the search has not reported yet. A search keeps at most
// kMaxSearchCameras cameras. Times are a 32-bit millisecond tick that may wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace corvane {

constexpr std::uint32_t kSearchListenMs = 1000;
constexpr std::size_t kMaxSearchCameras = 1024;

// A camera id as a text of at most the field's 13 bytes (the field need not hold a NUL).
std::string SearchIdText(const char* id, std::size_t width);

class SearchWindow {
 public:
  explicit SearchWindow(std::uint32_t nowMs) { Reopen(nowMs); }

  bool Ended(std::uint32_t nowMs) const { return static_cast<std::int32_t>(nowMs - deadline_) >= 0; }
  void Reopen(std::uint32_t nowMs) { deadline_ = nowMs + kSearchListenMs; }

  // True when the id is new in this search and the search has room for it (then it counts as
  // reported); false for a camera already reported or once kMaxSearchCameras are kept.
  bool AddCamera(const char (&id)[13]);

  std::size_t Cameras() const { return ids_.size(); }

 private:
  std::uint32_t deadline_ = 0;
  std::set<std::string> ids_;
};

}  // namespace corvane
