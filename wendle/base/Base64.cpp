/*
 * Turns each three input bytes into four Base64 characters and breaks the line after 57 input
 * bytes when more follow.
 */
#include "wendle/base/Base64.h"

namespace wendle {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBytesPerLine = 57;  // 57 bytes give one 76-character line
}  // namespace

std::string EncodeBase64(const std::string& text) {
  std::string out;
  const size_t n = text.size();
  if (n == 0) return out;
  // The exact final length: 58 bytes give 20 groups, so 80 characters, plus 2 for one line break.
  out.reserve(4 * ((n + 2) / 3) + 2 * ((n - 1) / kBytesPerLine));
  for (size_t i = 0; i < n; i += 3) {
    // 57 is a multiple of 3, so i lands exactly on each line boundary.
    if (i > 0 && i % kBytesPerLine == 0) out += "\r\n";
    const unsigned b0 = static_cast<unsigned char>(text[i]);
    const unsigned b1 = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : 0;
    const unsigned b2 = i + 2 < n ? static_cast<unsigned char>(text[i + 2]) : 0;
    const unsigned group = (b0 << 16) | (b1 << 8) | b2;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += i + 1 < n ? kAlphabet[(group >> 6) & 63] : '=';
    out += i + 2 < n ? kAlphabet[group & 63] : '=';
  }
  return out;
}

}  // namespace wendle
