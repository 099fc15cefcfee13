// The live-view session's data link on a fake clock: the jitter buffer's release times and order,
// the audio base, buffer-time changes, stops that flush, the data link's silence and failure,
// the talk queue, and frames too short for what they announce.
#include <gtest/gtest.h>

#include "corvane/core/Adpcm.h"
#include "corvane/core/ResultCodes.h"
#include "tests/corvane/session/FakeLiveViewIo.h"

namespace corvane::test {
namespace {

const Bytes kJpeg = {0xFF, 0xD8, 0x01, 0x02, 0xFF, 0xD9};
const Bytes kAdpcm(40, 0x17);  // 80 samples

// Video and audio on, both ready for frames.
void BothOn(DrivenSession& s) {
  s.LogIn();
  s.StartOn(monitor_msg::kStartVideo, MOO_CMD_VIDEO_START_REPLY);
  s.StartOn(monitor_msg::kStartAudio, MOO_CMD_AUDIO_START_REPLY);
  s.io.Clear();
}

TEST(JitterBuffer, AudioLeavesAfterTheBufferTimeAndVideo300msLater) {
  DrivenSession s;  // buffer time 1 s
  BothOn(s);
  s.io.now = 5000;
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(800, 1, kAdpcm));  // the base: time stamp 800 at tick 5000
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(800, 0, kJpeg));
  struct Step {
    Tick at;
    std::vector<std::string> released;
  };
  const Step steps[] = {{5999, {}},
                        {6000, {"A1", "a1/1"}},  // the audio thread's copy goes first
                        {6299, {"A1", "a1/1"}},
                        {6300, {"A1", "a1/1", "v800/1"}}};
  for (const Step& step : steps) {
    s.io.now = step.at;
    s.Turn();
    EXPECT_EQ(Released(s.io), step.released) << step.at;
  }
  EXPECT_EQ(s.io.framesInFlight, 1);
  // The audio was decoded on arrival: 40 ADPCM bytes became 80 samples.
  EXPECT_EQ(s.io.posts.back().Video()->data, kJpeg);
  EXPECT_EQ(s.io.posts[1].Audio()->data.size(), 160u);
}

TEST(JitterBuffer, EqualDueTimesLeaveInArrivalOrderAcrossATickWrap) {
  for (Tick start : {Tick{1000}, Tick{0xFFFFFF00u}}) {
    SCOPED_TRACE(start);
    DrivenSession s;
    BothOn(s);
    s.io.now = start;
    s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(100, 1, kAdpcm));
    s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(100, 2, kAdpcm));  // same due time
    s.io.now = start + 300;  // past the wrap for the second start
    s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(130, 3, kAdpcm));  // due 300 ms later
    s.io.now = start + 1000;
    s.Turn();
    EXPECT_EQ(Released(s.io), (std::vector<std::string>{"A1", "a1/1", "A2", "a2/1"}));
    s.io.now = start + 1299;
    s.Turn();
    EXPECT_EQ(Released(s.io).size(), 4u);
    s.io.now = start + 1300;
    s.Turn();
    EXPECT_EQ(Released(s.io).back(), "a3/1");
  }
}

TEST(JitterBuffer, AudioBaseIsRetakenWhenTimeStampsJump) {
  struct Case {
    const char* name;
    std::uint32_t second;  // time stamp of the second audio frame (the first is 800 at tick 5000)
    Tick releasedAt;       // when the second frame leaves (buffer time 1 s); it arrives at 5100
  };
  const Case cases[] = {
      {"in step", 810, 6100},
      {"late by 50 ms", 805, 6050},
      {"behind the base: new base", 799, 6100},
      // Due ahead of the clock, so due at once, but it waits behind the frame before it.
      {"600 s ahead: same base", 800 + 60000, 6000},
      {"more than 600 s ahead: new base", 800 + 60001, 6100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrivenSession s;
    BothOn(s);
    s.io.now = 5000;
    s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(800, 1, kAdpcm));
    s.io.now = 5100;
    s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(c.second, 2, kAdpcm));
    Tick releasedAt = 0;
    for (Tick t = 5100; t <= 7000 && !releasedAt; ++t) {
      s.io.now = t;
      s.Turn();
      const auto r = Released(s.io);
      if (!r.empty() && r.back() == "a2/1") releasedAt = t;
    }
    EXPECT_EQ(releasedAt, c.releasedAt);
  }
}

