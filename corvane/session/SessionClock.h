// The computer's 32-bit millisecond tick count, as both camera sessions keep their times.
#pragma once

#include <cstdint>

namespace corvane {

using Tick = std::uint32_t;

// Milliseconds from `then` to `now`. The tick wraps every 49.7 days; unsigned subtraction keeps
// the difference right across the wrap, so a wrap neither delays nor hastens a time-out.
inline std::uint32_t ElapsedMs(Tick now, Tick then) { return now - then; }

// Where a session takes its ticks from; tests give it a clock they move by hand.
class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual Tick Now() = 0;
};

// The system's tick count (GetTickCount on Windows, the monotonic clock elsewhere).
TickSource& SystemTicks();

}  // namespace corvane
