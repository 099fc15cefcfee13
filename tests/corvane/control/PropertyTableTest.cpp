// Every block property in one table: the value set, the bytes it leaves in the control's copy of
// its block (at a reply offset written out here, so the block's layout is checked against it),
// the value read back, and whether the set needs a management session. The same bytes must then
// travel in the block's set packet. A second table covers the properties that are no block field.
#include <gtest/gtest.h>

#include <set>

#include "corvane/control/BlockCache.h"
#include "corvane/control/CorvaneCore.h"
#include "corvane/core/ControlMessages.h"
#include "corvane/core/ParamBlocks.h"
#include "tests/corvane/control/FakeControlHost.h"
#include "tests/support/Bytes.h"

namespace corvane::test {
namespace {

using V = AutoValue;

// One row drives both table tests: the layout test checks block and replyOffset, and the value
// test applies set and compares bytes and read. set and read differ where the control narrows,
// clamps or normalises a value.
struct PropertyRow {
  const char* property;
  AutoValue set;
  BlockKind block;
  std::size_t replyOffset;  // where the bytes lie in the reply form of the block
  const char* bytes;        // the field's bytes after the set (the rest of the field zero)
  AutoValue read;
  bool anyState;
};

// Short names keep each table row on one line; M is also compared directly in the packet test,
// because only that block has a shortened set form.
constexpr BlockKind M = BlockKind::Management, N = BlockKind::Net2, ML = BlockKind::Mail2, W = BlockKind::WLan,
                    F = BlockKind::Ftp2, D = BlockKind::Datetime;

V S(int v) { return V::Short(v); }
V B(bool v) { return V::Bool(v); }
V L(std::int32_t v) { return V::Long(v); }
V T(const std::string& t) { return V::String(t); }

// The values are picked to show width, sign and byte order. CameraPort 8080 is 0x1f90 and lies
// high byte first as 1f 90, while DDNSPort holds the same number low byte first as 90 1f.
// DecoderProtocol keeps one byte, so 300 (0x12c) becomes 2c and reads 44. The byte c8 reads 200
// for MailImageInterval but -56 for WepAuthType. WLanMode turns 5 into 1, Ftp2Interval caps 32000
// at 30000 (0x7530), and an unreadable DNS text becomes four ff bytes.
const PropertyRow kRows[] = {
    {"Alias", T("Cam-1"), M, 30, "43 61 6d 2d 31", T("Cam-1"), false},
    {"IP", T("192.168.1.10"), M, 12, "c0 a8 01 0a", T("192.168.1.10"), false},
    {"Mask", T("255.255.255.0"), M, 16, "ff ff ff 00", T("255.255.255.0"), false},
    {"Gateway", T("10.1.2.3"), M, 20, "0a 01 02 03", T("10.1.2.3"), false},
    {"DNS", T("not an address"), M, 24, "ff ff ff ff", T("255.255.255.255"), false},
    {"CameraPort", S(8080), M, 28, "1f 90", S(8080), false},
    {"MotionEnabled", B(true), M, 289, "01", B(true), false},
    {"MotionSensitivity", S(-2), M, 290, "fe ff ff ff", S(-2), false},
    {"ExternEnabled", B(true), M, 302, "01", B(true), false},
    {"FtpEnabled", B(true), M, 303, "01", B(true), false},
    {"FtpSvr", T("ftp.x"), M, 304, "66 74 70 2e 78", T("ftp.x"), false},
    {"FtpUser", T("fu"), M, 325, "66 75", T("fu"), false},
    {"FtpPwd", T("fp"), M, 346, "66 70", T("fp"), false},
    {"MailEnabled", B(true), M, 367, "01", B(true), false},
    {"SmtpUser", T("su"), M, 471, "73 75", T("su"), false},
    {"SmtpPwd", T("sp"), M, 492, "73 70", T("sp"), false},
    {"SmtpSvr", T("smtp"), M, 450, "73 6d 74 70", T("smtp"), false},
    {"CommBaud", L(0x1001), M, 535, "01 10 00 00", L(4097), false},
    {"DecoderProtocol", S(300), M, 539, "2c", S(44), false},
    {"Sender", T("a@b"), M, 368, "61 40 62", T("a@b"), false},
    {"Receiver", T("c@d"), M, 409, "63 40 64", T("c@d"), false},
    {"IOLinkage", B(true), M, 2421, "01", B(true), false},
    {"SelfDecoderCommandBytes", S(20), M, 540, "14", S(20), false},
    {"MailImageNumber", S(3), M, 513, "03", S(3), false},
    {"MailImageInterval", S(200), M, 534, "c8", S(200), false},
    {"UpnpEnabled", S(1), M, 533, "01", S(1), false},
    {"ScheduleEnabled", B(true), M, 2422, "01", B(true), false},
    {"PPPoEEnabled", B(true), N, 0, "01", B(true), true},
    {"MailInetIP", B(true), N, 43, "01", B(true), true},
    {"DDNSEnabled", S(255), N, 44, "ff", S(255), true},
    {"DDNSPort", S(8080), N, 66, "90 1f", S(8080), true},
    {"PPPoEUser", T("ppp"), N, 1, "70 70 70", T("ppp"), false},
    {"PPPoEPwd", T("pw"), N, 22, "70 77", T("pw"), false},
    {"DDNSSvr", T("d"), N, 45, "64", T("d"), false},
    {"DDNSUser", T("du"), N, 68, "64 75", T("du"), false},
    {"DDNSPwd", T("dp"), N, 89, "64 70", T("dp"), false},
    {"DDNSName", T("n.x"), N, 110, "6e 2e 78", T("n.x"), false},
    {"Receiver2", T("r2"), ML, 0, "72 32", T("r2"), false},
    {"Receiver3", T("r3"), ML, 41, "72 33", T("r3"), false},
    {"Receiver4", T("r4"), ML, 82, "72 34", T("r4"), false},
    {"SmtpPort", S(25), ML, 123, "19 00", S(25), false},
    {"WLanEnabled", S(1), W, 0, "01", S(1), false},
    {"WLanEncryped", S(2), W, 42, "02", S(2), false},
    {"WepDefKey", S(3), W, 43, "03", S(3), false},
    {"WLanSSID", T("net"), W, 1, "6e 65 74", T("net"), false},
    {"WepKey1", T("k1"), W, 44, "6b 31", T("k1"), false},
    {"WepKey2", T("k2"), W, 74, "6b 32", T("k2"), false},
    {"WepKey3", T("k3"), W, 104, "6b 33", T("k3"), false},
    {"WepKey4", T("k4"), W, 134, "6b 34", T("k4"), false},
    {"WepAuthType", S(200), W, 164, "c8", S(-56), false},
    {"WepKeyFormat", S(1), W, 165, "01", S(1), false},
    {"WepKey1Bits", S(64), W, 166, "40", S(64), false},
    {"WepKey2Bits", S(-128), W, 167, "80", S(-128), false},
    {"WepKey3Bits", S(40), W, 168, "28", S(40), false},
    {"WepKey4Bits", S(104), W, 169, "68", S(104), false},
    {"WLanChannel", S(11), W, 170, "0b", S(11), false},
    {"WLanMode", S(5), W, 171, "01", S(1), false},
    {"WpaPSK", T("psk"), W, 172, "70 73 6b", T("psk"), false},
    {"Ftp2Enabled", B(true), F, 0, "01", B(true), false},
    {"Ftp2Server", T("f2"), F, 1, "66 32", T("f2"), false},
    {"Ftp2Port", S(21), F, 66, "15 00", S(21), false},
    {"Ftp2User", T("u2"), F, 68, "75 32", T("u2"), false},
    {"Ftp2Pwd", T("p2"), F, 133, "70 32", T("p2"), false},
    {"Ftp2Mode", S(-1), F, 198, "ff", S(-1), false},
    {"Ftp2Dir", T("/up"), F, 199, "2f 75 70", T("/up"), false},
    {"Ftp2Interval", S(32000), F, 264, "30 75", S(30000), false},
    {"Ftp2Interval2", S(300), F, 266, "2c 01", S(300), false},
    {"NTPEnabled", B(true), D, 0, "01", B(true), false},
    {"NTPServer", T("pool"), D, 1, "70 6f 6f 6c", T("pool"), false},
    {"NTPInterval", S(24), D, 66, "18 00", S(24), false},
    {"TimeZone", L(-28800), D, 68, "80 8f ff ff", L(-28800), false},
    {"DeviceTime", L(0x5F5E1000), D, 72, "00 10 5e 5f", L(0x5F5E1000), false},
};

// Returns a copy, so bytes taken before a set stay as they were and can be compared with the block
// afterwards.
std::vector<std::uint8_t> BlockBytesOf(CorvaneCore& core, BlockKind kind) {
  const std::uint8_t* b = CachedBlock(core.State(), kind);
  return std::vector<std::uint8_t>(b, b + BlockSize(kind));
}

// Ok says only that the member accepts sets; a value that is ignored for its length, its range or
// a lacking session gives Ok too. Tests therefore have to check the stored bytes or the value read
// back. The name must be a known member, since the lookup result is dereferenced directly.
void Put(CorvaneCore& core, const char* name, const AutoValue& value) {
  AutoValue ignored;
  ASSERT_EQ(core.Invoke(*FindMemberByName(name), true, {value}, ignored), InvokeStatus::Ok) << name;
}

// Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
// that returns one.
AutoValue Get(CorvaneCore& core, const char* name) {
  AutoValue v;
  EXPECT_EQ(core.Invoke(*FindMemberByName(name), false, {}, v), InvokeStatus::Ok) << name;
  return v;
}

// Every property that names a block field has a row, in the block and at the field the layout
// gives it.
TEST(PropertyTable, EveryBlockPropertyHasItsRowAndItsField) {
  // Collected in the first loop for the reverse check below: first each row must match the layout,
  // then each block property must have a row.
  std::set<std::string> rows;
  for (const PropertyRow& row : kRows) {
    rows.insert(row.property);
    BlockKind block;
    const char* field = BlockFieldOfProperty(FindMemberByName(row.property)->dispid, block);
    // Has to stop the test on null: block would then be unset, and the lines below would look up a
    // field without a name.
    ASSERT_NE(field, nullptr) << row.property;
    EXPECT_EQ(block, row.block) << row.property;
    // The offset typed in the table is compared with the one the layout computes, so a field that
    // is resized or moved shows up here as a mismatch.
    EXPECT_EQ(FieldOf(block, field).offset, row.replyOffset) << row.property;
  }
  std::size_t count = 0;
  const MemberInfo* members = AllMembers(count);
  int blockProperties = 0;
  for (std::size_t i = 0; i < count; ++i) {
    BlockKind block;
    // Skips methods as well as properties that are kept outside the blocks; the latter are covered
    // by the last test.
    if (members[i].kind != MemberKind::Property || !BlockFieldOfProperty(members[i].dispid, block)) continue;
    ++blockProperties;
    EXPECT_TRUE(rows.count(members[i].name)) << members[i].name << " has no row";
  }
  // The total also catches what the loops miss: a row whose member is no longer listed as a
  // property still passes the first loop, but lowers this count.
  EXPECT_EQ(blockProperties, 72);  // 75 block fields less the three read-only versions
}

// Each row gets its own host and control, so the block starts zeroed and holds nothing but the
// bytes of that row. The row is set first without a session and then with one, after which the
// cached block is turned into a packet.
TEST(PropertyTable, ValueToBytesInTheBlockAndInItsSetPacket) {
  for (const PropertyRow& row : kRows) {
    SCOPED_TRACE(row.property);
    FakeControlHost host;
    CorvaneCore core(host);
    // Read from the fresh control rather than assumed, because an untouched field reads
    // differently by type, such as a number, a flag or a dotted address.
    const AutoValue initial = Get(core, row.property);

    // Without a management session only the four any-state fields are stored.
    Put(core, row.property, row.set);
    if (row.anyState) {
      EXPECT_EQ(Get(core, row.property), row.read);
    } else {
      EXPECT_EQ(Get(core, row.property), initial);
      // The whole block is compared, so an ignored set may not leave bytes in a neighbouring field
      // either.
      EXPECT_EQ(BlockBytesOf(core, row.block), std::vector<std::uint8_t>(BlockSize(row.block), 0));
      EXPECT_EQ(host.modified, 0);
    }

    // Status 2 stands for an open management session here; the same set is now repeated and has to
    // be stored for every row.
    core.State().ManagementStatus = 2;
    Put(core, row.property, row.set);
    EXPECT_EQ(Get(core, row.property), row.read);
    // Only more than zero is asked, since an any-state row has by now been stored twice on the
    // same host.
    EXPECT_GT(host.modified, 0);
    // Everything outside the row's bytes must still be zero. This holds for SmtpSvr and PPPoEUser
    // too, as their values here are short enough to leave the second field empty.
    std::vector<std::uint8_t> expected(BlockSize(row.block), 0);
    const std::vector<std::uint8_t> bytes = FromHex(row.bytes);
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(row.replyOffset));
    const std::vector<std::uint8_t> block = BlockBytesOf(core, row.block);
    EXPECT_EQ(ToHex(block), ToHex(expected));

    // The set packet carries the same bytes; ManagementParams leaves out its first 12 bytes.
    CSend send;
    ASSERT_TRUE(BuildSetPacket(send, row.block, block.data()));
    // The first 12 bytes are the three read-only versions, so in the packet each management field
    // moves forward by 12: IP goes from 12 to 0 and Alias from 30 to 18. The other blocks keep
    // their offsets.
    const std::size_t setOffset = row.block == M ? row.replyOffset - 12 : row.replyOffset;
    const std::vector<std::uint8_t> payload(send.Data() + kMoHeaderSize, send.Data() + send.Length());
    // Must come before the slice below, whose iterators would run past the end of a shorter
    // payload.
    ASSERT_GE(payload.size(), setOffset + bytes.size());
    EXPECT_EQ(ToHex(std::vector<std::uint8_t>(payload.begin() + static_cast<std::ptrdiff_t>(setOffset),
                                              payload.begin() + static_cast<std::ptrdiff_t>(setOffset + bytes.size()))),
              ToHex(bytes));
  }
}

// Sets that change nothing: too long for their field, or negative past a clamp.
TEST(PropertyTable, RefusedSetsChangeNothing) {
  // The texts leave no room for the closing zero. WepKey1 starts at 44 and WepKey2 at 74, so the
  // field has 30 bytes and 30 letters are too many. Ftp2Interval caps large values at 30000, but a
  // negative one is dropped, not raised to zero.
  const struct {
    const char* property;
    AutoValue value;
  } refused[] = {
      {"Alias", T(std::string(21, 'a'))},     {"FtpSvr", T(std::string(21, 'f'))},
      {"Sender", T(std::string(41, 's'))},    {"SmtpSvr", T(std::string(41, 's'))},
      {"PPPoEUser", T(std::string(41, 'p'))}, {"WepKey1", T(std::string(30, 'k'))},
      {"WpaPSK", T(std::string(65, 'w'))},    {"Ftp2Server", T(std::string(65, 'f'))},
      {"NTPServer", T(std::string(65, 'n'))}, {"DDNSName", T(std::string(41, 'd'))},
      {"Ftp2Interval", S(-5)},                {"Ftp2Interval2", S(-1)},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.property);
    FakeControlHost host;
    CorvaneCore core(host);
    // With the session open, a set can only be dropped because of its value, which is what this
    // test is after.
    core.State().ManagementStatus = 2;
    BlockKind block;
    ASSERT_NE(BlockFieldOfProperty(FindMemberByName(r.property)->dispid, block), nullptr);
    const auto before = BlockBytesOf(core, block);
    Put(core, r.property, r.value);
    EXPECT_EQ(BlockBytesOf(core, block), before);
    // An ignored set must not mark the control as modified either.
    EXPECT_EQ(host.modified, 0);
  }
}

