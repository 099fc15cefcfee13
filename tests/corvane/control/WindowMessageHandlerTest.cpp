// The window-message handlers of the control: each message with its arguments gives the status
// words and the event (with its arguments) that the workers' reports must produce.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "corvane/control/CorvaneCore.h"
#include "corvane/control/EventIds.h"
#include "corvane/core/ControlMessages.h"
#include "corvane/core/RecordStart.h"
#include "tests/corvane/control/FakeControlHost.h"
#include "tests/corvane/control/MemberCalls.h"

namespace corvane::test {
namespace {

using V = AutoValue;

// Sets a property through Invoke, the entry a script host uses, with the flag that selects a put.
// The result is thrown away because a put yields none. The lookup is dereferenced unchecked, so
// the name must be one FindMemberByName knows.
void Put(CorvaneCore& core, const char* name, AutoValue value) {
  AutoValue ignored;
  core.Invoke(*FindMemberByName(name), true, {value}, ignored);
}

// Widens with sign extension, so on a 64-bit build -3 becomes 0xFFFFFFFFFFFFFFFD, whose low 16
// bits (0xFFFD) still read back as -3.
std::intptr_t W(int v) { return static_cast<std::intptr_t>(v); }

// One row of the table below: a message with its two arguments, then what the core must show and
// fire afterwards. A null status marks a message for which no status word is checked; statusAfter
// is then ignored.
struct Case {
  const char* label;
  unsigned message;
  int wParam;
  int lParam;
  const char* status;     // status property checked afterwards, or null
  int statusAfter;
  int eventDispid;
  std::vector<AutoValue> eventArgs;
};

class HandlerTable : public ::testing::TestWithParam<Case> {};

// Runs one row against its own host and core, so nothing carries over from another row. The host
// is declared first because the core is built on it and must be destroyed before it.
TEST_P(HandlerTable, SetsStatusAndFiresEvent) {
  const Case& c = GetParam();
  FakeControlHost host;
  CorvaneCore core(host);
  // Start from "requested" so that both outcomes are visible.
  for (auto* s : {&core.State().MonitorStatus, &core.State().ManagementStatus, &core.State().VideoStatus,
                  &core.State().AudioStatus, &core.State().TalkStatus, &core.State().RecordStatus})
    *s = 1;
  ASSERT_TRUE(core.HandleWindowMessage(c.message, W(c.wParam), W(c.lParam)));
  if (c.status) {
    EXPECT_EQ(Call(core, c.status).number, c.statusAfter) << c.label;
  }
  // Exactly one event is required, and the assertion stops the test here because the next lines
  // index events[0].
  ASSERT_EQ(host.events.size(), 1u) << c.label;
  EXPECT_EQ(host.events[0].dispid, c.eventDispid) << c.label;
  EXPECT_EQ(host.events[0].args, c.eventArgs) << c.label;
}

// For a start report, 0 in wParam moves the status to 2 and a negative reason moves it to 0; for
// an end report the status becomes 0 whatever the reason. Both differ from the initial 1, so an
// untouched word is caught. In "search socket error" lParam is 0 instead of a record pointer, and
// the event still fires, with empty texts and zeros beside the error.
INSTANTIATE_TEST_SUITE_P(
    Messages, HandlerTable,
    ::testing::Values(
        Case{"login ok", 1025, 0, 3, "MonitorStatus", 2, event_id::kOnMonitorConnectResult, {V::Short(0), V::Short(3)}},
        Case{"login failed", 1025, -1, 0, "MonitorStatus", 0, event_id::kOnMonitorConnectResult,
             {V::Short(-1), V::Short(0)}},
        Case{"session ended", 1026, -3, 0, "MonitorStatus", 0, event_id::kOnMonitorDisconnected, {V::Short(-3)}},
        Case{"video ok", 1027, 0, 0, "VideoStatus", 2, event_id::kOnPlayVideoResult, {V::Short(0)}},
        Case{"video refused", 1027, -5, 0, "VideoStatus", 0, event_id::kOnPlayVideoResult, {V::Short(-5)}},
        Case{"video stopped", 1028, 0, 0, "VideoStatus", 0, event_id::kOnVideoStopped, {V::Short(0)}},
        Case{"audio ok", 1030, 0, 0, "AudioStatus", 2, event_id::kOnPlayAudioResult, {V::Short(0)}},
        Case{"audio failed", 1030, -2, 0, "AudioStatus", 0, event_id::kOnPlayAudioResult, {V::Short(-2)}},
        Case{"audio stopped", 1031, -6, 0, "AudioStatus", 0, event_id::kOnAudioStopped, {V::Short(-6)}},
        Case{"management ok", 1035, 0, 0, "ManagementStatus", 2, event_id::kOnManagementConnectResult, {V::Short(0)}},
        Case{"management failed", 1035, -4, 0, "ManagementStatus", 0, event_id::kOnManagementConnectResult,
             {V::Short(-4)}},
        Case{"management ended", 1036, 0, 0, "ManagementStatus", 0, event_id::kOnManagementDisconnected, {V::Short(0)}},
        Case{"upgrade progress", 1039, 0, 45, nullptr, 0, event_id::kOnUpgradeProgress, {V::Short(0), V::Short(45)}},
        Case{"record ok", 1042, 0, 0, "RecordStatus", 2, event_id::kOnStartRecordResult, {V::Short(0)}},
        Case{"record failed", 1042, -8, 0, "RecordStatus", 0, event_id::kOnStartRecordResult, {V::Short(-8)}},
        Case{"record stopped", 1043, -8, 0, "RecordStatus", 0, event_id::kOnRecordStopped, {V::Short(-8)}},
        Case{"image size", 1046, 640, 480, nullptr, 0, event_id::kOnImageSizeChanged, {V::Short(640), V::Short(480)}},
        Case{"search socket error", 1056, -2, 0, nullptr, 0, event_id::kOnCameraSearched,
             {V::Long(-2), V::String(""), V::String(""), V::Short(0), V::Long(0)}},
        Case{"upnp status", 1061, 200, 0, nullptr, 0, event_id::kOnUPNPStatus, {V::Short(200)}},
        Case{"talk ok", 1063, 0, 0, "TalkStatus", 2, event_id::kOnStartTalkResult, {V::Short(0)}},
        Case{"talk failed", 1063, -10, 0, "TalkStatus", 0, event_id::kOnStartTalkResult, {V::Short(-10)}},
        Case{"talk stopped", 1064, 0, 0, "TalkStatus", 0, event_id::kOnTalkStopped, {V::Short(0)}}));

TEST(Handlers, ResultTravelsSignExtendedInLow16Bits) {
  FakeControlHost host;
  CorvaneCore core(host);
  // A reason posted as an unsigned 16-bit pattern reads back signed.
  core.HandleWindowMessage(1028, 0xFFFA, 0);
  // 0xFFFA is 65530 unsigned; taken as a signed 16-bit number it is 65530 - 65536 = -6. Without
  // that narrowing, a reason posted without sign extension would arrive as a large positive value.
  EXPECT_EQ(host.events[0].args[0], V::Short(-6));
}

// Every value is first set to something other than its reset value, so a reset that did nothing
// would be seen. Resolution goes back to 8 rather than 0, while BufferTime keeps its 4 across the
// login.
TEST(Handlers, SuccessfulLoginResetsLiveViewValuesButNotBufferTime) {
  FakeControlHost host;
  CorvaneCore core(host);
  core.State().MaxVideoRate = 15;
  core.State().Resolution = 32;
  core.State().Brightness = 100;
  core.State().CameraFlip = 3;
  core.State().BufferTime = 4;
  core.HandleWindowMessage(1025, 0, 1);
  EXPECT_EQ(Call(core, "MaxVideoRate").number, 0);
  EXPECT_EQ(Call(core, "Resolution").number, 8);
  EXPECT_EQ(Call(core, "Brightness").number, 0);
  EXPECT_EQ(Call(core, "CameraFlip").number, 0);
  EXPECT_EQ(Call(core, "BufferTime").number, 4);
}

TEST(Handlers, ImageValueReportSetsOneValueAndAlwaysFires) {
  FakeControlHost host;
  CorvaneCore core(host);
  // The order is the contract: position in this list equals the index carried in wParam, so 0 is
  // Resolution and 5 is CameraFlip.
  const char* names[] = {"Resolution", "Brightness", "Contrast", "Saturation", "Hue", "CameraFlip"};
  for (int index = 0; index < 6; ++index) {
    // Each index gets a different value (40 to 45), so a report that landed in the wrong field
    // would show up.
    core.HandleWindowMessage(1033, index, 40 + index);
    EXPECT_EQ(Call(core, names[index]).number, 40 + index) << names[index];
  }
  core.HandleWindowMessage(1033, 6, 99);
  // Read as signed 16-bit, 0xFFFF would be -1 and pass a check against the upper bound alone. Both
  // unknown indexes must leave the six values as they were.
  core.HandleWindowMessage(1033, 0xFFFF, 99);  // the index is unsigned
  for (int index = 0; index < 6; ++index) EXPECT_EQ(Call(core, names[index]).number, 40 + index);
  // Six valid reports plus two with an unknown index: the event fires for those as well, and
  // without arguments.
  ASSERT_EQ(host.events.size(), 8u);
  for (const FiredEvent& e : host.events) {
    EXPECT_EQ(e.dispid, event_id::kOnMonitorParamsChanged);
    EXPECT_TRUE(e.args.empty());
  }
}

// Records the alarm state that each repaint sees: the on-screen text is drawn from it.
struct RepaintWatch : FakeControlHost {
  // Filled in after construction, since the core needs the host before it exists itself. It must
  // be set before the first message that repaints, because RepaintVideo dereferences it.
  CorvaneCore* core = nullptr;
  std::vector<int> alarmStateAtRepaint;
  void RepaintVideo() override {
    FakeControlHost::RepaintVideo();
    // Sampling inside the callback shows the order of steps: the new state has to be stored before
    // the repaint is requested, or the picture would be drawn with the old alarm text.
    alarmStateAtRepaint.push_back(core->State().AlarmState.load());
  }
};

// Code 1 gives state 1 and event argument 0. The other nonzero codes tried (2, 3 and 255) all give
// state 2 and argument 1. Code 0 clears the state and fires the stop event, with no arguments and
// no repaint.
TEST(Handlers, AlarmCodesAndEvents) {
  struct AlarmCase {
    int code;
    int state;
    std::vector<std::string> events;
    std::vector<AutoValue> args;
    std::vector<int> repaints;  // the alarm state each repaint saw
  };
  const AlarmCase cases[] = {
      {1, 1, {"OnAlarm"}, {V::Short(0)}, {1}},  {2, 2, {"OnAlarm"}, {V::Short(1)}, {2}},
      {3, 2, {"OnAlarm"}, {V::Short(1)}, {2}},  {255, 2, {"OnAlarm"}, {V::Short(1)}, {2}},
      {0, 0, {"OnAlarmStopped"}, {}, {}},
  };
  for (const AlarmCase& c : cases) {
    RepaintWatch host;
    CorvaneCore core(host);
    host.core = &core;
    // The second argument is filled with a conspicuous pattern, which must not leak into the state
    // or the event.
    core.HandleWindowMessage(1050, c.code, 0x7F7F);
    EXPECT_EQ(core.State().AlarmState.load(), c.state) << c.code;
    EXPECT_EQ(host.EventNames(), c.events) << c.code;
    EXPECT_EQ(host.events[0].args, c.args) << c.code;
    EXPECT_EQ(host.alarmStateAtRepaint, c.repaints) << c.code;
  }
}

TEST(Handlers, AlarmWithAutoRecordStartsRecordingOnlyWhenVideoIsOn) {
  FakeControlHost host;
  CorvaneCore core(host);
  core.State().AutoRecordOnAlarm = 1;
  core.State().AlarmRecordPath = "C:\\Alarm";
  Put(core, "DefaultFileName", V::String("cam"));
  // Status 1 means requested but not yet running, so the alarm that follows is remembered while no
  // recording is posted.
  core.State().VideoStatus = 1;  // still pending
  core.HandleWindowMessage(1050, 1, 0);
  EXPECT_TRUE(host.posts.empty());
  EXPECT_EQ(core.State().AlarmRecording.load(), 0);
  core.State().MonitorStatus = 2;
  // The successful video start during the same alarm starts the alarm recording.
  core.HandleWindowMessage(1027, 0, 0);
  // Message numbers belong to their receiver: 1027 handled by the window is the video result,
  // while 1027 posted to the monitor worker carries the frame-rate limit. The record request to
  // the media worker comes second.
  ASSERT_EQ(host.posts.size(), 2u);
  EXPECT_EQ(host.posts[0].target, "monitor");
  EXPECT_EQ(host.posts[0].message, 1027u);  // frame-rate limit posted again
  EXPECT_EQ(host.posts[1].target, "media");
  EXPECT_EQ(host.posts[1].message, 1042u);
  auto* path = dynamic_cast<PathObject*>(host.posts[1].wObject.get());
  ASSERT_NE(path, nullptr);
  // The name is built from the alarm folder, DefaultFileName, an underscore and a 14-digit date
  // and time. Comparing with a literal works only because the time is fixed here and not taken
  // from the real clock.
  EXPECT_EQ(path->path, "C:\\Alarm\\cam_20091026101521.avi");
  // Recording is only requested at this point; it would become 2 when the media worker reports
  // success with 1042.
  EXPECT_EQ(Call(core, "RecordStatus").number, 1);
  EXPECT_EQ(core.State().AlarmRecording.load(), 1);
  // The end of the alarm stops it; its end then opens the alarm folder.
  core.HandleWindowMessage(1050, 0, 0);
  EXPECT_EQ(host.posts.back().message, 1043u);
  // The status drops to 0 as soon as the stop is posted, before the media worker confirms the end
  // with its own 1043.
  EXPECT_EQ(Call(core, "RecordStatus").number, 0);
  // The media thread's end report carries the number of the request it answers.
  const auto* start = dynamic_cast<RecordStart*>(host.posts[1].wObject.get());
  ASSERT_NE(start, nullptr);
  // The request number is read from the object that was posted, so the report matches the
  // recording the core started. Opening the folder and clearing AlarmRecording both hang on this
  // report and not on the stop request.
  core.HandleWindowMessage(1043, 0, static_cast<std::intptr_t>(start->request));
  EXPECT_EQ(host.shellFolders, std::vector<std::string>{"C:\\Alarm"});
  EXPECT_EQ(core.State().AlarmRecording.load(), 0);
}

TEST(Handlers, AlarmDuringHostRecordingLeavesItAlone) {
  FakeControlHost host;
  CorvaneCore core(host);
  core.State().AutoRecordOnAlarm = 1;
  core.State().VideoStatus = 2;
  // A recording already running before the alarm belongs to the host page. Neither the start nor
  // the end of the alarm may post anything for it, even with automatic recording switched on.
  core.State().RecordStatus = 2;
  core.HandleWindowMessage(1050, 2, 0);
  core.HandleWindowMessage(1050, 0, 0);
  EXPECT_TRUE(host.posts.empty());
  EXPECT_EQ(Call(core, "RecordStatus").number, 2);
  core.HandleWindowMessage(1043, 0, 0);
  EXPECT_TRUE(host.shellFolders.empty());  // not an alarm recording
}

// A lost session can no longer report the end of an alarm, so the disconnect handler ends it
// itself. The host hears OnAlarmStopped before OnMonitorDisconnected, and the alarm state is back
// at 0.
TEST(Handlers, SessionEndDuringAlarmFiresAlarmStoppedFirst) {
  FakeControlHost host;
  CorvaneCore core(host);
  core.State().MonitorStatus = 2;
  core.HandleWindowMessage(1050, 1, 0);
  core.HandleWindowMessage(1026, 0, 0);
  EXPECT_EQ(host.EventNames(), (std::vector<std::string>{"OnAlarm", "OnAlarmStopped", "OnMonitorDisconnected"}));
  EXPECT_EQ(core.State().AlarmState.load(), 0);
}

// The window's end: each status word returns to off when the worker that would have reported
// its end has ended, and keeps its value while that worker may still report.
TEST(Handlers, WindowGoneTurnsOffWhatEndedWorkersCanNoLongerReport) {
  const struct {
    const char* label;
    // The flags are given in the order live view, management, media, audio, as the labels of the
    // single-flag rows show.
    CorvaneCore::EndedWorkers ended;
    // Media covers video, audio playback and recording, whereas talk belongs to the audio worker.
    // With only media ended, {2, 2, 2, 2, 2, 2} therefore becomes {2, 2, 0, 0, 2, 0}.
    std::vector<int> after;  // Monitor, Management, Video, Audio, Talk, Record
  } cases[] = {
      {"all ended", {true, true, true, true}, {0, 0, 0, 0, 0, 0}},
      {"none ended", {false, false, false, false}, {2, 2, 2, 2, 2, 2}},
      {"live view only", {true, false, false, false}, {0, 2, 2, 2, 2, 2}},
      {"management only", {false, true, false, false}, {2, 0, 2, 2, 2, 2}},
      {"media only", {false, false, true, false}, {2, 2, 0, 0, 2, 0}},
      {"audio only", {false, false, false, true}, {2, 2, 2, 2, 0, 2}},
  };
  const char* names[] = {"MonitorStatus", "ManagementStatus", "VideoStatus", "AudioStatus", "TalkStatus",
                         "RecordStatus"};
  for (const auto& c : cases) {
    FakeControlHost host;
    CorvaneCore core(host);
    ControlState& s = core.State();
    for (auto* status : {&s.MonitorStatus, &s.ManagementStatus, &s.VideoStatus, &s.AudioStatus, &s.TalkStatus,
                         &s.RecordStatus})
      *status = 2;
    s.AlarmState = 1;
    s.AlarmRecording = 1;
    // The alarm state follows the live-view worker and the alarm-recording mark follows the media
    // worker. The cleanup is silent: no event is fired and nothing is posted to a worker.
    core.WindowGone(c.ended);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Call(core, names[i]).number, c.after[i]) << c.label << ": " << names[i];
    EXPECT_EQ(s.AlarmState.load(), c.ended.monitor ? 0 : 1) << c.label;
    EXPECT_EQ(s.AlarmRecording.load(), c.ended.media ? 0 : 1) << c.label;
    EXPECT_TRUE(host.events.empty()) << c.label;
    EXPECT_TRUE(host.posts.empty()) << c.label;
  }
}

TEST(Handlers, BlocksAreCopiedWholeAndFreed) {
  FakeControlHost host;
  CorvaneCore core(host);
  // Ownership goes with the message: the pointer travels in wParam and the handler deletes the
  // object. The test must not touch or delete it after the call.
  auto* block = new BlockObject<BlockKind::Management>();
  block->block.bytes[0] = 1;
  block->block.bytes[1] = 2;
  block->block.bytes[2] = 3;
  block->block.bytes[3] = 4;
  core.HandleWindowMessage(1037, reinterpret_cast<std::intptr_t>(block), 0);
  // The first four bytes of the block, joined with dots, form the Model text, which shows that the
  // block reached the state.
  EXPECT_EQ(Call(core, "Model").text, "1.2.3.4");
  EXPECT_EQ(host.EventNames(), std::vector<std::string>{"OnManagementParamsChanged"});

  struct BlockCase {
    unsigned message;
    HeapObject* object;
    const char* event;
  };
  // The objects are created with the table and each is handed over exactly once in the loop below,
  // so a row cannot be sent twice.
  const BlockCase cases[] = {
      {1051, new BlockObject<BlockKind::Net2>(), "OnNet2ParamsChanged"},
      {1057, new BlockObject<BlockKind::Mail2>(), "OnMail2ParamsChanged"},
      {1058, new BlockObject<BlockKind::WLan>(), "OnWLanParamsChanged"},
      {1059, new BlockObject<BlockKind::Ftp2>(), "OnFtp2ParamsChanged"},
      {1060, new BlockObject<BlockKind::Datetime>(), "OnDatetimeParamsChanged"},
      {1062, new BlockObject<BlockKind::OtherDevices>(), "OnOtherDevicesParamsChanged"},
  };
  for (const BlockCase& c : cases) {
    host.events.clear();
    core.HandleWindowMessage(c.message, reinterpret_cast<std::intptr_t>(c.object), 0);
    EXPECT_EQ(host.EventNames(), std::vector<std::string>{c.event});
  }
  // The sanitizers report any block that a handler did not free.
}

// Marks one byte in each of five blocks and then reports a successful management login. The
// management and Net2 marks must be gone, while those in the Ftp2, date-time and other-devices
// blocks must survive, each read back through a property or method that depends on the marked
// byte.
TEST(Handlers, ManagementLoginZeroesFourBlocksAndKeepsThree) {
  FakeControlHost host;
  CorvaneCore core(host);
  core.State().ManagementParams.bytes[30] = 'x';
  core.State().Net2Params.bytes[0] = 1;
  core.State().Ftp2Params.bytes[1] = 'f';
  core.State().DatetimeParams.bytes[0] = 1;
  core.State().OtherDevicesParams.bytes[0] = 'm';
  core.HandleWindowMessage(1035, 0, 0);
  EXPECT_EQ(Call(core, "Alias").text, "");
  EXPECT_EQ(Call(core, "PPPoEEnabled").number, 0);
  EXPECT_EQ(Call(core, "Ftp2Server").text, "f");
  EXPECT_EQ(Call(core, "NTPEnabled").number, 1);
  EXPECT_EQ(Call(core, "GetOtherDeviceMsid", {V::Short(0)}).text, "m");
}

TEST(Handlers, DdnsStatusTakesTwoBytesAndText) {
  FakeControlHost host;
  CorvaneCore core(host);
  auto* reply = new BlockObject<BlockKind::DdnsStatusReply>();
  reply->block.bytes[0] = 3;
  reply->block.bytes[1] = 200;
  const char domains[] = "a.example;b.example";
  // The copy leaves out the literal's terminating NUL. The text begins at byte 2, after the two
  // status bytes, and the expected string ends where it does only if the following byte of a new
  // block is zero.
  std::copy(domains, domains + sizeof domains - 1, reply->block.bytes.begin() + 2);
  core.HandleWindowMessage(1055, reinterpret_cast<std::intptr_t>(reply), 0);
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].args,
            (std::vector<AutoValue>{V::Short(3), V::Short(200), V::String("a.example;b.example")}));
  // A text that fills the rest of the block without a terminator stays within the block.
  auto* full = new BlockObject<BlockKind::DdnsStatusReply>();
  full->block.bytes.fill('z');
  core.HandleWindowMessage(1055, reinterpret_cast<std::intptr_t>(full), 0);
  // Two bytes go to the status values, which leaves 200 of the block's 202 for the text. A read
  // that relied on a terminator would run past the end of the object.
  EXPECT_EQ(host.events[1].args[2].text.size(), 200u);
}

