#include "corvane/media/JpegCodePath.h"

#include <atomic>

#include "corvane/media/JpegSimd.h"

namespace corvane {

namespace {

constexpr JpegCodePath kBest = kJpegHaveSse2 ? JpegCodePath::kSse2 : JpegCodePath::kPortable;

std::atomic<int> g_activePath{static_cast<int>(kBest)};

}  // namespace

JpegCodePath BestJpegCodePath() { return kBest; }

JpegCodePath ActiveJpegCodePath() {
  return static_cast<JpegCodePath>(g_activePath.load(std::memory_order_relaxed));
}

JpegCodePath SetJpegCodePath(JpegCodePath path) {
  if (path != JpegCodePath::kPortable) path = kBest;
  g_activePath.store(static_cast<int>(path), std::memory_order_relaxed);
  return path;
}

}  // namespace corvane
