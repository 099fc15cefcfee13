// The automation members of the control's core: the member table, the answers of a control with
// no camera connected, argument and state checks, and the block-field conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "corvane/control/CorvaneCore.h"
#include "corvane/core/BlockLayout.h"
#include "corvane/control/RegistrationSequence.h"
#include "tests/corvane/control/FakeControlHost.h"
#include "tests/corvane/control/MemberCalls.h"

namespace corvane::test {
namespace {

using V = AutoValue;

// Sends a property set through Invoke and demands Ok. Ok tells only that the set was dispatched: a
// value the core ignores, such as a Volume of 256, passes here as well, so callers read the
// property back to see what was stored. The name must exist in the table, because the lookup
// result is dereferenced unchecked.
void Put(CorvaneCore& core, const char* name, AutoValue value) {
  AutoValue ignored;
  EXPECT_EQ(core.Invoke(*FindMemberByName(name), true, {value}, ignored), InvokeStatus::Ok) << name;
}

// Default arguments of the member's types, for calling every member.
std::vector<AutoValue> DefaultArgs(const MemberInfo& m) {
  // Builds the list from the table entry itself, so count and types fit the member's declaration
  // and a refusal can't come from a malformed call. The numbers are zero, which keeps index and
  // value arguments inside the ranges that some methods check before the state.
  std::vector<AutoValue> args;
  for (int i = 0; i < m.paramCount; ++i) {
    switch (m.params[i]) {
      case AutoType::Short: args.push_back(V::Short(0)); break;
      case AutoType::Long: args.push_back(V::Long(0)); break;
      case AutoType::Bool: args.push_back(V::Bool(true)); break;
      // Takes in each type not listed above, so a parameter type added to AutoType would be sent
      // as a string until it gets its own case.
      default: args.push_back(V::String("x")); break;
    }
  }
  return args;
}

// Dispids are the public contract of the table: entry i must carry dispid i + 1, so inserting a
// member in the middle would shift all that follow and fail here.
TEST(MemberTable, HundredPropertiesAndSeventyTwoMethodsInDispidOrder) {
  std::size_t count = 0;
  const MemberInfo* members = AllMembers(count);
  ASSERT_EQ(count, 172u);
  std::set<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(members[i].dispid, static_cast<int>(i) + 1);
    // Index 100 is dispid 101, the first method; the entries before it, dispids 1 to 100, must be
    // properties.
    EXPECT_EQ(members[i].kind == MemberKind::Method, i >= 100) << members[i].name;
    // insert() reports false in second when the name is already in the set, which is how a
    // duplicate shows up.
    EXPECT_TRUE(names.insert(members[i].name).second) << members[i].name;
  }
  std::size_t events = 0;
  AllEvents(events);
  EXPECT_EQ(events, 30u);
}

// Two spellings lead to the same dispid, so both names reach one stored value; an unknown name
// gives a null pointer and not some default entry.
TEST(MemberTable, NameLookupIgnoresCaseAndKnowsBothNamesOfProperty99) {
  EXPECT_EQ(FindMemberByName("fullscreenenabled")->dispid, 99);
  EXPECT_EQ(FindMemberByName("FullScreenDisabled")->dispid, 99);
  EXPECT_EQ(FindMemberByName("MONITORCONNECT")->dispid, 101);
  EXPECT_EQ(FindMemberByName("NoSuchMember"), nullptr);
}

TEST(NoCamera, StatusMembersRefuseWithWrongState) {
  // Every method that needs a session, a stream or a recording answers -11 without a camera.
  const char* needsState[] = {"MonitorDisconnect", "ManagementDisconnect", "PlayVideo", "StopVideo", "PlayAudio",
                              "StopAudio", "StartRecord", "StopRecord", "Photo", "DecoderControl",
                              "UpgradeSysWare", "UpgradeAppWare", "RebootCamera", "SetDefaultConfig",
                              "GetManagementParams", "SetManagementParams", "SetUserPri", "SetUserName",
                              "SetUserPwd", "SetSelfDecoderCommandByte", "SetCommDataByte", "WriteCommData",
                              "Photo2", "StartRecord2", "GetNet2Params", "SetNet2Params", "RestartDynDns",
                              "GetDDNSStatus", "GetMail2Params", "SetMail2Params", "GetWLanParams",
                              "SetWLanParams", "GetFtp2Params", "SetFtp2Params", "GetDatetimeParams",
                              "SetDatetimeParams", "GetUPNPStatus", "SetOtherDeviceMsid", "SetOtherDeviceAlias",
                              "SetOtherDeviceHost", "SetOtherDevicePort", "SetOtherDeviceUser", "SetOtherDevicePwd",
                              "SetOtherDeviceMode", "GetOtherDevicesParams", "SetOtherDevicesParams", "StartTalk",
                              "StopTalk", "StartRecord3", "SetSchedule"};
  FakeControlHost host;
  CorvaneCore core(host);
  for (const char* name : needsState) {
    // The default arguments matter for the answer: an index or value out of range could bring -9
    // from a method that checks its arguments first, and would hide the state refusal expected
    // here.
    const MemberInfo* m = FindMemberByName(name);
    EXPECT_EQ(Call(core, name, DefaultArgs(*m)), V::Short(-11)) << name;
  }
  // A refusal must come before any message is handed to the host, so fifty refused calls leave the
  // list empty.
  EXPECT_TRUE(host.posts.empty());
  // These two answer 0 without a camera, which is why they are kept out of the list above.
  EXPECT_EQ(Call(core, "StopSetMotionRect"), V::Short(0));
  EXPECT_EQ(Call(core, "StartSetMotionRect"), V::Short(0));
}

TEST(NoCamera, StatusPropertiesReadOffAndRefuseSets) {
  FakeControlHost host;
  CorvaneCore core(host);
  for (const char* name : {"MonitorStatus", "ManagementStatus", "VideoStatus", "AudioStatus", "RecordStatus",
                           "TalkStatus"}) {
    EXPECT_EQ(Call(core, name), V::Short(0)) << name;
    AutoValue ignored;
    // Invoke is called directly because Put insists on Ok, while a set on a status property must
    // be answered with SetNotSupported.
    EXPECT_EQ(core.Invoke(*FindMemberByName(name), true, {V::Short(2)}, ignored), InvokeStatus::SetNotSupported);
  }
  // What a fresh core reports before any camera data has arrived; the live view test relies on the
  // same starting values 1 and 8.
  EXPECT_EQ(Call(core, "Model"), V::String("0.0.0.0"));
  EXPECT_EQ(Call(core, "BufferTime"), V::Short(1));
  EXPECT_EQ(Call(core, "Resolution"), V::Short(8));
}

// Walks through the refusals in the order the core checks them. -11 is a wrong state, -9 a bad
// argument, and -10 is the host's own failure code passed on to the caller.
TEST(Methods, ConnectChecksStateThenNamesThenHost) {
  FakeControlHost host;
  CorvaneCore core(host);
  // The user name has 13 characters, one more than allowed; the call further down with 12
  // characters is accepted, which fixes the limit from both sides.
  EXPECT_EQ(Call(core, "MonitorConnect", {V::String("192.168.1.10"), V::Short(80), V::String("1234567890123"),
                                          V::String("")}),
            V::Short(-9));
  EXPECT_EQ(Call(core, "MonitorConnect", {V::String("no.such.host"), V::Short(80), V::String("admin"), V::String("")}),
            V::Short(-9));
  EXPECT_EQ(Call(core, "MonitorConnect", {V::String("192.168.1.10"), V::Short(80), V::String("123456789012"),
                                          V::String("")}),
            V::Short(0));
  EXPECT_EQ(Call(core, "MonitorStatus"), V::Short(1));
  // Status 1: refused before anything else is looked at.
  EXPECT_EQ(Call(core, "MonitorConnect", {V::String("bad"), V::Short(80), V::String("1234567890123"), V::String("")}),
            V::Short(-11));
  // The management session has its own state: it can be started while the monitor status is
  // already 1.
  EXPECT_EQ(Call(core, "ManagementConnect", {V::String("camera.local"), V::Short(80), V::String("admin"),
                                             V::String("pw")}),
            V::Short(0));
  // The exact list also shows that none of the refused calls got as far as starting a session.
  EXPECT_EQ(host.sessionStarts, (std::vector<std::string>{"monitor:123456789012", "management:admin"}));
  host.startSessionResult = -10;
  // Without this reset the status would still be 1 from the earlier connect, and the call would
  // answer -11 before reaching the host's failure.
  core.State().MonitorStatus = 0;
  EXPECT_EQ(Call(core, "MonitorConnect", {V::String("10.0.0.1"), V::Short(80), V::String("a"), V::String("")}),
            V::Short(-10));
  // A failed start must leave the status at 0, or the next attempt would be refused as already
  // connecting.
  EXPECT_EQ(Call(core, "MonitorStatus"), V::Short(0));
}

TEST(Methods, PlayVideoTwiceAndFailedPost) {
  FakeControlHost host;
  CorvaneCore core(host);
  // Setting the status directly stands in for a completed connection, so the playback methods can
  // be called without a real session.
  core.State().MonitorStatus = 2;
  EXPECT_EQ(Call(core, "PlayVideo"), V::Short(0));
  EXPECT_EQ(Call(core, "VideoStatus"), V::Short(1));
  // The first call moved VideoStatus to 1, and that alone makes the second one a wrong state.
  EXPECT_EQ(Call(core, "PlayVideo"), V::Short(-11));
  host.sessionPostResult = -10;
  // The host's code is returned as it is, and the audio status stays 0, so a failed post does not
  // look like running playback.
  EXPECT_EQ(Call(core, "PlayAudio"), V::Short(-10));
  EXPECT_EQ(Call(core, "AudioStatus"), V::Short(0));
}

TEST(Methods, SerialDataStagingAndSend) {
  FakeControlHost host;
  CorvaneCore core(host);
  // Index 255 is refused with -9 although no monitor session exists: the index check comes first
  // in this method.
  EXPECT_EQ(Call(core, "SetCommDataByte", {V::Short(255), V::Short(1)}), V::Short(-9));  // before the state
  core.State().MonitorStatus = 2;
  // Only the low byte of the value is kept, so 0x107 becomes 0x07. Staging index 3 makes the
  // message four bytes long, the highest index set plus one.
  EXPECT_EQ(Call(core, "SetCommDataByte", {V::Short(3), V::Short(0x107)}), V::Short(0));
  EXPECT_EQ(Call(core, "WriteCommData", {V::Long(9600)}), V::Short(0));
  ASSERT_EQ(host.posts.size(), 1u);
  auto* record = dynamic_cast<SerialDataRecord*>(host.posts[0].wObject.get());
  auto* bytes = dynamic_cast<BytesObject*>(host.posts[0].lObject.get());
  ASSERT_TRUE(record && bytes);
  EXPECT_EQ(record->count, 4u);
  EXPECT_EQ(record->baud, 9600u);
  // The length is given explicitly because the text starts with NULs; built from the pointer
  // alone, the string would be empty. Bytes 0 to 2 were not staged and go out as zero.
  EXPECT_EQ(bytes->bytes, std::string("\0\0\0\x07", 4));
  // The first send used up the staged bytes, so a second one is accepted but carries a count of 0.
  EXPECT_EQ(Call(core, "WriteCommData", {V::Long(9600)}), V::Short(0));
  EXPECT_EQ(dynamic_cast<SerialDataRecord*>(host.posts[1].wObject.get())->count, 0u);
}

// Once a message was handed over, the next one starts from zero bytes: bytes it does not set are
// never left over from an earlier message, whether that message was posted or refused.
TEST(Methods, SerialDataStartsAfreshWhenTheCountStartsOver) {
  // Runs the same sequence with an accepted and a refused first post, since both must reset the
  // staging buffer.
  for (int postResult : {0, -10}) {
    FakeControlHost host;
    CorvaneCore core(host);
    core.State().MonitorStatus = 2;
    host.sessionPostResult = postResult;
    Call(core, "SetCommDataByte", {V::Short(0), V::Short(0x11)});
    Call(core, "SetCommDataByte", {V::Short(1), V::Short(0x22)});
    EXPECT_EQ(Call(core, "WriteCommData", {V::Long(1)}), V::Short(static_cast<std::int16_t>(postResult)));
    host.sessionPostResult = 0;
    // Only index 2 is staged this time, giving a count of 3. If the buffer were not cleared, 0x11
    // and 0x22 from the first message would reappear in bytes 0 and 1.
    Call(core, "SetCommDataByte", {V::Short(2), V::Short(0x33)});
    EXPECT_EQ(Call(core, "WriteCommData", {V::Long(2)}), V::Short(0));
    ASSERT_FALSE(host.posts.empty());
    // Takes the latest post, so the check doesn't depend on how many messages the host recorded in
    // the first round.
    auto* bytes = dynamic_cast<BytesObject*>(host.posts.back().lObject.get());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->bytes, std::string("\0\0\x33", 3)) << postResult;
  }
}