TEST(Handlers, SearchedCameraReportedOncePerId) {
  FakeControlHost host;
  CorvaneCore core(host);
  auto make = [](const char* id) {
    auto* r = new SearchRecordObject();
    std::snprintf(r->record.id, sizeof r->record.id, "%s", id);
    std::snprintf(r->record.alias, sizeof r->record.alias, "door");
    const std::uint8_t ip[4] = {192, 168, 1, 20};
    // The address is held as four bytes in the order they are written, 192 first, so copying from
    // a byte array gives the same record on a machine of either byte order.
    std::memcpy(&r->record.ip, ip, 4);
    r->record.port = 8080;
    r->record.same_subnet = 1;
    return reinterpret_cast<std::intptr_t>(r);
  };
  core.HandleWindowMessage(1056, 0, make("CAM001"));
  core.HandleWindowMessage(1056, 0, make("CAM001"));
  core.HandleWindowMessage(1056, 0, make("CAM002"));
  // Three reports give two events, because the second CAM001 is dropped as already known. The id
  // serves only for this comparison and is not among the event arguments.
  ASSERT_EQ(host.events.size(), 2u);
  EXPECT_EQ(host.events[0].args, (std::vector<AutoValue>{V::Long(0), V::String("door"), V::String("192.168.1.20"),
                                                          V::Short(8080), V::Long(1)}));
  EXPECT_EQ(core.State().SearchResults.size(), 2u);
}

