// Family 8: the 0x10 0x10 search, the detail request answering a summary, the detail reply and the
// set with the old and the new settings block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/Bytes.h"
#include "tests/wendle/families/RecordingSocket.h"
#include "wendle/families/Fixed1010Family.h"
#include "wendle/families/FamilyTable.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// From offset 6 on, each byte holds its own offset (its low eight bits), so byte 12 is 0x0C. A
// request that copied from the wrong place would therefore show different bytes.
Bytes Summary(std::size_t size) {
  Bytes b = {0x10, 0x10, 0x01, 0x8F, 0xA1, 0xB2};
  for (std::size_t i = 6; i < size; ++i) b.push_back(static_cast<std::uint8_t>(i));
  // Matters only for sizes below 6: Summary(4) is cut to 10 10 01 8F, which still carries the
  // summary type.
  b.resize(size);
  return b;
}

// A detail reply laid out by hand.
Bytes Detail(std::size_t size = 400) {
  // Always starts with at least 400 bytes, so the writes at fixed offsets below fit, and is cut to
  // the wanted size at the end. Detail(135) is thus a full reply with its tail missing.
  Bytes b(std::max<std::size_t>(size, 400), 0);
  const std::uint8_t head[8] = {0x10, 0x10, 0x0F, 0x8F, 0, 0, 0x80, 0x01};
  std::memcpy(b.data(), head, 8);
  // Start of the 128-byte settings block, which runs to offset 135 of the datagram. Offsets on k
  // are 8 less than those on b: the mode byte k[103] is b[111].
  std::uint8_t* k = b.data() + 8;
  // Copies no closing zero byte; the zeros already in the buffer end each text.
  auto text = [](std::uint8_t* at, const std::string& t) { std::memcpy(at, t.data(), t.size()); };
  text(k + 0, "10.0.0.8");
  text(k + 16, "255.255.255.0");
  text(k + 32, "10.0.0.1");
  text(k + 48, "8.8.8.8");
  text(k + 64, "8.8.4.4");
  k[80] = 0x50;  // HTTP port 80
  // Low byte first: 0x88 and 0x13 make 0x1388, which is 5000.
  k[86] = 0x88;  // data port 5000
  k[87] = 0x13;
  const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::memcpy(k + 88, mac, 6);
  // Also low byte first, so the record must show 0x1234 and not 0x3412.
  k[94] = 0x34;
  k[95] = 0x12;
  // Raw bytes with zeros among them, which the record shows as fourteen hex digits; read as text,
  // the id would end after two bytes.
  const std::uint8_t id[7] = {0xAB, 0xCD, 0, 1, 2, 3, 0xEF};
  std::memcpy(k + 96, id, 7);
  k[103] = 0;
  text(k + 104, "Hall");
  // The DDNS texts lie behind the block and are counted from the start of the datagram. The host
  // has the 130 bytes from 142 to 271, the user the 64 bytes from 272 to 335.
  text(b.data() + 142, "ddns.example");
  text(b.data() + 272, "duser");
  text(b.data() + 336, "dpass");
  b.resize(size);
  return b;
}

TEST(Search1010, IsTheEightBytes) {
  RecordingSocket s;
  EXPECT_TRUE(Send1010Search(6801, s));
  // Stops the test if nothing was sent, because the lines below index the first datagram.
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(ToHex(s.sent[0].bytes), "10 10 01 0f 00 00 00 00");
  EXPECT_EQ(s.sent[0].host, "255.255.255.255");
  EXPECT_EQ(s.sent[0].port, 6801);
}

TEST(Detail1010Request, AnswersASummaryWithItsBytes) {
  const Bytes summary = Summary(160);
  RecordingSocket s;
  EXPECT_TRUE(Request1010Detail(summary.data(), summary.size(), 6801, s));
  ASSERT_EQ(s.sent.size(), 1u);
  // Bytes 4 and 5, 0xA1 0xB2, are taken over from the summary; the other six are fixed for the
  // request.
  Bytes expected = {0x10, 0x10, 0x0F, 0x0F, 0xA1, 0xB2, 0x80, 0x00};
  // The 128 bytes from offset 12 to 139 follow the head, 8 + 128 = 136 in all. The last 20 bytes
  // of this 160-byte summary are left out.
  expected.insert(expected.end(), summary.begin() + 12, summary.begin() + 140);
  EXPECT_EQ(s.sent[0].bytes.size(), 136u);
  EXPECT_EQ(ToHex(s.sent[0].bytes), ToHex(expected));
  EXPECT_EQ(s.sent[0].port, 6801);
  EXPECT_EQ(s.sent[0].host, "255.255.255.255");
}

