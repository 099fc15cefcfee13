#pragma once
// Camera names arrive in UTF-8 and are kept as 8-bit text in the local code page.
// The portable default code page is Windows-1252; the Windows program installs the system's ANSI
// conversion at start.
#include <cstddef>
#include <cstdint>
#include <string>

using WideToAnsiFunction = std::string (*)(const std::u16string& wide);

// Installs the conversion from UTF-16 to the local 8-bit code page (nullptr restores the default).
void SetWideToAnsi(WideToAnsiFunction convert);
std::string WideToAnsi(const std::u16string& wide);

// Decodes UTF-8 of one to three bytes per character into UTF-16. False for a malformed sequence: a
// stray continuation byte, a lead byte of a longer sequence, a bad continuation byte, a sequence
// cut by the end of the text, an overlong form (a character written with more bytes than it needs)
// or an encoded surrogate (U+D800..U+DFFF).
bool DecodeUtf8(const std::uint8_t* text, std::size_t size, std::u16string* wide);

// The UTF-8 text converted to the local code page; empty when it is malformed.
std::string Utf8ToAnsi(const std::uint8_t* text, std::size_t size);
