#pragma once
// Trace lines for the system log (and standard error).
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
