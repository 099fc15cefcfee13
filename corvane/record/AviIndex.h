// The idx1 entries of one AVI part, held in memory until the part is closed. They are kept in
// blocks of 1 MiB, each one allocation made when the one before is full: a block that large comes
// from the system's virtual memory, not from the heap's free lists. Small blocks, allocated every
// few frames between the frames' own buffers, split the holes those buffers leave, so the heap
// grew by kilobytes a frame for as long as a part was open. The whole index is never copied
// either, as a growing array's would be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

struct AviIndexEntry {
  char id[4];
  std::uint32_t flags;
  std::uint32_t offset;  // from the 'movi' tag
  std::uint32_t size;
};

class AviIndex {
 public:
  static constexpr std::size_t kBlockEntries = 64 * 1024;  // 16 bytes each: 1 MiB a block

  std::size_t size() const { return size_; }
  void push_back(const AviIndexEntry& entry);
  // Calls `visit(entries, count)` for each block in order, with the entries it holds.
  template <class Visit>
  void ForEachBlock(Visit visit) const {
    for (std::size_t b = 0; b < blocks_.size(); ++b)
      visit(blocks_[b].get(), b + 1 < blocks_.size() ? kBlockEntries : size_ - b * kBlockEntries);
  }

 private:
  std::vector<std::unique_ptr<AviIndexEntry[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace corvane
