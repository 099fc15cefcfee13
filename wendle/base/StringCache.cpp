/*
 * Keeps loaded texts in a map guarded by one mutex, which is released while the loader runs so
 * that a slow load does not hold up other lookups.
 */
#include "wendle/base/StringCache.h"

#include "wendle/base/IpText.h"

namespace wendle {

bool StringCache::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  return CompareTextNoCase(a, b) < 0;
}

std::string StringCache::Get(const std::string& id, const Loader& load) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = texts_.find(id);
    if (it != texts_.end()) return it->second;
  }
  std::string text = load(id);
  if (!text.empty()) {
    std::lock_guard<std::mutex> guard(lock_);
    // Two threads may load the same id; emplace keeps the text stored first.
    texts_.emplace(id, text);
  }
  return text;
}

void StringCache::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  texts_.clear();
}

size_t StringCache::Size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return texts_.size();
}

}  // namespace wendle
