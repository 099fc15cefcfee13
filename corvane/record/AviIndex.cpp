#include "corvane/record/AviIndex.h"

namespace corvane {

void AviIndex::push_back(const AviIndexEntry& entry) {
  if (size_ == blocks_.size() * kBlockEntries) {
    blocks_.reserve(blocks_.size() + 1);  // a failure here leaves the index as it was
    blocks_.emplace_back(new AviIndexEntry[kBlockEntries]);
  }
  blocks_.back()[size_ % kBlockEntries] = entry;
  ++size_;
}

}  // namespace corvane
