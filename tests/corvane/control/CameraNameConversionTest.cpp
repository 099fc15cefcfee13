// ansi2utf8 and utf82ansi_n with the system's ANSI code page, and the name rules on top of them:
// the texts are made from Unicode with the code page, so the test holds for the code page the
// prefix has (a character it cannot hold skips the cases that need it).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "corvane/control/CameraNameConversion.h"
#include "corvane/control/CameraNames.h"

namespace corvane::test {
namespace {

// The ANSI bytes of a Unicode text; false when the code page cannot hold it.
bool Ansi(const wchar_t* text, std::string& out) {
  BOOL lost = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &lost);
  if (n <= 0 || lost) return false;
  out.assign(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, &out[0], n, nullptr, &lost);
  out.resize(static_cast<std::size_t>(n - 1));
  return !lost;
}

std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

TEST(CameraNameConversion, AnsiToUtf8AndBack) {
  std::string ansi;
  if (!Ansi(L"Caf\u00e9", ansi)) GTEST_SKIP() << "code page " << GetACP() << " has no e-acute";
  char utf8[21];
  std::memset(utf8, 'x', sizeof utf8);
  ASSERT_TRUE(ansi2utf8(ansi.data(), static_cast<int>(ansi.size()), utf8, sizeof utf8));
  EXPECT_EQ(std::string(utf8), Utf8(L"Caf\u00e9"));
  char back[256];
  ASSERT_TRUE(utf82ansi_n(utf8, static_cast<int>(std::strlen(utf8)), back, sizeof back));
  EXPECT_EQ(std::string(back), ansi);
}

TEST(CameraNameConversion, AnsiToUtf8CutsOnAWholeCharacter) {
  // 19 ASCII letters and the euro sign: 22 bytes of UTF-8, of which 19 and the NUL fit in 21.
  std::string ansi;
  if (!Ansi(L"aaaaaaaaaaaaaaaaaaa\u20ac", ansi)) GTEST_SKIP() << "code page " << GetACP() << " has no euro sign";
  char utf8[21 + 1];
  std::memset(utf8, 'x', sizeof utf8);
  ASSERT_TRUE(ansi2utf8(ansi.data(), static_cast<int>(ansi.size()), utf8, 21));
  EXPECT_EQ(std::string(utf8), std::string(19, 'a'));
  EXPECT_EQ(utf8[21], 'x');
}

TEST(CameraNameConversion, NothingToConvertIsAFailure) {
  char out[8] = "keep";
  EXPECT_FALSE(ansi2utf8("", 0, out, sizeof out));
  EXPECT_STREQ(out, "keep");
  EXPECT_FALSE(utf82ansi_n("", 0, out, sizeof out));
  EXPECT_FALSE(utf82ansi_n("abc", 3, out, 1));  // no room for a byte and the NUL
  EXPECT_FALSE(utf82ansi_n("abcdefgh", 8, out, sizeof out));  // does not fit
  EXPECT_TRUE(utf82ansi_n("abcdefg", 7, out, sizeof out));
  EXPECT_STREQ(out, "abcdefg");
}

TEST(CameraNameConversion, NameRulesOnTheSystemCodePage) {
  std::string ansi;
  if (!Ansi(L"Caf\u00e9", ansi)) GTEST_SKIP() << "code page " << GetACP() << " has no e-acute";
  const std::string utf8 = Utf8(L"Caf\u00e9");
  // A camera's UTF-8 name is shown in the code page; a name that is not UTF-8 byte for byte.
  char field[21] = {};
  std::memcpy(field, utf8.data(), utf8.size());
  EXPECT_EQ(DisplayCameraName(field, sizeof field, &utf82ansi_n), ansi);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, ansi.data(), ansi.size());
  std::memcpy(field + ansi.size(), " au lait", 8);
  EXPECT_EQ(DisplayCameraName(field, sizeof field, &utf82ansi_n), ansi + " au lait");
  // The host's text is stored as UTF-8, also when it looks like a cut UTF-8 sequence.
  std::uint8_t stored[21];
  ASSERT_TRUE(StoreCameraName(ansi, stored, sizeof stored, &ansi2utf8));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored)), utf8);
}

}  // namespace
}  // namespace corvane::test