// Checks both edges: 101 is the highest accepted command, 102 and negative values are refused with
// -9.
TEST(Methods, DecoderControlRange) {
  FakeControlHost host;
  CorvaneCore core(host);
  core.State().MonitorStatus = 2;
  EXPECT_EQ(Call(core, "DecoderControl", {V::Short(101)}), V::Short(0));
  EXPECT_EQ(Call(core, "DecoderControl", {V::Short(102)}), V::Short(-9));
  EXPECT_EQ(Call(core, "DecoderControl", {V::Short(-1)}), V::Short(-9));
}

TEST(Methods, RecordingAndSnapshotChecks) {
  FakeControlHost host;
  CorvaneCore core(host);
  // Running audio is enough to record; the video status is still 0 until the snapshot part of the
  // test.
  core.State().AudioStatus = 2;
  core.State().RecordPath = "C:\\Rec";
  Put(core, "DefaultFileName", V::String("cam"));
  EXPECT_EQ(Call(core, "StartRecord"), V::Short(-5));  // dialog cancelled
  // Succeeds because the cancelled dialog left no recording behind. This variant builds its path
  // from RecordPath and DefaultFileName instead of asking the user.
  EXPECT_EQ(Call(core, "StartRecord3"), V::Short(0));
  // Being post number 0, this also shows that the cancelled StartRecord sent nothing. The path is
  // the folder, the default name, an underscore, a 14-digit stamp and the extension.
  EXPECT_EQ(dynamic_cast<PathObject*>(host.posts[0].wObject.get())->path, "C:\\Rec\\cam_20091026101521.avi");
  EXPECT_EQ(Call(core, "StartRecord3"), V::Short(-11));
  EXPECT_EQ(Call(core, "StopRecord"), V::Short(0));
  EXPECT_EQ(Call(core, "RecordStatus"), V::Short(0));
  core.State().VideoStatus = 2;
  // A running video status is not sufficient: a snapshot also needs a current frame to write.
  EXPECT_EQ(Call(core, "Photo2", {V::String("C:\\Rec\\a.jpg")}), V::Short(-11));  // no frame yet
  core.State().SetCurrentFrame("JPEG");
  // A path in a folder that does not exist gives -8, distinct from the state refusal above.
  EXPECT_EQ(Call(core, "Photo2", {V::String("C:\\Rec\\missing\\a.jpg")}), V::Short(-8));
  EXPECT_EQ(Call(core, "Photo2", {V::String("C:\\Rec\\a.jpg")}), V::Short(0));
  EXPECT_EQ(host.writtenFiles.back().second, "JPEG");
}