// The names that span two fields, the longest texts that fit, and text fields set twice.
TEST(PropertyTable, SplitNamesAndLongestTexts) {
  FakeControlHost host;
  CorvaneCore core(host);
  core.State().ManagementStatus = 2;
  // Thirty letters exceed the 20 that the first field of either split name can hold, so both sets
  // below need the second field.
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  Put(core, "SmtpSvr", T(thirty));
  EXPECT_EQ(Get(core, "SmtpSvr"), T(thirty));
  auto m = BlockBytesOf(core, M);
  // SmtpSvr is cut in two: 20 letters and a zero at 450, then the remaining "uvwxyz0123" at 268.
  EXPECT_EQ(std::string(m.begin() + 450, m.begin() + 471), thirty.substr(0, 20) + '\0');
  EXPECT_EQ(std::string(m.begin() + 268, m.begin() + 278), thirty.substr(20));
  Put(core, "SmtpSvr", T("short"));
  m = BlockBytesOf(core, M);
  // A name that fits the first field must empty the second, or the old rest could be joined to
  // "short" when it is read.
  EXPECT_EQ(m[268], 0);
  EXPECT_EQ(Get(core, "SmtpSvr"), T("short"));

  Put(core, "PPPoEUser", T(thirty));
  EXPECT_EQ(Get(core, "PPPoEUser"), T(thirty));
  auto n = BlockBytesOf(core, N);
  EXPECT_EQ(std::string(n.begin() + 1, n.begin() + 22), thirty.substr(0, 20) + '\0');
  // PPPoEUser is split differently from SmtpSvr: the second field holds the whole name, and the
  // first only its first 20 letters.
  EXPECT_EQ(std::string(n.begin() + 151, n.begin() + 181), thirty);
  Put(core, "PPPoEUser", T("tenletters"));
  n = BlockBytesOf(core, N);
  // A zero first byte marks the long form as unused, so the read has to come from the first field.
  EXPECT_EQ(n[151], 0);
  EXPECT_EQ(Get(core, "PPPoEUser"), T("tenletters"));

  // A shorter password replaces a longer one whole: no tail goes back to the camera.
  Put(core, "DDNSPwd", T("a-long-password-1234"));
  Put(core, "DDNSPwd", T("pw"));
  n = BlockBytesOf(core, N);
  // The field starts at 89 and "pw" fills 89 and 90; the 19 bytes from 91 up to DDNSName at 110
  // must be zero.
  EXPECT_EQ(std::vector<std::uint8_t>(n.begin() + 91, n.begin() + 110), std::vector<std::uint8_t>(19, 0));
  Put(core, "Alias", T("a-long-camera-name20"));
  Put(core, "Alias", T("door"));
  m = BlockBytesOf(core, M);
  // "door" fills 30 to 33, which leaves 17 bytes of the 21-byte field to be cleared.
  EXPECT_EQ(std::vector<std::uint8_t>(m.begin() + 34, m.begin() + 51), std::vector<std::uint8_t>(17, 0));
  Put(core, "Alias", T(""));
  EXPECT_EQ(Get(core, "Alias"), T(""));

  // 64 letters are the longest key that fits; the refused sets above show that 65 are too many.
  Put(core, "WpaPSK", T(std::string(64, 'w')));
  EXPECT_EQ(Get(core, "WpaPSK"), T(std::string(64, 'w')));
  // A port above 32767 arrives as a negative short: -1 is stored as ff ff, the bits of 65535, and
  // reads back as -1.
  Put(core, "CameraPort", S(-1));
  EXPECT_EQ(Get(core, "CameraPort"), S(-1));
  m = BlockBytesOf(core, M);
  EXPECT_EQ(m[28], 0xff);
  EXPECT_EQ(m[29], 0xff);
}

