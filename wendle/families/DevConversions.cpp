#include "wendle/families/DevConversions.h"

#include <cstdio>
#include <cstring>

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

int HexDigitValue(unsigned char c) { return c >= 'A' ? c - 55 : c - 48; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One part of a dotted address: optional sign and decimal digits, nothing else.
bool ParsePart(const std::string& part, long long* value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) {
    negative = part[i] == '-';
    ++i;
  }
  if (i == part.size()) return false;
  long long v = 0;
  for (; i < part.size(); ++i) {
    const char c = part[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > 0xFFFFFFFFLL) return false;  // not a 32-bit integer
  }
  *value = negative ? -v : v;
  return true;
}

}  // namespace

std::string MacToHex(const std::uint8_t bytes[6]) { return BytesToHex(bytes, 6); }

std::string IdToHex(const std::uint8_t bytes[7]) { return BytesToHex(bytes, 7); }

void HexToBytes(const std::string& text, std::uint8_t* out, std::size_t n) {
  std::memset(out, 0, n);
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
  std::uint8_t bytes[4];
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    if (start > text.size()) return false;  // fewer than four parts
    std::size_t end = text.find('.', start);
    if (end == std::string::npos) {
      if (i < 3) return false;
      end = text.size();
    }
    long long value = 0;
    if (!ParsePart(text.substr(start, end - start), &value)) return false;
    bytes[i] = static_cast<std::uint8_t>(static_cast<unsigned long long>(value) & 0xFF);
    start = end + 1;
  }
  std::memcpy(out, bytes, 4);
  return true;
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
