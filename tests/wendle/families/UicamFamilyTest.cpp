// Family 3: the "uicam query" search, "uiv2" replies and the "uisp" set record built from the
// stored reply.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/Bytes.h"
#include "tests/wendle/families/RecordingSocket.h"
#include "wendle/families/UicamFamily.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A reply laid out by hand: the fixed part, then the given strings from offset 8 + byte 52.
struct UivReply {
  // Strings start at 8 + 54 = 62, directly behind the filler bytes 55 to 61.
  std::uint8_t stringOffset = 54;
  std::uint8_t flags = 0x00;
  std::uint8_t mode = 0x00;
  // The order matters, as the parser goes by position: the first is the device's account, the
  // third the DDNS host, the fifth a request line holding the DDNS user and password, the sixth a
  // pair split at the colon.
  std::vector<std::string> strings = {"admin:secret", "two", "ddns.host", "four",
                                      "GET /api/userip.asp?username=u1&userpwd=p1&tcpport=80&lanip=10.0.0.2&",
                                      "head:tail", "seven"};
  std::size_t size = 0;  // 0: up to the last string's zero byte

  Bytes Build() const {
    // Zero-filled and 40 bytes longer than a record, so a reply can be laid out past the record
    // size; characters beyond the buffer are dropped by the checks below.
    Bytes b(kUivRecordSize + 40, 0);
    std::memcpy(b.data(), "uiv2", 4);
    b[4] = 0x0A;
    b[5] = 0x1B;
    b[6] = 0x66;
    b[7] = 0x77;
    const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::memcpy(b.data() + 8, mac, 6);
    // High byte first: 0x1F * 256 + 0x90 = 8080.
    b[14] = 0x1F;  // port 8080
    b[15] = 0x90;
    // Five addresses of four bytes for offsets 16 to 35: IP, gateway, mask, first and second DNS
    // server. The gateway comes before the mask.
    const std::uint8_t addresses[20] = {10, 0, 0, 2, 10, 0, 0, 1, 255, 255, 255, 0, 8, 8, 8, 8, 8, 8, 4, 4};
    std::memcpy(b.data() + 16, addresses, 20);
    // The values differ from byte to byte, 0xC4 up to 0xD3, so a byte lost or moved on the way
    // into the stored reply or the set record shows up in the comparisons.
    for (std::size_t i = 36; i < 52; ++i) b[i] = static_cast<std::uint8_t>(0xA0 + i);  // not interpreted
    b[52] = stringOffset;
    b[53] = flags;
    b[54] = mode;
    for (std::size_t i = 55; i < 62; ++i) b[i] = static_cast<std::uint8_t>(0xC0 + i);
    std::size_t at = 8 + stringOffset;
    for (const std::string& s : strings) {
      for (char c : s) {
        if (at < b.size()) b[at++] = static_cast<std::uint8_t>(c);
      }
      if (at < b.size()) b[at++] = 0;
    }
    // A given size can cut the reply short, even inside the fixed part; otherwise it ends after
    // the last string's zero byte.
    b.resize(size ? size : at);
    return b;
  }
};

TDevInfo Read(const Bytes& reply) {
  TDevInfo d;
  // EXPECT is used because GoogleTest's fatal ASSERT macros cannot stand in a function that
  // returns a value.
  EXPECT_TRUE(ParseUiv2(reply.data(), reply.size(), &d));
  return d;
}

TEST(UicamSearch, IsTheElevenCharacters) {
  RecordingSocket s;
  EXPECT_TRUE(SendUicamQuery(10139, s));
  ASSERT_EQ(s.sent.size(), 1u);
  // The text is built from the whole datagram, so a terminating zero byte sent along would make
  // the comparison fail.
  EXPECT_EQ(std::string(s.sent[0].bytes.begin(), s.sent[0].bytes.end()), "uicam query");
  EXPECT_EQ(s.sent[0].host, "255.255.255.255");
  EXPECT_EQ(s.sent[0].port, 10139);
  RecordingSocket failing;
  failing.fail = true;
  EXPECT_TRUE(SendUicamQuery(10139, failing));  // swallowed
}