// The read-only versions read the block's bytes dotted, first byte first; a set is refused.
TEST(PropertyTable, VersionsAreReadOnlyAndDotted) {
  FakeControlHost host;
  CorvaneCore core(host);
  EXPECT_EQ(Get(core, "Model"), T("0.0.0.0"));
  // Sets cannot reach these bytes, so the test writes them straight into the cached block.
  std::uint8_t* m = core.State().ManagementParams.bytes.data();
  // The last byte is 255 to show that the parts print as unsigned numbers, not as -1.
  const std::uint8_t versions[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255};
  std::copy(versions, versions + 12, m);
  EXPECT_EQ(Get(core, "Model"), T("1.2.3.4"));
  EXPECT_EQ(Get(core, "SysVersion"), T("5.6.7.8"));
  EXPECT_EQ(Get(core, "AppVersion"), T("9.10.11.255"));
  // Opening the session rules out its absence as the cause: these sets fail with a status of their
  // own, unlike the ignored values above, which return Ok.
  core.State().ManagementStatus = 2;
  for (const char* name : {"Model", "SysVersion", "AppVersion"}) {
    AutoValue ignored;
    EXPECT_EQ(core.Invoke(*FindMemberByName(name), true, {T("9.9.9.9")}, ignored), InvokeStatus::SetNotSupported);
  }
  EXPECT_EQ(Get(core, "Model"), T("1.2.3.4"));
}

