#include "codec/Utf8Check.h"

#include <cstring>

int is_utf8(const char* text) {
  if (!text) return 1;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const std::size_t length = std::strlen(text);
  std::size_t i = 0;
  while (i < length) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c <= 0xBF) return 0;
    const std::size_t size = c <= 0xDF ? 2 : c <= 0xEF ? 3 : 4;
    // A sequence cut by the end of the text (a name cut at its field width) still counts.
    if (i + size > length) return 1;
    for (std::size_t k = 1; k < size; ++k) {
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return 0;
    }
    i += size;
  }
  return 1;
}
