// The media thread's handling of its messages: stream results passed on, frames decoded and
// shown (or shed when the thread falls behind), recordings started, written, stamped, split and
// ended, and what it reports at its end. Messages are injected as the live-view session posts
// them; the recording goes to files in memory.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>

#include "corvane/core/ControlMessages.h"
#include "corvane/core/RecordStart.h"
#include "corvane/media/JpegFrame.h"
#include "corvane/record/MediaWorker.h"
#include "tests/corvane/record/RecordTestSupport.h"

namespace corvane::test {
namespace {

constexpr std::uint32_t kMarch7 = 1236434709;  // 2009-03-07 14:05:09 UTC

std::atomic<int> g_framesFreed{0};
struct CountedVideoFrame : VideoFrame {
  ~CountedVideoFrame() override { ++g_framesFreed; }
};

struct Post {
  unsigned message;
  std::intptr_t w, l;
  bool operator==(const Post& o) const { return message == o.message && w == o.w && l == o.l; }
};
std::ostream& operator<<(std::ostream& os, const Post& p) {
  return os << "{" << p.message << ", " << p.w << ", " << p.l << "}";
}

class FakeOutput : public MediaOutput {
 public:
  std::vector<Post> posts;
  int draws = 0;
  unsigned throwOn = 0;  // the next post of this message throws std::bad_alloc (an injected failure)
  void PostToWindow(unsigned message, std::intptr_t w, std::intptr_t l) override {
    if (message != 0 && message == throwOn) {
      throwOn = 0;
      throw std::bad_alloc();
    }
    posts.push_back({message, w, l});
  }
  void DrawVideo() override { ++draws; }
};

class Media : public ::testing::Test {
 protected:
  void SetUp() override { UseUtc(); }

  MediaWorker& Worker() {
    if (!worker_) worker_ = std::make_unique<MediaWorker>(state, output, files, limits);
    return *worker_;
  }
  void Send(unsigned message, std::intptr_t w = 0, std::intptr_t l = 0) { Worker().Handle(message, w, l); }
  // A camera frame posted by the session: the counter goes up with the post.
  void Frame(const Bytes& jpeg, std::uint32_t timeStamp, bool live = true, std::uint32_t time = kMarch7) {
    auto* frame = new CountedVideoFrame();
    frame->data = jpeg;
    frame->time = time;
    frame->time_stamp = timeStamp;
    ++state.FramesInFlight;
    EXPECT_TRUE(state.Shared->MediaQueue.Charge(HeldBytes(*frame)));
    Send(media_msg::kVideoFrame, reinterpret_cast<std::intptr_t>(frame), live ? 1 : 0);
  }
  void Audio(std::uint32_t timeStamp, std::size_t bytes = 640) {
    auto* frame = new AudioFrame();
    frame->data.assign(bytes, 0x21);
    frame->time_stamp = timeStamp;
    EXPECT_TRUE(state.Shared->MediaQueue.Charge(HeldBytes(*frame)));
    Send(media_msg::kAudioFrame, reinterpret_cast<std::intptr_t>(frame), 1);
  }
  void Record(const std::string& path, std::uint32_t request) {
    Send(media_msg::kStartRecording, reinterpret_cast<std::intptr_t>(new RecordStart(path, request)));
  }
  std::int16_t ShownWidth() {
    std::lock_guard<std::mutex> lock(state.FrameLock);
    return state.Picture.image ? state.Picture.width : 0;
  }
  std::vector<Bytes> RecordedPictures(const std::string& file) {
    const AviInfo info = ReadAvi(files.files[file]);
    EXPECT_TRUE(info.ok) << file;
    for (std::size_t i = 0; i < info.streams.size(); ++i)
      if (info.streams[i].type == "vids") return info.Samples("0" + std::to_string(i) + "dc");
    return {};
  }

