// Time and call counts of the live path's stages, for the live-path benchmark only: built in when
// CORVANE_STAGE_CLOCKS is defined, and nothing at all otherwise. Each stage adds up the
// steady-clock ticks (std::chrono::steady_clock::period) spent in its scopes and how often it ran,
// over all controls of the process; portable, as the session and recording code are timed too.
// Build the benchmark with -DCORVANE_STAGE_CLOCKS in CMAKE_CXX_FLAGS (a tree of its own) and its
// multi-view run prints each stage's milliseconds and calls a frame.
#pragma once

#ifdef CORVANE_STAGE_CLOCKS
#include <atomic>
#include <chrono>
#include <cstdint>

namespace corvane::stage {

enum Stage : int {
  kSessionWait,   // the session thread's waits (time asleep included)
  kSessionRead,   // the session thread's socket reads
  kSessionFrame,  // parsing a video frame and handing it on (posts included)
  kPostMedia,     // posts to worker threads (the media thread's frames among them)
  kMediaTake,     // workers' GetMessage (time asleep included)
  kDecode,        // JPEG decode with colour conversion
  kSwap,          // replacing the shown picture (frees the previous one)
  kPaint,         // DrawVideo from the media thread, all of it
  kGetDc,         // GetDC + GetClientRect
  kBlit,          // the picture's blit
  kText,          // the on-screen text
  kFrame,         // the focus frame
  kReleaseDc,     // ReleaseDC
  kWindowPaint,   // WM_PAINT handled on the window's thread
  kCount
};

inline const char* Name(int s) {
  static const char* const names[kCount] = {"session wait", "session read", "session frame+post", "worker posts",  "worker GetMessage",
                                            "decode",       "swap picture",       "paint (all)",   "GetDC",
                                            "blit",         "text",               "focus frame",   "ReleaseDC",
                                            "WM_PAINT"};
  return names[s];
}

struct Totals {
  std::atomic<std::int64_t> ticks[kCount];
  std::atomic<std::int64_t> calls[kCount];
};
inline Totals& All() {
  static Totals totals{};
  return totals;
}

class Scope {
 public:
  explicit Scope(Stage s) : stage_(s), start_(std::chrono::steady_clock::now()) {}
  ~Scope() {
    All().ticks[stage_] += (std::chrono::steady_clock::now() - start_).count();
    ++All().calls[stage_];
  }

 private:
  Stage stage_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace corvane::stage

#define CORVANE_STAGE_CAT2(a, b) a##b
#define CORVANE_STAGE_CAT(a, b) CORVANE_STAGE_CAT2(a, b)
#define CORVANE_STAGE(s) ::corvane::stage::Scope CORVANE_STAGE_CAT(stageScope, __LINE__)(::corvane::stage::s)
#else
#define CORVANE_STAGE(s) ((void)0)
#endif
