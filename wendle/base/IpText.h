// IPv4 address texts: four bytes <-> dotted decimal, and the numeric comparison the device list sorts by.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace wendle {

using IpBytes = std::array<uint8_t, 4>;

// The four bytes in decimal joined by ".", first byte first.
std::string BytesToIpString(const IpBytes& bytes);

// The text's four parts separated by "." (the fourth part ends at a further "." or at the end), each an
// integer 0..255 (decimal, or hexadecimal after "$" or "0x"; leading blanks allowed). False for a missing
// or non-numeric part and for a part out of range (300 is not read as 44); `out` is then left unchanged.
bool TryIpStringToBytes(const std::string& text, IpBytes& out);

// The address the text names, through TryIpStringToBytes, in plain dotted decimal: "10.77.0.011" gives
// "10.77.0.11" (an octet is decimal whatever its leading zeros). False when the text names no address;
// `plain` is then left unchanged.
bool TryPlainIpText(const std::string& text, std::string& plain);
// The same for showing and using an address: a text that names no address comes back unchanged.
std::string PlainIpText(const std::string& text);

// True for plain dotted decimal text only: four parts of decimal digits, each 0..255, and nothing else
// (no blanks, signs, hexadecimal or fifth part). For texts that travel as text inside another message.
bool IsDottedDecimal(const std::string& text);

// A packed address (first octet in bits 24-31) as dotted text.
std::string PackedToIpString(uint32_t packed);

// ASCII case-insensitive text comparison: negative, 0 or positive.
int CompareTextNoCase(const std::string& a, const std::string& b);

// Numeric comparison of dotted texts for sorting: -1, 0 or 1. Both texts are split at "." keeping empty
// parts; each part counts as its decimal value, or 0 when it is not a decimal number. The parts are
// compared pairwise from the first; when one text runs out of parts first it sorts before the other.
// Texts with the same number of parts compare exactly part by part; the order over all texts is a strict
// weak ordering (the key is the vector of part values), so it is safe for std::sort.
int CompareIp(const std::string& a, const std::string& b);

}  // namespace wendle