TEST(Uiv2Reply, FullReplyFillsTheRecord) {
  UivReply r;
  r.flags = 0xB5;  // bit 7, bits 4-5 = 3, bits 0-3 = 5
  // Bits 7 and 3 are both set. Bit 7 decides, so the mode is DHCP and not PPPoE; bits 0-2 are
  // clear, hence the 0 expected for UivByte54Low.
  r.mode = 0x88;
  const TDevInfo d = Read(r.Build());
  EXPECT_EQ(d.Family, 3);
  // Bytes 4 and 5 printed as two hex digits each, joined by a dash.
  EXPECT_EQ(d.Version, "0A-1B");
  EXPECT_EQ(d.Mac, "001A2B3C4D5E");
  EXPECT_EQ(d.MacNormalized, "001A2B3C4D5E");
  EXPECT_EQ(d.HttpPort, 8080);
  EXPECT_EQ(d.IP, "10.0.0.2");
  EXPECT_EQ(d.Gateway, "10.0.0.1");
  EXPECT_EQ(d.Mask, "255.255.255.0");
  EXPECT_EQ(d.Dns1, "8.8.8.8");
  EXPECT_EQ(d.Dns2, "8.8.4.4");
  EXPECT_EQ(d.UivByte53Bit7, 1);
  EXPECT_EQ(d.UivByte53Bits45, 3);
  EXPECT_EQ(d.UivByte53Low, 5);
  EXPECT_EQ(d.IpMode, kIpModeDhcp);
  EXPECT_EQ(d.UivByte54Low, 0);
  EXPECT_EQ(d.DdnsHost, "ddns.host");
  // User and password come from the username= and userpwd= values inside the fifth string, not
  // from the account in the first one.
  EXPECT_EQ(d.DdnsUser, "u1");
  EXPECT_EQ(d.DdnsPassword, "p1");
  EXPECT_EQ(d.UivExtraHead, "head");
  EXPECT_EQ(d.UivExtraTail, "tail");
  // The device's own account stays in the raw reply only.
  EXPECT_EQ(d.AuthUser, "");
  EXPECT_EQ(d.AuthPassword, "");
  ASSERT_NE(d.RawReply, nullptr);
  // The stored reply has the full record size however short the received one was; the set record
  // is later built from it.
  ASSERT_EQ(d.RawReply->size(), kUivRecordSize);
  const std::string raw(d.RawReply->begin(), d.RawReply->end());
  EXPECT_NE(raw.find("admin:secret"), std::string::npos);
  EXPECT_EQ(d.Ttl, 0);
}

TEST(Uiv2Reply, Table) {
  struct Case {
    const char* what;
    UivReply reply;
    bool ok;
    // The defaults let a refused row stop after ok; its other columns are not compared.
    int mode = 0;
    int low = 0;
    const char* ddnsUser = "";
    const char* ddnsPassword = "";
    const char* head = "";
    const char* tail = "";
    const char* host = "";
  };
  // An empty list keeps UivReply's own strings, which is why rows with {} still expect u1, p1,
  // head, tail and ddns.host. A size of 0 leaves the length to Build.
  auto reply = [](std::uint8_t mode, std::vector<std::string> strings, std::size_t size = 0) {
    UivReply r;
    r.mode = mode;
    if (!strings.empty()) r.strings = std::move(strings);
    r.size = size;
    return r;
  };
  const Case cases[] = {
      {"DHCP", reply(0x88, {}), true, kIpModeDhcp, 0, "u1", "p1", "head", "tail", "ddns.host"},
      {"PPPoE", reply(0x08, {}), true, kIpModePppoe, 0, "u1", "p1", "head", "tail", "ddns.host"},
      {"fixed with low bits", reply(0x07, {}), true, kIpModeFixed, 7, "u1", "p1", "head", "tail", "ddns.host"},
      {"62 bytes: seven empty strings", reply(0, {}, 62), true, kIpModeFixed, 0, "", "", "", "", ""},
      {"fixed part only", reply(0, {}, kUivFixedSize), true, kIpModeFixed, 0, "", "", "", "", ""},
      {"one byte short of the fixed part", reply(0, {}, kUivFixedSize - 1), false},
      {"empty password value", reply(0, {"", "", "", "", "GET /x?username=u1&userpwd=&tcpport=80&", "", ""}), true,
       kIpModeFixed, 0, "u1", "", "", "", ""},
      {"values at the end without &", reply(0, {"", "", "", "", "userpwd=pw&username=me", "", ""}), true,
       kIpModeFixed, 0, "me", "pw", "", "", ""},
      {"string 6 without a colon", reply(0, {"", "", "", "", "", "alone", ""}), true, kIpModeFixed, 0, "", "", "alone",
       "", ""},
  };
  for (const auto& c : cases) {
    const Bytes b = c.reply.Build();
    TDevInfo d;
    // A marker that a refused reply must leave alone.
    d.Name = "untouched";
    EXPECT_EQ(ParseUiv2(b.data(), b.size(), &d), c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(d.Name, "untouched") << c.what;
      EXPECT_EQ(d.RawReply, nullptr) << c.what;
      continue;
    }
    EXPECT_EQ(d.IpMode, c.mode) << c.what;
    EXPECT_EQ(d.UivByte54Low, c.low) << c.what;
    EXPECT_EQ(d.DdnsUser, c.ddnsUser) << c.what;
    EXPECT_EQ(d.DdnsPassword, c.ddnsPassword) << c.what;
    EXPECT_EQ(d.UivExtraHead, c.head) << c.what;
    EXPECT_EQ(d.UivExtraTail, c.tail) << c.what;
    EXPECT_EQ(d.DdnsHost, c.host) << c.what;
    ASSERT_NE(d.RawReply, nullptr) << c.what;
    Bytes padded = b;
    // The shorter replies are filled with zeros up to the record size, so a 62-byte reply must be
    // stored with nothing but zeros from byte 62 on.
    padded.resize(kUivRecordSize, 0);
    EXPECT_EQ(*d.RawReply, padded) << c.what;
  }
  // All four characters must match, including their case, and a set record does not pass as a
  // reply.
  for (const char* other : {"uiv1", "UIV2", "uisp"}) {
    Bytes b = UivReply().Build();
    std::memcpy(b.data(), other, 4);
    TDevInfo d;
    EXPECT_FALSE(ParseUiv2(b.data(), b.size(), &d)) << other;
  }
}