// Makes a found-camera record for tests where just the id matters. The caller gets a raw pointer
// as a message argument and must pass it to the 1056 handler, which takes it over.
std::intptr_t Found(const char* id) {
  auto* r = new SearchRecordObject();
  std::snprintf(r->record.id, sizeof r->record.id, "%s", id);
  return reinterpret_cast<std::intptr_t>(r);
}

TEST(Handlers, SearchedCamerasAreLimitedPerSearch) {
  FakeControlHost host;
  CorvaneCore core(host);
  char id[16];
  for (int i = 0; i < 1024; ++i) {
    // Gives C000000 to C001023: seven characters, all different, and well within the 13-byte id
    // field.
    std::snprintf(id, sizeof id, "C%06d", i);
    core.HandleWindowMessage(1056, 0, Found(id));
  }
  core.HandleWindowMessage(1056, 0, Found("ONE MORE"));  // freed without an event
  EXPECT_EQ(host.events.size(), 1024u);
  EXPECT_EQ(core.State().SearchResults.size(), 1024u);
  // The limit counts cameras, not reports: a known camera is still recognised.
  core.HandleWindowMessage(1056, 0, Found("C000000"));
  EXPECT_EQ(host.events.size(), 1024u);
}

TEST(Handlers, SearchedCameraFieldsAreReadWithinTheirWidths) {
  FakeControlHost host;
  CorvaneCore core(host);
  auto* r = new SearchRecordObject();
  std::memset(&r->record, 'A', sizeof r->record);  // no terminator anywhere
  core.HandleWindowMessage(1056, 0, reinterpret_cast<std::intptr_t>(r));
  ASSERT_EQ(host.events.size(), 1u);
  // The alias field is 21 bytes wide and completely filled, so the text must stop at 21 characters
  // without finding a NUL.
  EXPECT_EQ(host.events[0].args[1], V::String(std::string(21, 'A')));
  // The letter A is 0x41, or 65, hence four times 65 in the address and 0x4141 (16705) in the
  // two-byte port.
  EXPECT_EQ(host.events[0].args[2], V::String("65.65.65.65"));
  EXPECT_EQ(host.events[0].args[3], V::Short(0x4141));
  // The id compares within its 13 bytes: the same bytes are the same camera.
  auto* again = new SearchRecordObject();
  std::memset(&again->record, 'A', sizeof again->record);
  core.HandleWindowMessage(1056, 0, reinterpret_cast<std::intptr_t>(again));
  EXPECT_EQ(host.events.size(), 1u);
}

