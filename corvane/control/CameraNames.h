// The rules for camera names, which travel as UTF-8 (or, from some cameras, in an 8-bit code page)
// in fixed fields and reach the host in the local ANSI code page. The code-page conversions
// themselves belong to the platform (ansi2utf8 and utf82ansi_n on Windows) and are passed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

// A conversion in the form of ansi2utf8 / utf82ansi_n: `length` bytes of `source` into
// `destination` of `size` bytes, NUL-terminated; false when nothing could be converted.
using NameConversion = bool (*)(const char* source, int length, char* destination, int size);

// The display rule: the field's text (up to its first NUL, at most `width` bytes); empty stays
// empty; a text that is_utf8 accepts is converted to the local code page (empty when that fails);
// any other text is shown byte for byte.
std::string DisplayCameraName(const char* field, std::size_t width, NameConversion utf8ToAnsi);

// The storing rule: a text that is well-formed UTF-8 throughout is stored as it is; any other text
// is converted from the local code page, cut on a whole character so that it and its NUL fit the
// field. The field is zero-filled behind the text. False (and the field unchanged) when the
// conversion fails or a UTF-8 text does not fit.
bool StoreCameraName(const std::string& text, std::uint8_t* field, std::size_t width, NameConversion ansiToUtf8);

// True when every byte sequence of the text is a complete, well-formed UTF-8 character (no cut
// sequence, overlong form, surrogate or value above U+10FFFF).
bool IsWellFormedUtf8(const char* text, std::size_t length);

// Copies whole UTF-8 characters, each as long as its lead byte says, while the bytes copied and
// the character stay below `size`, then writes a NUL. Returns the bytes copied, or -1 (and writes
// no NUL) when a continuation byte stands where a character should start or `size` is 0.
int CopyWholeUtf8Characters(const char* utf8, std::size_t length, char* destination, std::size_t size);

}  // namespace corvane
