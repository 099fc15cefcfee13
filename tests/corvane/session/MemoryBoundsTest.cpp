// What a camera that sends faster than the control takes its frames can make the control hold:
// the jitter buffer and the queues of the media and audio threads stay within their bounds of
// bytes, the frames over them are dropped and counted, and what is kept is the newest (for the
// media queue: the oldest waiting picture is skipped and the newest kept back until it fits).
#include <gtest/gtest.h>

#include "corvane/core/MemoryBounds.h"
#include "corvane/session/JitterBuffer.h"
#include "tests/corvane/session/FakeLiveViewIo.h"

namespace corvane::test {
namespace {

const Bytes kAdpcm(40, 0x17);

std::unique_ptr<VideoFrame> Frame(std::uint32_t timeStamp, std::size_t bytes) {
  auto f = std::make_unique<VideoFrame>();
  f->time_stamp = timeStamp;
  f->data.assign(bytes, 0x5A);
  return f;
}

JitterEntry Entry(std::uint32_t timeStamp, std::size_t bytes) {
  JitterEntry e;
  e.video = Frame(timeStamp, bytes);
  return e;
}

std::vector<std::uint32_t> ReleaseAll(JitterBuffer& buffer) {
  std::vector<std::uint32_t> out;
  buffer.ReleaseAll([&](JitterEntry&& e) { out.push_back(e.video->time_stamp); });
  return out;
}

// The bytes of the frames posted to the media thread, and their time stamps.
std::size_t PostedVideoBytes(const FakeLiveViewIo& io, std::vector<std::uint32_t>* stamps = nullptr) {
  std::size_t bytes = 0;
  for (const Post& p : io.posts)
    if (p.target == "media" && p.Video()) {
      bytes += HeldBytes(*p.Video());
      if (stamps) stamps->push_back(p.Video()->time_stamp);
    }
  return bytes;
}

TEST(JitterBound, TheOldestArePushedOutAndTheBytesFollowEveryRelease) {
  const std::size_t frame = 1000;
  const std::size_t held = frame + kFrameOverheadBytes;
  JitterBuffer buffer(3 * held);  // room for three frames
  for (std::uint32_t i = 0; i < 5; ++i) buffer.Insert(100 + i, 0, Entry(i, frame));
  EXPECT_EQ(buffer.Size(), 3u);
  EXPECT_EQ(buffer.Bytes(), 3 * held);
  EXPECT_EQ(buffer.Dropped(), 2u);
  // A frame due before everything held is the oldest: it goes, not one that is held.
  buffer.Insert(50, 0, Entry(99, frame));
  EXPECT_EQ(buffer.Dropped(), 3u);
  EXPECT_EQ(ReleaseAll(buffer), (std::vector<std::uint32_t>{2, 3, 4}));
  EXPECT_EQ(buffer.Bytes(), 0u);

  // Every way out gives its bytes back: after them the buffer takes three frames again.
  buffer.Insert(10, 0, Entry(10, frame));
  buffer.Insert(20, 0, Entry(20, frame));
  buffer.Insert(30, 0, Entry(30, frame));
  buffer.ReleaseVideo([](JitterEntry&&) {});
  buffer.Insert(40, 0, Entry(40, frame));
  buffer.ReleaseDue([] { return Tick{1000}; }, 0, [](JitterEntry&&) {});
  for (std::uint32_t i = 0; i < 3; ++i) buffer.Insert(50 + i, 0, Entry(50 + i, frame));
  EXPECT_EQ(buffer.Dropped(), 3u);
  EXPECT_EQ(ReleaseAll(buffer), (std::vector<std::uint32_t>{50, 51, 52}));
  // A frame larger than the whole bound is never held.
  buffer.Insert(60, 0, Entry(60, 3 * held + 1));
  EXPECT_TRUE(buffer.Empty());
  EXPECT_EQ(buffer.Dropped(), 4u);
}

// A camera that sends large frames while audio holds them in a 10-s buffer: the session keeps at
// most the jitter buffer's bound, and the newest frames.
TEST(JitterBound, TheSessionsBufferHoldsNoMoreThanItsBound) {
  DrivenSession s(10);
  s.LogIn();
  s.StartOn(monitor_msg::kStartVideo, MOO_CMD_VIDEO_START_REPLY);
  s.StartOn(monitor_msg::kStartAudio, MOO_CMD_AUDIO_START_REPLY);
  s.io.Clear();
  s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(100, 1, kAdpcm));  // the base
  const std::size_t jpeg = 512 * 1024;
  const std::uint32_t sent = 40;  // 20 MiB within the buffer time
  for (std::uint32_t i = 0; i < sent; ++i)
    s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(101 + i, 0, Bytes(jpeg, static_cast<std::uint8_t>(i))));
  EXPECT_TRUE(Released(s.io).empty());  // all within the buffer time
  s.Message(monitor_msg::kStopAudio);   // hands over everything held
  std::vector<std::uint32_t> stamps;
  const std::size_t held = PostedVideoBytes(s.io, &stamps);
  EXPECT_LE(held, kJitterBufferBytes);
  ASSERT_FALSE(stamps.empty());
  EXPECT_EQ(stamps.back(), 101 + sent - 1);  // the newest is kept
  std::size_t kept = 0;
  for (const Post& p : s.io.posts) kept += p.target == "media" && (p.Video() || p.Audio());
  EXPECT_EQ(s.session.JitterDropped(), sent + 1 - kept);  // the audio frame held too
  EXPECT_GT(s.session.JitterDropped(), 0u);
}

