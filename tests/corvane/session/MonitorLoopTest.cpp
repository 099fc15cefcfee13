// The live-view session's thread body over real loopback sockets against a scripted camera: the
// connect and login outcomes, frames through the data link, the camera closing or resetting a
// link, lengths over a link's cap, and a camera that stalls while the session is told to stop.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "corvane/core/ControlMessages.h"
#include "corvane/core/ResultCodes.h"
#include "corvane/session/LiveViewWire.h"
#include "corvane/session/LoginExchange.h"
#include "corvane/session/MonitorLoop.h"
#include "tests/corvane/session/FakeCamera.h"
#include "tests/corvane/session/MonitorHarness.h"
#include "tests/corvane/session/UnansweredListener.h"

namespace corvane::test {
namespace {

// Asks for video and answers as a camera does, with the start reply and its connection id; returns
// the camera's end of the data link once the session connected it and reported the start.
CameraConnection StartVideo(Harness& h, FakeCamera& camera, CameraConnection& control, std::uint32_t connection) {
  h.Post(monitor_msg::kStartVideo);
  EXPECT_TRUE(control.ReadUntil("MO_O", MOO_CMD_VIDEO_START));
  control.Send(Packet("MO_O", MOO_CMD_VIDEO_START_REPLY, Payload().U16(0).U32(connection)));
  CameraConnection data = camera.Accept();
  EXPECT_TRUE(data.ReadUntil("MO_V", MOV_CMD_CONNECT));
  EXPECT_TRUE(h.WaitFor("media 1027 0 0"));
  return data;
}

TEST(MonitorLoop, ConnectRefusedEndsBeforeLogin) {
  Harness h;
  RunningSession session(h, loopback::RefusingPort());
  ASSERT_TRUE(session.WaitEnded(5000));
  ASSERT_EQ(h.Posts().size(), 1u);
  EXPECT_EQ(h.Posts()[0].Text(), "window 1025 -1 0");
}

// An allocation failure on the session thread, before and after login, ends the session like a
// broken link: its end report carries -2, a running video stream is reported stopped, and nothing
// leaves the thread.
TEST(MonitorLoop, AFailureOnTheSessionThreadEndsTheSessionWithItsReport) {
  {
    SCOPED_TRACE("before login");
    FakeCamera camera;
    Harness h;
    h.throwOnTake = true;
    RunningSession session(h, camera.Port());
    CameraConnection conn = camera.Accept();
    ASSERT_TRUE(session.WaitEnded(5000));
    ASSERT_EQ(h.Posts().size(), 1u);
    EXPECT_EQ(h.Posts()[0].Text(), "window 1025 -2 0");
  }
  {
    SCOPED_TRACE("after login, a frame's hand-over");
    FakeCamera camera;
    Harness h;
    RunningSession session(h, camera.Port());
    CameraConnection control = camera.AcceptAndLogIn();
    ASSERT_TRUE(h.WaitFor("window 1025 0 2"));
    CameraConnection data = StartVideo(h, camera, control, 7);
    h.throwOnMedia = media_msg::kVideoFrame;
    data.Send(Packet("MO_V", MOV_CMD_VIDEO_FRAME, Payload().U32(1).U32(1700000001).U8(0).U32(100).Raw(Bytes(100, 1))));
    ASSERT_TRUE(session.WaitEnded(5000));
    const auto posts = h.Posts();
    EXPECT_EQ(posts.back().Text(), "window 1026 -2 0");
    EXPECT_TRUE(h.WaitFor("media 1028 -2 0"));
  }
}

TEST(MonitorLoop, AConnectWithoutAnswerFailsAtTheTenSecondBound) {
  UnansweredListener silent;
  ASSERT_TRUE(silent.Ready());
  Harness h;
  MonitorSettings settings;  // the session's own connect bound
  settings.address = loopback::LoopbackAddressNet();
  settings.port = loopback::PortNet(silent.Port());
  settings.credentials.Set("admin", "pw");
  const auto start = steady_clock::now();
  std::thread thread([&] { RunMonitorSession(std::move(settings), h, h, SystemTicks()); });
  const bool ended = h.WaitFor("window 1025 -1 0", 30000);
  const auto elapsed = steady_clock::now() - start;
  if (!ended) h.Quit();
  thread.join();
  EXPECT_TRUE(ended);
  EXPECT_GE(duration_cast<milliseconds>(elapsed).count(), 9900);  // not given up before the bound
  EXPECT_EQ(h.Posts().size(), 1u);
}

TEST(MonitorLoop, LoginOutcomes) {
  struct Case {
    const char* name;
    std::function<void(CameraConnection&, Harness&)> camera;
    std::string end;
  };
  const Bytes reply = Payload().U16(0).Text("CAM1", 13).U32(1).U32(0).U32(0);
  const Case cases[] = {
      {"wrong password",
       [&](CameraConnection& c, Harness&) {
         c.Send(Packet("MO_O", 1, reply));
         c.ReadUntil("MO_O", 2);
         c.Send(Packet("MO_O", 3, Payload().U16(2)));
       },
       "window 1025 2 0"},
      {"newer camera", [](CameraConnection& c, Harness&) { c.Send(Packet("MO_O", 1, Payload().U16(0).Text("C", 13).U32(0x01000001).U32(0).U32(0))); },
       "window 1025 -4 0"},
      {"camera closes during login", [](CameraConnection& c, Harness&) { c.Close(); }, "window 1025 -6 0"},
      {"camera resets during login", [](CameraConnection& c, Harness&) { c.Reset(); }, "window 1025 -6 0"},
      {"stopped while the camera keeps silent", [](CameraConnection&, Harness& h) { h.Quit(); }, "window 1025 -5 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCamera camera;
    Harness h;
    RunningSession session(h, camera.Port());
    CameraConnection conn = camera.Accept();
    ASSERT_TRUE(conn.ReadUntil("MO_O", MO_CMD_LOGIN_REQUEST));
    c.camera(conn, h);
    ASSERT_TRUE(session.WaitEnded(5000));
    const auto posts = h.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].Text(), c.end);
  }
}

// A camera that says nothing for more than 120 s, before and after login (the clock jumps).
TEST(MonitorLoop, ASilentCameraTimesOut) {
  for (bool login : {false, true}) {
    SCOPED_TRACE(login ? "after login" : "before login");
    FakeCamera camera;
    Harness h;
    ShiftedTicks ticks;
    RunningSession session(h, camera.Port(), "admin", "pw", ticks);
    CameraConnection control = login ? camera.AcceptAndLogIn() : camera.Accept();
    if (login)
      ASSERT_TRUE(h.WaitFor("window 1025 0 2"));
    else
      ASSERT_TRUE(control.ReadUntil("MO_O", MO_CMD_LOGIN_REQUEST));
    ticks.shift = 100000;
    h.Wake();
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_FALSE(session.Ended());
    ticks.shift = 120000 + 200;
    h.Wake();
    ASSERT_TRUE(session.WaitEnded(5000));
    EXPECT_EQ(h.Posts().back().Text(), login ? "window 1026 -3 0" : "window 1025 -3 0");
  }
}

TEST(MonitorLoop, VideoFramesFlowThroughTheDataLinkUntilTheCameraResetsIt) {
  FakeCamera camera;
  Harness h;
  RunningSession session(h, camera.Port(), "admin", "pw");
  CameraConnection control = camera.AcceptAndLogIn(3);
  ASSERT_TRUE(control.Valid());
  ASSERT_TRUE(h.WaitFor("window 1025 0 3"));
  ASSERT_TRUE(control.ReadUntil("MO_O", MOO_CMD_GET_IMAGE_PARAMS));
  h.Post(monitor_msg::kStartVideo);
  Bytes start;
  ASSERT_TRUE(control.ReadUntil("MO_O", MOO_CMD_VIDEO_START, &start));
  EXPECT_EQ(start, Bytes{2});
  control.Send(Packet("MO_O", MOO_CMD_VIDEO_START_REPLY, Payload().U16(0).U32(4711)));
  CameraConnection data = camera.Accept();
  ASSERT_TRUE(data.Valid());
  Bytes connect;
  ASSERT_TRUE(data.ReadUntil("MO_V", MOV_CMD_CONNECT, &connect));
  EXPECT_EQ(connect, (Bytes)Payload().U32(4711));
  ASSERT_TRUE(h.WaitFor("media 1027 0 0"));
  // Frames of growing size, sent in one burst and in pieces of the stream.
  Bytes burst;
  for (std::uint32_t i = 1; i <= 5; ++i)
    burst = Payload().Raw(burst).Raw(Packet("MO_V", MOV_CMD_VIDEO_FRAME,
                                            Payload().U32(i).U32(1700000000 + i).U8(0).U32(i * 3000).Raw(Bytes(i * 3000, static_cast<std::uint8_t>(i)))));
  for (std::size_t at = 0; at < burst.size(); at += 777)
    data.Send(Bytes(burst.begin() + static_cast<std::ptrdiff_t>(at), burst.begin() + static_cast<std::ptrdiff_t>(std::min(burst.size(), at + 777))));
  ASSERT_TRUE(h.WaitForCount("media", media_msg::kVideoFrame, 5));
  std::uint32_t expected = 1;
  for (const Seen& s : h.Posts()) {
    if (s.message != media_msg::kVideoFrame) continue;
    const auto* f = dynamic_cast<const VideoFrame*>(s.object.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->time_stamp, expected);
    EXPECT_EQ(f->time, 1700000000 + expected);
    EXPECT_EQ(f->data, Bytes(expected * 3000, static_cast<std::uint8_t>(expected)));
    EXPECT_EQ(s.lParam, 1);
    ++expected;
  }
  data.Reset();
  ASSERT_TRUE(h.WaitFor("media 1028 -2 0"));
  EXPECT_TRUE(control.ReadUntil("MO_O", MOO_CMD_VIDEO_STOP));
  EXPECT_FALSE(session.Ended());  // the session goes on without its data link
  h.Quit();
  ASSERT_TRUE(session.WaitEnded(5000));
  EXPECT_EQ(h.Posts().back().Text(), "window 1026 0 0");
}

TEST(MonitorLoop, ALengthOverALinksCapEndsThatLink) {
  // A header announcing a payload just over the cap, then nothing: the link ends at once.
  auto header = [](const char* tag, std::uint16_t command, std::uint32_t length) {
    Bytes p = Packet(tag, command);
    for (int i = 0; i < 4; ++i) p[15 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    return p;
  };
  {
    SCOPED_TRACE("data link");
    FakeCamera camera;
    Harness h;
    RunningSession session(h, camera.Port());
    CameraConnection control = camera.AcceptAndLogIn();
    ASSERT_TRUE(h.WaitFor("window 1025 0 2"));
    CameraConnection data = StartVideo(h, camera, control, 1);
    // A payload of exactly the cap is taken (an empty picture: zero time stamps and length).
    data.Send(header("MO_V", MOV_CMD_VIDEO_FRAME, kDataLinkPayloadCap));
    data.Send(Bytes(kDataLinkPayloadCap, 0));
    ASSERT_TRUE(h.WaitForCount("media", media_msg::kVideoFrame, 1));
    data.Send(header("MO_V", MOV_CMD_VIDEO_FRAME, kDataLinkPayloadCap + 1));
    ASSERT_TRUE(h.WaitFor("media 1028 -2 0"));
    EXPECT_FALSE(session.Ended());
  }
  {
    SCOPED_TRACE("control link");
    FakeCamera camera;
    Harness h;
    RunningSession session(h, camera.Port());
    CameraConnection control = camera.AcceptAndLogIn();
    ASSERT_TRUE(h.WaitFor("window 1025 0 2"));
    control.Send(header("MO_O", 99, kControlLinkPayloadCap + 1));
    ASSERT_TRUE(session.WaitEnded(5000));
    EXPECT_EQ(h.Posts().back().Text(), "window 1026 -2 0");
  }
}

TEST(MonitorLoop, CameraClosingTheControlLinkEndsTheSessionAfterLogin) {
  for (bool reset : {false, true}) {
    FakeCamera camera;
    Harness h;
    RunningSession session(h, camera.Port());
    CameraConnection control = camera.AcceptAndLogIn();
    ASSERT_TRUE(h.WaitFor("window 1025 0 2"));
    if (reset)
      control.Reset();
    else
      control.Close();
    ASSERT_TRUE(session.WaitEnded(5000));
    EXPECT_EQ(h.Posts().back().Text(), "window 1026 -6 0") << reset;
  }
}

// A window whose queue is full refuses posts for a while: the session's end report, which puts
// the control's status back, is posted again until the window takes it.
TEST(MonitorLoop, TheEndReportIsPostedAgainUntilTheWindowTakesIt) {
  FakeCamera camera;
  Harness h;
  RunningSession session(h, camera.Port());
  CameraConnection control = camera.AcceptAndLogIn();
  ASSERT_TRUE(h.WaitFor("window 1025 0 2"));
  h.windowRefusals_ = 20;
  control.Close();
  ASSERT_TRUE(session.WaitEnded(5000));
  EXPECT_EQ(h.windowRefused_, 20);
  EXPECT_EQ(h.Posts().back().Text(), "window 1026 -6 0");
}

// The other reports that MonitorStatus follows are posted again in the same way: the login result,
// and the end of a session whose own end report failed with an allocation failure.
TEST(MonitorLoop, TheLoginResultAndAFailedEndArePostedAgainUntilTheWindowTakesThem) {
  {
    SCOPED_TRACE("the login result");
    FakeCamera camera;
    Harness h;
    RunningSession session(h, camera.Port());
    h.windowRefusals_ = 20;
    CameraConnection control = camera.AcceptAndLogIn();
    ASSERT_TRUE(h.WaitFor("window 1025 0 2"));
    EXPECT_EQ(h.windowRefused_, 20);
    EXPECT_EQ(h.Posts().front().Text(), "window 1025 0 2");
  }
  {
    SCOPED_TRACE("an end that failed");
    FakeCamera camera;
    Harness h;
    RunningSession session(h, camera.Port());
    CameraConnection control = camera.AcceptAndLogIn();
    ASSERT_TRUE(h.WaitFor("window 1025 0 2"));
    CameraConnection data = StartVideo(h, camera, control, 7);
    h.throwOnMedia = media_msg::kVideoStopped;  // the end's hand-over to the media thread fails
    h.windowRefusals_ = 20;
    control.Close();
    ASSERT_TRUE(session.WaitEnded(5000));
    EXPECT_EQ(h.windowRefused_, 20);
    EXPECT_EQ(h.Posts().back().Text(), "window 1026 -2 0");
  }
}

// A stop is seen ahead of the requests queued before it (its quit message comes last).
TEST(MonitorLoop, AStopIsNotQueuedBehindRequests) {
  FakeCamera camera;
  Harness h;
  RunningSession session(h, camera.Port());
  CameraConnection control = camera.AcceptAndLogIn();
  ASSERT_TRUE(h.WaitFor("window 1025 0 2"));
  for (int i = 0; i < 300000; ++i) h.Post(monitor_msg::kDecoderCommand, 7);
  const auto asked = steady_clock::now();
  h.Quit();
  ASSERT_TRUE(session.WaitEnded(5000));
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - asked).count(), 300);
  EXPECT_GT(h.Queued(), 0u);  // requests left untaken (freed with the queue)
  EXPECT_EQ(h.Posts().back().Text(), "window 1026 0 0");
}

