/*
 * Formats printf-style arguments into the system log at info level, opening the log on first use.
 */
#include "tallowmere/Trace.h"

#include <syslog.h>

#include <cstdarg>

void Trace(const char* format, ...) {
  static const bool opened = [] {
    openlog("Tallowmere", LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
  va_list args;
  va_start(args, format);
  vsyslog(LOG_INFO, format, args);
  va_end(args);
}