TEST(Detail1010Request, ShortSummaryOrOtherTypeSendsNothing) {
  // The first two rows have the right type but are too short to copy from. The other two start
  // with the same 0x10 0x10 and are told apart by bytes 2 and 3; answering them would put needless
  // requests on the network.
  const struct { const char* what; Bytes data; } cases[] = {
      {"summary of 139 bytes", Summary(139)},
      {"summary of 4 bytes", Summary(4)},
      {"detail reply", Detail()},
      {"search", {0x10, 0x10, 0x01, 0x0F, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    RecordingSocket s;
    EXPECT_FALSE(Request1010Detail(c.data.data(), c.data.size(), 6801, s)) << c.what;
    EXPECT_TRUE(s.sent.empty()) << c.what;
  }
  // The shortest summary that is answered: the last byte copied is at offset 139, so 140 bytes are
  // just enough.
  const Bytes exact = Summary(140);
  RecordingSocket s;
  EXPECT_TRUE(Request1010Detail(exact.data(), exact.size(), 6801, s));
}

TEST(Detail1010Reply, FillsTheRecord) {
  const Bytes b = Detail();
  TDevInfo d;
  ASSERT_TRUE(Parse1010(b.data(), b.size(), &d));
  EXPECT_EQ(d.Family, 8);
  EXPECT_EQ(d.IP, "10.0.0.8");
  EXPECT_EQ(d.Mask, "255.255.255.0");
  EXPECT_EQ(d.Gateway, "10.0.0.1");
  EXPECT_EQ(d.Dns1, "8.8.8.8");
  EXPECT_EQ(d.Dns2, "8.8.4.4");
  EXPECT_EQ(d.HttpPort, 80);
  EXPECT_EQ(d.DataPort, 5000);
  EXPECT_EQ(d.Mac, "001A2B3C4D5E");
  // Equal to Mac because this family's parser already writes the six bytes as capital hex digits
  // without separators.
  EXPECT_EQ(d.MacNormalized, "001A2B3C4D5E");
  EXPECT_EQ(d.Word94, 0x1234);
  EXPECT_EQ(d.DeviceId, "ABCD00010203EF");
  EXPECT_EQ(d.IpMode, kIpModeFixed);
  EXPECT_EQ(d.Name, "Hall");
  EXPECT_EQ(d.DdnsHost, "ddns.example");
  EXPECT_EQ(d.DdnsUser, "duser");
  EXPECT_EQ(d.DdnsPassword, "dpass");
  EXPECT_EQ(d.SubType, 0);
}

TEST(Detail1010Reply, Table) {
  // Changes one byte of a good reply. The offset counts from the start of the datagram, hence 8 +
  // 103 for the mode byte, and is passed over when the shortened reply doesn't reach that far.
  auto with = [](std::size_t offset, std::uint8_t value, std::size_t size = 400) {
    Bytes b = Detail(size);
    if (offset < b.size()) b[offset] = value;
    return b;
  };
  // Overwrites a field with 'x' so that no zero byte ends it. The reply has 600 bytes because the
  // password case writes 200 bytes from offset 336, up to 535.
  auto filled = [](std::size_t offset, std::size_t count) {
    Bytes b = Detail(600);
    std::memset(b.data() + offset, 'x', count);
    return b;
  };
  // The numbers are text lengths: "Hall" is 4, the address 8, the DDNS host 12 and the password 5.
  // A reply of 338 bytes holds just 338 - 336 = 2 bytes of the password. In the IP case the mask
  // follows directly behind the 16 filled bytes, so a reader that ignored the field's end would
  // return a longer text.
  const struct {
    const char* what;
    Bytes data;
    bool ok;
    int mode = 0;
    std::size_t name = 0, ip = 0, host = 0, password = 0;
  } cases[] = {
      {"mode byte 5 is DHCP", with(8 + 103, 5), true, kIpModeDhcp, 4, 8, 12, 5},
      {"mode byte 0 is fixed", with(8 + 103, 0), true, kIpModeFixed, 4, 8, 12, 5},
      {"block only: no DDNS texts", Detail(136), true, kIpModeFixed, 4, 8, 0, 0},
      {"password cut by the datagram's end", Detail(338), true, kIpModeFixed, 4, 8, 12, 2},
      {"one byte short of the block", Detail(135), false},
      {"summary type", Summary(400), false},
      {"name without a zero byte: its 24 bytes", filled(8 + 104, 24), true, kIpModeFixed, 24, 8, 12, 5},
      {"IP without a zero byte: its 16 bytes", filled(8, 16), true, kIpModeFixed, 4, 16, 12, 5},
      {"DDNS host without a zero byte: its 130 bytes", filled(142, 130), true, kIpModeFixed, 4, 8, 130, 5},
      {"password without a zero byte: 64 bytes", filled(336, 200), true, kIpModeFixed, 4, 8, 12, 64},
  };
  for (const auto& c : cases) {
    TDevInfo d;
    // A marker that shows whether a refused reply has written to the record; it must leave it as
    // it was.
    d.Name = "untouched";
    EXPECT_EQ(Parse1010(c.data.data(), c.data.size(), &d), c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(d.Name, "untouched") << c.what;
      continue;
    }
    EXPECT_EQ(d.IpMode, c.mode) << c.what;
    EXPECT_EQ(d.Name.size(), c.name) << c.what;
    EXPECT_EQ(d.IP.size(), c.ip) << c.what;
    EXPECT_EQ(d.DdnsHost.size(), c.host) << c.what;
    EXPECT_EQ(d.DdnsPassword.size(), c.password) << c.what;
  }
}

// Follows a summary through the whole dispatch: it is answered with a detail request and reported
// as no device, and the detail reply that comes later makes the record.
TEST(ParseReply1010, SummaryIsAnsweredAndMakesNoDevice) {
  struct Sockets : IEndpointSockets {
    // Offers a socket for one endpoint and null for the others, so a request sent by way of
    // another endpoint would not be recorded.
    IDatagramSocket* Socket(WendleEndpoint e) override { return e == WendleEndpoint::UdpServer5 ? &server5 : nullptr; }
    RecordingSocket server5;
  } sockets;
  const Bytes summary = Summary(140);
  TDevInfo d;
  EXPECT_FALSE(ParseReply(summary.data(), summary.size(), &d, &sockets));
  ASSERT_EQ(sockets.server5.sent.size(), 1u);
  // The test passes no port to ParseReply, so this one comes from the code it calls.
  EXPECT_EQ(sockets.server5.sent[0].port, 6801);
  const Bytes detail = Detail();
  EXPECT_TRUE(ParseReply(detail.data(), detail.size(), &d, &sockets));
  EXPECT_EQ(d.Family, 8);
  // Still one: a detail reply must not set off another request.
  EXPECT_EQ(sockets.server5.sent.size(), 1u);
  // Has the family's two leading bytes but no type bytes, so it must be refused without reading
  // further.
  const Bytes two = {0x10, 0x10};
  EXPECT_FALSE(ParseReply(two.data(), two.size(), &d, &sockets));
}

// Comes from the parser instead of being filled by hand, so it also holds the values that a set
// has to send back unchanged, such as Word94 and the device id.
TDevInfo Device() {
  const Bytes b = Detail();
  TDevInfo d;
  Parse1010(b.data(), b.size(), &d);
  return d;
}

// The set written independently: header, then each block as the device lays it out.
std::string ExpectedBlock(const std::string& ip, std::uint16_t port, std::uint8_t mode, const std::string& name) {
  // Zero-filled, so each text shorter than its field is followed by zeros, as the set must send
  // it. The address has to fit in 16 bytes and the name in 24, as nothing here cuts them.
  Bytes k(128, 0);
  std::memcpy(k.data(), ip.data(), ip.size());
  const char* texts[] = {"255.255.255.0", "10.0.0.1", "8.8.8.8", "8.8.4.4"};
  // The four texts go to offsets 16, 32, 48 and 64, one 16-byte field each.
  for (int i = 0; i < 4; ++i) std::memcpy(k.data() + 16 * (i + 1), texts[i], std::strlen(texts[i]));
  // The HTTP port is sent three times in a row, low byte first: 8080 is 0x1F90 and gives 90 1f at
  // each of the three places.
  for (std::size_t at : {80, 82, 84}) {
    k[at] = static_cast<std::uint8_t>(port);
    k[at + 1] = static_cast<std::uint8_t>(port >> 8);
  }
  k[86] = 0x88;
  k[87] = 0x13;
  const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::memcpy(k.data() + 88, mac, 6);
  k[94] = 0x34;
  k[95] = 0x12;
  const std::uint8_t id[7] = {0xAB, 0xCD, 0, 1, 2, 3, 0xEF};
  std::memcpy(k.data() + 96, id, 7);
  k[103] = mode;
  std::memcpy(k.data() + 104, name.data(), name.size());
  return ToHex(k);
}

TEST(Set1010, GoldenDatagram) {
  const TDevInfo old = Device();
  // Starts from the old record and changes four fields, so the two blocks of the set must agree in
  // all the rest.
  TDevInfo n = old;
  n.IP = "10.0.0.18";
  n.HttpPort = 8080;
  n.IpMode = kIpModeDhcp;
  n.Name = "Yard";
  RecordingSocket s;
  ASSERT_TRUE(Set1010(s, 6801, "admin", "", n, old));
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0].host, "255.255.255.255");
  EXPECT_EQ(s.sent[0].port, 6801);
  // 8 bytes of head and two blocks of 128. The block with the old settings comes first, at offset
  // 8, and the new one follows at 136.
  ASSERT_EQ(s.sent[0].bytes.size(), 264u);
  EXPECT_EQ(ToHex(s.sent[0].bytes.data(), 8), "10 10 02 0f 00 00 00 01");
  EXPECT_EQ(ToHex(s.sent[0].bytes.data() + 8, 128), ExpectedBlock("10.0.0.8", 80, 0, "Hall"));
  EXPECT_EQ(ToHex(s.sent[0].bytes.data() + 136, 128), ExpectedBlock("10.0.0.18", 8080, 1, "Yard"));
  // Port 80 is 0x0050. These bytes are written out by hand so that they don't depend on
  // ExpectedBlock.
  EXPECT_EQ(ToHex(s.sent[0].bytes.data() + 8 + 80, 6), "50 00 50 00 50 00");
}