// Settings held by the control itself, so they need no session. A Volume out of range or without
// audio devices is dropped silently and the old value stays.
TEST(Properties, LocalSettings) {
  FakeControlHost host;
  CorvaneCore core(host);
  Put(core, "FullScreenEnabled", V::Bool(true));
  EXPECT_EQ(Call(core, "FullScreenDisabled"), V::Bool(true));
  Put(core, "Volume", V::Short(100));  // no audio devices: ignored
  EXPECT_EQ(Call(core, "Volume"), V::Short(0));
  core.State().AudioEnabled = 1;
  Put(core, "Volume", V::Short(100));
  EXPECT_EQ(Call(core, "Volume"), V::Short(100));
  // An accepted volume is also passed on to the audio target, not just stored.
  EXPECT_EQ(host.posts.back().target, "audio");
  EXPECT_EQ(host.posts.back().message, 1044u);
  Put(core, "Volume", V::Short(256));
  EXPECT_EQ(Call(core, "Volume"), V::Short(100));
}

// The two settings differ in when they change: BufferTime takes the new value at once, while
// Resolution keeps the old one after its request was posted. Both need a connected monitor
// session.
TEST(Properties, LiveViewSettings) {
  FakeControlHost host;
  CorvaneCore core(host);
  Put(core, "BufferTime", V::Short(5));  // not connected
  EXPECT_EQ(Call(core, "BufferTime"), V::Short(1));
  core.State().MonitorStatus = 2;
  // 11 is out of range and dropped, so the value stays 1 and the next set finds nothing to change.
  Put(core, "BufferTime", V::Short(11));
  Put(core, "BufferTime", V::Short(1));  // same value: nothing sent
  EXPECT_TRUE(host.posts.empty());
  Put(core, "BufferTime", V::Short(5));
  EXPECT_EQ(Call(core, "BufferTime"), V::Short(5));
  Put(core, "Resolution", V::Short(3));
  Put(core, "Resolution", V::Short(16));
  // One post for BufferTime 5 and one for Resolution 16; Resolution 3 was dropped without a
  // message.
  ASSERT_EQ(host.posts.size(), 2u);
  EXPECT_EQ(host.posts[1].message, 1029u);
  EXPECT_EQ(host.posts[1].wParam, 0);
  EXPECT_EQ(host.posts[1].lParam, 16);
  EXPECT_EQ(Call(core, "Resolution"), V::Short(8));  // until the camera reports it
}

