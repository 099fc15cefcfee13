#pragma once
// Trace lines for the system log (syslog, name "Tallowmere"); nothing goes to the terminal.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