TEST(Set1010, FieldLimits) {
  const TDevInfo old = Device();
  TDevInfo n = old;
  n.Name = std::string(30, 'N');     // cut to 23 and its zero byte
  n.Dns1 = "123.123.123.1234";       // 16 characters fill the field without a zero byte
  n.Mask = "255.255.255.255.255";    // cut to 16
  n.IpMode = kIpModePppoe;           // any mode but fixed is sent as 1
  std::uint8_t d[k1010SetSize];
  // The new settings are the first argument, although their block is the second in the datagram.
  Build1010Set(n, old, d);
  const std::uint8_t* k = d + 136;
  // Both sides are built with 24 characters, the zero byte included, so the comparison doesn't
  // stop at the end of the name.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(k + 104), 24), std::string(23, 'N') + '\0');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(k + 48), 16), "123.123.123.1234");
  EXPECT_EQ(k[64], '8');  // DNS 2 begins right behind it
  // The first 16 of the text's 19 characters, so the last one kept is a dot, with no zero byte
  // behind it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(k + 16), 16), "255.255.255.255.");
  EXPECT_EQ(k[103], 1);
  // An unchanged fixed-mode device sends two identical blocks with mode 0.
  Build1010Set(old, old, d);
  // Covers the whole 128-byte block, including the fields a user doesn't edit.
  EXPECT_EQ(std::memcmp(d + 8, d + 136, 128), 0);
  EXPECT_EQ(d[8 + 103], 0);
  RecordingSocket failing;
  // Makes the socket report a send error, which Set1010 has to pass on as false.
  failing.fail = true;
  EXPECT_FALSE(Set1010(failing, 6801, "admin", "", old, old));
}

}  // namespace