TEST(ReadUivStrings, StringsEndAtTheRecordsEnd) {
  Bytes record(kUivRecordSize, 'x');
  // 8 + 250 = 258. No zero byte follows, so only the record size can stop the first string, and
  // the six after it have no bytes left.
  record[52] = 250;  // strings from 258; the first runs to the end without a zero byte
  std::vector<std::string> strings;
  ReadUivStrings(record.data(), strings);
  // Seven entries come back even when the data runs out, so code may index them by position.
  ASSERT_EQ(strings.size(), 7u);
  EXPECT_EQ(strings[0], std::string(kUivRecordSize - 258, 'x'));
  for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(strings[i], "") << i;
}

// The set record written independently of the writer: the stored reply, the tag, the marker byte and
// the strings rewritten from offset 8 + byte 52.
Bytes ExpectedSet(const UivReply& r, const std::vector<std::string>& strings, std::uint8_t mode) {
  Bytes b = r.Build();
  b.resize(kUivRecordSize, 0);
  std::memcpy(b.data(), "uisp", 4);
  // This replaces the filler 0xA0 + 44 = 0xCC that Build put there.
  b[44] = 0x80;
  b[54] = mode;
  // Only the bytes the new strings cover change; if they are shorter than the old ones, the old
  // tail stays behind them. The strings must fit the record, as the copy checks no bounds.
  std::size_t at = 8 + r.stringOffset;
  for (const std::string& s : strings) {
    std::memcpy(b.data() + at, s.data(), s.size());
    at += s.size();
    b[at++] = 0;
  }
  return b;
}

TEST(UispSet, UnchangedDeviceEchoesItsReply) {
  UivReply r;
  r.mode = 0x73;  // fixed, bits 4-6 and 0-1 set
  // The reply's request line says tcpport=80 while bytes 14 and 15 say 8080. The rebuilt line
  // takes the port from the record, so 8080 is expected even though nothing was edited.
  const TDevInfo d = Read(r.Build());
  RecordingSocket s;
  ASSERT_TRUE(SetUisp(s, 10139, "", "", d, d));
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0].host, "255.255.255.255");
  EXPECT_EQ(s.sent[0].port, 10139);
  // String 2 is now empty, string 5 rebuilt; the account of string 1 goes back as received.
  const Bytes expected = ExpectedSet(
      r,
      {"admin:secret", "", "ddns.host", "four",
       "GET /api/userip.asp?username=u1&userpwd=p1&tcpport=8080&lanip=10.0.0.2&\r\n\r\n", "head:tail", "seven"},
      0x73);
  EXPECT_EQ(ToHex(s.sent[0].bytes), ToHex(expected));
}

