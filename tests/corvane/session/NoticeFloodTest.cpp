// A camera that sends its notices (image settings, alarms, the other-devices table) as fast as it
// can: the session posts them to the window at a pace, each newer notice replacing an older one
// of its kind that still waits, and what waits reaches the window before the session's end.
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
  EXPECT_LE(s.session.NoticesWaiting(), 5u);  // one per kind and index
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
  if (lastAlarm >= 0) EXPECT_EQ(lastAlarm, (sent - 1) & 1);
}

}  // namespace
}  // namespace corvane::test
