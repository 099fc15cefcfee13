/*
 * Chooses the code path for the JPEG inner loops. Best checks the processor once and keeps the
 * answer; the setter stores a path only after the availability test, or Best in its place. Relaxed
 * atomics are enough, as the number guards no other data.
 */
#include "corvane/media/JpegCodePath.h"

#include <atomic>

#include "corvane/media/JpegSimd.h"

namespace corvane {

namespace {

bool ProcessorHasAvx2() {
#if CORVANE_JPEG_AVX2
  // Also false when the system does not save the 256-bit registers.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

JpegCodePath Best() {
  static const JpegCodePath best = ProcessorHasAvx2() ? JpegCodePath::kAvx2
                                   : kJpegHaveSse2    ? JpegCodePath::kSse2
                                                      : JpegCodePath::kPortable;
  return best;
}

// -1 until the first use, then the chosen path.
std::atomic<int> g_activePath{-1};

}  // namespace

JpegCodePath BestJpegCodePath() { return Best(); }

bool JpegCodePathAvailable(JpegCodePath path) {
  // Relies on the enum's order: with kSse2 (1) as the best, 0 and 1 pass and 2 does not.
  return static_cast<int>(path) >= 0 && static_cast<int>(path) <= static_cast<int>(Best());
}

JpegCodePath ActiveJpegCodePath() {
  const int path = g_activePath.load(std::memory_order_relaxed);
  // While nothing was set, the best path is returned without being stored.
  return path < 0 ? Best() : static_cast<JpegCodePath>(path);
}

JpegCodePath SetJpegCodePath(JpegCodePath path) {
  if (!JpegCodePathAvailable(path)) path = Best();
  g_activePath.store(static_cast<int>(path), std::memory_order_relaxed);
  return path;
}

}  // namespace corvane
