// The camera-name rules with a stand-in local code page (ISO 8859-1, one byte per character up
// to U+00FF): what the host is shown for a name field, and what is stored for a name it sets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corvane/control/CameraNames.h"

namespace corvane::test {
namespace {

// The stand-in conversions, in the form of utf82ansi_n and ansi2utf8.
bool Utf8ToLatin1(const char* source, int length, char* destination, int size) {
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(source);
  for (int i = 0; i < length;) {
    unsigned code;
    if (s[i] < 0x80) {
      code = s[i++];
    } else if ((s[i] & 0xE0) == 0xC0 && i + 1 < length) {
      code = ((s[i] & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      i += 2;
    } else {
      return false;  // beyond U+07FF or cut: nothing the stand-in code page holds
    }
    if (code > 0xFF) return false;
    out.push_back(static_cast<char>(code));
  }
  if (out.empty() || static_cast<int>(out.size()) > size - 1) return false;
  std::memcpy(destination, out.c_str(), out.size() + 1);
  return true;
}

bool Latin1ToUtf8(const char* source, int length, char* destination, int size) {
  std::string utf8;
  for (int i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(source[i]);
    if (c < 0x80) {
      utf8.push_back(static_cast<char>(c));
    } else {
      utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  if (utf8.empty()) return false;
  return CopyWholeUtf8Characters(utf8.data(), utf8.size(), destination, static_cast<std::size_t>(size)) >= 0;
}

bool Refuse(const char*, int, char*, int) { return false; }

struct DisplayCase {
  const char* label;
  std::string field;  // the field's bytes (shorter fields are zero-padded to 21)
  std::string shown;
};

TEST(CameraNames, DisplayRule) {
  const DisplayCase cases[] = {
      {"empty", "", ""},
      {"plain ASCII", "Garage", "Garage"},
      {"UTF-8 in the local code page", "Caf\xC3\xA9", "Caf\xE9"},
      {"20 bytes of UTF-8", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9"},
      {"not UTF-8: byte for byte", "Caf\xE9 1", "Caf\xE9 1"},
      {"UTF-8 the code page cannot show", "\xE2\x82\xAC 5", ""},
      {"full field without a terminator", "ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTU"},
      {"text behind the terminator", std::string("Hall\0old name", 13), "Hall"},
  };
  for (const DisplayCase& c : cases) {
    std::vector<char> field(21, 0);
    std::memcpy(field.data(), c.field.data(), c.field.size());
    // Bytes beyond the field must not be read: the field is followed by garbage.
    field.insert(field.end(), {'X', 'Y', 'Z', '\0'});
    EXPECT_EQ(DisplayCameraName(field.data(), 21, &Utf8ToLatin1), c.shown) << c.label;
  }
}

struct StoreCase {
  const char* label;
  std::string text;
  bool stored;
  std::string field;  // the field's text afterwards (the old content when not stored)
};

TEST(CameraNames, StoringRule) {
  const StoreCase cases[] = {
      {"plain ASCII as it is", "Garage", true, "Garage"},
      {"well-formed UTF-8 as it is", "Caf\xC3\xA9", true, "Caf\xC3\xA9"},
      {"code-page text converted", "Caf\xE9 1", true, "Caf\xC3\xA9 1"},
      // The next two pass the display rule's UTF-8 test (a sequence cut by the end of the text,
      // an overlong form) but are code-page text all the same.
      {"code-page text ending like a cut sequence", "Caf\xE9", true, "Caf\xC3\xA9"},
      {"code-page text that reads as an overlong form", "\xC0\x80", true, "\xC3\x80\xC2\x80"},
      {"converted text cut on a whole character", std::string(19, 'a') + "\xE9", true, std::string(19, 'a')},
      {"20 bytes of UTF-8 fit", std::string(18, 'b') + "\xC3\xA9", true, std::string(18, 'b') + "\xC3\xA9"},
      {"UTF-8 longer than the field", std::string(21, 'c'), false, "old"},
  };
  for (const StoreCase& c : cases) {
    std::uint8_t field[21 + 3];
    std::memset(field, 'x', sizeof field);
    std::memcpy(field, "old", 4);
    EXPECT_EQ(StoreCameraName(c.text, field, 21, &Latin1ToUtf8), c.stored) << c.label;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field)), c.field) << c.label;
    if (c.stored) {
      // Zero behind the text: no tail of an older, longer name stays in the field.
      for (std::size_t i = c.field.size(); i < 21; ++i) EXPECT_EQ(field[i], 0) << c.label << " byte " << i;
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field) + 21, 3), "xxx") << c.label << ": beyond the field";
  }
}

TEST(CameraNames, FailedConversionKeepsTheOldName) {
  std::uint8_t field[21] = "Front";
  EXPECT_FALSE(StoreCameraName("Caf\xE9", field, sizeof field, &Refuse));
  EXPECT_STREQ(reinterpret_cast<char*>(field), "Front");
}

TEST(CameraNames, WellFormedUtf8) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},           {"abc", true},          {"\xC3\xA9", true},         {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true}, {"\xC3", false},  {"\xE2\x82", false},        {"\xC3\x41", false},
      {"\x80", false},      {"\xC0\x80", false},    {"\xE0\x80\x80", false},    {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false}, {"\xF8\x80\x80\x80", false}, {"\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWellFormedUtf8(c.first, std::strlen(c.first)), c.second) << c.first;
}

TEST(CameraNames, WholeCharactersFitWithTheirTerminator) {
  // 19 ASCII bytes and a 3-byte character make 22 bytes of UTF-8: 19 bytes and the NUL fit in 21.
  const std::string text = std::string(19, 'a') + "\xE2\x82\xAC";
  char out[21 + 1];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(CopyWholeUtf8Characters(text.data(), text.size(), out, 21), 19);
  EXPECT_EQ(std::string(out), std::string(19, 'a'));
  EXPECT_EQ(out[21], 'x');
  // 17 + 3 = 20 bytes and the NUL fit exactly.
  const std::string fits = std::string(17, 'a') + "\xE2\x82\xAC";
  EXPECT_EQ(CopyWholeUtf8Characters(fits.data(), fits.size(), out, 21), 20);
  EXPECT_EQ(CopyWholeUtf8Characters("\x82\xAC", 2, out, 21), -1);
  EXPECT_EQ(CopyWholeUtf8Characters("a", 1, out, 0), -1);
}

}  // namespace
}  // namespace corvane::test
