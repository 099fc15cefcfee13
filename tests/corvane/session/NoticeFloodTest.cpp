// A camera that sends its notices (image settings, alarms, the other-devices table) as fast as it
// can: the session posts them to the window at a pace, each newer value replacing an older one of
// its kind that still waits, every alarm start and end reaching the window in order (bounded),
// and what waits reaching the window before the session's end.
#include <gtest/gtest.h>

#include <map>

#include "corvane/core/ParamBlocks.h"
#include "corvane/session/NoticeGate.h"
#include "tests/corvane/session/FakeLiveViewIo.h"

namespace corvane::test {
namespace {

struct Posted {
  unsigned message;
  std::intptr_t w, l;
};

TEST(NoticeGate, PacesPostsAndKeepsTheNewestOfEachKey) {
  std::vector<Posted> posted;
  NoticeGate gate([&](unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr) { posted.push_back({m, w, l}); },
                  2, 10);  // two at once, then ten a second
  gate.Offer(0, 1, 100, 1, 0);
  gate.Offer(0, 2, 200, 1, 0);
  gate.Offer(0, 1, 100, 2, 0);  // waits
  gate.Offer(0, 2, 200, 2, 0);  // waits behind it
  gate.Offer(0, 1, 100, 3, 0);  // replaces value 2
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(gate.Waiting(), 2u);
  EXPECT_EQ(gate.Replaced(), 1u);
  gate.Flush(99);  // not a whole notice earned yet
  EXPECT_EQ(posted.size(), 2u);
  gate.Flush(100);  // one: the key that waited first, with its newest value
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[2].message, 100u);
  EXPECT_EQ(posted[2].w, 3);
  gate.Flush(10000);  // long quiet: the credit is capped at the burst
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[3].w, 2);
  for (int i = 0; i < 5; ++i) gate.Offer(10000, 10 + i, 300, i, 0);
  EXPECT_EQ(posted.size(), 5u);  // one credit was left of the burst
  gate.FlushAll();  // before an end: all of it, whatever the pace
  EXPECT_EQ(posted.size(), 9u);
  EXPECT_EQ(posted.back().w, 4);
  EXPECT_EQ(gate.Waiting(), 0u);
}

// Alarm starts and ends are edges: none replaces another, and none is replaced by a state.
// States still keep only their newest value, in the place where their key first waited.
TEST(NoticeGate, EdgesWaitInOrderAndAreNeverReplaced) {
  std::vector<Posted> posted;
  NoticeGate gate([&](unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr) { posted.push_back({m, w, l}); },
                  1, 10);
  gate.Offer(0, 1, 100, 0, 0);  // the burst
  gate.Offer(0, 1, 100, 1, 0);
  gate.OfferEdge(0, 200, 1, 0);
  gate.OfferEdge(0, 200, 0, 0);
  gate.Offer(0, 1, 100, 2, 0);
  gate.OfferEdge(0, 200, 2, 0);
  EXPECT_EQ(gate.Waiting(), 4u);
  EXPECT_EQ(gate.Replaced(), 1u);
  for (Tick t = 100; gate.Waiting() > 0; t += 100) gate.Flush(t);
  std::vector<std::pair<unsigned, std::intptr_t>> order;
  for (const Posted& p : posted) order.emplace_back(p.message, p.w);
  EXPECT_EQ(order, (std::vector<std::pair<unsigned, std::intptr_t>>{{100, 0}, {100, 2}, {200, 1}, {200, 0}, {200, 2}}));
  EXPECT_EQ(gate.EdgesDropped(), 0u);
}

// Past kEdgesWaiting the oldest waiting edge is dropped: the window gets the newest edges in the
// camera's order, and the last one it gets is the camera's last.
TEST(NoticeGate, EdgesPastTheBoundDropTheOldest) {
  std::vector<Posted> posted;
  NoticeGate gate([&](unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr) { posted.push_back({m, w, l}); },
                  0, 10);  // nothing goes before the end
  const std::size_t offered = kEdgesWaiting + 5;
  for (std::size_t i = 0; i < offered; ++i) gate.OfferEdge(0, 200, static_cast<std::intptr_t>(i), 0);
  gate.Offer(0, 1, 100, 7, 0);
  EXPECT_EQ(gate.Waiting(), kEdgesWaiting + 1);
  EXPECT_EQ(gate.EdgesDropped(), 5u);
  gate.FlushAll();
  ASSERT_EQ(posted.size(), kEdgesWaiting + 1);
  for (std::size_t i = 0; i < kEdgesWaiting; ++i) EXPECT_EQ(posted[i].w, static_cast<std::intptr_t>(i + 5)) << i;
  EXPECT_EQ(posted.back().message, 100u);
  // The bound counts what waits now, not what waited once.
  for (std::size_t i = 0; i < kEdgesWaiting; ++i) gate.OfferEdge(0, 200, 1, 0);
  EXPECT_EQ(gate.EdgesDropped(), 5u);
}

