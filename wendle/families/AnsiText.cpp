/*
 * Converts UTF-8 to a local 8-bit code page in two steps, through UTF-16. The second step calls
 * the installed function or, when there is none, the built-in Windows-1252 table. The function
 * pointer is the only shared state and is atomic, so it can be exchanged while other threads
 * convert.
 */
#include "wendle/families/AnsiText.h"

#include <atomic>

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks a byte the code page leaves undefined.
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string WideToCp1252(const std::u16string& wide) {
  std::string out;
  out.reserve(wide.size());
  for (char16_t c : wide) {
    // These ranges have the same codes in Windows-1252 and Unicode.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    // Stays "?" for a character the table lacks; U+20AC at index 0 becomes byte 0x80.
    char mapped = '?';
    for (int i = 0; i < 32; ++i) {
      if (kCp1252High[i] != 0 && kCp1252High[i] == c) mapped = static_cast<char>(0x80 + i);
    }
    out += mapped;
  }
  return out;
}

std::atomic<WideToAnsiFunction> g_convert{nullptr};

bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

void SetWideToAnsi(WideToAnsiFunction convert) { g_convert.store(convert); }

std::string WideToAnsi(const std::u16string& wide) {
  // Loaded once, so the test and the call see the same pointer.
  const WideToAnsiFunction convert = g_convert.load();
  return convert ? convert(wide) : WideToCp1252(wide);
}

bool DecodeUtf8(const std::uint8_t* text, std::size_t size, std::u16string* wide) {
  // After a failure `wide` keeps the characters decoded up to there.
  wide->clear();
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t lead = text[i];
    if (lead < 0x80) {
      *wide += static_cast<char16_t>(lead);
      i += 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {  // C0 and C1 would start overlong forms
      if (i + 1 >= size || !IsContinuation(text[i + 1])) return false;
      *wide += static_cast<char16_t>(((lead & 0x1F) << 6) | (text[i + 1] & 0x3F));
      i += 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      // The length test comes first, so no byte past the end is read.
      if (i + 2 >= size || !IsContinuation(text[i + 1]) || !IsContinuation(text[i + 2])) return false;
      // E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC.
      const char16_t c = static_cast<char16_t>(((lead & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) |
                                               (text[i + 2] & 0x3F));
      // Below U+0800 the character had a shorter form; U+D800..U+DFFF are surrogates, never characters.
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return false;
      *wide += c;
      i += 3;
    } else {
      return false;  // stray continuation byte, C0/C1, or a sequence longer than three bytes
    }
  }
  return true;
}

std::string Utf8ToAnsi(const std::uint8_t* text, std::size_t size) {
  std::u16string wide;
  // An empty result therefore means either empty or malformed input.
  if (!DecodeUtf8(text, size, &wide)) return std::string();
  return WideToAnsi(wide);
}
