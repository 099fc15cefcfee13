/*
 * Turns the camera's seconds into local time and that into text: LocalTimeOf fills a std::tm owned
 * by the caller, and the text functions format it with fixed layouts. A failed conversion gives
 * the question-mark text from CtimeText but false from StampText, which then leaves its text
 * argument as it was.
 */
#include "corvane/core/CameraTime.h"

#include <cstdio>

namespace corvane {

bool LocalTimeOf(std::uint32_t seconds, std::tm& out) {
  const std::time_t value = static_cast<std::time_t>(seconds);
#ifdef _WIN32
  return localtime_s(&out, &value) == 0;
#else
  return localtime_r(&value, &out) != nullptr;
#endif
}

std::string CtimeText(const std::tm* local) {
  static const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Weekday and month are used as indexes into the two name tables, so values outside 0 to 6 and 0
  // to 11 must be turned away first.
  if (!local || local->tm_wday < 0 || local->tm_wday > 6 || local->tm_mon < 0 || local->tm_mon > 11)
    return "??? ??? ?? ??:??:?? ????\n";
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d\n", kDays[local->tm_wday],
                kMonths[local->tm_mon], local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec,
                local->tm_year + 1900);
  return text;
}

std::string CtimeText(std::uint32_t seconds) {
  std::tm local{};
  return CtimeText(LocalTimeOf(seconds, local) ? &local : nullptr);
}

bool StampText(std::uint32_t seconds, std::string& text) {
  std::tm local{};
  if (!LocalTimeOf(seconds, local)) return false;
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                              local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  if (n != 19) return false;  // a year of more than four digits does not fit the stamp
  text.assign(buffer, 19);
  return true;
}

}  // namespace corvane
