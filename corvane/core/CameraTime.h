// The camera's clock (seconds since 1970-01-01) as local-time text. The conversion is
// thread-safe: media threads of several controls and the host thread format times at once.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace corvane {

// Converts to the computer's local time; false when the C library refuses the value.
bool LocalTimeOf(std::uint32_t seconds, std::tm& out);

// The 25 characters of the C library's ctime text ("Wed Mar 07 14:05:09 2009\n" form) for a
// broken-down time; null gives a fallback text of the same shape.
std::string CtimeText(const std::tm* local);
// The ctime text of the camera's clock, with the fallback when it cannot be converted.
std::string CtimeText(std::uint32_t seconds);

// "YYYY-MM-DD hh:mm:ss" (19 characters) of the camera's clock in local time; false when the
// value cannot be converted.
bool StampText(std::uint32_t seconds, std::string& text);

}  // namespace corvane