// Checks how values pass through the byte block: which are dropped, which are cut to the field's
// size and which are changed on the way. The byte offsets fix the layout as well as the round
// trip.
TEST(Properties, BlockFieldConversions) {
  FakeControlHost host;
  CorvaneCore core(host);
  Put(core, "FtpSvr", V::String("ftp"));  // no management session: ignored
  EXPECT_EQ(Call(core, "FtpSvr"), V::String(""));
  Put(core, "PPPoEEnabled", V::Bool(true));  // stored in any state
  EXPECT_EQ(Call(core, "PPPoEEnabled"), V::Bool(true));
  core.State().ManagementStatus = 2;
  Put(core, "Alias", V::String("12345678901234567890"));
  // 21 characters are one too many. The whole text is dropped, not shortened, so the 20-character
  // alias set before remains.
  Put(core, "Alias", V::String("123456789012345678901"));
  EXPECT_EQ(Call(core, "Alias"), V::String("12345678901234567890"));
  Put(core, "SmtpSvr", V::String("abcdefghijklmnopqrstuvwxyz0123"));
  EXPECT_EQ(Call(core, "SmtpSvr"), V::String("abcdefghijklmnopqrstuvwxyz0123"));
  // 'u' is character 20 of the text, counting from 0.
  EXPECT_EQ(core.State().ManagementParams.bytes[268], 'u');
  Put(core, "SmtpSvr", V::String("short"));
  // A shorter text must clear what the longer one left behind; otherwise old characters would stay
  // in the block that is sent to the camera.
  EXPECT_EQ(core.State().ManagementParams.bytes[268], 0);
  Put(core, "PPPoEUser", V::String("abcdefghijklmnopqrstuvwxyz0123"));
  EXPECT_EQ(Call(core, "PPPoEUser"), V::String("abcdefghijklmnopqrstuvwxyz0123"));
  Put(core, "PPPoEUser", V::String("tenletters"));
  EXPECT_EQ(Call(core, "PPPoEUser"), V::String("tenletters"));
  Put(core, "IP", V::String("not an address"));
  EXPECT_EQ(Call(core, "IP"), V::String("255.255.255.255"));
  Put(core, "IP", V::String("192.168.1.10"));
  EXPECT_EQ(Call(core, "IP"), V::String("192.168.1.10"));
  Put(core, "CameraPort", V::Short(80));
  // The port is stored high byte first: 80 is 0x0050, so 0x00 comes before 0x50.
  EXPECT_EQ(core.State().ManagementParams.bytes[28], 0x00);
  EXPECT_EQ(core.State().ManagementParams.bytes[29], 0x50);
  // All sixteen bits are kept, so -1 is stored as 0xFFFF and reads back as -1 through the signed
  // Short.
  Put(core, "CameraPort", V::Short(-1));
  EXPECT_EQ(Call(core, "CameraPort"), V::Short(-1));
  Put(core, "MotionSensitivity", V::Short(-1));
  EXPECT_EQ(Call(core, "MotionSensitivity"), V::Short(-1));
  // Too large an interval is lowered to 30000 and stored, unlike Volume or BufferTime, where a
  // value out of range changes nothing.
  Put(core, "Ftp2Interval", V::Short(32000));
  EXPECT_EQ(Call(core, "Ftp2Interval"), V::Short(30000));
  // A negative interval would pass the clamp as a large unsigned number: it is refused.
  Put(core, "Ftp2Interval", V::Short(-5));
  EXPECT_EQ(Call(core, "Ftp2Interval"), V::Short(30000));
  Put(core, "WLanMode", V::Short(5));
  EXPECT_EQ(Call(core, "WLanMode"), V::Short(1));
  // One byte holds the value and is read back signed: 200 - 256 = -56.
  Put(core, "WepAuthType", V::Short(200));
  EXPECT_EQ(Call(core, "WepAuthType"), V::Short(-56));
  // Only the low byte survives: 300 - 256 = 44.
  Put(core, "DecoderProtocol", V::Short(300));
  EXPECT_EQ(Call(core, "DecoderProtocol"), V::Short(44));
}