TEST(Handlers, SearchedCameraIdsCompareWithinTheirThirteenBytes) {
  // Ids that fill their field hold no NUL: what follows them (the alias) is not part of the id.
  auto make = [](const std::string& id, const char* alias) {
    auto* r = new SearchRecordObject();
    // Clearing the field first gives a 12-byte id a NUL in its last byte, while a 13-byte id
    // overwrites all of it. The copy below is unchecked, so an id must not be longer than 13
    // bytes.
    std::memset(r->record.id, 0, sizeof r->record.id);
    std::memcpy(r->record.id, id.data(), id.size());
    std::snprintf(r->record.alias, sizeof r->record.alias, "%s", alias);
    return reinterpret_cast<std::intptr_t>(r);
  };
  FakeControlHost host;
  CorvaneCore core(host);
  core.HandleWindowMessage(1056, 0, make("ABCDEFGHIJKLM", "door"));
  core.HandleWindowMessage(1056, 0, make("ABCDEFGHIJKLM", "gate"));  // the same camera renamed
  EXPECT_EQ(host.events.size(), 1u);
  // The thirteenth byte is NUL here and M in the stored id, so a comparison over the full width
  // tells them apart. One limited to the shorter length would take them for the same camera.
  core.HandleWindowMessage(1056, 0, make("ABCDEFGHIJKL", "door"));  // its first 12 bytes: another id
  EXPECT_EQ(host.events.size(), 2u);
  EXPECT_EQ(core.State().SearchResults.size(), 2u);
}