  ControlState state;
  FakeOutput output;
  MemoryFiles files;
  MediaLimits limits;
  std::unique_ptr<MediaWorker> worker_;
};

TEST_F(Media, StreamResultsArePassedOnAndFramesOfStreamsThatAreOffDropped) {
  const Bytes jpeg = CameraJpeg(64, 48, 1);
  const int freedBefore = g_framesFreed;
  Frame(jpeg, 0);  // video is not on yet
  EXPECT_EQ(ShownWidth(), 0);
  Send(media_msg::kVideoStartResult, -5);
  Frame(jpeg, 4);
  EXPECT_EQ(ShownWidth(), 0);
  Send(media_msg::kVideoStartResult, 0);
  Send(media_msg::kAudioStartResult, -2, 0);
  Send(media_msg::kAudioStartResult, 0, 0);
  Send(media_msg::kAudioStopped, -6);
  Send(1099, 1, 2);  // not a message of this thread
  EXPECT_EQ(output.posts, (std::vector<Post>{{1027, -5, 0}, {1027, 0, 0}, {1030, -2, 0}, {1030, 0, 0}, {1031, -6, 0}}));
  EXPECT_EQ(g_framesFreed - freedBefore, 2);
  EXPECT_EQ(state.FramesInFlight.load(), 0);
}

TEST_F(Media, LiveFramesAreDecodedShownAndSizeChangesReported) {
  Send(media_msg::kVideoStartResult, 0);
  output.posts.clear();
  const Bytes small = CameraJpeg(64, 48, 1), large = CameraJpeg(160, 120, 2);
  state.ImageReversal = 1;  // the shown picture follows the property, top row first
  Frame(small, 0);
  Frame(small, 4);
  Frame(large, 8);
  EXPECT_EQ(output.posts, (std::vector<Post>{{1046, 64, 48}, {1046, 160, 120}}));
  EXPECT_EQ(output.draws, 3);
  std::uint8_t* expected = nullptr;
  std::uint16_t w = 0, h = 0;
  ASSERT_TRUE(DecodeJpegFrame(large.data(), static_cast<std::uint32_t>(large.size()), &expected, &w, &h, true, false));
  {
    std::lock_guard<std::mutex> lock(state.FrameLock);
    ASSERT_TRUE(state.Picture.image && state.Picture.frame);
    EXPECT_EQ(state.Picture.width, 160);
    EXPECT_EQ(state.Picture.height, 120);
    EXPECT_EQ(state.Picture.frame->data, large);
    EXPECT_EQ(0, std::memcmp(state.Picture.image.get(), expected, 160 * 120 * 3));
  }
  FreeJpegImage(expected);
  // Video stopped: the picture is cleared and the window repainted black.
  Send(media_msg::kVideoStopped, 0);
  EXPECT_EQ(ShownWidth(), 0);
  EXPECT_EQ(output.draws, 4);
  EXPECT_EQ(output.posts.back(), (Post{1028, 0, 0}));
}

TEST_F(Media, FramesThatAreNotShown) {
  const Bytes good = CameraJpeg(64, 48, 1);
  Bytes noHeader = good;
  noHeader[2] = 0x00;  // the segments no longer add up
  Bytes refused = good;
  refused[583] = 0x11;  // luma sampled 1x1 in the frame header: readable, but the decoder refuses it
  const struct {
    const char* name;
    Bytes jpeg;
    bool live;
    int waiting;  // frames still in flight behind this one
  } cases[] = {
      {"no readable frame header", noHeader, true, 0},
      {"refused by the decoder", refused, true, 0},
      {"not live (released early by the session)", good, false, 0},
      {"six more frames waiting: the thread sheds work", good, true, 6},
  };
  for (const auto& c : cases) {
    ControlState fresh;
    FakeOutput out;
    MediaWorker worker(fresh, out, files, limits);
    worker.Handle(media_msg::kVideoStartResult, 0, 0);
    fresh.FramesInFlight = c.waiting;
    auto* frame = new VideoFrame();
    frame->data = c.jpeg;
    ++fresh.FramesInFlight;
    worker.Handle(media_msg::kVideoFrame, reinterpret_cast<std::intptr_t>(frame), c.live);
    EXPECT_EQ(out.draws, 0) << c.name;
    EXPECT_EQ(fresh.FramesInFlight.load(), c.waiting) << c.name;
    std::lock_guard<std::mutex> lock(fresh.FrameLock);
    EXPECT_FALSE(fresh.Picture.image) << c.name;
  }
  // Five waiting is not yet behind.
  Send(media_msg::kVideoStartResult, 0);
  state.FramesInFlight = 5;
  Frame(good, 0);
  EXPECT_EQ(ShownWidth(), 64);
}

// Two controls in one process: one whose media thread is far behind does not make the other
// shed its frames, and each thread counts down only its own frames.
TEST_F(Media, FramesInFlightAreCountedPerControl) {
  const Bytes jpeg = CameraJpeg(64, 48, 1);
  ControlState behind;
  FakeOutput behindOut;
  MediaWorker behindWorker(behind, behindOut, files, limits);
  behindWorker.Handle(media_msg::kVideoStartResult, 0, 0);
  Send(media_msg::kVideoStartResult, 0);
  behind.FramesInFlight = 20;
  Frame(jpeg, 0);
  EXPECT_EQ(ShownWidth(), 64);
  EXPECT_EQ(state.FramesInFlight.load(), 0);
  EXPECT_EQ(behind.FramesInFlight.load(), 20);
  auto* frame = new VideoFrame();
  frame->data = jpeg;
  behindWorker.Handle(media_msg::kVideoFrame, reinterpret_cast<std::intptr_t>(frame), 1);
  EXPECT_EQ(behind.FramesInFlight.load(), 19);
  EXPECT_EQ(behindOut.draws, 0);  // 19 still waiting: not shown
  EXPECT_EQ(state.FramesInFlight.load(), 0);
}

// The session charges the media queue's bound for every frame it posts; whatever the thread
// then does with a frame, taking it gives the charge back, or the queue would seem full for good.
TEST_F(Media, EveryFrameTakenGivesBackWhatTheQueueWasCharged) {
  const Bytes jpeg = CameraJpeg(64, 48, 1);
  const QueueBudget& queue = state.Shared->MediaQueue;
  Frame(jpeg, 1);  // video is off
  Audio(1);        // audio is off
  EXPECT_EQ(queue.Held(), 0u);
  Send(media_msg::kVideoStartResult, 0);
  Send(media_msg::kAudioStartResult, 0);
  Frame(jpeg, 2);                 // shown
  Frame(Bytes{1, 2, 3}, 3);       // no frame header
  Frame(jpeg, 4, false);          // not live
  Audio(4);                       // not recording
  EXPECT_EQ(queue.Held(), 0u);
  Record("cam.avi", 1);
  Frame(jpeg, 5);
  Audio(5);
  EXPECT_EQ(queue.Held(), 0u);
  EXPECT_EQ(queue.Dropped(), 0u);
}

// A full queue marks its oldest waiting picture to be skipped (the session keeps the newest
// back for it): the media thread drops the next picture it takes, neither recorded nor shown,
// and goes on with the newer ones.
TEST_F(Media, TheOldestWaitingPictureOfAFullQueueIsSkipped) {
  QueueBudget& queue = state.Shared->MediaQueue;
  Send(media_msg::kVideoStartResult, 0);
  Record("cam.avi", 1);
  const Bytes oldest = CameraJpeg(64, 48, 0), newer = CameraJpeg(64, 48, 1);
  queue.DropOldest();
  Frame(oldest, 100);
  EXPECT_EQ(ShownWidth(), 0);
  EXPECT_EQ(output.draws, 0);
  Frame(newer, 104);
  EXPECT_EQ(output.draws, 1);
  {
    std::lock_guard<std::mutex> lock(state.FrameLock);
    ASSERT_TRUE(state.Picture.frame);
    EXPECT_EQ(state.Picture.frame->data, newer);
  }
  Send(media_msg::kStopRecording);
  EXPECT_EQ(RecordedPictures("cam.Avi"), std::vector<Bytes>{newer});
  EXPECT_EQ(queue.Held(), 0u);
  EXPECT_EQ(queue.Skips(), 0u);
  EXPECT_EQ(queue.Dropped(), 1u);  // counted once, when it was marked
  EXPECT_EQ(state.FramesInFlight.load(), 0);
}

TEST_F(Media, RecordingStartsOnlyWithAStreamOnAndRepliesCarryTheRequest) {
  Record("C:\\rec\\cam.avi", 7);  // neither stream on
  Send(media_msg::kStopRecording);  // idle: nothing
  Send(media_msg::kVideoStartResult, 0);
  Record("C:\\rec\\.avi", 8);  // empty name
  Record("C:\\rec\\cam.avi", 9);
  Record("C:\\rec\\other.avi", 10);  // already recording
  Send(media_msg::kStopRecording);
  Send(media_msg::kStopRecording);
  EXPECT_EQ(output.posts, (std::vector<Post>{{1042, -11, 7}, {1027, 0, 0}, {1042, -9, 8}, {1042, 0, 9}, {1042, -11, 10},
                                             {1043, 0, 9}}));
  EXPECT_TRUE(files.created.empty());  // no frame came: no file
}

TEST_F(Media, UnstampedRecordingWritesTheCameraBytesOfEveryFrame) {
  Send(media_msg::kVideoStartResult, 0);
  Record("cam.avi", 1);
  std::vector<Bytes> sent;
  for (int i = 0; i < 4; ++i) sent.push_back(CameraJpeg(64, 48, i));
  Frame(sent[0], 100);
  Frame(sent[1], 104, false);  // recorded, not shown
  state.FramesInFlight = 8;     // behind: not decoded, still recorded
  Frame(sent[2], 108);
  state.FramesInFlight = 0;
  Frame(sent[3], 112);
  Send(media_msg::kStopRecording);
  EXPECT_EQ(files.created, std::vector<std::string>{"cam.Avi"});
  EXPECT_EQ(RecordedPictures("cam.Avi"), sent);
  EXPECT_EQ(output.draws, 2);
  EXPECT_EQ(output.posts.back(), (Post{1043, 0, 1}));
}

TEST_F(Media, StreamChangesSplitTheRecordingAndEndIt) {
  Send(media_msg::kAudioStartResult, 0);
  Record("cam.avi", 3);
  Audio(100);
  Audio(104);
  Send(media_msg::kVideoStartResult, 0);  // closes the audio-only part
  Frame(CameraJpeg(64, 48, 0), 108);
  Audio(108);
  Send(media_msg::kVideoStopped, 0);  // audio still on: the recording goes on in a new part
  Audio(112);
  Send(media_msg::kAudioStopped, 0);  // nothing left on: the recording ends
  EXPECT_EQ(files.created, (std::vector<std::string>{"cam.Avi", "cam_1.Avi", "cam_2.Avi"}));
  const AviInfo part1 = ReadAvi(files.files["cam_1.Avi"]);
  ASSERT_EQ(part1.streams.size(), 2u);
  EXPECT_EQ(part1.streams[0].type, "vids");  // the first to arrive creates its stream first
  EXPECT_EQ(ReadAvi(files.files["cam_2.Avi"]).streams.size(), 1u);
  EXPECT_EQ(output.posts, (std::vector<Post>{{1030, 0, 0}, {1042, 0, 3}, {1027, 0, 0}, {1046, 64, 48}, {1028, 0, 0},
                                             {1031, 0, 0}, {1043, 0, 3}}));
  // Audio frames after the end are not recorded.
  Audio(116);
  EXPECT_EQ(files.created.size(), 3u);
}

TEST_F(Media, AFileThatCannotBeCreatedEndsTheRecordingAndTheFrameIsStillShown) {
  files.refused = {"cam.Avi"};
  Send(media_msg::kVideoStartResult, 0);
  Record("cam.avi", 5);
  Frame(CameraJpeg(64, 48, 0), 0);
  EXPECT_EQ(output.posts, (std::vector<Post>{{1027, 0, 0}, {1042, 0, 5}, {1043, -8, 5}, {1046, 64, 48}}));
  EXPECT_EQ(ShownWidth(), 64);
  Send(media_msg::kStopRecording);  // already ended: nothing
  EXPECT_EQ(output.posts.size(), 4u);
}

// A failure while a frame is handled ends the running recording with a file error (its part
// closed and readable); the thread goes on showing the next frames.
TEST_F(Media, AFailureWhileAFrameIsHandledEndsTheRecordingWithAFileError) {
  Send(media_msg::kVideoStartResult, 0);
  Record("cam.avi", 6);
  output.throwOn = 1046;  // the report of the first picture's size
  const Bytes first = CameraJpeg(64, 48, 0);
  Frame(first, 100);
  EXPECT_EQ(output.posts, (std::vector<Post>{{1027, 0, 0}, {1042, 0, 6}, {1043, -8, 6}}));
  EXPECT_EQ(RecordedPictures("cam.Avi"), std::vector<Bytes>{first});
  Frame(CameraJpeg(80, 48, 1), 104);
  EXPECT_EQ(ShownWidth(), 80);
  EXPECT_EQ(files.created.size(), 1u);  // recording ended: nothing more written
  Send(media_msg::kStopRecording);      // already ended: nothing
  EXPECT_EQ(output.posts.back(), (Post{1046, 80, 48}));
}

// A part whose close throws still ends its recording with a report: whatever ends the
// recording, the host hears of its end once, with the file error.
TEST_F(Media, ARecordingWhosePartCannotBeClosedStillReportsItsEnd) {
  const struct {
    const char* name;
    std::function<void()> end;
    std::vector<Post> posts;  // after the recording was started and written
  } cases[] = {
      {"stop request", [this] { Send(media_msg::kStopRecording); }, {{1043, -8, 4}}},
      {"thread end", [this] { Worker().Quit(); }, {{1043, -8, 4}, {1031, 0, 0}}},
      {"audio stopped", [this] { Send(media_msg::kAudioStopped, 0); }, {{1031, 0, 0}, {1043, -8, 4}}},
      {"video started", [this] { Send(media_msg::kVideoStartResult, 0); }, {{1027, 0, 0}, {1043, -8, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    worker_.reset();
    files = MemoryFiles();
    Send(media_msg::kAudioStartResult, 0);
    Record("cam.avi", 4);
    Audio(100);
    ASSERT_EQ(files.created, std::vector<std::string>{"cam.Avi"});
    output.posts.clear();
    files.closeThrows = true;
    c.end();
    EXPECT_EQ(output.posts, c.posts);
    files.closeThrows = false;
    Send(media_msg::kStopRecording);  // ended once: nothing more
    EXPECT_EQ(output.posts, c.posts);
  }
}

TEST_F(Media, TheThreadsEndReportsWhatWasRunning) {
  Send(media_msg::kVideoStartResult, 0);
  Send(media_msg::kAudioStartResult, 0);
  Record("cam.avi", 2);
  Frame(CameraJpeg(64, 48, 0), 0);
  output.posts.clear();
  Worker().Quit();
  EXPECT_EQ(output.posts, (std::vector<Post>{{1043, 0, 2}, {1028, 0, 0}, {1031, 0, 0}}));
  EXPECT_EQ(ShownWidth(), 0);
  EXPECT_EQ(RecordedPictures("cam.Avi").size(), 1u);  // the part was closed whole
}

TEST_F(Media, StampedRecordingCodesThePictureAgainAndShedsFramesWhenBehind) {
  state.RecordOSD = 1;
  Send(media_msg::kVideoStartResult, 0);
  Record("cam.avi", 1);
  const Bytes camera = CameraJpeg(320, 240, 0);
  Frame(camera, 0);
  state.FramesInFlight = 6;  // behind: neither recorded nor shown
  Frame(camera, 4);
  state.FramesInFlight = 0;
  Send(media_msg::kStopRecording);
  const std::vector<Bytes> pictures = RecordedPictures("cam.Avi");
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_NE(pictures[0], camera);
  // The shown frame is the stamped one (snapshots take it); the shown picture is not stamped.
  std::lock_guard<std::mutex> lock(state.FrameLock);
  EXPECT_EQ(state.Picture.frame->data, pictures[0]);
  EXPECT_EQ(output.draws, 1);
}

TEST_F(Media, APictureWhoseCodedFormDoesNotFitIsRecordedAsTheCameraSentIt) {
  limits.encoderOutput = 700;  // room for the header and little more
  state.RecordOSD = 1;
  Send(media_msg::kVideoStartResult, 0);
  Record("cam.avi", 1);
  const Bytes camera = CameraJpeg(320, 240, 0);
  Frame(camera, 0);
  Send(media_msg::kStopRecording);
  EXPECT_EQ(RecordedPictures("cam.Avi"), std::vector<Bytes>{camera});
  EXPECT_EQ(ShownWidth(), 320);
}

#ifndef _WIN32
TEST_F(Media, StampedPicturesDecodeWithDjpegAndShowTheTime) {
  if (std::system("djpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg not installed";
  state.RecordOSD = 1;
  Send(media_msg::kVideoStartResult, 0);
  Record("cam.avi", 1);
  // Sides that are multiples of 16 and sides that are not keep the stamp.
  const struct {
    int width, height;
    std::uint32_t time;
    const char* text;
  } cases[] = {{320, 240, kMarch7, "2009-03-07 14:05:09"},
               {200, 150, kMarch7 + 3600 * 24 * 250 + 61, "2009-11-12 14:06:10"},
               {176, 144, 1256552121, "2009-10-26 10:15:21"}};
  std::uint32_t t = 0;
  for (const auto& c : cases) Frame(CameraJpeg(c.width, c.height, 3), t += 4, true, c.time);
  Send(media_msg::kStopRecording);
  const std::string dir = ScratchFolder("stamp");
  const char* parts[] = {"cam.Avi", "cam_1.Avi", "cam_2.Avi"};
  for (int i = 0; i < 3; ++i) {
    const std::vector<Bytes> pictures = RecordedPictures(parts[i]);
    ASSERT_EQ(pictures.size(), 1u) << parts[i];
    const std::string jpg = dir + std::to_string(i) + ".jpg";
    FILE* f = std::fopen(jpg.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(pictures[0].data(), 1, pictures[0].size(), f);
    std::fclose(f);
    std::vector<std::uint8_t> luma;
    int width = 0, height = 0;
    ASSERT_TRUE(DjpegLuma(jpg, luma, width, height)) << jpg;
    EXPECT_EQ(width, cases[i].width);
    EXPECT_EQ(height, cases[i].height);
    EXPECT_EQ(ReadStamp(luma, width, height), cases[i].text) << parts[i];
  }
}
#endif

}  // namespace
}  // namespace corvane::test
