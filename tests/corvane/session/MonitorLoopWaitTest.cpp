// How the live-view session's thread sleeps between its turns, on a simulated clock over real
// loopback sockets: it wakes for its keep-alives, its silence time-out, a held frame's due time
// and a paced notice exactly when they fall due, at once for a stop, and never in between.
#include <gtest/gtest.h>

#include <thread>

#include "corvane/core/ControlMessages.h"
#include "corvane/session/LiveViewWire.h"
#include "corvane/session/LoginExchange.h"
#include "tests/corvane/session/FakeCamera.h"
#include "tests/corvane/session/FakeLiveViewIo.h"
#include "tests/corvane/session/MonitorHarness.h"

namespace corvane::test {
namespace {

// The tick wraps 90 s into the session.
constexpr Tick kStart = 0xFFFFFFFFu - 90000;

// A session logged in on the simulated clock, sleeping at its start with nothing to do.
struct IdleSession {
  SimulatedTime time{kStart};
  Harness h{&time};
  FakeCamera camera;
  RunningSession session{h, camera.Port(), "admin", "pw", time};
  CameraConnection control = camera.AcceptAndLogIn();

  IdleSession() {
    EXPECT_TRUE(h.WaitFor("window 1025 0 2"));
    EXPECT_TRUE(control.ReadUntil("MO_O", MOO_CMD_GET_IMAGE_PARAMS));
    EXPECT_TRUE(time.WaitIdle());
  }
  // Ticks of the posts of one message, in order.
  std::vector<Tick> TimesOf(const std::string& target, unsigned message) {
    std::vector<Tick> out;
    for (const Seen& s : h.Posts())
      if (s.target == target && s.message == message) out.push_back(s.at);
    return out;
  }
};

TEST(MonitorLoopWait, AnIdleSessionWakesOnlyForItsKeepAlives) {
  IdleSession s;
  const unsigned turnsBefore = s.time.Turns();
  constexpr int kMinutes = 10;
  for (int minute = 1; minute <= kMinutes; ++minute) {
    SCOPED_TRACE(minute);
    const Tick due = kStart + 60000u * static_cast<Tick>(minute);
    s.time.RunTo(due - 1);
    ASSERT_TRUE(s.time.WaitIdle());
    EXPECT_FALSE(s.control.ReadUntil("MO_O", MO_CMD_KEEPALIVE, nullptr, 50)) << "a keep-alive before its time";
    s.time.RunTo(due);
    ASSERT_TRUE(s.control.ReadUntil("MO_O", MO_CMD_KEEPALIVE));
    EXPECT_EQ(s.time.Now(), due);
    // The camera answers, so that it is not silent.
    s.control.Send(Packet("MO_O", 77));
    s.time.Wake();
    ASSERT_TRUE(s.time.WaitIdle());
  }
  // A turn sleeps up to the keep-alive and one takes the camera's answer; no turn wakes for
  // nothing.
  EXPECT_LE(s.time.Turns() - turnsBefore, 2u * kMinutes);
  EXPECT_FALSE(s.session.Ended());
}

// Without a word from the camera, before and after login, the session ends 120 s after it was
// last heard (the login request before login), at that millisecond.
TEST(MonitorLoopWait, ASilentCameraEndsTheSessionAtTheLimit) {
  for (bool login : {false, true}) {
    SCOPED_TRACE(login ? "after login" : "before login");
    SimulatedTime time{kStart};
    Harness h{&time};
    FakeCamera camera;
    RunningSession session(h, camera.Port(), "admin", "pw", time);
    CameraConnection control = login ? camera.AcceptAndLogIn() : camera.Accept();
    if (login)
      ASSERT_TRUE(h.WaitFor("window 1025 0 2"));
    else
      ASSERT_TRUE(control.ReadUntil("MO_O", MO_CMD_LOGIN_REQUEST));
    ASSERT_TRUE(time.WaitIdle());
    const unsigned turnsBefore = time.Turns();
    time.RunTo(kStart + 600000);
    ASSERT_TRUE(session.WaitEnded(5000));
    const Seen end = h.Posts().back();
    EXPECT_EQ(end.Text(), login ? "window 1026 -3 0" : "window 1025 -3 0");
    EXPECT_EQ(end.at, kStart + kSilenceLimitMs + 1);
    // After login one turn more sends the keep-alive at 60 s.
    EXPECT_LE(time.Turns() - turnsBefore, login ? 3u : 2u);
  }
}

TEST(MonitorLoopWait, AStopEndsTheSleepAtOnce) {
  IdleSession s;
  const unsigned turnsBefore = s.time.Turns();
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(s.time.Turns(), turnsBefore) << "the session woke with nothing to do";
  const auto asked = steady_clock::now();
  s.h.Quit();
  ASSERT_TRUE(s.session.WaitEnded(2000));
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - asked).count(), 500);
  EXPECT_EQ(s.h.Posts().back().Text(), "window 1026 0 0");
  EXPECT_EQ(s.time.Now(), kStart);  // no time had to pass
}

