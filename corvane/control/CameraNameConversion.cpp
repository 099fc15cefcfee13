/*
 * Converts camera names between the ANSI code page and UTF-8 by way of UTF-16, since the Windows
 * calls convert only to or from wide text. A name too long for its destination is cut in ansi2utf8
 * but refused in utf82ansi_n.
 */
#include "corvane/control/CameraNameConversion.h"

#include <windows.h>

#include <vector>

#include "corvane/control/CameraNames.h"

namespace corvane {

bool ansi2utf8(const char* source, int length, char* destination, int size) {
  if (!source || length <= 0 || !destination || size <= 0) return false;
  std::vector<wchar_t> wide(static_cast<std::size_t>(length));
  const int units = MultiByteToWideChar(CP_ACP, 0, source, length, wide.data(), length);
  if (units <= 0) return false;
  std::vector<char> utf8(static_cast<std::size_t>(units) * 4);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), static_cast<int>(utf8.size()),
                                        nullptr, nullptr);
  if (bytes <= 0) return false;
  return CopyWholeUtf8Characters(utf8.data(), static_cast<std::size_t>(bytes), destination,
                                 static_cast<std::size_t>(size)) >= 0;
}

bool utf82ansi_n(const char* source, int length, char* destination, int size) {
  // Size 1 is refused too: size - 1 would be 0, which makes WideCharToMultiByte return the length
  // it needs without writing.
  if (!source || length <= 0 || !destination || size <= 1) return false;
  std::vector<wchar_t> wide(static_cast<std::size_t>(length));
  const int units = MultiByteToWideChar(CP_UTF8, 0, source, length, wide.data(), length);
  if (units <= 0) return false;
  // The source length is explicit, so no NUL is written; the byte held back leaves room for it.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), units, destination, size - 1, nullptr, nullptr);
  if (bytes <= 0) return false;
  destination[bytes] = '\0';
  return true;
}

}  // namespace corvane
