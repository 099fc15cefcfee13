// Family 2 "MO_I" as Wendle writes and reads it: search, set-network request, replies and the filter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/Bytes.h"
#include "tests/wendle/families/RecordingSocket.h"
#include "wendle/families/MoiFamily.h"

namespace {

// The length comes from size(), not from a terminator, so the zero bytes that Field adds show up
// in the hex too.
std::string HexOf(const std::string& text) {
  return ToHex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A field of the given width holding the text, zero-padded (no zero when the text fills it).
std::string Field(const std::string& text, std::size_t width) {
  // Cutting comes before padding, so the result is exactly width bytes either way:
  // "user-name-longer" at width 13 gives "user-name-lon", while "admin" gets eight zeros.
  std::string s = text.substr(0, width);
  s.resize(width, '\0');
  return HexOf(s);
}

// What Reply puts into one camera reply. The defaults make a valid 64-byte-payload reply, and a
// test changes only what it is about. payloadLength and datagramSize are set separately so that
// the length field can disagree with the bytes that really arrive.
struct ReplySpec {
  std::uint16_t command = 1;
  std::uint32_t payloadLength = 64;
  std::size_t datagramSize = 23 + 64;
  std::string id = "CAM0001";
  std::vector<std::uint8_t> alias = {'Y', 'a', 'r', 'd'};
  std::uint8_t sysver[4] = {4, 2, 0, 1};
  std::uint8_t appver[4] = {1, 0, 0, 5};
  std::uint8_t dhcp = 0;
  std::string ddnsHost = "cam.example.net";
  std::string ddnsUser = "owner";
};

// Lays out the 23-byte header and the full 195-byte payload whatever the spec asks for, then cuts
// or keeps the datagram at datagramSize. A short reply therefore holds the same bytes as a full
// one up to the cut.
std::vector<std::uint8_t> Reply(const ReplySpec& s) {
  // At least 218 bytes are reserved so that the fixed-offset writes below stay inside the buffer
  // even when the spec asks for 22. Above 218, as with 300, the extra bytes stay zero.
  std::vector<std::uint8_t> d(std::max<std::size_t>(s.datagramSize, 23 + 195), 0);
  std::memcpy(d.data(), "MO_I", 4);
  // The command is 16 bits, low byte first. Command 257 becomes 01 01, so a reader that looked
  // only at byte 4 would take it for command 1.
  d[4] = static_cast<std::uint8_t>(s.command);
  d[5] = static_cast<std::uint8_t>(s.command >> 8);
  // The payload length sits at offset 15, low byte first: 195 gives c3 00 00 00.
  for (int i = 0; i < 4; ++i) d[15 + i] = static_cast<std::uint8_t>(s.payloadLength >> (8 * i));
  std::uint8_t* p = d.data() + 23;
  // Copies stop at the field width. A 13-character id fills its field with no zero after it, and a
  // shorter one is ended by the zeros already in the buffer.
  std::memcpy(p, s.id.data(), std::min<std::size_t>(s.id.size(), 13));
  std::memcpy(p + 13, s.alias.data(), std::min<std::size_t>(s.alias.size(), 21));
  const std::uint8_t addresses[20] = {192, 168, 1, 77, 255, 255, 255, 0, 192, 168, 1, 1, 192, 168, 1, 2, 9, 9, 9, 9};
  std::memcpy(p + 34, addresses, 20);
  std::memcpy(p + 54, s.sysver, 4);
  std::memcpy(p + 58, s.appver, 4);
  p[62] = 0x1F;  // port 8080 in network order
  p[63] = 0x90;
  // Offset 64 is the first byte beyond a 64-byte payload, so only longer replies carry this flag.
  // The two 65-byte texts follow at 65 and 130 and end at 195.
  p[64] = s.dhcp;
  std::memcpy(p + 65, s.ddnsHost.data(), std::min<std::size_t>(s.ddnsHost.size(), 65));
  std::memcpy(p + 130, s.ddnsUser.data(), std::min<std::size_t>(s.ddnsUser.size(), 65));
  // The cut has to come last, because the writes above need the full-size buffer.
  d.resize(s.datagramSize);
  return d;
}

// The record as it stood before an edit. Dns2 and IpMode hold values the set request has no room
// for, so the exact byte comparison in the set test also shows that they are left out.
TDevInfo Camera() {
  TDevInfo d;
  d.Family = 2;
  d.Mac = "CAM0001";
  d.IP = "192.168.1.77";
  d.Mask = "255.255.255.0";
  d.Gateway = "192.168.1.1";
  d.Dns1 = "192.168.1.2";
  d.Dns2 = "8.8.4.4";  // the request has no second DNS server
  d.HttpPort = 8080;
  d.IpMode = kIpModeDhcp;  // and no address mode
  return d;
}

}  // namespace

// The 27 bytes are the 23-byte header and a 4-byte payload. The length 4 stands at offset 15,
// while the four bytes at 19, where a copy of it could stand, stay zero.
TEST(MoiSearch, Is27BytesWithoutLengthCopy) {
  RecordingSocket socket;
  EXPECT_TRUE(SendMoiSearch(10000, socket));
  ASSERT_EQ(socket.sent.size(), 1u);
  EXPECT_EQ(socket.sent[0].host, "255.255.255.255");
  EXPECT_EQ(socket.sent[0].port, 10000);
  EXPECT_EQ(ToHex(socket.sent[0].bytes),
            "4d 4f 5f 49 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 01");
}

// A failed search still reports true, unlike SetMoi, which passes a send error on as false.
TEST(MoiSearch, SendErrorIsSwallowed) {
  RecordingSocket socket;
  socket.fail = true;
  EXPECT_TRUE(SendMoiSearch(10000, socket));
}

// The length byte 3d is 61: lead word 4, three texts of 13, four addresses of 4 and the port of 2.
// With the 23-byte header that makes 84.
TEST(MoiSet, Is84BytesWithZeroLeadWordAndEditedAddresses) {
  const TDevInfo old = Camera();
  TDevInfo edited = old;
  edited.IP = "192.168.5.77";
  edited.Gateway = "192.168.5.1";
  edited.HttpPort = 81;
  RecordingSocket socket;
  EXPECT_TRUE(SetMoi(socket, 10000, "admin", "ABCDEFGHIJKLM", edited, old));
  ASSERT_EQ(socket.sent.size(), 1u);
  EXPECT_EQ(socket.sent[0].host, "255.255.255.255");
  EXPECT_EQ(socket.sent[0].port, 10000);
  const std::string expected =
      "4d 4f 5f 49 02 00 00 00 00 00 00 00 00 00 00 3d 00 00 00 00 00 00 00"  // header, copy 0
      " 00 00 00 00 " +                                                       // lead word 0
      Field("CAM0001", 13) + " " + Field("admin", 13) + " " +
      HexOf("ABCDEFGHIJKLM") +                                                // 13 characters, no zero
      " c0 a8 05 4d ff ff ff 00 c0 a8 05 01 c0 a8 01 02 00 51";
  EXPECT_EQ(ToHex(socket.sent[0].bytes), expected);
}

TEST(MoiSet, LongTextsAreCutTo13Characters) {
  TDevInfo edited = Camera();
  edited.Mac = "ID-OF-SIXTEEN-CH";
  // Left uninitialised on purpose of the check below: the builder itself must clear the whole
  // buffer, not just the 84 bytes it reports.
  std::uint8_t buffer[kMoiBufferSize];
  ASSERT_EQ(BuildMoiSetPacket("user-name-longer", "pw", edited, buffer), 84u);
  // The id starts at 27, after the 23-byte header and the 4-byte lead word, and the user name
  // follows at 40, so 26 bytes cover both fields.
  EXPECT_EQ(ToHex(buffer + 27, 26), Field("ID-OF-SIXTEEN-CH", 13) + " " + Field("user-name-longer", 13));
  for (std::size_t i = 84; i < kMoiBufferSize; ++i) ASSERT_EQ(buffer[i], 0) << i;
}

// An address that cannot be parsed has to be found before anything is sent, since the request is a
// single datagram and cannot be taken back.
TEST(MoiSet, BadAddressOrSendErrorSendsNothingAndGivesFalse) {
  const TDevInfo old = Camera();
  TDevInfo edited = old;
  for (const char* bad : {"1.2.3", "300.1.1.1"}) {  // an octet above 255 is invalid, never wrapped to 44
    edited.Dns1 = bad;
    // A new socket for each address, so that an empty list speaks for this address alone.
    RecordingSocket socket;
    EXPECT_FALSE(SetMoi(socket, 10000, "admin", "pw", edited, old)) << bad;
    EXPECT_TRUE(socket.sent.empty()) << bad;
  }

  // Only the result is checked here, because RecordingSocket keeps the datagram even when it is
  // told to fail.
  RecordingSocket failing;
  failing.fail = true;
  EXPECT_FALSE(SetMoi(failing, 10000, "admin", "pw", old, old));
}

// The 195-byte form is the one that carries the DHCP flag and both DDNS texts, so each field the
// reader fills can be checked at once.
TEST(MoiReply, FullReplyFillsTheRecord) {
  ReplySpec s;
  s.payloadLength = 195;
  s.datagramSize = 23 + 195;
  s.dhcp = 1;
  const auto bytes = Reply(s);
  TDevInfo d;
  ASSERT_TRUE(ParseMoi(bytes.data(), bytes.size(), &d));
  EXPECT_EQ(d.Family, 2);
  EXPECT_EQ(d.Mac, "CAM0001");
  EXPECT_EQ(d.MacNormalized, "CAM0001");
  EXPECT_EQ(d.Name, "Yard");
  EXPECT_EQ(d.IP, "192.168.1.77");
  EXPECT_EQ(d.Mask, "255.255.255.0");
  EXPECT_EQ(d.Gateway, "192.168.1.1");
  EXPECT_EQ(d.Dns1, "192.168.1.2");
  EXPECT_EQ(d.Dns2, "");
  // The system version comes first and the application version after the colon, each as four
  // decimal numbers.
  EXPECT_EQ(d.Version, "4.2.0.1:1.0.0.5");
  EXPECT_EQ(d.HttpPort, 8080);
  EXPECT_EQ(d.IpMode, kIpModeDhcp);
  EXPECT_EQ(d.DdnsHost, "cam.example.net");
  EXPECT_EQ(d.DdnsUser, "owner");
  EXPECT_TRUE(MoiVersionAccepted(d));
}

// Short, long and malformed replies.
TEST(MoiReply, Table) {
  // edit changes a default ReplySpec; the lambdas capture nothing, so they convert to a plain
  // function pointer. mode and ddnsHost count only where ok is true.
  struct Case {
    const char* what;
    void (*edit)(ReplySpec&);
    bool ok;
    int mode;
    const char* ddnsHost;
  };
  // Payload lengths 64, 65 and 195 are read, while their neighbours 63 and 66 are refused. The
  // datagram may be longer than the length says but not shorter: 86 bytes is one less than the 87
  // that a 64-byte payload needs. The DHCP flag counts only in the 195-byte form and only when it
  // is 1, so 65 bytes with flag 1 and 195 bytes with flag 2 both give a fixed address.
  const Case cases[] = {
      {"64-byte payload", [](ReplySpec&) {}, true, kIpModeFixed, ""},
      {"64 inside a 100-byte datagram", [](ReplySpec& s) { s.datagramSize = 100; }, true, kIpModeFixed, ""},
      {"65-byte payload", [](ReplySpec& s) { s.payloadLength = 65; s.datagramSize = 88; s.dhcp = 1; }, true,
       kIpModeFixed, ""},
      {"195 with dhcp 0", [](ReplySpec& s) { s.payloadLength = 195; s.datagramSize = 218; }, true, kIpModeFixed,
       "cam.example.net"},
      {"195 with dhcp 2", [](ReplySpec& s) { s.payloadLength = 195; s.datagramSize = 218; s.dhcp = 2; }, true,
       kIpModeFixed, "cam.example.net"},
      {"195 inside a 300-byte datagram", [](ReplySpec& s) { s.payloadLength = 195; s.datagramSize = 300; s.dhcp = 1; },
       true, kIpModeDhcp, "cam.example.net"},
      {"payload length 66", [](ReplySpec& s) { s.payloadLength = 66; s.datagramSize = 89; }, false, 0, ""},
      {"payload length 63", [](ReplySpec& s) { s.payloadLength = 63; s.datagramSize = 86; }, false, 0, ""},
      {"195 inside a 90-byte datagram", [](ReplySpec& s) { s.payloadLength = 195; s.datagramSize = 90; }, false, 0,
       ""},
      {"64 with the port cut off", [](ReplySpec& s) { s.datagramSize = 86; }, false, 0, ""},
      {"command 3 (set result)", [](ReplySpec& s) { s.command = 3; }, false, 0, ""},
      {"command 0 (own search)", [](ReplySpec& s) { s.command = 0; }, false, 0, ""},
      {"command 257", [](ReplySpec& s) { s.command = 257; }, false, 0, ""},
      {"header only", [](ReplySpec& s) { s.datagramSize = 23; }, false, 0, ""},
      {"shorter than the header", [](ReplySpec& s) { s.datagramSize = 22; }, false, 0, ""},
  };
  for (const auto& c : cases) {
    ReplySpec s;
    c.edit(s);
    const auto bytes = Reply(s);
    TDevInfo d;
    EXPECT_EQ(ParseMoi(bytes.data(), bytes.size(), &d), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(d.Mac, "CAM0001") << c.what;
      EXPECT_EQ(d.IpMode, c.mode) << c.what;
      EXPECT_EQ(d.DdnsHost, c.ddnsHost) << c.what;
    } else {
      // A refused reply must leave the record untouched. Family 0 is also the number of the SQ610
      // family, so callers have to go by the result of ParseMoi, not by the record.
      EXPECT_EQ(d.Family, 0) << c.what;
      EXPECT_TRUE(d.Mac.empty()) << c.what;
    }
  }
}

// Each text fills its field to the last byte. A reader that looked for a zero would run on into
// the next field, or past the datagram in the case of the DDNS user, whose last byte is byte 218
// of 218.
TEST(MoiReply, TextFieldsAreBoundedByTheirWidth) {
  ReplySpec s;
  s.payloadLength = 195;
  s.datagramSize = 218;
  s.id = "ABCDEFGHIJKLM";                        // 13 characters, no zero
  s.alias.assign(21, 'n');                       // 21 bytes, no zero
  s.ddnsHost = std::string(65, 'h');             // 65 characters, runs into ddns_user
  s.ddnsUser = std::string(65, 'u');             // the last field of the datagram
  const auto bytes = Reply(s);
  TDevInfo d;
  ASSERT_TRUE(ParseMoi(bytes.data(), bytes.size(), &d));
  EXPECT_EQ(d.Mac, "ABCDEFGHIJKLM");
  EXPECT_EQ(d.Name, std::string(21, 'n'));
  EXPECT_EQ(d.DdnsHost, std::string(65, 'h'));
  EXPECT_EQ(d.DdnsUser, std::string(65, 'u'));
}

TEST(MoiReply, NameIsDecodedFromUtf8) {
  // C3 A9 is U+00E9 and becomes the single byte e9. In C3 41 the second byte does not continue the
  // first, and the whole name is dropped, not just the bad part. A zero ends the name, so 61 00 62
  // gives "a".
  const struct { std::vector<std::uint8_t> alias; const char* name; } cases[] = {
      {{0xC3, 0xA9}, "\xe9"},
      {{0xC3, 0x41}, ""},
      {{0x61, 0x00, 0x62}, "a"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    ReplySpec s;
    s.alias = c.alias;
    const auto bytes = Reply(s);
    TDevInfo d;
    ASSERT_TRUE(ParseMoi(bytes.data(), bytes.size(), &d));
    EXPECT_EQ(d.Name, c.name);
  }
}

TEST(MoiVersionFilter, Table) {
  // The filter is not a plain comparison of version numbers: "45" passes without any dot while "4"
  // does not, and 21 and 215 pass while 22 does not. A change to the filter has to keep these
  // results.
  const struct { const char* version; bool accepted; } cases[] = {
      {"4.2.0.1:1.0.0.5", true}, {"32.5.0.0:0.0.0.0", true}, {"0.1.0.0:0.0.0.0", true},
      {"21.0.0.0:0.0.0.0", true}, {"3.2.0.0:0.0.0.0", false}, {"5.0.0.0:0.0.0.0", false},
      {"4", false}, {"", false}, {"2.1", false}, {"45", true}, {"215.0.0.0:1.1.1.1", true},
      {"22.0.0.0:0.0.0.0", false}};
  for (const auto& c : cases) {
    TDevInfo d;
    d.Version = c.version;
    EXPECT_EQ(MoiVersionAccepted(d), c.accepted) << c.version;
  }
}
