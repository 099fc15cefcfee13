// The live-view session's streams on a fake link: start, reply, data link, stop and every way a
// start can fail, for video, camera audio and talk-back alike; the login's report; requests
// before login; the session's end.
#include <gtest/gtest.h>

#include "corvane/core/ResultCodes.h"
#include "tests/corvane/session/FakeLiveViewIo.h"

namespace corvane::test {
namespace {

// A row holds what differs between the streams, so that one test body can run for video, camera
// audio and talk-back. The tests compare the posts these two functions build as whole lists, so an
// extra post, a missing one or a changed order fails.
struct StreamCase {
  const char* name;
  unsigned start, stop;
  std::int16_t startCommand;
  std::int16_t stopCommand;
  std::uint16_t reply;
  // What a start result R and a stop with R post.
  std::vector<std::string> (*started)(int r);
  std::vector<std::string> (*stopped)(int r);
};

std::string N(int v) { return std::to_string(v); }

// Posts read as target, message number, result and a last value. Camera audio reports to both
// media and audio, media first; video reports to media alone and talk-back to audio alone. A start
// result of -5 for audio gives "media 1030 -5 0" and then "audio 1030 -5 0".
const StreamCase kStreams[] = {
    {"video", monitor_msg::kStartVideo, monitor_msg::kStopVideo, MOO_CMD_VIDEO_START, MOO_CMD_VIDEO_STOP,
     MOO_CMD_VIDEO_START_REPLY, [](int r) { return std::vector<std::string>{"media 1027 " + N(r) + " 0"}; },
     [](int r) { return std::vector<std::string>{"media 1028 " + N(r) + " 0"}; }},
    {"audio", monitor_msg::kStartAudio, monitor_msg::kStopAudio, MOO_CMD_AUDIO_START, MOO_CMD_AUDIO_STOP,
     MOO_CMD_AUDIO_START_REPLY,
     [](int r) { return std::vector<std::string>{"media 1030 " + N(r) + " 0", "audio 1030 " + N(r) + " 0"}; },
     [](int r) { return std::vector<std::string>{"media 1031 " + N(r) + " 0", "audio 1031 " + N(r) + " 0"}; }},
    {"talk-back", monitor_msg::kStartTalk, monitor_msg::kStopTalk, MOO_CMD_TALK_START, MOO_CMD_TALK_STOP,
     MOO_CMD_TALK_START_REPLY, [](int r) { return std::vector<std::string>{"audio 1063 " + N(r) + " 0"}; },
     [](int r) { return std::vector<std::string>{"audio 1064 " + N(r) + " 0"}; }},
};

TEST(LiveViewStreams, StartReplyDataLinkAndStop) {
  for (const StreamCase& c : kStreams) {
    SCOPED_TRACE(c.name);
    // Three seconds differs from both the default of 1 and the fixed byte 2, so a start packet
    // carrying the wrong one would show.
    DrivenSession s(3);
    s.LogIn();
    s.Message(c.start);
    ASSERT_EQ(s.io.control.Packets().size(), 1u);
    EXPECT_EQ(s.io.control.Packets()[0].command, c.startCommand);
    // Video and audio ask with the byte 2, talk-back with the buffer time.
    EXPECT_EQ(s.io.control.Packets()[0].payload, Bytes{static_cast<std::uint8_t>(c.start == monitor_msg::kStartTalk ? 3 : 2)});
    s.Message(c.start);  // already requested: nothing more
    EXPECT_EQ(s.io.control.Packets().size(), 1u);
    EXPECT_TRUE(s.io.posts.empty());

    // The reply is a 16-bit result and a 32-bit connection id. The session sends that id back in
    // the connect packet of the new data link, and posts the start result only now, not when the
    // request went out.
    s.Control(c.reply, Payload().U16(0).U32(0x12345678));
    EXPECT_EQ(s.io.opens, 1);
    EXPECT_EQ(s.io.connectPacket, Packet("MO_V", MOV_CMD_CONNECT, Payload().U32(0x12345678)));
    EXPECT_EQ(s.io.PostTexts(), c.started(0));
    EXPECT_TRUE(s.session.DataLinkOpen());

    s.io.Clear();
    s.Message(c.stop);
    EXPECT_EQ(s.io.control.Commands(), std::vector<std::int16_t>{c.stopCommand});
    EXPECT_EQ(s.io.PostTexts(), c.stopped(0));
    EXPECT_EQ(s.io.closes, 1);  // the last stream: the data link closes
    EXPECT_FALSE(s.session.DataLinkOpen());
    s.io.Clear();
    s.Message(c.stop);  // off: nothing
    s.Control(c.reply, Payload().U16(0).U32(1));  // not requested: skipped
    EXPECT_TRUE(s.io.control.Commands().empty());
    EXPECT_TRUE(s.io.posts.empty());
  }
}

// A stop command goes out where the camera reported success but the session could not bring the
// stream up, as the camera then counts it as started. Where the camera refused, or its result
// could not be read, no stop is sent.
TEST(LiveViewStreams, EveryWayAStartFails) {
  struct Failure {
    const char* name;
    Bytes reply;
    std::int16_t openResult;
    bool linkAlreadyOpen;
    int result;          // the start result posted
    bool undo;           // the stream's stop command is sent
    bool on;             // the stream ends up on
  };
  // The result is judged before the id: 0xFFF0 is 65520 - 65536 = -16 as a signed number, and is
  // reported although no id follows. With result 0 a missing id matters only while the data link
  // is closed, since the id serves to open one; the last row therefore starts normally.
  const Failure failures[] = {
      {"camera's result", Payload().U16(9).U32(1), 0, false, 9, false, false},
      {"negative camera result", Payload().U16(0xFFF0), 0, false, -16, false, false},
      {"reply without its result", Payload().U8(0), 0, false, kResultMalformed, false, false},
      {"no connection id, link closed", Payload().U16(0), 0, false, kResultMalformed, true, false},
      {"data link cannot open", Payload().U16(0).U32(5), kResultSocketError, false, kResultSocketError, true, false},
      {"no connection id, link already open", Payload().U16(0), 0, true, 0, false, true},
  };
  for (const StreamCase& c : kStreams) {
    for (const Failure& f : failures) {
      SCOPED_TRACE(std::string(c.name) + ": " + f.name);
      DrivenSession s;
      s.LogIn();
      // The address tells which row is under test: audio holds the link for video, and video holds
      // it for the other two.
      if (f.linkAlreadyOpen) {
        // Another stream holds the data link open.
        const StreamCase& other = &c == &kStreams[0] ? kStreams[1] : kStreams[0];
        s.StartOn(other.start, other.reply);
        s.io.Clear();
      }
      s.io.openResult = f.openResult;
      s.Message(c.start);
      // Drops the start command, so that what is compared below is the undo or nothing.
      s.io.control.Clear();
      s.Control(c.reply, f.reply);
      EXPECT_EQ(s.io.PostTexts(), c.started(f.result));
      EXPECT_EQ(s.io.control.Commands(), f.undo ? std::vector<std::int16_t>{c.stopCommand} : std::vector<std::int16_t>{});
      // An open is tried when the reply has all six bytes, 2 of result and 4 of id, and the result
      // is 0; a failed try counts too. Result 9 with an id gives 0 opens, kResultSocketError gives
      // 1. With the link already open, the 1 is the other stream's, as Clear does not reset the
      // count.
      EXPECT_EQ(s.io.opens, f.linkAlreadyOpen ? 1 : (f.reply.size() >= 6 && f.reply[0] == 0 && f.reply[1] == 0 ? 1 : 0));
      // A failed start may be tried again: the data link is opened anew.
      if (!f.on) {
        s.io.openResult = 0;
        s.io.Clear();
        s.Message(c.start);
        EXPECT_EQ(s.io.control.Commands(), std::vector<std::int16_t>{c.startCommand});
        s.Control(c.reply, Payload().U16(0).U32(6));
        EXPECT_EQ(s.io.PostTexts(), c.started(0));
        EXPECT_TRUE(s.session.DataLinkOpen());
      }
    }
  }
}

// A stop that overtakes the reply answers the pending start: the post is a start result with
// kResultCancelled, not a stop result. The stop command still goes out, because the camera has
// already been sent the start.
TEST(LiveViewStreams, StopWhileRequestedReportsCancelled) {
  for (const StreamCase& c : kStreams) {
    SCOPED_TRACE(c.name);
    DrivenSession s;
    s.LogIn();
    s.Message(c.start);
    s.io.Clear();
    s.Message(c.stop);
    EXPECT_EQ(s.io.control.Commands(), std::vector<std::int16_t>{c.stopCommand});
    EXPECT_EQ(s.io.PostTexts(), c.started(kResultCancelled));
    s.io.Clear();
    s.Control(c.reply, Payload().U16(0).U32(1));  // the late reply is skipped
    EXPECT_TRUE(s.io.posts.empty());
    EXPECT_EQ(s.io.opens, 0);
  }
}

// Only the first of the three replies opens a link. Closing it on the stop of audio or video would
// cut off talk-back, which is still on.
TEST(LiveViewStreams, OneDataLinkServesAllStreamsAndClosesWithTheLast) {
  DrivenSession s;
  s.LogIn();
  s.StartOn(monitor_msg::kStartVideo, MOO_CMD_VIDEO_START_REPLY);
  s.StartOn(monitor_msg::kStartAudio, MOO_CMD_AUDIO_START_REPLY);
  s.StartOn(monitor_msg::kStartTalk, MOO_CMD_TALK_START_REPLY);
  EXPECT_EQ(s.io.opens, 1);
  s.Message(monitor_msg::kStopAudio);
  s.Message(monitor_msg::kStopVideo);
  EXPECT_EQ(s.io.closes, 0);
  s.Message(monitor_msg::kStopTalk);
  EXPECT_EQ(s.io.closes, 1);
}

TEST(LiveViewSessionLogin, LoginReportsPrivilegeAndAsksForImageValues) {
  DrivenSession s;
  s.session.Begin();
  EXPECT_EQ(s.io.control.Commands(), std::vector<std::int16_t>{MO_CMD_LOGIN_REQUEST});
  // The reply holds the result, a 13-byte text field and three 32-bit values. The login result
  // then brings 0 and the privilege 7, which become the last two values of the window's post.
  s.Control(MO_CMD_LOGIN_REPLY, Payload().U16(0).Text("CAM1", 13).U32(1).U32(0).U32(0));
  s.Control(MO_CMD_LOGIN_RESULT, Payload().U16(0).U8(7));
  EXPECT_EQ(s.io.PostTexts(), std::vector<std::string>{"window 1025 0 7"});
  EXPECT_EQ(s.io.control.Commands(),
            (std::vector<std::int16_t>{MO_CMD_LOGIN_REQUEST, MO_CMD_LOGIN, MOO_CMD_GET_IMAGE_PARAMS}));
}

TEST(LiveViewSessionLogin, RequestsBeforeLoginAreDroppedAndFreed) {
  DrivenSession s;
  s.session.Begin();
  // Drops the login request sent by Begin, so that the empty checks at the end speak for the
  // dropped requests alone.
  s.io.Clear();
  s.Message(monitor_msg::kStartVideo);
  s.Message(monitor_msg::kDecoderCommand, 5);
  auto record = std::make_unique<SerialDataRecord>();
  record->count = 1;
  auto bytes = std::make_unique<BytesObject>();
  bytes->bytes = "x";
  // The release calls pass both objects on as bare integers. From here the session must free them
  // even though it drops the request, and the test may not touch them again.
  s.Message(monitor_msg::kSerialData, reinterpret_cast<std::intptr_t>(record.release()),
            reinterpret_cast<std::intptr_t>(bytes.release()));  // the leak checker sees them freed
  s.Message(monitor_msg::kTalkFrame, reinterpret_cast<std::intptr_t>(new AudioFrame()));
  EXPECT_TRUE(s.io.control.Commands().empty());
  EXPECT_TRUE(s.io.posts.empty());
}

// A session that ends before login posts 1025, one that had logged in posts 1026, and that post
// comes last. Before it the streams report in the order talk-back, video, audio: a start result if
// still requested, a stop result if on. Talk-back carries -2 in both rows that use it, the others
// the session's result. With a closed camera that is -6: requested video gives 1027, and audio
// that is on gives 1031 to both its targets.
TEST(LiveViewSessionEnd, ReportsStreamsThenTheSessionInOrder) {
  struct Case {
    const char* name;
    bool login;
    void (*setup)(DrivenSession&);
    std::int16_t result;
    std::vector<std::string> posts;
  };
  const Case cases[] = {
      {"quit before login", false, [](DrivenSession& s) { s.session.OnQuit(); }, kResultCancelled,
       {"window 1025 -5 0"}},
      {"login refused", false,
       [](DrivenSession& s) { s.Control(MO_CMD_LOGIN_RESULT, Payload().U16(1)); }, 1, {"window 1025 1 0"}},
      {"quit after login, streams in every state", true,
       [](DrivenSession& s) {
         s.StartOn(monitor_msg::kStartTalk, MOO_CMD_TALK_START_REPLY);
         s.StartOn(monitor_msg::kStartVideo, MOO_CMD_VIDEO_START_REPLY);
         s.Message(monitor_msg::kStartAudio);
         s.io.Clear();
         s.session.OnQuit();
       },
       kResultOk,
       {"audio 1064 -2 0", "media 1028 0 0", "media 1030 0 0", "audio 1030 0 0", "window 1026 0 0"}},
      {"camera closed, talk requested and audio on", true,
       [](DrivenSession& s) {
         s.Message(monitor_msg::kStartTalk);
         s.StartOn(monitor_msg::kStartAudio, MOO_CMD_AUDIO_START_REPLY);
         s.Message(monitor_msg::kStartVideo);
         s.io.Clear();
         s.session.EndWith(kResultConnectionClosed);
       },
       kResultConnectionClosed,
       {"audio 1063 -2 0", "media 1027 -6 0", "media 1031 -6 0", "audio 1031 -6 0", "window 1026 -6 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrivenSession s;
    if (c.login)
      s.LogIn();
    else
      s.session.Begin();
    s.io.Clear();
    c.setup(s);
    ASSERT_TRUE(s.session.Ending());
    EXPECT_EQ(s.session.Result(), c.result);
    // The account is wiped once logged in; a session that ended before that wipes it at its end.
    EXPECT_EQ(s.session.HoldsAccount(), !c.login);
    s.session.Finish();
    EXPECT_FALSE(s.session.HoldsAccount());
    EXPECT_EQ(s.io.PostTexts(), c.posts);
  }
}

// The limit is more than 120000 ms: at tick 121000 exactly 120000 have passed and the session goes
// on, at 121001 it ends. No login takes place, so the time runs from Begin.
TEST(LiveViewSessionEnd, SilenceOnTheControlLinkEndsIt) {
  DrivenSession s;
  s.controlAlive = false;
  s.session.Begin();  // login request at tick 1000
  s.io.now = 1000 + 120000;
  s.Turn();
  EXPECT_FALSE(s.session.Ending());
  s.io.now += 1;
  s.Turn();
  ASSERT_TRUE(s.session.Ending());
  EXPECT_EQ(s.session.Result(), kResultTimeout);
}

}  // namespace
}  // namespace corvane::test
