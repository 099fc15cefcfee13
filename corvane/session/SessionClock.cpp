/*
 * Provides the one system tick source that sessions share when no other clock is handed to them.
 */
#include "corvane/session/SessionClock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#endif

namespace corvane {

namespace {

class SystemTickSource final : public TickSource {
 public:
  Tick Now() override {
#ifdef _WIN32
    return static_cast<Tick>(GetTickCount());
#else
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // The cast keeps the low 32 bits, so the count wraps like the Windows one: 4294967301 ms
    // becomes 5.
    return static_cast<Tick>(ms.count());
#endif
  }
};

}  // namespace

TickSource& SystemTicks() {
  static SystemTickSource source;
  return source;
}

}  // namespace corvane