// When the camera's time stamps jump, the frames the old base placed go on before any the new
// base places, in their order: the media thread gets the frames in the order the camera sent
// them, and a recording cuts over to the new time once.
TEST(JitterBuffer, ANewBaseSendsOnWhatTheOldOneHeldFirst) {
  DrivenSession s;
  BothOn(s);
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
  s.io.now = 5000;
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(800, 1, kAdpcm));
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(800, 0, jpeg));
  s.io.now = 5100;
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(810, 2, kAdpcm));
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(810, 0, jpeg));
  s.Turn();
  EXPECT_TRUE(Released(s.io).empty());
  s.io.now = 5200;
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(100, 3, kAdpcm));  // 7.1 s back: a new base
  EXPECT_EQ(Released(s.io), (std::vector<std::string>{"A1", "a1/1", "A2", "a2/1", "v800/1", "v810/1"}));
  s.Turn();
  EXPECT_EQ(Released(s.io).size(), 6u);  // the new base's frame waits its buffer time
  s.io.now = 6200;
  s.Turn();
  EXPECT_EQ(Released(s.io).back(), "a3/1");
}

// The camera's clock jumps back 20 s right after a picture, so the next picture shows the new
// time before any audio does; an audio frame of the old time still follows it. No frame may leave
// ahead of a frame of its own stream that came before it: the recording would cut back and forth
// between the two times.
TEST(JitterBuffer, APictureFromAClockThatJumpedBackLeavesAfterThePicturesHeldBeforeIt) {
  DrivenSession s;
  BothOn(s);
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
  s.io.now = 5000;
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(8000, 1, kAdpcm));  // the base
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(8000, 0, jpeg));
  s.io.now = 5040;
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(8004, 0, jpeg));
  s.io.now = 5080;
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(6008, 0, jpeg));   // 20 s back
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(8008, 2, kAdpcm)); // sent before the jump showed
  s.Turn();
  // What was held goes on first, then the new picture (due long ago by the old base).
  EXPECT_EQ(Released(s.io), (std::vector<std::string>{"A1", "a1/1", "v8000/1", "v8004/1", "v6008/1"}));
  s.io.now = 5120;
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(6012, 3, kAdpcm));  // audio jumps too: a new base
  EXPECT_EQ(Released(s.io).back(), "a2/1");
  s.io.now = 5125;
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(6012, 0, jpeg));   // placed by the new base
  s.Turn();
  EXPECT_EQ(Released(s.io).size(), 7u);
  s.io.now = 6120;
  s.Turn();
  EXPECT_EQ(Released(s.io).back(), "a3/1");
  s.io.now = 6420;
  s.Turn();
  EXPECT_EQ(Released(s.io).back(), "v6012/1");
}

// Audio whose time stamp steps back from the frame before it takes a new base, even when it is
// still ahead of the old base: by the old base it would be due long ago and leave at once.
TEST(JitterBuffer, AudioThatStepsBackTakesANewBase) {
  DrivenSession s;
  BothOn(s);
  s.io.now = 5000;
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(800, 1, kAdpcm));  // the base
  s.io.now = 15000;
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(1800, 2, kAdpcm));
  s.io.now = 15100;
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(1500, 3, kAdpcm));  // 3 s back, 7 s past the base
  EXPECT_EQ(Released(s.io), (std::vector<std::string>{"A1", "a1/1", "A2", "a2/1"}));  // held first
  s.io.now = 16099;
  s.Turn();
  EXPECT_EQ(Released(s.io).size(), 4u);
  s.io.now = 16100;
  s.Turn();
  EXPECT_EQ(Released(s.io).back(), "a3/1");
}

