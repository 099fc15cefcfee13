/*
 * Converts bytes to spaced lower-case hex and back, and assembles 32-bit values from little-endian
 * bytes.
 */
#pragma once
// Small byte helpers for tests: hex text and little-endian reads.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string ToHex(const std::uint8_t* data, std::size_t size) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", data[i]);
    out += buf;
  }
  return out;
}

inline std::string ToHex(const std::vector<std::uint8_t>& v) { return ToHex(v.data(), v.size()); }

inline std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  unsigned value = 0;
  int digits = 0;
  for (char c : hex) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    // Anything but a hex digit is skipped, so "0a ff" and "0aff" give the same two bytes.
    if (d < 0) continue;
    value = value * 16 + static_cast<unsigned>(d);
    if (++digits == 2) {
      out.push_back(static_cast<std::uint8_t>(value));
      value = 0;
      digits = 0;
    }
  }
  // A digit left without a partner is dropped: "0af" gives only 0a.
  return out;
}

inline std::uint32_t ReadLE32(const std::uint8_t* p) {
  // The top byte is widened first because 0x80 or more, shifted by 24, does not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
