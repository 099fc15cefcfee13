/*
 * Converts between the raw bytes and texts of device datagrams and the strings and numbers of a
 * record. The hex writers produce upper-case digits without separators, the form that HexToBytes
 * needs back, as it does not check its input. The number readers do check theirs and return the
 * caller's fallback instead of an error.
 */
#include "wendle/families/DevConversions.h"

#include <cstdio>
#include <cstring>

#include "wendle/base/IpText.h"

namespace {

std::string BytesToHex(const std::uint8_t* bytes, std::size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

// 'A' is 65 and gives 10, '7' is 55 and gives 7; a lower-case 'a' would give 42, so text must be
// upper-case first.
int HexDigitValue(unsigned char c) { return c >= 'A' ? c - 55 : c - 48; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string MacToHex(const std::uint8_t bytes[6]) { return BytesToHex(bytes, 6); }

std::string IdToHex(const std::uint8_t bytes[7]) { return BytesToHex(bytes, 7); }

void HexToBytes(const std::string& text, std::uint8_t* out, std::size_t n) {
  std::memset(out, 0, n);
  // A pair counts only when both digits are there: "ABC" with n = 2 gives AB 00.
  for (std::size_t i = 0; i < n && 2 * i + 1 < text.size(); ++i) {
    const int high = HexDigitValue(static_cast<unsigned char>(text[2 * i]));
    const int low = HexDigitValue(static_cast<unsigned char>(text[2 * i + 1]));
    out[i] = static_cast<std::uint8_t>((16 * high + low) & 0xFF);
  }
}

std::string BytesToIp(const std::uint8_t bytes[4]) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

std::string NormalizeMac(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '-' || c == ':') continue;
    out += c == ' ' ? '0' : AsciiUpper(c);
  }
  return out;
}

// Families 6 and 8 share a code, so it cannot be turned back into a family.
std::string DeviceTypeCode(std::int32_t family) {
  switch (family) {
    case 0: return "E";
    case 1: return "M";
    case 2: return "AJ";
    case 3: return "F1";
    case 4: return "H";
    case 5: return "H2";
    case 6: return "AH";
    case 7: return "F2";
    case 8: return "AH";
    case 999: return "NAS";
    default: return "";
  }
}

bool IpTextToBytes(const std::string& text, std::uint8_t out[4]) {
  wendle::IpBytes bytes{};
  if (!wendle::TryIpStringToBytes(text, bytes)) return false;
  std::memcpy(out, bytes.data(), 4);
  return true;
}

std::uint16_t PortFromText(const std::string& text, std::uint16_t fallback) {
  if (text.empty()) return fallback;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    // Tested after each digit, so value stays at or below 655359 and cannot overflow; "70000"
    // stops at its fifth digit.
    if (value > 65535) return fallback;
  }
  return value == 0 ? fallback : static_cast<std::uint16_t>(value);
}

std::int32_t DecimalFromText(const std::string& text, std::int32_t fallback) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return fallback;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return fallback;
    value = value * 10 + (text[i] - '0');
    // The limit is one above the largest positive value so that -2147483648 passes; the same
    // digits without a minus are refused after the sign is applied.
    if (value > 2147483648LL) return fallback;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return fallback;
  return static_cast<std::int32_t>(value);
}

std::string FieldText(const std::uint8_t* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}
