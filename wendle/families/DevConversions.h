#pragma once
// Conversions shared by several family codecs. All pure functions.
#include <cstddef>
#include <cstdint>
#include <string>

// 6 bytes as 12 upper-case hex digits, first byte first, no separators.
std::string MacToHex(const std::uint8_t bytes[6]);
// 7 bytes as 14 upper-case hex digits.
std::string IdToHex(const std::uint8_t bytes[7]);
// Writes n bytes from 2n hex digits into a zeroed area. Only upper-case digits convert correctly:
// a character from 'A' up counts as its code minus 55, any other as its code minus 48. A text
// shorter than 2n characters converts what it has; the rest stays zero.
void HexToBytes(const std::string& text, std::uint8_t* out, std::size_t n);
// Four bytes in decimal joined by '.', first byte first.
std::string BytesToIp(const std::uint8_t bytes[4]);
// Removes '-' and ':', turns blanks into '0', upper-cases ASCII letters.
std::string NormalizeMac(const std::string& text);
// Display code of a family ("E", "M", "AJ", ...); empty for an unknown family.
std::string DeviceTypeCode(std::int32_t family);

// Dotted text to four network-order bytes through Wendle's one address conversion
// (wendle::TryIpStringToBytes): false for a missing, non-numeric or out-of-range part (300 is never
// read as 44); out is then untouched.
bool IpTextToBytes(const std::string& text, std::uint8_t out[4]);

// A port written as text: decimal digits only, 1..65535; anything else (a sign, a blank, a value out
// of range) is not a port and gives the fallback, so a wrong value never wraps into another port.
std::uint16_t PortFromText(const std::string& text, std::uint16_t fallback);
// A decimal integer with an optional sign that fits 32 bits, or the fallback.
std::int32_t DecimalFromText(const std::string& text, std::int32_t fallback);

// Text from a fixed-width field: the bytes up to the first zero byte, at most width bytes.
std::string FieldText(const std::uint8_t* field, std::size_t width);

// ASCII-only case-insensitive equality.
bool SameTextIgnoringCase(const std::string& a, const std::string& b);
