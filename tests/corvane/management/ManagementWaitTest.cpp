// How the management session's thread sleeps between its turns, on a simulated clock over a real
// loopback link: it wakes for its keep-alives and its silence time-out exactly when they fall
// due, at once for a quit, and never in between.
#include <gtest/gtest.h>

#include "corvane/core/ControlMessages.h"
#include "corvane/core/ResultCodes.h"
#include "tests/corvane/management/ManagementTestSupport.h"

namespace corvane::test {
namespace {

// The tick wraps 90 s into the session.
constexpr Tick kStart = 0xFFFFFFFFu - 90000;

TEST(ManagementWait, AnIdleSessionWakesOnlyForItsKeepAlives) {
  SimulatedTime time{kStart};
  SessionRun run(time);
  run.LoggedIn();
  ASSERT_TRUE(time.WaitIdle());
  const unsigned turnsBefore = time.Turns();
  constexpr int kMinutes = 10;
  for (int minute = 1; minute <= kMinutes; ++minute) {
    SCOPED_TRACE(minute);
    const Tick due = kStart + 60000u * static_cast<Tick>(minute);
    time.RunTo(due - 1);
    ASSERT_TRUE(time.WaitIdle());
    EXPECT_TRUE(run.camera.Next(50).tag.empty()) << "a keep-alive before its time";
    time.RunTo(due);
    EXPECT_EQ(run.camera.Next().command, MO_CMD_KEEPALIVE);
    EXPECT_EQ(time.Now(), due);
    run.camera.Reply(77, {});  // the camera answers, so that it is not silent
    time.Wake();
    ASSERT_TRUE(time.WaitIdle());
  }
  // A turn sleeps up to the keep-alive, one sends it and one takes the camera's answer; no turn
  // wakes for nothing.
  EXPECT_LE(time.Turns() - turnsBefore, 3u * kMinutes);
  EXPECT_FALSE(run.done);
}

// Without a word from the camera, before and after login, the session ends 120 s after it was
// last heard (the login request before login), at that millisecond.
TEST(ManagementWait, ASilentCameraEndsTheSessionAtTheLimit) {
  for (bool login : {false, true}) {
    SCOPED_TRACE(login ? "after login" : "before login");
    SimulatedTime time{kStart};
    SessionRun run(time);
    if (login) {
      run.LoggedIn();
    } else {
      ASSERT_TRUE(run.camera.Accept());
      ASSERT_EQ(run.camera.Next().command, MO_CMD_LOGIN_REQUEST);
    }
    ASSERT_TRUE(time.WaitIdle());
    const unsigned turnsBefore = time.Turns();
    time.RunTo(kStart + 600000);
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.result, kResultTimeout);
    EXPECT_EQ(time.Now(), kStart + kSilenceLimitMs + 1);
    // After login two turns more send the keep-alive at 60 s.
    EXPECT_LE(time.Turns() - turnsBefore, login ? 4u : 2u);
  }
}

TEST(ManagementWait, AQuitEndsTheSleepAtOnce) {
  SimulatedTime time{kStart};
  SessionRun run(time);
  run.LoggedIn();
  ASSERT_TRUE(time.WaitIdle());
  const unsigned turnsBefore = time.Turns();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(time.Turns(), turnsBefore) << "the session woke with nothing to do";
  const auto asked = std::chrono::steady_clock::now();
  run.port.Quit();
  ASSERT_TRUE(run.Ended(2000));
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count(), 500);
  EXPECT_EQ(run.result, kResultOk);
  EXPECT_EQ(time.Now(), kStart);  // no time had to pass
}

}  // namespace
}  // namespace corvane::test