TEST(UispSet, EditedValuesArePatchedIn) {
  UivReply r;
  const TDevInfo old = Read(r.Build());
  TDevInfo n = old;
  n.IP = "192.168.7.9";
  n.Gateway = "192.168.7.1";
  n.Mask = "255.255.0.0";
  n.Dns1 = "1.1.1.1";
  n.Dns2 = "1.0.0.1";
  n.HttpPort = 81;
  n.IpMode = kIpModeDhcp;
  std::uint8_t packet[kUivRecordSize];
  // A null result means the packet was built; otherwise the refusal text is returned.
  ASSERT_EQ(BuildUispPacket(n, old, packet), nullptr);
  EXPECT_EQ(ToHex(packet + 8, 6), "00 1a 2b 3c 4d 5e");
  // 22 bytes from offset 14: two for the port, where 81 is 00 51, then five addresses of four
  // bytes in the reply's order, gateway before mask.
  EXPECT_EQ(ToHex(packet + 14, 22),
            "00 51 c0 a8 07 09 c0 a8 07 01 ff ff 00 00 01 01 01 01 01 00 00 01");
  EXPECT_EQ(packet[54], 0x80);
  // The length is given explicitly, because the zero bytes between the strings would otherwise end
  // the text at the first one.
  const std::string strings(reinterpret_cast<const char*>(packet + 62), kUivRecordSize - 62);
  EXPECT_NE(strings.find("tcpport=81&lanip=192.168.7.9&"), std::string::npos);
}

// Byte 54: both mode bits cleared and the chosen one set; bits 4-6 kept; bits 0-2 from the record.
TEST(UispSet, ModeByteTable) {
  // For example, 0x8F with PPPoE: clearing bits 7 and 3 leaves 0x07, and setting bit 3 gives 0x0F.
  // 0x7F with DHCP: 0x77 remains, and bit 7 makes it 0xF7.
  const struct { std::uint8_t received; std::uint8_t mode; std::uint8_t sent; } cases[] = {
      {0x88, kIpModeFixed, 0x00}, {0x88, kIpModePppoe, 0x08}, {0x08, kIpModeDhcp, 0x80},
      {0x8F, kIpModePppoe, 0x0F}, {0xF7, kIpModeFixed, 0x77}, {0x7F, kIpModeDhcp, 0xF7},
      {0x00, kIpModeDhcp, 0x80},
  };
  for (const auto& c : cases) {
    UivReply r;
    r.mode = c.received;
    const TDevInfo old = Read(r.Build());
    TDevInfo n = old;
    n.IpMode = c.mode;
    std::uint8_t packet[kUivRecordSize];
    ASSERT_EQ(BuildUispPacket(n, old, packet), nullptr);
    // The casts to int make the stream print numbers; a std::uint8_t would come out as a
    // character.
    EXPECT_EQ(packet[54], c.sent) << std::hex << int(c.received) << " mode " << int(c.mode);
  }
}

TEST(UispSet, FlagsByteTakesTheRecordsBits) {
  UivReply r;
  r.flags = 0x40;  // bit 6 is not read into the record; it stays
  const TDevInfo old = Read(r.Build());
  TDevInfo n = old;
  n.UivByte53Bit7 = 1;
  n.UivByte53Bits45 = 2;
  n.UivByte53Low = 9;
  std::uint8_t packet[kUivRecordSize];
  ASSERT_EQ(BuildUispPacket(n, old, packet), nullptr);
  // The 2 for bits 4-5 is shifted to 0x20, so the byte is 0xE9 in total.
  EXPECT_EQ(packet[53], 0x40 | 0x80 | 0x20 | 0x09);
}

// The strings follow byte 52 of the stored reply; bytes before them stay as received.
TEST(UispSet, StringsAreWrittenWhereByte52SaysTheyStart) {
  UivReply r;
  // The strings now start at 8 + 70 = 78 instead of 62.
  r.stringOffset = 70;
  const TDevInfo old = Read(r.Build());
  std::uint8_t packet[kUivRecordSize];
  ASSERT_EQ(BuildUispPacket(old, old, packet), nullptr);
  const Bytes expected = ExpectedSet(
      r,
      {"admin:secret", "", "ddns.host", "four",
       "GET /api/userip.asp?username=u1&userpwd=p1&tcpport=8080&lanip=10.0.0.2&\r\n\r\n", "head:tail", "seven"},
      0x00);
  EXPECT_EQ(ToHex(packet, kUivRecordSize), ToHex(expected));
  EXPECT_EQ(packet[62], r.Build()[62]);  // the reply's own bytes between 62 and 78
}