// Frames go straight to the media thread (no audio): while it does not take them, the queue
// fills to its bound. Then the newest picture is kept back and the oldest waiting one is marked
// to be skipped (one drop); a newer picture replaces the kept one (one drop each). Once the media
// thread takes a frame, the kept picture goes first, so the window shows the newest pictures.
TEST(QueueBound, AFullMediaQueueDropsTheOldestPictureAndKeepsTheNewest) {
  DrivenSession s;
  s.io.mediaQueue = std::make_unique<QueueBudget>(kMediaQueueBytes);
  QueueBudget& queue = *s.io.mediaQueue;
  s.LogIn();
  s.StartOn(monitor_msg::kStartVideo, MOO_CMD_VIDEO_START_REPLY);
  s.io.Clear();
  const std::size_t jpeg = 512 * 1024;
  const std::size_t held = jpeg + kFrameOverheadBytes;
  const std::uint32_t fit = static_cast<std::uint32_t>(kMediaQueueBytes / held);
  for (std::uint32_t i = 0; i < fit + 5; ++i) s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(i, 0, Bytes(jpeg, 1)));
  std::vector<std::uint32_t> stamps;
  EXPECT_EQ(PostedVideoBytes(s.io, &stamps), queue.Held());
  EXPECT_LE(queue.Held(), kMediaQueueBytes);
  EXPECT_EQ(stamps.size(), fit);
  EXPECT_EQ(queue.Dropped(), 5u);
  EXPECT_EQ(queue.Skips(), 1u);
  EXPECT_EQ(s.io.framesInFlight, static_cast<std::int32_t>(fit));  // what was not posted is not in flight
  // The media thread takes the oldest frame and skips it; the kept picture (the newest) is
  // posted at the next turn, ahead of the camera's next frame, which is kept in its turn.
  EXPECT_TRUE(queue.TakeSkip());
  EXPECT_FALSE(queue.TakeSkip());
  queue.Release(held);
  --s.io.framesInFlight;
  s.Turn();
  EXPECT_EQ(s.io.posts.back().Video()->time_stamp, fit + 4);
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(1000, 0, Bytes(jpeg, 1)));
  EXPECT_EQ(s.io.posts.back().Video()->time_stamp, fit + 4);
  EXPECT_EQ(queue.Dropped(), 6u);
  EXPECT_EQ(queue.Skips(), 1u);
  EXPECT_LE(queue.Held(), kMediaQueueBytes);
  // A post that fails gives back what it was charged: the kept picture goes (and fails) first.
  const std::size_t before = queue.Held();
  s.io.mediaPostsFail = true;
  queue.Release(held);
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(1001, 0, Bytes(jpeg, 1)));
  EXPECT_EQ(queue.Held(), before - held);
  // A picture still kept when the video stops is dropped, and counted.
  s.io.mediaPostsFail = false;
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(1002, 0, Bytes(jpeg, 1)));
  s.Data(MOV_CMD_VIDEO_FRAME, VideoFramePayload(1003, 0, Bytes(jpeg, 1)));
  const std::uint32_t dropped = queue.Dropped();
  s.Message(monitor_msg::kStopVideo);
  EXPECT_EQ(queue.Dropped(), dropped + 1);
  EXPECT_EQ(s.io.posts.back().Text(), "media " + std::to_string(media_msg::kVideoStopped) + " 0 0");
}

// Audio that is heard goes to both threads, each within its own bound.
TEST(QueueBound, AudioCopiesForTheAudioThreadAreBoundedApartFromTheMediaQueue) {
  DrivenSession s(0);  // no buffer time: each audio frame is released at the next turn
  s.io.audioQueue = std::make_unique<QueueBudget>(2 * (160 + kFrameOverheadBytes));
  s.LogIn();
  s.StartOn(monitor_msg::kStartAudio, MOO_CMD_AUDIO_START_REPLY);
  s.io.Clear();
  for (std::uint32_t i = 1; i <= 4; ++i) {
    s.Data(MOV_CMD_AUDIO_FRAME, AudioFramePayload(100 + 4 * i, i, kAdpcm));  // 160 bytes of PCM each
    s.Turn();
  }
  EXPECT_EQ(Released(s.io), (std::vector<std::string>{"A1", "a1/1", "A2", "a2/1", "a3/1", "a4/1"}));
  EXPECT_EQ(s.io.audioQueue->Dropped(), 2u);
  EXPECT_EQ(s.io.mediaQueue->Dropped(), 0u);
}

}  // namespace
}  // namespace corvane::test