TEST(Tables, ScheduleAndIndexChecks) {
  FakeControlHost host;
  CorvaneCore core(host);
  // Index 8 is refused as an argument even without a session; with a valid index the missing
  // session is what counts.
  EXPECT_EQ(Call(core, "SetUserPri", {V::Short(8), V::Short(1)}), V::Short(-9));
  EXPECT_EQ(Call(core, "SetUserPri", {V::Short(0), V::Short(1)}), V::Short(-11));
  EXPECT_EQ(Call(core, "SetOtherDevicePort", {V::Short(9), V::Short(80)}), V::Short(-11));
  core.State().ManagementStatus = 2;
  // Hour 9, quarter 2 is slot 9 * 4 + 2 = 38 of the day. With 32 slots to a word that is word 1,
  // bit 6, and the low byte of that word comes first in the block, hence offset + 4 and 0x40.
  EXPECT_EQ(Call(core, "SetSchedule", {V::Short(0), V::Short(9), V::Short(2), V::Bool(true)}), V::Short(0));
  EXPECT_EQ(core.State().ManagementParams.bytes[2423 + 4], 0x40);  // bit 6 of word 1 of day 0
  EXPECT_EQ(Call(core, "GetSchedule", {V::Short(0), V::Short(9), V::Short(2)}), V::Bool(true));
  // The days run from 0 to 6; the getter has no status to return, so a bad index reads as false.
  EXPECT_EQ(Call(core, "GetSchedule", {V::Short(7), V::Short(0), V::Short(0)}), V::Bool(false));
  EXPECT_EQ(Call(core, "GetSelfDecoderCommandByte", {V::Short(94), V::Short(0)}), V::Short(0));
  // 256 does not fit into one byte and is refused, whereas SetCommDataByte cuts such values down.
  EXPECT_EQ(Call(core, "SetSelfDecoderCommandByte", {V::Short(0), V::Short(0), V::Short(256)}), V::Short(-9));
}