// Forty image-value changes use up the burst; an alarm's start and its end then arrive in the same
// read. The window gets both, start first, whether the pace lets them go or the session ends.
TEST(NoticeFlood, AnAlarmsStartAndEndBehindOtherNoticesBothReachTheWindowInOrder) {
  for (bool end : {false, true}) {
    SCOPED_TRACE(end ? "the session ends" : "the pace lets them go");
    DrivenSession s;
    s.LogIn();
    for (int i = 0; i < 40; ++i)
      s.Control(MOO_CMD_IMAGE_PARAM_CHANGED, Payload().U8(static_cast<std::uint8_t>(1 + i % 4)).U8(static_cast<std::uint8_t>(i)));
    s.Control(MOO_CMD_ALARM, Payload().U8(1).U16(1).U16(2).U16(3).U16(4));
    s.Control(MOO_CMD_ALARM, Payload().U8(0).U16(1).U16(2).U16(3).U16(4));
    ASSERT_GT(s.session.NoticesWaiting(), 2u);  // the gate is pacing
    if (end) {
      s.session.EndWith(0);
      s.session.Finish();
    } else {
      for (int turn = 0; turn < 100 && s.session.NoticesWaiting() > 0; ++turn) {
        s.io.now += 20;
        s.Turn();
      }
    }
    std::vector<std::string> alarms;
    for (const Post& p : s.io.posts)
      if (p.message == window_msg::kAlarm) alarms.push_back(p.Text());
    EXPECT_EQ(alarms, (std::vector<std::string>{"window 1050 1 67305985", "window 1050 0 67305985"}));
  }
}

// Notices that wait in the gate when the session ends reach the window, with their newest
// values, before the end report.
TEST(NoticeFlood, WaitingNoticesReachTheWindowBeforeTheEndReport) {
  DrivenSession s;
  s.LogIn();
  for (int i = 0; i < 40; ++i)
    s.Control(MOO_CMD_IMAGE_PARAM_CHANGED, Payload().U8(static_cast<std::uint8_t>(i % 3)).U8(static_cast<std::uint8_t>(i)));
  s.Control(MOO_CMD_ALARM, Payload().U8(2).U16(0).U16(0).U16(0).U16(0));
  ASSERT_EQ(s.session.NoticesWaiting(), 4u);  // three image values and the alarm
  s.io.Clear();
  s.session.EndWith(0);
  s.session.Finish();
  EXPECT_EQ(s.io.PostTexts(), (std::vector<std::string>{"window 1033 2 38", "window 1033 0 39", "window 1033 1 37",
                                                        "window 1050 2 0", "window 1026 0 0"}));
}

// Ten thousand image-setting changes, alarms and other-devices tables within one second: the
// window gets a bounded number of posts, the newest value of each, and all of it before the end.
TEST(NoticeFlood, TheWindowGetsAPacedFewWithTheNewestValuesAndThenTheEnd) {
  DrivenSession s;
  s.LogIn();
  const Bytes table(9 * 128, 0x41);
  const int sent = 10000;
  std::map<std::intptr_t, std::intptr_t> newest;
  for (int i = 0; i < sent; ++i) {
    newest[i % 3] = i & 0xFF;
    s.Control(MOO_CMD_IMAGE_PARAM_CHANGED, Payload().U8(static_cast<std::uint8_t>(i % 3)).U8(static_cast<std::uint8_t>(i)));
    s.Control(MOO_CMD_ALARM, Payload().U8(static_cast<std::uint8_t>(i & 1)).U16(1).U16(2).U16(3).U16(4));
    if (i % 10 == 0) s.Control(MOO_CMD_OTHER_DEVICES, table);
    if (i % 100 == 0) {
      s.io.now += 10;
      s.Turn();
    }
  }
  // One second of flood: the burst and a second's pace at most, a few dozen posts.
  EXPECT_LE(s.io.posts.size(), kNoticeBurst + kNoticesPerSecond + 1);
  EXPECT_LE(s.io.posts.size(), 200u);
  EXPECT_GT(s.session.NoticesReplaced(), 0u);
  EXPECT_LE(s.session.NoticesWaiting(), 4u + kEdgesWaiting);  // one per kind and index, and the alarms' edges
  s.io.Clear();
  s.session.EndWith(0);
  s.session.Finish();
  // What waited goes first, then the end.
  ASSERT_FALSE(s.io.posts.empty());
  EXPECT_EQ(s.io.posts.back().Text(), "window 1026 0 0");
  std::map<std::intptr_t, std::intptr_t> lastParam;
  std::intptr_t lastAlarm = -1;
  for (const Post& p : s.io.posts) {
    if (p.message == window_msg::kMonitorParamChanged) lastParam[p.wParam] = p.lParam;
    if (p.message == window_msg::kAlarm) lastAlarm = p.wParam;
  }
  // Each index that still waited arrives with the newest value the camera sent for it.
  for (const auto& entry : lastParam) EXPECT_EQ(entry.second, newest[entry.first]) << entry.first;
  // The alarm's edges that waited arrive, the camera's last one last.
  EXPECT_EQ(lastAlarm, (sent - 1) & 1);
}

}  // namespace
}  // namespace corvane::test
