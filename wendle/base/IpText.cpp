/*
 * Converts IPv4 addresses between text, bytes and packed form, and compares texts. Parsing goes
 * through TryIpStringToBytes, which reads each part with ParseOctet; the plain-text functions
 * parse and then format again, which removes leading zeros, signs and hexadecimal. Sorting takes a
 * separate path through SplitString and PartValue, since it must give an order for texts that are
 * no addresses too.
 */
#include "wendle/base/IpText.h"

#include <vector>

#include "wendle/base/SplitString.h"

namespace wendle {

namespace {

// A part read the way the platform's string-to-integer conversion reads it (leading blanks, an optional
// sign, decimal digits or "$"/"0x" hexadecimal), accepted only when its value is 0..255: an octet out of
// range is an error, never wrapped to its low 8 bits.
bool ParseOctet(const std::string& part, uint8_t& value) {
  size_t i = 0;
  while (i < part.size() && part[i] == ' ') ++i;
  bool negative = false;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) negative = part[i++] == '-';
  unsigned base = 10;
  if (i < part.size() && part[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < part.size() && part[i] == '0' && (part[i + 1] == 'x' || part[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Refuses an empty part, and one with nothing after its blanks, sign or prefix.
  if (i >= part.size()) return false;
  unsigned v = 0;
  for (; i < part.size(); ++i) {
    const char c = part[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    v = v * base + digit;
    // Testing after each digit keeps v small: the next step reaches at most 255 * 16 + 15 = 4095,
    // so no length of input overflows it.
    if (v > 255) return false;
  }
  // "-0" passes as 0; any other negative number is out of range.
  if (negative && v != 0) return false;
  value = static_cast<uint8_t>(v);
  return true;
}

// The value of a part for sorting: its decimal value, 0 when it is not a decimal number that fits.
long long PartValue(const std::string& part) {
  // 18 characters stay below the limit of long long, so the sum below cannot overflow.
  if (part.empty() || part.size() > 18) return 0;
  size_t i = 0;
  bool negative = false;
  if (part[0] == '-' || part[0] == '+') {
    negative = part[0] == '-';
    i = 1;
    if (part.size() == 1) return 0;
  }
  long long v = 0;
  for (; i < part.size(); ++i) {
    const char c = part[i];
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

}  // namespace

std::string BytesToIpString(const IpBytes& b) {
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

bool TryIpStringToBytes(const std::string& text, IpBytes& out) {
  // Collected apart from `out`, so a failure in a later part leaves the caller's value alone.
  IpBytes result{};
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t end = text.find('.', start);
    if (i < 3 && end == std::string::npos) return false;  // fewer than four parts
    if (end == std::string::npos) end = text.size();
    if (!ParseOctet(text.substr(start, end - start), result[static_cast<size_t>(i)])) return false;
    // For the first three parts `end` is a dot that was found, so the next start is at most the
    // text's size and substr does not throw.
    start = end + 1;
  }
  out = result;
  return true;
}

bool TryPlainIpText(const std::string& text, std::string& plain) {
  IpBytes bytes{};
  if (!TryIpStringToBytes(text, bytes)) return false;
  plain = BytesToIpString(bytes);
  return true;
}

std::string PlainIpText(const std::string& text) {
  std::string plain = text;
  // The result can be ignored: on failure `plain` still holds the text itself.
  TryPlainIpText(text, plain);
  return plain;
}

bool IsDottedDecimal(const std::string& text) {
  IpBytes ignored{};
  size_t dots = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') {
      ++dots;
    } else if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  // The dot count is needed because TryIpStringToBytes ignores what follows a fourth dot.
  return dots == 3 && TryIpStringToBytes(text, ignored);
}

std::string PackedToIpString(uint32_t packed) {
  return BytesToIpString({static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                          static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)});
}

int CompareTextNoCase(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  // Equal up to the shorter length, so the shorter text sorts first.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareIp(const std::string& a, const std::string& b) {
  std::vector<std::string> pa, pb;
  SplitString(a, ".", pa);
  SplitString(b, ".", pb);
  const size_t n = pa.size() < pb.size() ? pa.size() : pb.size();
  for (size_t i = 0; i < n; ++i) {
    const long long x = PartValue(pa[i]);
    const long long y = PartValue(pb[i]);
    if (x != y) return x > y ? 1 : -1;
  }
  if (pa.size() == pb.size()) return 0;
  return pa.size() < pb.size() ? -1 : 1;
}

}  // namespace wendle