// The properties that are no block field: local settings, status words and live-view values,
// with the state they need and what a set hands on.
TEST(PropertyTable, LocalStatusAndLiveViewProperties) {
  struct Row {
    const char* property;
    unsigned state;  // 1: live view connected, 2: audio devices open
    AutoValue set;
    AutoValue read;
    const char* post;  // "target message w l", or ""
  };
  // Rows for one property differ in state or value to mark its limits: BufferTime drops 11, and
  // posts nothing when set to the 1 it already has. Resolution 16 is posted yet still reads 8, and
  // the picture values from Contrast down also read unchanged after their post. CameraFlip -3
  // travels as its low 16 bits, 65536 - 3 = 65533.
  const Row rows[] = {
      {"ImageMirror", 0, B(true), B(true), ""},
      {"ImageReversal", 0, B(true), B(true), ""},
      {"OSD", 0, S(3), S(3), ""},
      {"PTZOnScreen", 0, S(1), S(1), ""},
      {"RecordOSD", 0, B(true), B(true), ""},
      {"Volume", 0, S(100), S(0), ""},
      {"Volume", 2, S(256), S(0), ""},
      {"Volume", 2, S(100), S(100), "audio 1044 100 0"},
      {"DefaultFileName", 0, T("cam1"), T("cam1"), ""},
      {"AutoRecordOnAlarm", 0, B(true), B(true), ""},
      {"FullScreenEnabled", 0, S(7), B(true), ""},
      {"BufferTime", 0, S(5), S(1), ""},
      {"BufferTime", 1, S(11), S(1), ""},
      {"BufferTime", 1, S(1), S(1), ""},
      {"BufferTime", 1, S(5), S(5), "monitor 1028 5 0"},
      {"MaxVideoRate", 1, S(24), S(0), ""},
      {"MaxVideoRate", 1, S(23), S(23), "monitor 1027 23 0"},
      {"Resolution", 1, S(3), S(8), ""},
      {"Resolution", 1, S(16), S(8), "monitor 1029 0 16"},
      {"Brightness", 0, S(10), S(0), ""},
      {"Brightness", 1, S(256), S(0), ""},
      {"Contrast", 1, S(10), S(0), "monitor 1029 2 10"},
      {"Saturation", 1, S(255), S(0), "monitor 1029 3 255"},
      {"Hue", 1, S(1), S(0), "monitor 1029 4 1"},
      {"CameraFlip", 1, S(-3), S(0), "monitor 1029 5 65533"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.property << " state " << row.state);
    FakeControlHost host;
    CorvaneCore core(host);
    // The states are set directly in the control, so no connection or audio device is needed; a
    // row has one of them or neither.
    if (row.state == 1) core.State().MonitorStatus = 2;
    if (row.state == 2) core.State().AudioEnabled = 1;
    Put(core, row.property, row.set);
    EXPECT_EQ(Get(core, row.property), row.read);
    std::string post;
    // Without a post the text stays empty, so a row with "" demands that nothing was posted at
    // all. Otherwise only the latest post is compared.
    if (!host.posts.empty()) {
      const Posted& p = host.posts.back();
      post = p.target + " " + std::to_string(p.message) + " " + std::to_string(p.wParam) + " " +
             std::to_string(p.lParam);
    }
    EXPECT_EQ(post, row.post);
  }
  // These words report what the control is doing, so a page may read them but a set has to be
  // refused openly, not ignored with Ok.
  for (const char* status : {"MonitorStatus", "ManagementStatus", "VideoStatus", "AudioStatus", "RecordStatus",
                             "TalkStatus", "AudioEnabled", "IsInProtectMode"}) {
    FakeControlHost host;
    CorvaneCore core(host);
    AutoValue ignored;
    EXPECT_EQ(core.Invoke(*FindMemberByName(status), true, {S(2)}, ignored), InvokeStatus::SetNotSupported)
        << status;
  }
}

}  // namespace
}  // namespace corvane::test