// With a buffer time of 1 s, audio leaves 1 s after its due time and a picture 300 ms after the
// audio of its time stamp: the session sleeps exactly until each is due.
TEST(MonitorLoopWait, HeldFramesLeaveWhenTheyAreDue) {
  IdleSession s;
  s.h.Post(monitor_msg::kStartVideo);
  ASSERT_TRUE(s.control.ReadUntil("MO_O", MOO_CMD_VIDEO_START));
  s.control.Send(Packet("MO_O", MOO_CMD_VIDEO_START_REPLY, Payload().U16(0).U32(7)));
  CameraConnection data = s.camera.Accept();
  ASSERT_TRUE(data.ReadUntil("MO_V", MOV_CMD_CONNECT));
  ASSERT_TRUE(s.h.WaitFor("media 1027 0 0"));
  s.h.Post(monitor_msg::kStartAudio);
  ASSERT_TRUE(s.control.ReadUntil("MO_O", MOO_CMD_AUDIO_START));
  s.control.Send(Packet("MO_O", MOO_CMD_AUDIO_START_REPLY, Payload().U16(0).U32(7)));
  ASSERT_TRUE(s.h.WaitFor("media 1030 0 0"));
  data.Send(Packet("MO_V", MOV_CMD_AUDIO_FRAME, AudioFramePayload(800, 1, Bytes(40, 0x17))));
  data.Send(Packet("MO_V", MOV_CMD_VIDEO_FRAME, VideoFramePayload(800, 1700000000, Bytes(3000, 1))));
  s.time.Wake();
  ASSERT_TRUE(s.time.WaitIdle());
  const unsigned turnsBefore = s.time.Turns();
  s.time.RunTo(kStart + 5000);
  ASSERT_TRUE(s.time.WaitIdle());
  EXPECT_EQ(s.TimesOf("media", media_msg::kAudioFrame), std::vector<Tick>{kStart + 1000});
  EXPECT_EQ(s.TimesOf("audio", audio_msg::kAudioFrame), std::vector<Tick>{kStart + 1000});
  EXPECT_EQ(s.TimesOf("media", media_msg::kVideoFrame), std::vector<Tick>{kStart + 1300});
  // One turn sleeps until the audio is due, one until the picture is.
  EXPECT_LE(s.time.Turns() - turnsBefore, 3u);
}

// Notices beyond the burst wait for their pace (one every 20 ms): each goes when its time comes.
TEST(MonitorLoopWait, PacedNoticesLeaveAsThePaceAllows) {
  IdleSession s;
  Bytes burst;
  for (std::uint8_t index = 0; index < 40; ++index)
    burst = Payload().Raw(burst).Raw(Packet("MO_O", MOO_CMD_IMAGE_PARAM_CHANGED, Payload().U8(index).U8(index)));
  s.control.Send(burst);
  s.time.Wake();
  ASSERT_TRUE(s.time.WaitIdle());
  const unsigned turnsBefore = s.time.Turns();
  s.time.RunTo(kStart + 1000);
  ASSERT_TRUE(s.time.WaitIdle());
  std::vector<Tick> expected(kNoticeBurst, kStart);
  for (Tick paced = 1; paced <= 40 - kNoticeBurst; ++paced) expected.push_back(kStart + paced * 20);
  EXPECT_EQ(s.TimesOf("window", window_msg::kMonitorParamChanged), expected);
  EXPECT_LE(s.time.Turns() - turnsBefore, 40 - kNoticeBurst + 1);
}

}  // namespace
}  // namespace corvane::test