TEST(Handlers, StatisticHandlerUnpacksItsFields) {
  FakeControlHost host;
  CorvaneCore core(host);
  // lParam packs three fields: 0x1E0A0320 splits into 0x0320 (800) in the low 16 bits, 0x0A (10)
  // in the next byte and 0x1E (30) in the top byte. The event passes wParam first, then the middle
  // byte, the low word and the top byte.
  core.HandleWindowMessage(1034, 5000, static_cast<std::intptr_t>(0x1E0A0320));
  EXPECT_EQ(host.events[0].args,
            (std::vector<AutoValue>{V::Long(5000), V::Short(0x0A), V::Long(0x0320), V::Short(0x1E)}));
}

TEST(Handlers, NumbersWithoutHandlerAreRefused) {
  FakeControlHost host;
  CorvaneCore core(host);
  // These thirteen numbers are the gaps between 1025 and 1064; the rest of that range is exercised
  // by the tests above. A number without a handler must return false, leaving the message to the
  // caller, and fire nothing.
  for (unsigned m : {1029u, 1032u, 1038u, 1040u, 1041u, 1044u, 1045u, 1047u, 1048u, 1049u, 1052u, 1053u, 1054u})
    EXPECT_FALSE(core.HandleWindowMessage(m, 0, 0)) << m;
  EXPECT_TRUE(host.events.empty());
}

}  // namespace
}  // namespace corvane::test
