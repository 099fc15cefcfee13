// Family 0 "SQ610": the query, the reply reader and the configuration datagram, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "support/Bytes.h"
#include "tests/wendle/families/RecordingSocket.h"
#include "wendle/families/Sq610Family.h"

namespace {

// Each byte brings its own leading space, so the result can be appended directly to other hex
// text; n counts bytes, and 0 gives an empty string.
std::string Zeros(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " 00";
  return s;
}

// Hex of a 256-byte datagram: the given bytes, then zeros.
std::string Datagram(const std::string& hex) {
  const auto bytes = FromHex(hex);
  std::vector<std::uint8_t> full(256, 0);
  // The copy does not check the room in full, so the hex passed in must stand for at most 256
  // bytes. The zeros left behind it also end the item list when a reply is parsed.
  std::copy(bytes.begin(), bytes.end(), full.begin());
  return ToHex(full);
}

std::vector<std::uint8_t> Bytes(const std::string& hex) { return FromHex(hex); }

// There is no trailing space, so text appended to the prefix has to start with one.
const char kPrefix[] = "53 51 36 31 30";  // "SQ610"

std::string HexOf(const std::string& text) {
  return ToHex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The unedited record that the set tests start from. The DDNS fields and PortInUrl keep their
// defaults, and the mode is fixed, so a row's expected hex follows from its edit alone.
TDevInfo Device() {
  TDevInfo d;
  d.Family = 0;
  d.Mac = "001A2B3C4D5E";
  d.Name = "Porch";
  d.IP = "192.168.1.50";
  d.Mask = "255.255.255.0";
  d.Gateway = "192.168.1.1";
  d.HttpPort = 80;
  d.IpMode = kIpModeFixed;
  d.Dns1 = "192.168.1.1";
  d.Dns2 = "8.8.8.8";
  return d;
}

}  // namespace

TEST(Sq610Query, IsTheFullItemTableIn256Bytes) {
  RecordingSocket socket;
  EXPECT_TRUE(SendSq610Query(4000, socket));
  // ASSERT rather than EXPECT: it leaves the test before sent[0] is read from an empty vector.
  ASSERT_EQ(socket.sent.size(), 1u);
  EXPECT_EQ(socket.sent[0].host, "255.255.255.255");
  EXPECT_EQ(socket.sent[0].port, 4000);
  // Each item is a tag, a length and that many zero bytes. Prefix and items take 5 + 157 = 162
  // bytes, and Datagram fills the other 94. The comparison fixes the order too: 24 and 28 stand
  // before 25 and 26.
  const std::string expected = Datagram(
      std::string(kPrefix) + " 10 06" + Zeros(6) + " 20 10" + Zeros(16) + " 21 10" + Zeros(16) +
      " 11 04" + Zeros(4) + " 12 04" + Zeros(4) + " 13 04" + Zeros(4) + " 14 04" + Zeros(4) +
      " 1f 04" + Zeros(4) + " 22 10" + Zeros(16) + " 23 10" + Zeros(16) + " 24 04" + Zeros(4) +
      " 28 04" + Zeros(4) + " 25 1e" + Zeros(30) + " 26 01 00");
  EXPECT_EQ(ToHex(socket.sent[0].bytes), expected);
}

TEST(Sq610Query, SendErrorIsSwallowed) {
  RecordingSocket socket;
  socket.fail = true;
  EXPECT_FALSE(SendSq610Query(4000, socket));  // no caller looks at it; nothing is thrown
}

TEST(Sq610Reply, FullReplyFillsTheRecord) {
  // Text values are filled with zeros to the item's length, for example 10 letters of "Front door"
  // plus 6 zeros for length 0x10. The address items hold their four octets in reading order.
  const std::string hex = Datagram(
      std::string(kPrefix) + " 10 06 00 1a 2b 3c 4d 5e" + " 20 10 " + HexOf("Front door") + Zeros(6) +
      " 21 10 " + HexOf("V2.1.7") + Zeros(10) + " 11 04 c0 a8 01 32" + " 12 04 ff ff ff 00" +
      " 13 04 c0 a8 01 01" + " 14 04 90 1f 00 00" + " 1f 04 00 00 01 00" + " 22 10 " + HexOf("ddnsuser") +
      Zeros(8) + " 23 10 " + HexOf("secret") + Zeros(10) + " 24 04 08 08 08 08" + " 28 04 01 01 01 01" +
      " 25 1e " + HexOf("cam.example.net") + Zeros(15) + " 26 01 01");
  const auto bytes = Bytes(hex);
  TDevInfo d;
  ASSERT_TRUE(ParseSq610(bytes.data(), bytes.size(), &d));
  EXPECT_EQ(d.Family, 0);
  EXPECT_EQ(d.Mac, "001A2B3C4D5E");
  EXPECT_EQ(d.MacNormalized, "001A2B3C4D5E");
  EXPECT_EQ(d.Name, "Front door");
  EXPECT_EQ(d.Version, "V2.1.7");
  EXPECT_EQ(d.IP, "192.168.1.50");
  EXPECT_EQ(d.Mask, "255.255.255.0");
  EXPECT_EQ(d.Gateway, "192.168.1.1");
  // The port item is 90 1f 00 00 with the low byte first: 0x90 + 0x1f * 256 = 8080.
  EXPECT_EQ(d.HttpPort, 8080);
  // The mode item is 00 00 01 00; the 1 in its third byte means DHCP, whereas a 1 in the first
  // byte means PPPoE.
  EXPECT_EQ(d.IpMode, kIpModeDhcp);
  EXPECT_EQ(d.DdnsUser, "ddnsuser");
  EXPECT_EQ(d.DdnsPassword, "secret");
  EXPECT_EQ(d.Dns1, "8.8.8.8");
  EXPECT_EQ(d.Dns2, "1.1.1.1");
  EXPECT_EQ(d.DdnsHost, "cam.example.net");
  EXPECT_EQ(d.PortInUrl, 1);
  // No item in this reply sets DnsAuto, DataPort or Ttl, so these three checks expect the values
  // of a record without them.
  EXPECT_FALSE(d.DnsAuto);
  EXPECT_EQ(d.DataPort, 0);
  EXPECT_EQ(d.Ttl, 0);
}

// Short, long and malformed replies: accepted ones and what they give, refused ones untouched.
TEST(Sq610Reply, Table) {
  const std::string fullName = HexOf("ABCDEFGHIJKLMNOPQR");  // 18 letters
  // The name, port and mode columns are compared only when ok is true; a row without the matching
  // item expects an empty name or 0. In the unknown tag row, 99 02 makes the parser step over aa
  // bb, and 20 03 then yields "abc".
  const struct {
    const char* what;
    std::string hex;
    bool ok;
    std::string name;
    int port;
    int mode;
  } cases[] = {
      {"prefix and a zero byte", std::string(kPrefix) + " 00", true, "", 0, 0},
      {"prefix alone", kPrefix, true, "", 0, 0},
      {"port 80", std::string(kPrefix) + " 14 04 50 00 00 00", true, "", 80, 0},
      {"PPPoE", std::string(kPrefix) + " 1f 04 01 00 00 00", true, "", 0, kIpModePppoe},
      {"DHCP", std::string(kPrefix) + " 1f 04 00 00 01 00", true, "", 0, kIpModeDhcp},
      {"fixed", std::string(kPrefix) + " 1f 04 ff ff ff ff", true, "", 0, kIpModeFixed},
      {"unknown tag skipped", std::string(kPrefix) + " 99 02 aa bb 20 03 61 62 63", true, "abc", 0, 0},
      {"name stops at zero", std::string(kPrefix) + " 20 05 61 00 63 64 65", true, "a", 0, 0},
      {"name of 18 bytes cut to 16", std::string(kPrefix) + " 20 12 " + fullName, true, "ABCDEFGHIJKLMNOP", 0, 0},
      {"items end at the datagram end", std::string(kPrefix) + " 20 02 61 62", true, "ab", 0, 0},
      {"items behind the end marker ignored", std::string(kPrefix) + " 00 20 02 61 62", true, "", 0, 0},
      {"too short for the prefix", "53 51 36 31", false, "", 0, 0},
      {"other prefix", "53 51 36 31 31 00", false, "", 0, 0},
      {"value runs past the end", std::string(kPrefix) + " 20 10 61 62", false, "", 0, 0},
      // A last byte that is a lone tag without its length byte ends the loop; the items before it count.
      {"lone tag at the end", std::string(kPrefix) + " 20 01 61 20", true, "a", 0, 0},
      {"lone tag alone", std::string(kPrefix) + " 14", true, "", 0, 0},
      {"address item too short", std::string(kPrefix) + " 11 02 c0 a8", false, "", 0, 0},
      {"MAC item too short", std::string(kPrefix) + " 10 05 00 1a 2b 3c 4d", false, "", 0, 0},
      {"port item too short", std::string(kPrefix) + " 14 01 50", false, "", 0, 0},
      {"mode item too short", std::string(kPrefix) + " 1f 02 00 00", false, "", 0, 0},
  };
  for (const auto& c : cases) {
    // The bytes go in without Datagram's padding, because the size matters here: with zeros behind
    // it, the cut-off item 20 10 61 62 would be complete and the reply accepted.
    const auto bytes = Bytes(c.hex);
    TDevInfo d;
    d.Family = 77;  // shows whether a refused reply touched the record
    EXPECT_EQ(ParseSq610(bytes.data(), bytes.size(), &d), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(d.Family, 0) << c.what;
      EXPECT_EQ(d.Name, c.name) << c.what;
      EXPECT_EQ(d.HttpPort, c.port) << c.what;
      EXPECT_EQ(d.IpMode, c.mode) << c.what;
    } else {
      EXPECT_EQ(d.Family, 77) << c.what;
      EXPECT_TRUE(d.Name.empty()) << c.what;
    }
  }
}

TEST(Sq610Set, Table) {
  // The selector carries the MAC from the old record. It stays the same when the MAC itself is
  // edited; the new one then follows as a second 10 06 item.
  const std::string selector = std::string(kPrefix) + " 10 06 00 1a 2b 3c 4d 5e";
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*edit)(TDevInfo&);
    // False covers both an edit that leaves nothing to send and a refused value; SetSq610 returns
    // false for either, and hex is then not read.
    bool sent;
    std::string hex;
  };
  // In each row that sends, the mode item comes last, even with an unchanged mode: ff ff ff ff for
  // fixed, ff ff 01 01 for DHCP, 01 01 ff ff for PPPoE. The port is text in four bytes, so 81
  // becomes 38 31 00 00 and 10000 has no room. That row also edits the name, which shows that one
  // bad value stops the whole datagram.
  const Case cases[] = {
      {"fixed to DHCP only", [](TDevInfo& d) { d.IpMode = kIpModeDhcp; }, true, selector + " 1f 04 ff ff 01 01"},
      {"fixed to PPPoE", [](TDevInfo& d) { d.IpMode = kIpModePppoe; }, true, selector + " 1f 04 01 01 ff ff"},
      {"port 80 to 8080", [](TDevInfo& d) { d.HttpPort = 8080; }, true,
       selector + " 14 04 38 30 38 30 1f 04 ff ff ff ff"},
      {"port 80 to 81 is zero-padded", [](TDevInfo& d) { d.HttpPort = 81; }, true,
       selector + " 14 04 38 31 00 00 1f 04 ff ff ff ff"},
      {"name only in letter case", [](TDevInfo& d) { d.Name = "PORCH"; }, false, ""},
      {"no change at all", [](TDevInfo&) {}, false, ""},
      {"only fields the family does not carry", [](TDevInfo& d) { d.DnsAuto = true; d.DataPort = 9; }, false, ""},
      {"name of 20 characters sent as 16", [](TDevInfo& d) { d.Name = "ABCDEFGHIJKLMNOPQRST"; }, true,
       selector + " 20 10 " + HexOf("ABCDEFGHIJKLMNOP") + " 1f 04 ff ff ff ff"},
      {"every field, in the writer's order",
       [](TDevInfo& d) {
         // The assignments follow the order of the items in the datagram. It differs from the
         // query's order: the DDNS password, tag 23, comes after the host and the URL flag, tags
         // 25 and 26.
         d.Mac = "AABBCCDDEEFF";
         d.Name = "Yard";
         d.IP = "10.0.0.7";
         d.Mask = "255.0.0.0";
         d.Gateway = "10.0.0.1";
         d.HttpPort = 81;
         d.DdnsUser = "u";
         d.DdnsHost = "h";
         d.PortInUrl = 1;
         d.DdnsPassword = "p";
         d.Dns1 = "10.0.0.2";
         d.Dns2 = "10.0.0.3";
         d.IpMode = kIpModeDhcp;
       },
       true,
       selector + " 10 06 aa bb cc dd ee ff 20 10 " + HexOf("Yard") + Zeros(12) + " 11 04 0a 00 00 07" +
           " 12 04 ff 00 00 00 13 04 0a 00 00 01 14 04 38 31 00 00 22 10 75" + Zeros(15) + " 25 1e 68" +
           Zeros(29) + " 26 01 01 23 10 70" + Zeros(15) + " 24 04 0a 00 00 02 28 04 0a 00 00 03" +
           " 1f 04 ff ff 01 01"},
      {"new MAC shorter than 6 characters is not sent", [](TDevInfo& d) { d.Mac = "ABC"; d.IpMode = 1; }, true,
       selector + " 1f 04 ff ff 01 01"},
      {"port above 9999 is refused", [](TDevInfo& d) { d.HttpPort = 10000; d.Name = "x"; }, false, ""},
      {"address that is not dotted numbers", [](TDevInfo& d) { d.IP = "1.2.3"; }, false, ""},
      {"address with an octet above 255", [](TDevInfo& d) { d.Gateway = "300.1.1.1"; }, false, ""},
  };
  for (const auto& c : cases) {
    const TDevInfo old = Device();
    TDevInfo edited = old;
    c.edit(edited);
    RecordingSocket socket;
    EXPECT_EQ(SetSq610(socket, 4000, edited, old), c.sent) << c.what;
    if (!c.sent) {
      EXPECT_TRUE(socket.sent.empty()) << c.what;
      // Nothing was sent, so there is no sent[0] to compare.
      continue;
    }
    ASSERT_EQ(socket.sent.size(), 1u) << c.what;
    EXPECT_EQ(socket.sent[0].host, "255.255.255.255");
    EXPECT_EQ(socket.sent[0].port, 4000);
    EXPECT_EQ(ToHex(socket.sent[0].bytes), Datagram(c.hex)) << c.what;
  }
}

