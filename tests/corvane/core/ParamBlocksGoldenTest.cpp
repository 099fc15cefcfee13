// Exact wire bytes of one block of each kind: fields set by name through the block's layout, the
// expected bytes placed at offsets written out here independently of it. And the named reply
// cases (short replies accepted or dropped, byte orders, read-only fields).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/Bytes.h"
#include "tests/corvane/core/BlockTestSupport.h"

namespace corvane::test {
namespace {

// Expected payload: zeros with the given bytes placed at their offsets.
class Golden {
 public:
  // Offsets that no later call touches stay zero, so a stray byte written into padding or an unset
  // field shows up as a difference.
  explicit Golden(std::size_t size) : bytes_(size, 0) {}
  Golden& At(std::size_t offset, const std::string& hex) { return Raw(offset, FromHex(hex)); }
  // Copies the characters without a NUL; the terminator and the rest of the field come from the
  // zero fill.
  Golden& Text(std::size_t offset, const std::string& text) {
    return Raw(offset, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // The pieces are checked against the end of the buffer but not against each other, so where two
  // overlap the later one wins. A piece that runs past the end records a non-fatal failure and is
  // left out whole, with nothing written beyond the vector.
  Golden& Raw(std::size_t offset, const std::vector<std::uint8_t>& v) {
    EXPECT_LE(offset + v.size(), bytes_.size()) << "golden bytes past the end at " << offset;
    if (offset + v.size() <= bytes_.size()) std::copy(v.begin(), v.end(), bytes_.begin() + offset);
    return *this;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The first difference, for a readable failure.
std::string FirstDifference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
  // Sizes must be compared first: the loop below indexes both vectors by the length of got.
  if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " != " + std::to_string(want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) return "offset " + std::to_string(i) + ": " + std::to_string(got[i]) + " != " + std::to_string(want[i]);
  return "equal";
}

// Fills the first and last entries of the repeated and array fields, so a wrong stride or count
// moves bytes the golden pins down. In these calls index picks one of several fields with the same
// name, while element picks a number inside one array field.
ManagementBlock SampleManagement() {
  Fields<BlockKind::Management> b;
  // These three fields are the 12 bytes that exist only in the reply form; the set form starts at
  // IP.
  b.Raw("Model", {1, 2, 3, 4}).Raw("SysVersion", {5, 6, 7, 8}).Raw("AppVersion", {9, 10, 11, 12});
  b.Raw("IP", {192, 168, 1, 10}).Raw("Mask", {255, 255, 255, 0}).Raw("Gateway", {192, 168, 1, 1});
  b.Raw("DNS", {8, 8, 4, 4});
  b.Num("CameraPort", 80);
  // The raw byte has to be written after the text, because setting a text zero-fills its whole
  // field. Alias is 21 bytes wide, so position 20 is its last byte: 18 + 20 = 38 in the set form.
  b.Text("Alias", "Cam1").Raw("Alias", {'#'}, 0, 20);  // a byte after the terminator travels as it is
  b.Text("UserName", "admin", 0).Text("UserPwd", "pw", 0).Num("UserPri", 2, 0);
  b.Text("UserName", "guest", 7).Text("UserPwd", "gp", 7).Num("UserPri", 1, 7);
  b.Num("UserTableSpare", 0x5A);
  // Index 1 of SmtpSvr lies ahead of index 0 on the wire, at set offset 256 against 438, so the
  // index does not follow wire order.
  b.Text("SmtpSvr", "tail", 1);
  b.Num("MotionEnabled", 1).Num("MotionSensitivity", 5);
  b.Num("MotionSpare", 0x0102, 0, 0).Num("MotionSpare", 0x0304, 0, 1).Num("MotionSpare", 0x0506, 0, 2);
  b.Num("MotionSpare", 0x0708, 0, 3);
  b.Num("ExternEnabled", 1).Num("FtpEnabled", 1);
  b.Text("FtpSvr", "ftp.x").Text("FtpUser", "fu").Text("FtpPwd", "fp");
  b.Num("MailEnabled", 1).Text("Sender", "a@b").Text("Receiver", "c@d");
  b.Text("SmtpSvr", "smtp", 0).Text("SmtpUser", "su").Text("SmtpPwd", "sp");
  b.Num("MailImageNumber", 3);
  for (int i = 0; i < 19; ++i) b.Num("MailSpare", static_cast<std::uint32_t>(0xE0 + i), 0, static_cast<std::size_t>(i));
  b.Num("UpnpEnabled", 1).Num("MailImageInterval", 9).Num("CommBaud", 9600);
  b.Num("DecoderProtocol", 1).Num("SelfDecoderCommandBytes", 20);
  // The table is 94 commands of 20 bytes, addressed as command * 20 + byte. Element 93 * 20 + 19 =
  // 1879 is its last byte, directly before IOLinkage.
  b.Num("SelfDecoderCommands", 0x11, 0, 0).Num("SelfDecoderCommands", 0x57, 0, 5 * 20 + 7);
  b.Num("SelfDecoderCommands", 0x99, 0, 93 * 20 + 19);
  b.Num("IOLinkage", 1).Num("ScheduleEnabled", 1);
  // The schedule has three 32-bit words a day, one bit per quarter hour. Hour 9, quarter 2 is slot
  // 9 * 4 + 2 = 38, which is bit 38 - 32 = 6 of the day's word 1.
  b.Num("Schedule", 1u << 6, 0, 0 * 3 + 1);  // day 0, hour 9, quarter 2
  // The last word of the last day, with its lowest and highest bits set: slots 64 and 95, or hour
  // 16 quarter 0 and hour 23 quarter 3.
  b.Num("Schedule", 0x80000001u, 0, 6 * 3 + 2);
  return b.image;
}

// Set-form offsets; the reply form has the same fields 12 bytes later.
Golden ManagementSetGolden() {
  Golden g(2495);
  g.At(0, "c0 a8 01 0a").At(4, "ff ff ff 00").At(8, "c0 a8 01 01").At(12, "08 08 04 04");
  g.At(16, "00 50");  // CameraPort, big-endian
  g.Text(18, "Cam1").Text(38, "#");
  g.Text(39, "admin").Text(52, "pw").At(65, "02");
  // A user entry takes 27 bytes: name 13, password 13, privilege 1. Entry 7 therefore starts at 39
  // + 189 = 228 and ends at 254, just before the spare byte at 255.
  g.Text(39 + 7 * 27, "guest").Text(52 + 7 * 27, "gp").At(65 + 7 * 27, "01");
  g.At(255, "5a").Text(256, "tail").At(277, "01").At(278, "05 00 00 00");
  // The four spare values are 16-bit little-endian, so 0x0102 travels as 02 01.
  g.At(282, "02 01 04 03 06 05 08 07").At(290, "01").At(291, "01");
  g.Text(292, "ftp.x").Text(313, "fu").Text(334, "fp").At(355, "01");
  g.Text(356, "a@b").Text(397, "c@d").Text(438, "smtp").Text(459, "su").Text(480, "sp");
  g.At(501, "03");
  for (int i = 0; i < 19; ++i) g.Raw(502 + static_cast<std::size_t>(i), {static_cast<std::uint8_t>(0xE0 + i)});
  // CommBaud is a 32-bit little-endian number: 9600 is 0x2580, sent as 80 25 00 00.
  g.At(521, "01").At(522, "09").At(523, "80 25 00 00").At(527, "01").At(528, "14");
  g.At(529, "11").At(529 + 20 * 5 + 7, "57").At(529 + 20 * 93 + 19, "99");
  g.At(2409, "01").At(2410, "01");
  // Word 20 starts at 2411 + 80 = 2491, and its four bytes end exactly at the payload size of
  // 2495.
  g.At(2411 + 4, "40 00 00 00").At(2411 + 12 * 6 + 8, "01 00 00 80");
  return g;
}

TEST(ParamBlockGolden, ManagementParamsSetAndReply) {
  const ManagementBlock b = SampleManagement();
  const auto setGolden = ManagementSetGolden().Bytes();
  const auto set = WireOf(b, BlockForm::Set);
  EXPECT_EQ(set, setGolden) << FirstDifference(set, setGolden);

  std::vector<std::uint8_t> replyGolden = FromHex("01 02 03 04 05 06 07 08 09 0a 0b 0c");
  replyGolden.insert(replyGolden.end(), setGolden.begin(), setGolden.end());
  const auto reply = WireOf(b, BlockForm::Reply);
  EXPECT_EQ(reply, replyGolden) << FirstDifference(reply, replyGolden);

  ManagementBlock back;
  ASSERT_TRUE(ReadReply(replyGolden, back));
  EXPECT_EQ(NumOf(back, "CameraPort"), 80u);
  EXPECT_EQ(NumOf(back, "CommBaud"), 9600u);
  EXPECT_EQ(NumOf(back, "MotionSpare", 0, 3), 0x0708u);
  EXPECT_EQ(NumOf(back, "Schedule", 0, 1), 1u << 6);
  EXPECT_EQ(NumOf(back, "Schedule", 0, 20), 0x80000001u);
  EXPECT_EQ(NumOf(back, "SelfDecoderCommands", 0, 93 * 20 + 19), 0x99u);
  EXPECT_EQ(TextOf(back, "UserName", 7), "guest");
  // Checked in the raw image because a text read stops at the NUL after "Cam1" and would not show
  // this byte.
  EXPECT_EQ(back.bytes[FieldOf(BlockKind::Management, "Alias").offset + 20], '#');
  EXPECT_EQ(DottedField(FieldOf(BlockKind::Management, "SysVersion"), back.bytes.data()), "5.6.7.8");
}

TEST(ParamBlockGolden, Net2Params) {
  Fields<BlockKind::Net2> f;
  // This field is 21 bytes wide and a text that does not fit with its NUL is refused, so the
  // caller has to shorten the name. The full 30 characters go into the second PPPoEUser, which has
  // 41 bytes at offset 151.
  f.Num("PPPoEEnabled", 1).Text("PPPoEUser", "averyveryverylongppp", 0);  // first 20 characters of the long name
  f.Text("PPPoEPwd", "pwd").Num("MailInetIP", 1).Num("DDNSEnabled", 1).Text("DDNSSvr", "ddns");
  f.Num("DDNSPort", 80).Text("DDNSUser", "du").Text("DDNSPwd", "dp").Text("DDNSName", "name.example");
  f.Text("PPPoEUser", "averyveryverylongpppoeusername", 1);
  const Net2Block& b = f.image;
  Golden g(192);
  g.At(0, "01").Text(1, "averyveryverylongppp").Text(22, "pwd").At(43, "01").At(44, "01").Text(45, "ddns");
  g.At(66, "50 00");  // DDNSPort, little-endian
  g.Text(68, "du").Text(89, "dp").Text(110, "name.example").Text(151, "averyveryverylongpppoeusername");
  const auto wire = WireOf(b, BlockForm::Set);
  EXPECT_EQ(wire, g.Bytes()) << FirstDifference(wire, g.Bytes());
  EXPECT_EQ(WireOf(b, BlockForm::Reply), g.Bytes());
}

// Three receivers of 41 bytes fill offsets 0 to 122, which puts the port at 123; 25 is 0x19, low
// byte first.
TEST(ParamBlockGolden, Mail2Params) {
  Fields<BlockKind::Mail2> f;
  f.Text("Receiver2", "r2@x").Text("Receiver3", "r3@x").Text("Receiver4", "r4@x").Num("SmtpPort", 25);
  const Mail2Block& b = f.image;
  Golden g(125);
  g.Text(0, "r2@x").Text(41, "r3@x").Text(82, "r4@x").At(123, "19 00");
  EXPECT_EQ(WireOf(b, BlockForm::Set), g.Bytes()) << FirstDifference(WireOf(b, BlockForm::Set), g.Bytes());
}

TEST(ParamBlockGolden, WLanParams) {
  Fields<BlockKind::WLan> f;
  f.Num("WLanEnabled", 1).Text("WLanSSID", "net").Num("WLanEncryped", 2).Num("WepDefKey", 3);
  f.Text("WepKey1", "k1").Text("WepKey2", "k2").Text("WepKey3", "k3").Text("WepKey4", "k4");
  // Num takes an unsigned value, so negative settings are cast and their low byte is stored: -1
  // becomes ff and -128 becomes 80.
  f.Num("WepAuthType", static_cast<std::uint32_t>(-1)).Num("WepKeyFormat", 1).Num("WepKey1Bits", 64);
  f.Num("WepKey2Bits", static_cast<std::uint32_t>(-128)).Num("WepKey3Bits", 40).Num("WepKey4Bits", 104);
  f.Num("WLanChannel", 11).Num("WLanMode", 2).Text("WpaPSK", std::string(64, 'x'));
  const WLanBlock& b = f.image;
  Golden g(237);
  g.At(0, "01").Text(1, "net").At(42, "02").At(43, "03");
  g.Text(44, "k1").Text(74, "k2").Text(104, "k3").Text(134, "k4");
  g.At(164, "ff 01 40 80 28 68 0b 02").Text(172, std::string(64, 'x'));
  const auto set = WireOf(b, BlockForm::Set);
  EXPECT_EQ(set, g.Bytes()) << FirstDifference(set, g.Bytes());
  // The reply form carries 64 bytes of WpaPSK and the set form 65, so dropping the final zero
  // gives the expected reply.
  const std::vector<std::uint8_t> replyGolden(g.Bytes().begin(), g.Bytes().end() - 1);
  EXPECT_EQ(WireOf(b, BlockForm::Reply), replyGolden);

  WLanBlock back;
  ASSERT_TRUE(ReadReply(replyGolden, back));
  EXPECT_EQ(SignedOf(back, "WepAuthType"), -1);  // signed bytes read sign-extended
  EXPECT_EQ(SignedOf(back, "WepKey2Bits"), -128);
  // All 64 reply bytes are characters with no NUL among them; the text ends at the block's 65th
  // byte, which the reply does not fill.
  EXPECT_EQ(TextOf(back, "WpaPSK"), std::string(64, 'x'));
}

TEST(ParamBlockGolden, Ftp2Params) {
  Fields<BlockKind::Ftp2> f;
  f.Num("Ftp2Enabled", 1).Text("Ftp2Server", "ftp").Num("Ftp2Port", 21).Text("Ftp2User", "user");
  f.Text("Ftp2Pwd", "pass").Num("Ftp2Mode", static_cast<std::uint32_t>(-1)).Text("Ftp2Dir", "/up");
  f.Num("Ftp2Interval", 300).Num("Ftp2Interval2", 0x1234);
  const Ftp2Block& b = f.image;
  Golden g(268);
  // Both intervals are 16-bit little-endian: 300 is 0x012c, sent as 2c 01.
  g.At(0, "01").Text(1, "ftp").At(66, "15 00").Text(68, "user").Text(133, "pass").At(198, "ff");
  g.Text(199, "/up").At(264, "2c 01").At(266, "34 12");
  EXPECT_EQ(WireOf(b, BlockForm::Set), g.Bytes()) << FirstDifference(WireOf(b, BlockForm::Set), g.Bytes());
}

TEST(ParamBlockGolden, DatetimeParamsWholePayload) {
  Fields<BlockKind::Datetime> f;
  f.Num("NTPEnabled", 1).Text("NTPServer", "pool.ntp.org").Num("NTPInterval", 24);
  f.Num("TimeZone", static_cast<std::uint32_t>(-28800)).Num("DeviceTime", 0x5F5E1000);
  const DatetimeBlock& b = f.image;
  // The adjacent literals join into one string before the addition. The server name is 12 bytes
  // plus 53 zeros, and -28800 is 0xffff8f80, sent as 80 8f ff ff. The total is 1 + 65 + 2 + 4 + 4
  // = 76 bytes.
  const std::string hex =
      "01 706f6f6c2e6e74702e6f7267" + std::string(53 * 2, '0') +  // NTPServer, 65 bytes
      "1800"                                                      // NTPInterval
      "808fffff"                                                  // TimeZone
      "00105e5f";                                                 // DeviceTime
  const auto golden = FromHex(hex);
  ASSERT_EQ(golden.size(), 76u);
  EXPECT_EQ(WireOf(b, BlockForm::Set), golden);

  CSend send;
  ASSERT_TRUE(BuildSetPacket(send, b));
  // The payload length 76 (0x4c) appears twice in the header, at offsets 15 and 19, both
  // little-endian.
  EXPECT_EQ(ToHex(send.Data(), 23),
            "4d 4f 5f 4d 28 00 00 00 00 00 00 00 00 00 00 4c 00 00 00 4c 00 00 00");
  DatetimeBlock back;
  ASSERT_TRUE(ReadReply(golden, back));
  EXPECT_EQ(SignedOf(back, "TimeZone"), -28800);
  EXPECT_EQ(NumOf(back, "DeviceTime"), 0x5F5E1000u);
  EXPECT_EQ(TextOf(back, "NTPServer"), "pool.ntp.org");
}

// Nine entries of 128 bytes make 1152. Filling entries 0 and 8 checks the stride at both ends:
// entry 8 starts at 8 * 128 = 1024 and its Mode is the last byte, 1151.
TEST(ParamBlockGolden, OtherDevicesParams) {
  Fields<BlockKind::OtherDevices> f;
  f.Text("Msid", "MSID0", 0).Text("Alias", "Door", 0).Text("Host", "10.0.0.5", 0).Num("Port", 8080, 0);
  f.Text("User", "u", 0).Text("Pwd", "p", 0).Num("Mode", static_cast<std::uint32_t>(-2), 0);
  f.Text("Msid", "MSID8", 8).Num("Port", 1, 8).Num("Mode", 5, 8);
  const OtherDevicesBlock& b = f.image;
  Golden g(1152);
  g.Text(0, "MSID0").Text(13, "Door").Text(34, "10.0.0.5").At(99, "90 1f").Text(101, "u").Text(114, "p").At(127, "fe");
  g.Text(1024, "MSID8").At(1024 + 99, "01 00").At(1151, "05");
  EXPECT_EQ(WireOf(b, BlockForm::Set), g.Bytes()) << FirstDifference(WireOf(b, BlockForm::Set), g.Bytes());
}

TEST(ParamBlockGolden, StatusReplies) {
  Fields<BlockKind::DdnsStatusReply> ddns;
  ddns.Num("DDNSStatus", 3).Num("OrayType", 1).Text("OrayDomains", "a.oray.net");
  Golden g(202);
  g.At(0, "03 01").Text(2, "a.oray.net");
  EXPECT_EQ(WireOf(ddns.image, BlockForm::Reply), g.Bytes());
  DdnsBlock back;
  ASSERT_TRUE(ReadReply(g.Bytes(), back));
  EXPECT_EQ(NumOf(back, "DDNSStatus"), 3u);
  EXPECT_EQ(NumOf(back, "OrayType"), 1u);
  EXPECT_EQ(TextOf(back, "OrayDomains"), "a.oray.net");

  Fields<BlockKind::UpnpStatusReply> upnp;
  upnp.Num("UPNPStatus", 7);
  EXPECT_EQ(WireOf(upnp.image, BlockForm::Reply), FromHex("07"));
}

// The named reply cases.
TEST(ParamBlockReplies, ShortRepliesAcceptedOrDropped) {
  ManagementBlock m;
  // The payload has no zero bytes, so a zero read back can only mean that the field was missing.
  ASSERT_TRUE(ReadReply(NonZeroBytes(2422, 5), m));  // ends after IOLinkage
  EXPECT_EQ(NumOf(m, "ScheduleEnabled"), 0u);
  for (std::size_t word = 0; word < 21; ++word) EXPECT_EQ(NumOf(m, "Schedule", 0, word), 0u);
  EXPECT_NE(NumOf(m, "IOLinkage"), 0u);
  // One byte less cuts off IOLinkage, the last required field, at reply offset 2421.
  EXPECT_FALSE(ReadReply(NonZeroBytes(2421, 5), m));

  WLanBlock w;
  ASSERT_TRUE(ReadReply(NonZeroBytes(164, 6), w));  // up to WepKey4
  EXPECT_EQ(SignedOf(w, "WepAuthType"), 0);
  EXPECT_EQ(SignedOf(w, "WLanMode"), 0);
  EXPECT_EQ(TextOf(w, "WpaPSK"), "");
  CSend send;
  // A block filled from a short reply still builds a full-size set packet, with the missing fields
  // sent as zeros.
  ASSERT_TRUE(BuildSetPacket(send, w));
  EXPECT_EQ(send.Length() - kMoHeaderSize, 237);

  OtherDevicesBlock o;
  ASSERT_TRUE(ReadReply(NonZeroBytes(512, 7), o));
  // Mode of entry 3 is byte 511, the last one in the required 512.
  EXPECT_NE(SignedOf(o, "Mode", 3), 0);
  for (int i = 4; i < 9; ++i) {
    EXPECT_EQ(TextOf(o, "Msid", i), "") << i;
    EXPECT_EQ(NumOf(o, "Port", i), 0u) << i;
  }
  // A cut at 500 falls inside the password of entry 3, which spans 498 to 510, so a required field
  // is incomplete.
  EXPECT_FALSE(ReadReply(NonZeroBytes(500, 7), o));

  DdnsBlock d;
  ASSERT_TRUE(ReadReply(FromHex("02"), d));
  EXPECT_EQ(NumOf(d, "DDNSStatus"), 2u);
  EXPECT_EQ(NumOf(d, "OrayType"), 0u);
  EXPECT_EQ(TextOf(d, "OrayDomains"), "");

  UpnpBlock u;
  EXPECT_FALSE(ReadReply({}, u));
  // The reply is one byte long; the extra ff is ignored.
  ASSERT_TRUE(ReadReply(FromHex("01 ff"), u));
  EXPECT_EQ(NumOf(u, "UPNPStatus"), 1u);
}

TEST(ParamBlockReplies, DroppedReplyLeavesBlockEmpty) {
  Fields<BlockKind::Datetime> b;
  b.Num("TimeZone", 99);
  // One byte short of the required 76. The read not only fails but also clears the TimeZone set
  // beforehand, so a caller cannot keep old values across a failed read.
  EXPECT_FALSE(ReadReply(NonZeroBytes(75, 1), b.image));
  EXPECT_EQ(WireOf(b.image, BlockForm::Set), std::vector<std::uint8_t>(76, 0));
}

// A reply read into a block that already holds values replaces it whole: fields the reply lacks
// become zero.
TEST(ParamBlockReplies, ReplyReplacesTheWholeBlock) {
  Fields<BlockKind::Mail2> b;
  b.Num("SmtpPort", 25).Text("Receiver4", "old");
  // 123 bytes are the three receivers without SmtpPort. The old port is cleared because the reply
  // lacks it, and Receiver4 because the reply holds zeros there.
  ASSERT_TRUE(ReadReply(std::vector<std::uint8_t>(123, 0), b.image));
  EXPECT_EQ(NumOf(b.image, "SmtpPort"), 0u);
  EXPECT_EQ(TextOf(b.image, "Receiver4"), "");
}

// The status replies are read, never set.
TEST(ParamBlockReplies, StatusRepliesHaveNoSetPacket) {
  CSend send;
  EXPECT_FALSE(BuildSetPacket(send, DdnsBlock{}));
  EXPECT_FALSE(BuildSetPacket(send, UpnpBlock{}));
}

}  // namespace
}  // namespace corvane::test