// The camera stops reading: the session's sends fill the connection and block. A stop request
// must still end the session quickly, not after the send bound of every queued request.
TEST(MonitorLoop, AStalledCameraCannotHoldUpTheStop) {
  FakeCamera camera(4096);
  Harness h;
  RunningSession session(h, camera.Port());
  CameraConnection control = camera.AcceptAndLogIn();
  ASSERT_TRUE(h.WaitFor("window 1025 0 2"));
  // Serial data of 255 bytes a request: far more than the connection holds.
  for (int i = 0; i < 40000; ++i) {
    auto record = std::make_unique<SerialDataRecord>();
    record->count = 255;
    auto bytes = std::make_unique<BytesObject>();
    bytes->bytes.assign(255, 'x');
    h.Post(monitor_msg::kSerialData, reinterpret_cast<std::intptr_t>(record.release()),
           reinterpret_cast<std::intptr_t>(bytes.release()));
  }
  // Wait until the session is stuck in a send: the queue stops draining.
  std::size_t before = h.Queued();
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(milliseconds(20));
    const std::size_t now = h.Queued();
    if (now == before && now > 0) break;
    before = now;
  }
  ASSERT_GT(h.Queued(), 0u) << "the camera took everything: no send blocked";
  const auto asked = steady_clock::now();
  h.Quit();
  ASSERT_TRUE(session.WaitEnded(3000));
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - asked).count(), 1000);
  EXPECT_EQ(h.Posts().back().Text(), "window 1026 0 0");
}

}  // namespace
}  // namespace corvane::test