TEST(Tables, SetManagementParamsValidation) {
  FakeControlHost host;
  CorvaneCore core(host);
  core.State().ManagementStatus = 2;
  // Fills a fresh block with a set of values that passes every check, so that each case below
  // breaks one rule and its -9 can be put down to that change. Clearing the block first keeps the
  // previous case's bad value out.
  auto good = [&] {
    core.State().ManagementParams = {};
    Put(core, "IP", V::String("192.168.1.10"));
    Put(core, "Mask", V::String("255.255.255.0"));
    Put(core, "Gateway", V::String("192.168.1.1"));
    Put(core, "DNS", V::String("192.168.1.1"));
    Put(core, "CameraPort", V::Short(80));
    Put(core, "MotionSensitivity", V::Short(5));
    Put(core, "CommBaud", V::Long(9));
    Call(core, "SetUserName", {V::Short(0), V::String("admin")});
    Call(core, "SetUserPri", {V::Short(0), V::Short(2)});
  };
  good();
  EXPECT_EQ(Call(core, "SetManagementParams"), V::Short(0));
  ASSERT_EQ(host.posts.size(), 1u);
  EXPECT_EQ(host.posts[0].message, 1026u);
  struct Bad {
    const char* property;
    AutoValue value;
  };
  const Bad bad[] = {{"Mask", V::String("255.0.255.0")}, {"Mask", V::String("255.255.255.255")},
                     {"Mask", V::String("192.0.0.0")},   {"IP", V::String("192.168.1.0")},
                     {"IP", V::String("224.0.0.1")},     {"Gateway", V::String("192.168.2.1")},
                     {"DNS", V::String("0.0.0.0")},      {"CameraPort", V::Short(10000)},
                     {"MotionSensitivity", V::Short(10)}, {"CommBaud", V::Long(10)},
                     {"DecoderProtocol", V::Short(2)},   {"SelfDecoderCommandBytes", V::Short(21)},
                     {"MailImageNumber", V::Short(4)}};
  for (const Bad& b : bad) {
    good();
    Put(core, b.property, b.value);
    EXPECT_EQ(Call(core, "SetManagementParams"), V::Short(-9)) << b.property;
  }
  good();
  Put(core, "IP", V::String("0.0.0.0"));
  Put(core, "Mask", V::String("1.2.3.4"));
  EXPECT_EQ(Call(core, "SetManagementParams"), V::Short(0));
  good();
  Call(core, "SetUserName", {V::Short(1), V::String("admin")});
  EXPECT_EQ(Call(core, "SetManagementParams"), V::Short(-9));
  good();
  // Names are compared with their case: "admin" twice is a duplicate, "admin" and "Admin" are two
  // users.
  Call(core, "SetUserName", {V::Short(1), V::String("Admin")});
  EXPECT_EQ(Call(core, "SetManagementParams"), V::Short(0));
}