// A long string 2 that becomes empty moves the later strings forward: they must come out whole.
TEST(UispSet, LaterStringsSurviveWhenAnEarlierOneShrinks) {
  UivReply r;
  r.strings = {"acc:pw", std::string(150, 'Z'), "host", "four-four-four", "", "six:six", "seven-seven"};
  const TDevInfo old = Read(r.Build());
  std::uint8_t packet[kUivRecordSize];
  ASSERT_EQ(BuildUispPacket(old, old, packet), nullptr);
  const Bytes expected = ExpectedSet(
      r,
      {"acc:pw", "", "host", "four-four-four",
       "GET /api/userip.asp?username=&userpwd=&tcpport=8080&lanip=10.0.0.2&\r\n\r\n", "six:six", "seven-seven"},
      0x00);
  // The new strings take 7 + 1 + 5 + 15 + 72 + 8 + 12 = 120 bytes with their zero bytes. The
  // comparison stops there, since the old, longer strings reached further.
  EXPECT_EQ(ToHex(packet, 62 + 120), ToHex(expected.data(), 62 + 120));
}

TEST(UispSet, RefusalsSendNothing) {
  struct Case {
    const char* what;
    std::uint8_t stringOffset;
    std::string longString;
    const char* ip;
    const char* refusal;
  };
  const Case cases[] = {
      {"byte 52 below 54", 53, "", "10.0.0.2", kRefusedRecord},
      {"byte 52 of 0", 0, "", "10.0.0.2", kRefusedRecord},
      {"strings that would not fit", 54, std::string(300, 'L'), "10.0.0.2", kRefusedRecord},
      {"address with an octet above 255", 54, "", "300.1.1.1", kRefusedAddress},
      {"address that is not dotted numbers", 54, "", "10.0.0", kRefusedAddress},
  };
  for (const auto& c : cases) {
    UivReply r;
    r.stringOffset = c.stringOffset;
    r.strings[3] = "x";
    r.strings[6] = "y";
    // Reading accepts these replies, too low an offset included; the refusal comes only when a set
    // is to be built from them.
    const TDevInfo old = Read(r.Build());
    TDevInfo n = old;
    n.IP = c.ip;
    n.DdnsHost = c.longString;  // string 3 of the set
    n.DdnsUser = c.longString;  // and inside string 5
    RecordingSocket s;
    EXPECT_FALSE(SetUisp(s, 10139, "", "", n, old)) << c.what;
    EXPECT_TRUE(s.sent.empty()) << c.what;
    // SetUisp reports only false; the reason comes from UispSetCheck, called with the same
    // records.
    EXPECT_STREQ(UispSetCheck("", "", n, old), c.refusal) << c.what;
  }
  // The largest set that fits is sent whole.
  UivReply r;
  r.strings = {"", "", "", "", "", "", ""};
  const TDevInfo old = Read(r.Build());
  TDevInfo n = old;
  const std::size_t request = std::string("GET /api/userip.asp?username=&userpwd=&tcpport=8080&lanip=10.0.0.2&\r\n\r\n").size();
  // Offset 62, seven terminating zero bytes and the rebuilt request line are taken off the record
  // size. The host fills what is left, so a single further character no longer fits.
  n.DdnsHost = std::string(kUivRecordSize - 62 - 7 - request, 'H');
  RecordingSocket s;
  EXPECT_TRUE(SetUisp(s, 10139, "", "", n, old));
  EXPECT_EQ(UispSetCheck("", "", n, old), nullptr);
  n.DdnsHost += "H";
  EXPECT_FALSE(SetUisp(s, 10139, "", "", n, old));
  // Still the one datagram of the first call; the refused second call added none.
  EXPECT_EQ(s.sent.size(), 1u);
}

TEST(UispSet, WithoutAStoredReplyNothingIsSentAndNothingShown) {
  TDevInfo d;
  d.Family = kFamilyUicam;
  d.IP = "10.0.0.2";
  RecordingSocket s;
  EXPECT_FALSE(SetUisp(s, 10139, "", "", d, d));
  EXPECT_TRUE(s.sent.empty());
  // Null does not promise that a set will go out: without a stored reply SetUisp returns false,
  // yet there is no refusal text to show.
  EXPECT_EQ(UispSetCheck("", "", d, d), nullptr);
  const TDevInfo good = Read(UivReply().Build());
  RecordingSocket failing;
  failing.fail = true;
  // The record itself is fine here, so the false comes from the failed send.
  EXPECT_FALSE(SetUisp(failing, 10139, "", "", good, good));
}

}  // namespace