TEST(JitterBuffer, TimeStampZeroIsABase) {
  DrivenSession s;
  BothOn(s);
  s.io.now = 1000;
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(0, 1, kAdpcm));
  s.io.now = 1500;  // 400 ms late for its time stamp
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(10, 2, kAdpcm));
  s.io.now = 2099;
  s.Turn();
  EXPECT_EQ(Released(s.io), (std::vector<std::string>{"A1", "a1/1"}));
  s.io.now = 2100;  // due at 1000 + 100 ms: measured from the base of time stamp 0
  s.Turn();
  EXPECT_EQ(Released(s.io).back(), "a2/1");
}

TEST(JitterBuffer, VideoWithoutAudioGoesStraightOnAndCountsFramesInFlight) {
  DrivenSession s;
  s.LogIn();
  s.StartOn(monitor_msg::kStartVideo, MOO_CMD_VIDEO_START_REPLY);
  s.io.framesInFlight = 9;
  s.Message(monitor_msg::kStartVideo);  // already on: no new start result, count untouched
  EXPECT_EQ(s.io.framesInFlight, 9);
  s.io.framesInFlight = 0;
  s.io.Clear();
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(1, 2, kJpeg));
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(2, 3, kJpeg));
  EXPECT_EQ(Released(s.io), (std::vector<std::string>{"v1/1", "v2/1"}));
  EXPECT_EQ(s.io.posts[0].Video()->time, 2u);
  EXPECT_EQ(s.io.framesInFlight, 2);
  s.io.mediaPostsFail = true;  // a frame that cannot be posted is freed and not counted
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(3, 4, kJpeg));
  EXPECT_EQ(s.io.framesInFlight, 2);
  // Audio frames while audio is off are dropped.
  s.io.mediaPostsFail = false;
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(1, 1, kAdpcm));
  s.Turn();
  EXPECT_EQ(Released(s.io).size(), 2u);
}

TEST(JitterBuffer, LoweringTheBufferTimeReleasesLateEntriesAtOnce) {
  DrivenSession s(3);
  BothOn(s);
  s.io.now = 1000;
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(100, 1, kAdpcm));   // due 1000
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(200, 2, kAdpcm));   // due 2000
  s.io.now = 2500;
  s.Message(monitor_msg::kBufferTime, 5);  // raising releases nothing
  EXPECT_TRUE(Released(s.io).empty());
  s.Message(monitor_msg::kBufferTime, 1);  // 1500 ms late: released, as not to be heard
  EXPECT_EQ(Released(s.io), std::vector<std::string>{"a1/0"});
  EXPECT_EQ(s.session.BufferTime(), 1);
  s.io.now = 3000;
  s.Turn();
  EXPECT_EQ(Released(s.io).back(), "a2/1");
}

TEST(JitterBuffer, StopsHandOverWhatIsBufferedAsNotLive) {
  {
    SCOPED_TRACE("stop audio: everything, video too; video then goes straight on");
    DrivenSession s;
    BothOn(s);
    s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(100, 1, kAdpcm));
    s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(100, 0, kJpeg));
    s.Message(monitor_msg::kStopAudio);
    EXPECT_EQ(Released(s.io), (std::vector<std::string>{"a1/0", "v100/0"}));
    s.io.Clear();
    s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(101, 0, kJpeg));
    EXPECT_EQ(Released(s.io), std::vector<std::string>{"v101/1"});
  }
  {
    SCOPED_TRACE("stop video: only the video entries");
    DrivenSession s;
    BothOn(s);
    s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(100, 1, kAdpcm));
    s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(100, 0, kJpeg));
    s.Message(monitor_msg::kStopVideo);
    EXPECT_EQ(Released(s.io), std::vector<std::string>{"v100/0"});
    s.io.now += 1000;
    s.Turn();
    EXPECT_EQ(Released(s.io).back(), "a1/1");
  }
}