// The user table as SetManagementParams reads it: the bytes as a camera may have sent them, with
// privileges the setters refuse and names that fill their whole 13-byte field.
TEST(Tables, SetManagementParamsUserTableRules) {
  struct User {
    std::string name;  // up to 13 bytes; 13 leave no NUL in the field
    std::string password;
    std::uint8_t privilege;
  };
  struct Case {
    const char* what;
    std::vector<User> users;  // entries 0, 1, ...; the rest stay empty with privilege 0
    std::int16_t result;
  };
  const std::string full = "ABCDEFGHIJKLM";  // 13 bytes
  // The rules behind these rows: at least one named entry must have privilege 2, no entry may have
  // a privilege above 2 even if it is unnamed, and no two names may be equal. For the 13-byte
  // names the comparison has to end at the field's width; running on to a NUL would take in "one"
  // and "two" and see two different names.
  const Case cases[] = {
      {"one named top user", {{"admin", "pw", 2}}, 0},
      {"named users only at privileges 0 and 1", {{"admin", "pw", 1}, {"guest", "", 0}}, -9},
      {"no named user at all", {}, -9},
      {"a top privilege on an unnamed entry does not count", {{"", "", 2}, {"guest", "", 1}}, -9},
      {"the top user may come after others", {{"guest", "", 0}, {"viewer", "", 1}, {"admin", "", 2}}, 0},
      {"privilege 3 on a named entry", {{"admin", "pw", 2}, {"op", "", 3}}, -9},
      {"privilege 3 on an unused entry", {{"admin", "pw", 2}, {"", "", 3}}, -9},
      {"privilege 255 on an entry before the top user", {{"", "", 255}, {"admin", "pw", 2}}, -9},
      {"13-byte names that differ only in the password field behind them",
       {{full, "one", 2}, {full, "two", 1}}, -9},
      {"a 13-byte name and its first 12 bytes are two names", {{full, "one", 2}, {full.substr(0, 12), "one", 1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeControlHost host;
    CorvaneCore core(host);
    core.State().ManagementStatus = 2;
    Put(core, "IP", V::String("0.0.0.0"));  // no address rules
    Put(core, "CameraPort", V::Short(80));
    Put(core, "CommBaud", V::Long(9));
    std::uint8_t* block = core.State().ManagementParams.bytes.data();
    for (std::size_t i = 0; i < c.users.size(); ++i) {
      const int index = static_cast<int>(i);
      const BlockField& name = FieldOf(BlockKind::Management, "UserName", index);
      const BlockField& password = FieldOf(BlockKind::Management, "UserPwd", index);
      ASSERT_LE(c.users[i].name.size(), name.width);
      // Copied raw because the name may fill the whole field without a NUL. Shorter names are
      // ended by the zero bytes of the fresh block.
      std::memcpy(block + name.offset, c.users[i].name.data(), c.users[i].name.size());
      ASSERT_TRUE(WriteFieldText(password, block, c.users[i].password));
      ASSERT_TRUE(WriteFieldNumber(FieldOf(BlockKind::Management, "UserPri", index), block, c.users[i].privilege));
    }
    EXPECT_EQ(Call(core, "SetManagementParams"), V::Short(c.result));
    // An accepted table is posted exactly once; a refused one must not reach the host.
    EXPECT_EQ(host.posts.size(), c.result == 0 ? 1u : 0u);
  }
}

TEST(Registration, StopsAtFirstFailingStepWithItsCode) {
  std::vector<std::string> ran;
  // Makes a step that logs its name and returns a fixed result. The name and result are captured
  // by value because the returned lambda outlives this call; the log is shared by reference.
  auto step = [&](const char* name, bool ok) {
    return [&ran, name, ok] {
      ran.push_back(name);
      return ok;
    };
  };
  RegistrationSteps steps;
  steps.typeLibrary = step("tlb", false);
  steps.classes = {step("ctrl", true)};
  EXPECT_EQ(RunRegistrationSteps(steps), kSelfRegTypeLibError);
  // The class step is absent from the log: after a failed type library nothing else runs.
  EXPECT_EQ(ran, std::vector<std::string>{"tlb"});
  ran.clear();
  steps.typeLibrary = step("tlb", true);
  steps.classes = {step("ctrl", true), step("page", false)};
  steps.categories = {step("cat", true)};
  EXPECT_EQ(RunRegistrationSteps(steps), kSelfRegClassError);
  // "cat" is missing because the failing class step ends the sequence before the categories are
  // reached.
  EXPECT_EQ(ran, (std::vector<std::string>{"tlb", "ctrl", "page"}));
  ran.clear();
  steps.classes = {step("ctrl", true)};
  steps.categories = {step("cat1", true), step("cat2", false), step("impl", true)};
  // A failed category reports the class error too, so the code alone doesn't tell the two stages
  // apart; the log does.
  EXPECT_EQ(RunRegistrationSteps(steps), kSelfRegClassError);
  EXPECT_EQ(ran, (std::vector<std::string>{"tlb", "ctrl", "cat1", "cat2"}));
}

}  // namespace
}  // namespace corvane::test
