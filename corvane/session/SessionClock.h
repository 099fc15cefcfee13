// The computer's 32-bit millisecond tick count, as both camera sessions keep their times.
#pragma once

#include <cstdint>

namespace corvane {

using Tick = std::uint32_t;

// Milliseconds from `then` to `now`. The tick wraps every 49.7 days; unsigned subtraction keeps
// the difference right across the wrap, so a wrap neither delays nor hastens a time-out.
inline std::uint32_t ElapsedMs(Tick now, Tick then) { return now - then; }

// What the questions "how long until the next thing falls due" answer when nothing will.
constexpr std::uint32_t kNeverDue = 0xFFFFFFFFu;

// Milliseconds from `now` until `due`, 0 once it has come; both lie within 24 days of each
// other, so the wrap of the tick changes nothing.
inline std::uint32_t MsUntil(Tick due, Tick now) {
  const auto left = static_cast<std::int32_t>(due - now);
  return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

// The shorter of two waits.
inline std::uint32_t Sooner(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }

// Where a session takes its ticks from; tests give it a clock they move by hand.
class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual Tick Now() = 0;
};

// The system's tick count (GetTickCount on Windows, the monotonic clock elsewhere).
TickSource& SystemTicks();

}  // namespace corvane