TEST(DataLink, SilenceEndsVideoAndAudioButNotTalkBackAlone) {
  {
    SCOPED_TRACE("video on");
    DrivenSession s;
    s.LogIn();
    s.StartOn(monitor_msg::kStartVideo, MOO_CMD_VIDEO_START_REPLY);  // data link heard at 1000
    s.io.Clear();
    s.io.now = 1000 + 120000;
    s.Turn();
    EXPECT_TRUE(s.io.posts.empty());
    s.io.control.Clear();  // the keep-alives so far
    s.io.now += 1;
    s.Turn();
    EXPECT_EQ(s.io.PostTexts(), std::vector<std::string>{"media 1028 -3 0"});
    EXPECT_EQ(s.io.control.Commands(), std::vector<std::int16_t>{MOO_CMD_VIDEO_STOP});
    EXPECT_FALSE(s.session.DataLinkOpen());
  }
  {
    SCOPED_TRACE("talk-back alone, then video requested");
    DrivenSession s;
    s.LogIn();
    s.StartOn(monitor_msg::kStartTalk, MOO_CMD_TALK_START_REPLY);
    s.io.Clear();
    for (Tick t = 1000; t <= 1000 + 600000; t += 60000) {
      s.io.now = t;
      s.Turn();
    }
    EXPECT_TRUE(s.io.posts.empty());
    EXPECT_TRUE(s.session.DataLinkOpen());
    s.Message(monitor_msg::kStartVideo);  // the camera is expected to send from here on
    const Tick asked = s.io.now;
    s.io.now = asked + 120000;
    s.Turn();
    EXPECT_TRUE(s.io.posts.empty());
    s.io.now += 1;
    s.Turn();
    EXPECT_EQ(s.io.PostTexts(), (std::vector<std::string>{"media 1027 -3 0", "audio 1064 -2 0"}));
  }
}

TEST(DataLink, FailureEndsEveryStreamAndFlushesTheBuffer) {
  DrivenSession s;
  BothOn(s);
  s.StartOn(monitor_msg::kStartTalk, MOO_CMD_TALK_START_REPLY);
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(100, 1, kAdpcm));
  s.io.Clear();
  s.session.OnDataLinkFailure();
  EXPECT_EQ(s.io.PostTexts(true), (std::vector<std::string>{"media 1032 live 0", "media 1028 -2 0", "media 1031 -2 0",
                                                            "audio 1031 -2 0", "audio 1064 -2 0"}));
  EXPECT_EQ(s.io.control.Commands(),
            (std::vector<std::int16_t>{MOO_CMD_VIDEO_STOP, MOO_CMD_AUDIO_STOP, MOO_CMD_TALK_STOP}));
  EXPECT_EQ(s.io.closes, 1);
  EXPECT_FALSE(s.session.Ending());  // the session goes on
  // The next start opens a new data link.
  s.StartOn(monitor_msg::kStartVideo, MOO_CMD_VIDEO_START_REPLY);
  EXPECT_EQ(s.io.opens, 2);
}

std::intptr_t TalkFrame(std::uint32_t serial) {
  auto* frame = new AudioFrame();
  frame->data.assign(160, static_cast<std::uint8_t>(serial));
  frame->serial = serial;
  frame->time = 1700000000;
  frame->time_stamp = 4242;
  return reinterpret_cast<std::intptr_t>(frame);
}

