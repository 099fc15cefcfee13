/*
 * Applies the rules for showing and storing camera names in fixed-width fields. Both directions
 * first test whether the text is already UTF-8 and call the conversion passed in only when the
 * encoding has to change. Storing builds the whole field in a buffer before touching the real one.
 * CopyWholeUtf8Characters does the cutting for a converter whose output may be too long.
 */
#include "corvane/control/CameraNames.h"

#include <cstring>
#include <vector>

#include "codec/Utf8Check.h"

namespace corvane {

namespace {

// A name may fill the field with no NUL, so the scan stops at the width.
std::size_t FieldLength(const char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n]) ++n;
  return n;
}

// Length of a UTF-8 character from its lead byte; 0 for a continuation byte.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

std::string DisplayCameraName(const char* field, std::size_t width, NameConversion utf8ToAnsi) {
  const std::string name(field, FieldLength(field, width));
  if (name.empty()) return {};
  if (!is_utf8(name.c_str())) return name;
  char shown[256] = {};
  if (!utf8ToAnsi(name.data(), static_cast<int>(name.size()), shown, sizeof shown)) return {};
  return std::string(shown, FieldLength(shown, sizeof shown));
}

bool StoreCameraName(const std::string& text, std::uint8_t* field, std::size_t width, NameConversion ansiToUtf8) {
  if (width == 0) return false;
  std::vector<char> stored(width, '\0');
  // Plain ASCII and empty text count as well-formed, so they skip the conversion; empty text
  // zeroes the field.
  if (IsWellFormedUtf8(text.data(), text.size())) {
    // Equal length is refused to keep a closing NUL: a field of 32 bytes takes at most 31.
    if (text.size() >= width) return false;
    std::memcpy(stored.data(), text.data(), text.size());
  } else if (!ansiToUtf8(text.data(), static_cast<int>(text.size()), stored.data(), static_cast<int>(width))) {
    return false;
  }
  std::memcpy(field, stored.data(), width);
  return true;
}

bool IsWellFormedUtf8(const char* text, std::size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < length) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF;
    // the bytes after it are plain continuation bytes.
    std::size_t size = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      size = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      size = 3;
      if (c == 0xE0) low = 0xA0;
      // ED A0 80 would be the surrogate U+D800; with the limit at 9F its second byte fails.
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      size = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Checked before the bytes behind the lead are read, so a cut sequence at the end cannot run
    // past the text.
    if (length - i < size) return false;
    if (s[i + 1] < low || s[i + 1] > high) return false;
    for (std::size_t k = 2; k < size; ++k)
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    i += size;
  }
  return true;
}

int CopyWholeUtf8Characters(const char* utf8, std::size_t length, char* destination, std::size_t size) {
  if (size == 0) return -1;
  std::size_t copied = 0;
  while (copied < length) {
    const std::size_t n = SequenceLength(static_cast<unsigned char>(utf8[copied]));
    if (n == 0) return -1;
    // The >= keeps a byte for the NUL: with size 8 and 6 bytes copied, a 2-byte character is left
    // out and the NUL goes to index 6.
    if (copied + n >= size || copied + n > length) break;
    std::memcpy(destination + copied, utf8 + copied, n);
    copied += n;
  }
  destination[copied] = '\0';
  return static_cast<int>(copied);
}

}  // namespace corvane
