// Exact wire bytes of one block of each kind, built independently from the field offsets, and the
// named reply cases (short replies accepted or dropped, byte orders, read-only fields).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/Bytes.h"
#include "tests/corvane/core/BlockTestSupport.h"

namespace {

// Expected payload: zeros with the given bytes placed at their offsets.
class Golden {
 public:
  explicit Golden(std::size_t size) : bytes_(size, 0) {}
  Golden& At(std::size_t offset, const std::string& hex) { return Raw(offset, FromHex(hex)); }
  Golden& Text(std::size_t offset, const std::string& text) {
    return Raw(offset, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  Golden& Raw(std::size_t offset, const std::vector<std::uint8_t>& v) {
    EXPECT_LE(offset + v.size(), bytes_.size()) << "golden bytes past the end at " << offset;
    if (offset + v.size() <= bytes_.size()) std::copy(v.begin(), v.end(), bytes_.begin() + offset);
    return *this;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
  ASSERT_LT(text.size(), N);
  std::memcpy(field, text.c_str(), text.size() + 1);
}

// The first difference, for a readable failure.
std::string FirstDifference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
  if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " != " + std::to_string(want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) return "offset " + std::to_string(i) + ": " + std::to_string(got[i]) + " != " + std::to_string(want[i]);
  return "equal";
}

ManagementParams SampleManagement() {
  ManagementParams b;
  const std::uint8_t model[4] = {1, 2, 3, 4}, sys[4] = {5, 6, 7, 8}, app[4] = {9, 10, 11, 12};
  std::memcpy(b.Model, model, 4);
  std::memcpy(b.SysVersion, sys, 4);
  std::memcpy(b.AppVersion, app, 4);
  const std::uint8_t ip[4] = {192, 168, 1, 10}, mask[4] = {255, 255, 255, 0}, gw[4] = {192, 168, 1, 1},
                     dns[4] = {8, 8, 4, 4};
  std::memcpy(b.IP, ip, 4);
  std::memcpy(b.Mask, mask, 4);
  std::memcpy(b.Gateway, gw, 4);
  std::memcpy(b.DNS, dns, 4);
  b.CameraPort = 80;
  Put(b.Alias, "Cam1");
  b.Alias[20] = '#';  // a byte after the terminator travels as it is
  Put(b.Users[0].UserName, "admin");
  Put(b.Users[0].UserPwd, "pw");
  b.Users[0].UserPri = 2;
  Put(b.Users[7].UserName, "guest");
  Put(b.Users[7].UserPwd, "gp");
  b.Users[7].UserPri = 1;
  b.UserTableSpare = 0x5A;
  Put(b.SmtpSvrTail, "tail");
  b.MotionEnabled = 1;
  b.MotionSensitivity = 5;
  b.MotionSpare[0] = 0x0102;
  b.MotionSpare[1] = 0x0304;
  b.MotionSpare[2] = 0x0506;
  b.MotionSpare[3] = 0x0708;
  b.ExternEnabled = 1;
  b.FtpEnabled = 1;
  Put(b.FtpSvr, "ftp.x");
  Put(b.FtpUser, "fu");
  Put(b.FtpPwd, "fp");
  b.MailEnabled = 1;
  Put(b.Sender, "a@b");
  Put(b.Receiver, "c@d");
  Put(b.SmtpSvr, "smtp");
  Put(b.SmtpUser, "su");
  Put(b.SmtpPwd, "sp");
  b.MailImageNumber = 3;
  for (int i = 0; i < 19; ++i) b.MailSpare[i] = static_cast<std::uint8_t>(0xE0 + i);
  b.UpnpEnabled = 1;
  b.MailImageInterval = 9;
  b.CommBaud = 9600;
  b.DecoderProtocol = 1;
  b.SelfDecoderCommandBytes = 20;
  b.SelfDecoderCommands[0][0] = 0x11;
  b.SelfDecoderCommands[5][7] = 0x57;
  b.SelfDecoderCommands[93][19] = 0x99;
  b.IOLinkage = 1;
  b.ScheduleEnabled = 1;
  b.Schedule[0][1] = 1u << 6;  // day 0, hour 9, quarter 2
  b.Schedule[6][2] = 0x80000001u;
  return b;
}

// Set-form offsets; the reply form has the same fields 12 bytes later.
Golden ManagementSetGolden() {
  Golden g(2495);
  g.At(0, "c0 a8 01 0a").At(4, "ff ff ff 00").At(8, "c0 a8 01 01").At(12, "08 08 04 04");
  g.At(16, "00 50");  // CameraPort, big-endian
  g.Text(18, "Cam1").Text(38, "#");
  g.Text(39, "admin").Text(52, "pw").At(65, "02");
  g.Text(39 + 7 * 27, "guest").Text(52 + 7 * 27, "gp").At(65 + 7 * 27, "01");
  g.At(255, "5a").Text(256, "tail").At(277, "01").At(278, "05 00 00 00");
  g.At(282, "02 01 04 03 06 05 08 07").At(290, "01").At(291, "01");
  g.Text(292, "ftp.x").Text(313, "fu").Text(334, "fp").At(355, "01");
  g.Text(356, "a@b").Text(397, "c@d").Text(438, "smtp").Text(459, "su").Text(480, "sp");
  g.At(501, "03");
  for (int i = 0; i < 19; ++i) g.Raw(502 + static_cast<std::size_t>(i), {static_cast<std::uint8_t>(0xE0 + i)});
  g.At(521, "01").At(522, "09").At(523, "80 25 00 00").At(527, "01").At(528, "14");
  g.At(529, "11").At(529 + 20 * 5 + 7, "57").At(529 + 20 * 93 + 19, "99");
  g.At(2409, "01").At(2410, "01");
  g.At(2411 + 4, "40 00 00 00").At(2411 + 12 * 6 + 8, "01 00 00 80");
  return g;
}

TEST(ParamBlockGolden, ManagementParamsSetAndReply) {
  const ManagementParams b = SampleManagement();
  const auto setGolden = ManagementSetGolden().Bytes();
  const auto set = WireOf(b, BlockForm::Set);
  EXPECT_EQ(set, setGolden) << FirstDifference(set, setGolden);

  std::vector<std::uint8_t> replyGolden = FromHex("01 02 03 04 05 06 07 08 09 0a 0b 0c");
  replyGolden.insert(replyGolden.end(), setGolden.begin(), setGolden.end());
  const auto reply = WireOf(b, BlockForm::Reply);
  EXPECT_EQ(reply, replyGolden) << FirstDifference(reply, replyGolden);

  ManagementParams back;
  ASSERT_TRUE(ReadReply(replyGolden, back));
  EXPECT_EQ(back.CameraPort, 80);
  EXPECT_EQ(back.CommBaud, 9600u);
  EXPECT_EQ(back.MotionSpare[3], 0x0708);
  EXPECT_EQ(back.Schedule[0][1], 1u << 6);
  EXPECT_EQ(back.Schedule[6][2], 0x80000001u);
  EXPECT_EQ(back.SelfDecoderCommands[93][19], 0x99);
  EXPECT_EQ(BlockText(back.Users[7].UserName), "guest");
  EXPECT_EQ(back.Alias[20], '#');
}

TEST(ParamBlockGolden, Net2Params) {
  Net2Params b;
  b.PPPoEEnabled = 1;
  Put(b.PPPoEUser, "averyveryverylongppp");  // first 20 characters of the long name
  Put(b.PPPoEPwd, "pwd");
  b.MailInetIP = 1;
  b.DDNSEnabled = 1;
  Put(b.DDNSSvr, "ddns");
  b.DDNSPort = 80;
  Put(b.DDNSUser, "du");
  Put(b.DDNSPwd, "dp");
  Put(b.DDNSName, "name.example");
  Put(b.PPPoEUserLong, "averyveryverylongpppoeusername");
  Golden g(192);
  g.At(0, "01").Text(1, "averyveryverylongppp").Text(22, "pwd").At(43, "01").At(44, "01").Text(45, "ddns");
  g.At(66, "50 00");  // DDNSPort, little-endian
  g.Text(68, "du").Text(89, "dp").Text(110, "name.example").Text(151, "averyveryverylongpppoeusername");
  const auto wire = WireOf(b, BlockForm::Set);
  EXPECT_EQ(wire, g.Bytes()) << FirstDifference(wire, g.Bytes());
  EXPECT_EQ(WireOf(b, BlockForm::Reply), g.Bytes());
}

TEST(ParamBlockGolden, Mail2Params) {
  Mail2Params b;
  Put(b.Receiver2, "r2@x");
  Put(b.Receiver3, "r3@x");
  Put(b.Receiver4, "r4@x");
  b.SmtpPort = 25;
  Golden g(125);
  g.Text(0, "r2@x").Text(41, "r3@x").Text(82, "r4@x").At(123, "19 00");
  EXPECT_EQ(WireOf(b, BlockForm::Set), g.Bytes()) << FirstDifference(WireOf(b, BlockForm::Set), g.Bytes());
}

TEST(ParamBlockGolden, WLanParams) {
  WLanParams b;
  b.WLanEnabled = 1;
  Put(b.WLanSSID, "net");
  b.WLanEncryped = 2;
  b.WepDefKey = 3;
  Put(b.WepKey1, "k1");
  Put(b.WepKey2, "k2");
  Put(b.WepKey3, "k3");
  Put(b.WepKey4, "k4");
  b.WepAuthType = -1;
  b.WepKeyFormat = 1;
  b.WepKey1Bits = 64;
  b.WepKey2Bits = -128;
  b.WepKey3Bits = 40;
  b.WepKey4Bits = 104;
  b.WLanChannel = 11;
  b.WLanMode = 2;
  Put(b.WpaPSK, std::string(64, 'x'));
  Golden g(237);
  g.At(0, "01").Text(1, "net").At(42, "02").At(43, "03");
  g.Text(44, "k1").Text(74, "k2").Text(104, "k3").Text(134, "k4");
  g.At(164, "ff 01 40 80 28 68 0b 02").Text(172, std::string(64, 'x'));
  const auto set = WireOf(b, BlockForm::Set);
  EXPECT_EQ(set, g.Bytes()) << FirstDifference(set, g.Bytes());
  const std::vector<std::uint8_t> replyGolden(g.Bytes().begin(), g.Bytes().end() - 1);
  EXPECT_EQ(WireOf(b, BlockForm::Reply), replyGolden);

  WLanParams back;
  ASSERT_TRUE(ReadReply(replyGolden, back));
  EXPECT_EQ(back.WepAuthType, -1);  // signed bytes read sign-extended
  EXPECT_EQ(back.WepKey2Bits, -128);
  EXPECT_EQ(BlockText(back.WpaPSK), std::string(64, 'x'));
}

TEST(ParamBlockGolden, Ftp2Params) {
  Ftp2Params b;
  b.Ftp2Enabled = 1;
  Put(b.Ftp2Server, "ftp");
  b.Ftp2Port = 21;
  Put(b.Ftp2User, "user");
  Put(b.Ftp2Pwd, "pass");
  b.Ftp2Mode = -1;
  Put(b.Ftp2Dir, "/up");
  b.Ftp2Interval = 300;
  b.Ftp2Interval2 = 0x1234;
  Golden g(268);
  g.At(0, "01").Text(1, "ftp").At(66, "15 00").Text(68, "user").Text(133, "pass").At(198, "ff");
  g.Text(199, "/up").At(264, "2c 01").At(266, "34 12");
  EXPECT_EQ(WireOf(b, BlockForm::Set), g.Bytes()) << FirstDifference(WireOf(b, BlockForm::Set), g.Bytes());
}

TEST(ParamBlockGolden, DatetimeParamsWholePayload) {
  DatetimeParams b;
  b.NTPEnabled = 1;
  Put(b.NTPServer, "pool.ntp.org");
  b.NTPInterval = 24;
  b.TimeZone = -28800;
  b.DeviceTime = 0x5F5E1000;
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
  EXPECT_EQ(ToHex(send.Data(), 23),
            "4d 4f 5f 4d 28 00 00 00 00 00 00 00 00 00 00 4c 00 00 00 4c 00 00 00");
  DatetimeParams back;
  ASSERT_TRUE(ReadReply(golden, back));
  EXPECT_EQ(back.TimeZone, -28800);
  EXPECT_EQ(back.DeviceTime, 0x5F5E1000);
  EXPECT_EQ(BlockText(back.NTPServer), "pool.ntp.org");
}

TEST(ParamBlockGolden, OtherDevicesParams) {
  OtherDevicesParams b;
  OtherDevice& first = b.Devices[0];
  Put(first.Msid, "MSID0");
  Put(first.Alias, "Door");
  Put(first.Host, "10.0.0.5");
  first.Port = 8080;
  Put(first.User, "u");
  Put(first.Pwd, "p");
  first.Mode = -2;
  OtherDevice& last = b.Devices[8];
  Put(last.Msid, "MSID8");
  last.Port = 1;
  last.Mode = 5;
  Golden g(1152);
  g.Text(0, "MSID0").Text(13, "Door").Text(34, "10.0.0.5").At(99, "90 1f").Text(101, "u").Text(114, "p").At(127, "fe");
  g.Text(1024, "MSID8").At(1024 + 99, "01 00").At(1151, "05");
  EXPECT_EQ(WireOf(b, BlockForm::Set), g.Bytes()) << FirstDifference(WireOf(b, BlockForm::Set), g.Bytes());
}

TEST(ParamBlockGolden, StatusReplies) {
  DDNSStatusReply ddns;
  ddns.DDNSStatus = 3;
  ddns.OrayType = 1;
  Put(ddns.OrayDomains, "a.oray.net");
  Golden g(202);
  g.At(0, "03 01").Text(2, "a.oray.net");
  EXPECT_EQ(WireOf(ddns, BlockForm::Reply), g.Bytes());
  DDNSStatusReply back;
  ASSERT_TRUE(ReadReply(g.Bytes(), back));
  EXPECT_EQ(back.DDNSStatus, 3);
  EXPECT_EQ(back.OrayType, 1);
  EXPECT_EQ(BlockText(back.OrayDomains), "a.oray.net");

  UPNPStatusReply upnp;
  upnp.UPNPStatus = 7;
  EXPECT_EQ(WireOf(upnp, BlockForm::Reply), FromHex("07"));
}

// The named reply cases.
TEST(ParamBlockReplies, ShortRepliesAcceptedOrDropped) {
  ManagementParams m;
  ASSERT_TRUE(ReadReply(NonZeroBytes(2422, 5), m));  // ends after IOLinkage
  EXPECT_EQ(m.ScheduleEnabled, 0);
  for (const auto& day : m.Schedule)
    for (std::uint32_t word : day) EXPECT_EQ(word, 0u);
  EXPECT_NE(m.IOLinkage, 0);
  EXPECT_FALSE(ReadReply(NonZeroBytes(2421, 5), m));

  WLanParams w;
  ASSERT_TRUE(ReadReply(NonZeroBytes(164, 6), w));  // up to WepKey4
  EXPECT_EQ(w.WepAuthType, 0);
  EXPECT_EQ(w.WLanMode, 0);
  EXPECT_EQ(BlockText(w.WpaPSK), "");
  CSend send;
  ASSERT_TRUE(BuildSetPacket(send, w));
  EXPECT_EQ(send.Length() - kMoHeaderSize, 237);

  OtherDevicesParams o;
  ASSERT_TRUE(ReadReply(NonZeroBytes(512, 7), o));
  EXPECT_NE(o.Devices[3].Mode, 0);
  for (int i = 4; i < 9; ++i) {
    EXPECT_EQ(BlockText(o.Devices[i].Msid), "") << i;
    EXPECT_EQ(o.Devices[i].Port, 0) << i;
  }
  EXPECT_FALSE(ReadReply(NonZeroBytes(500, 7), o));

  DDNSStatusReply d;
  ASSERT_TRUE(ReadReply(FromHex("02"), d));
  EXPECT_EQ(d.DDNSStatus, 2);
  EXPECT_EQ(d.OrayType, 0);
  EXPECT_EQ(BlockText(d.OrayDomains), "");

  UPNPStatusReply u;
  EXPECT_FALSE(ReadReply({}, u));
  ASSERT_TRUE(ReadReply(FromHex("01 ff"), u));
  EXPECT_EQ(u.UPNPStatus, 1);
}

TEST(ParamBlockReplies, DroppedReplyLeavesBlockEmpty) {
  DatetimeParams b;
  b.TimeZone = 99;
  EXPECT_FALSE(ReadReply(NonZeroBytes(75, 1), b));
  EXPECT_EQ(WireOf(b, BlockForm::Set), std::vector<std::uint8_t>(76, 0));
}

// A reply read into a block that already holds values replaces it whole: fields the reply lacks
// become zero.
TEST(ParamBlockReplies, ReplyReplacesTheWholeBlock) {
  Mail2Params b;
  b.SmtpPort = 25;
  Put(b.Receiver4, "old");
  ASSERT_TRUE(ReadReply(std::vector<std::uint8_t>(123, 0), b));
  EXPECT_EQ(b.SmtpPort, 0);
  EXPECT_EQ(BlockText(b.Receiver4), "");
}

}  // namespace
