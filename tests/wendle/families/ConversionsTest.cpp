// Shared conversions of the family codecs and the device record's defaults.
#include <gtest/gtest.h>

#include "support/Bytes.h"
#include "wendle/families/AnsiText.h"
#include "wendle/families/DevConversions.h"
#include "wendle/families/DevInfo.h"

TEST(DeviceTypeCode, EveryFamilyAndUnknown) {
  const struct { int family; const char* code; } cases[] = {
      {0, "E"}, {1, "M"}, {2, "AJ"}, {3, "F1"}, {4, "H"}, {5, "H2"},
      {6, "AH"}, {7, "F2"}, {8, "AH"}, {999, "NAS"}, {9, ""}, {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(DeviceTypeCode(c.family), c.code) << c.family;
}

TEST(NormalizeMac, Table) {
  const struct { const char* in; const char* out; } cases[] = {
      {"", ""}, {"aa:bb", "AABB"}, {"a b", "A0B"}, {"00-1a-2B 3c:4d", "001A2B03C4D"}};
  for (const auto& c : cases) EXPECT_EQ(NormalizeMac(c.in), c.out) << c.in;
}

TEST(MacToHex, RoundTripsThroughHexToBytes) {
  const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  EXPECT_EQ(MacToHex(mac), "001A2B3C4D5E");
  std::uint8_t back[6];
  HexToBytes("001A2B3C4D5E", back, 6);
  EXPECT_EQ(ToHex(back, 6), "00 1a 2b 3c 4d 5e");
  const std::uint8_t id[7] = {0xAB, 0, 1, 2, 3, 4, 0xFF};
  EXPECT_EQ(IdToHex(id), "AB0001020304FF");
}

TEST(HexToBytes, LowerCaseIsTakenAsItsCodeMinus55) {
  std::uint8_t b = 0;
  HexToBytes("1a", &b, 1);
  EXPECT_EQ(b, 0x3A);
}

TEST(HexToBytes, ShortTextLeavesTheRestZeroAndStaysInBounds) {
  std::uint8_t out[6] = {9, 9, 9, 9, 9, 9};
  HexToBytes("ABC", out, 6);
  EXPECT_EQ(ToHex(out, 6), "ab 00 00 00 00 00");
}

TEST(BytesToIp, Dotted) {
  const std::uint8_t a[4] = {192, 168, 0, 255};
  EXPECT_EQ(BytesToIp(a), "192.168.0.255");
}

// The families convert addresses with Wendle's one conversion: an octet above 255 is invalid, never wrapped.
TEST(IpTextToBytes, Table) {
  const struct { const char* text; bool ok; const char* bytes; } cases[] = {
      {"1.2.3.4", true, "01 02 03 04"},     {"1.2.3.4.5", true, "01 02 03 04"},
      {"300.1.1.1", false, ""},             {"0.0.0.0", true, "00 00 00 00"},
      {"255.255.255.255", true, "ff ff ff ff"}, {"1.2.256.4", false, ""},
      {"1.2.3.-1", false, ""},
      {"1.2.3", false, ""},                 {"", false, ""},
      {"1..3.4", false, ""},                {"a.b.c.d", false, ""},
      {"1.2.3.x", false, ""},               {"99999999999.1.1.1", false, ""}};
  for (const auto& c : cases) {
    std::uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(IpTextToBytes(c.text, out), c.ok) << c.text;
    EXPECT_EQ(ToHex(out, 4), c.ok ? c.bytes : "ee ee ee ee") << c.text;
  }
}

TEST(FieldText, StopsAtZeroOrWidth) {
  const std::uint8_t full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(FieldText(full, 4), "abcd");
  const std::uint8_t cut[4] = {'a', 0, 'c', 'd'};
  EXPECT_EQ(FieldText(cut, 4), "a");
}

TEST(Utf8ToAnsi, Table) {
  const struct { const char* hex; const char* ansi; } cases[] = {
      {"", ""},
      {"61 62 63", "abc"},
      {"c3 a9", "\xe9"},              // é in Windows-1252
      {"e2 82 ac", "\x80"},           // the euro sign
      {"e4 b8 ad", "?"},              // not in the code page
      {"c3 41", ""},                  // bad continuation: malformed
      {"c3", ""},                     // cut sequence
      {"e4 b8", ""},
      {"80 41", ""},                  // stray continuation byte
      {"f0 9f 98 80", ""},            // four-byte sequences are not decoded
      {"c0 af", ""},                  // overlong "/"
      {"c1 81", ""},                  // overlong "A"
      {"e0 80 af", ""},               // overlong "/" in three bytes
      {"e0 9f bf", ""},               // overlong U+07FF
      {"ed a0 80", ""},               // surrogate U+D800
      {"ed bf bf", ""},               // surrogate U+DFFF
      {"61 ed b0 80 62", ""},         // a surrogate anywhere spoils the name
      {"c2 a0", "\xa0"},             // the smallest two-byte character
      {"e0 a0 80", "?"},              // the smallest three-byte character (U+0800)
      {"ee 80 80", "?"},              // the first character after the surrogates (U+E000)
  };
  for (const auto& c : cases) {
    const auto bytes = FromHex(c.hex);
    EXPECT_EQ(Utf8ToAnsi(bytes.data(), bytes.size()), c.ansi) << c.hex;
  }
}

TEST(DevInfo, StartsZeroedAndCopiesShareTheRawReply) {
  TDevInfo d;
  EXPECT_EQ(d.Family, 0);
  EXPECT_EQ(d.Ttl, 0);
  EXPECT_TRUE(d.Mac.empty());
  EXPECT_EQ(d.RawReply, nullptr);
  d.RawReply = std::make_shared<const std::vector<std::uint8_t>>(520, 7);
  TDevInfo copy = d;
  d = TDevInfo();
  ASSERT_NE(copy.RawReply, nullptr);
  EXPECT_EQ(copy.RawReply->size(), 520u);
}
