// The string cache of the language lookup: id -> text, ids compared without regard to ASCII case, filled
// on demand and kept for the whole run. An empty text is not kept, so its id is read again every time.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace wendle {

class StringCache {
 public:
  using Loader = std::function<std::string(const std::string& id)>;

  // The cached text of `id`, or the loader's text (kept when not empty). The loader runs outside the lock.
  std::string Get(const std::string& id, const Loader& load);
  size_t Size() const;
  void Clear();

 private:
  struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  mutable std::mutex lock_;
  std::map<std::string, std::string, NoCaseLess> texts_;
};

}  // namespace wendle
