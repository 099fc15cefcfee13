#include <gtest/gtest.h>

#include <string>

#include "codec/Utf8Check.h"
#include "support/Bytes.h"

TEST(IsUtf8, Table) {
  struct Case { std::string hex; int expected; };
  const Case cases[] = {
      {"", 1},                 // empty text
      {"616263", 1},           // abc
      {"c3a9", 1},             // e acute
      {"c3", 1},               // cut 2-byte sequence
      {"c341", 0},             // bad continuation
      {"80", 0},               // continuation at a start
      {"bf41", 0},
      {"e441", 1},             // 3-byte sequence cut by the end: not looked at
      {"e44142", 0},
      {"f09f9880", 1},         // emoji
      {"c080", 1},             // overlong forms are not checked
      {"f8808080", 1},         // neither are values above U+10FFFF
      {"41c3a942e4b8ad", 1},   // mixed text
      {"41c3a942e4b8", 1},     // cut at the end
      {"e4b841", 0},
      {"ff", 1},               // lone lead byte at the end
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = FromHex(c.hex);
    std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(is_utf8(text.c_str()), c.expected) << c.hex;
  }
}