TEST(TalkQueue, HoldsTwelvePacketsDropsTheThirteenthAndDrainsFromTheFront) {
  DrivenSession s;
  s.LogIn();
  s.Message(monitor_msg::kTalkFrame, TalkFrame(99));  // talk-back off: freed, not queued
  EXPECT_FALSE(s.session.TalkWaiting());
  s.StartOn(monitor_msg::kStartTalk, MOO_CMD_TALK_START_REPLY);
  for (std::uint32_t i = 0; i < 13; ++i) s.Message(monitor_msg::kTalkFrame, TalkFrame(i));
  ASSERT_EQ(s.session.TalkQueue().size(), 12u * 200u);
  const auto packets = SplitPackets(s.session.TalkQueue());
  ASSERT_EQ(packets.size(), 12u);
  EXPECT_EQ(packets[0].tag, "MO_V");
  EXPECT_EQ(packets[0].command, MOV_CMD_TALK_FRAME);
  EXPECT_EQ(packets[0].payload,
            (Bytes)Payload().U32(4242).U32(0).U32(1700000000).U8(0).U32(160).Raw(Bytes(160, 0)));
  EXPECT_EQ(packets[11].payload.back(), 11);
  s.session.TalkSent(150);
  EXPECT_EQ(s.session.TalkQueue().size(), 12u * 200u - 150u);
  EXPECT_EQ(s.session.TalkQueue()[0], Packet("MO_V", 3, packets[0].payload)[150]);
  s.session.TalkSent(100000);
  EXPECT_FALSE(s.session.TalkWaiting());
}

TEST(DataLink, FramesThatAnnounceMoreThanTheyCarryAreDropped) {
  DrivenSession s;
  BothOn(s);
  const Bytes cases[] = {
      Payload().U32(1).U32(2).U8(0).U32(7).Raw(Bytes(6, 1)),            // one byte short
      Payload().U32(1).U32(2).U8(0).U32(0xFFFFFFF0u).Raw(Bytes(6, 1)),  // huge length
      Payload().U32(1).U32(2).U8(0),                                    // no length
      {},
  };
  for (const Bytes& payload : cases) s.Data(MOV_CMD_VIDEO_FRAME, payload);
  for (const Bytes& payload : cases) s.Data(MOV_CMD_AUDIO_FRAME, payload);
  s.Data(MOV_CMD_AUDIO_FRAME, Payload().U32(1).U32(2).U32(3).U8(0).U32(0xFFFFFFFFu).U8(1));
  s.io.now += 5000;
  s.Turn();
  EXPECT_TRUE(Released(s.io).empty());
  // An empty picture is a frame like any other.
  s.Message(monitor_msg::kStopAudio);
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(5, 6, {}));
  EXPECT_EQ(Released(s.io), std::vector<std::string>{"v5/1"});
}

TEST(DataLink, AudioIsDecodedWithTheStateCarriedFromFrameToFrame) {
  // Code a tone in two frames, as the camera would, and compare with one decode of both.
  std::vector<std::int16_t> pcm(320);
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>((i % 20) * 1500 - 15000);
  std::int32_t p = 0, x = 0;
  Bytes adpcm(160);
  AdpcmEncode(pcm.data(), 640, adpcm.data(), &p, &x);
  std::vector<std::int16_t> expected(320);
  std::int32_t dp = 0, dx = 0;
  AdpcmDecode(adpcm.data(), 160, expected.data(), &dp, &dx);

  DrivenSession s;
  s.LogIn();
  s.StartOn(monitor_msg::kStartAudio, MOO_CMD_AUDIO_START_REPLY);
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(1, 1, Bytes(adpcm.begin(), adpcm.begin() + 80)));
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(5, 2, Bytes(adpcm.begin() + 80, adpcm.end())));
  s.session.OnDataLinkFailure();  // hands both over
  Bytes pcmBytes;
  for (const Post& post : s.io.posts)
    if (post.target == "media" && post.Audio()) pcmBytes.insert(pcmBytes.end(), post.Audio()->data.begin(), post.Audio()->data.end());
  ASSERT_EQ(pcmBytes.size(), 640u);
  for (std::size_t i = 0; i < 320; ++i)
    ASSERT_EQ(static_cast<std::int16_t>(pcmBytes[2 * i] | (pcmBytes[2 * i + 1] << 8)), expected[i]) << i;
}

}  // namespace
}  // namespace corvane::test