TEST(Sq610Set, SendErrorGivesFalse) {
  const TDevInfo old = Device();
  TDevInfo edited = old;
  // A real change is needed: an unchanged record gives false as well, without the send ever being
  // tried.
  edited.IpMode = kIpModeDhcp;
  RecordingSocket socket;
  socket.fail = true;
  EXPECT_FALSE(SetSq610(socket, 4000, edited, old));
  // The socket records the attempt even when it fails, which proves that the false came from the
  // send.
  EXPECT_EQ(socket.sent.size(), 1u);
}

TEST(Sq610Set, ReplyOfTheWrittenDatagramReadsBack) {
  // The configuration's items use the reply's layout except the port (text) and the mode (two bytes).
  const TDevInfo old = Device();
  TDevInfo edited = old;
  edited.Name = "Garage";
  edited.IP = "192.168.1.60";
  // The array is not initialised, so the zero that ends the items for ParseSq610 has to be written
  // by BuildSq610Set.
  std::uint8_t datagram[kSq610DatagramSize];
  ASSERT_TRUE(BuildSq610Set(edited, old, datagram));
  TDevInfo read;
  ASSERT_TRUE(ParseSq610(datagram, sizeof datagram, &read));
  // The MAC was not edited; it reads back from the selector item.
  EXPECT_EQ(read.Mac, old.Mac);
  EXPECT_EQ(read.Name, "Garage");
  EXPECT_EQ(read.IP, "192.168.1.60");
  // The unchanged mode is written as ff ff ff ff, which the reply parser takes as fixed.
  EXPECT_EQ(read.IpMode, kIpModeFixed);
}
