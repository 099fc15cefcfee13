// The two conversions of camera names between the local ANSI code page and UTF-8.
#pragma once

namespace corvane {

// Local-code-page text of `length` bytes to UTF-8 in `destination` of `size` bytes, cut on a whole
// character so that it and its NUL fit. False (destination untouched) when nothing converts.
bool ansi2utf8(const char* source, int length, char* destination, int size);

// UTF-8 text of `length` bytes to the local code page in `destination` of `size` bytes, with a
// NUL. False when nothing converts or the result does not fit.
bool utf82ansi_n(const char* source, int length, char* destination, int size);

}  // namespace corvane
