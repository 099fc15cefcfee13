// The audio thread's logic on a fake sound device: when playback starts and what each buffer
// gets, drops, stops that leave nothing behind, the volume, and talk-back capture with its
// coding, serials and buffers that are never queued twice; and the computer without devices.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "corvane/audio/AudioEngine.h"
#include "corvane/core/Adpcm.h"
#include "corvane/core/ControlMessages.h"

namespace corvane::test {
namespace {

// Records what the engine does to the devices as short texts: "w0:2560" (buffer 0 written with
// 2560 bytes), "reset-out", "vol:ff00ff00", "q1" (capture buffer 1 queued), "start-in", "reset-in".
class FakeDevices : public SoundDevices {
 public:
  std::vector<std::string> log;
  std::uint8_t buffers[2][AudioEngine::kPlaybackBufferBytes] = {};
  std::vector<std::uint8_t> written[2];

  std::uint8_t* PlaybackBuffer(int index) override { return buffers[index]; }
  void WritePlayback(int index, std::uint32_t bytes) override {
    log.push_back("w" + std::to_string(index) + ":" + std::to_string(bytes));
    written[index].assign(buffers[index], buffers[index] + bytes);
  }
  void ResetPlayback() override { log.push_back("reset-out"); }
  void SetPlaybackVolume(std::uint32_t v) override {
    char text[32];
    std::snprintf(text, sizeof text, "vol:%08x", v);
    log.push_back(text);
  }
  void QueueCapture(int index) override { log.push_back("q" + std::to_string(index)); }
  void StartCapture() override { log.push_back("start-in"); }
  void ResetCapture() override { log.push_back("reset-in"); }
};

class Outputs : public AudioOutputs {
 public:
  std::vector<std::string> window;
  std::vector<std::unique_ptr<AudioFrame>> talk;
  Tick tick = 777;
  void PostWindow(unsigned m, std::intptr_t w, std::intptr_t l) override {
    window.push_back(std::to_string(m) + " " + std::to_string(static_cast<long long>(w)) + " " +
                     std::to_string(static_cast<long long>(l)));
  }
  bool talkThrows = false;  // handing a talk-back frame on throws std::bad_alloc (an injected failure)
  int sessionTalkStops = 0;
  void PostTalkFrame(std::unique_ptr<AudioFrame> frame) override {
    if (talkThrows) throw std::bad_alloc();
    talk.push_back(std::move(frame));
  }
  void StopSessionTalk() override { ++sessionTalkStops; }
  Tick Now() override { return tick; }
  std::uint32_t Clock() override { return 1700000000; }
};

struct Rig {
  FakeDevices devices;
  Outputs outputs;
  WorkerSharedState shared;
  AudioEngine engine;
  explicit Rig(bool withDevices = true) : engine(withDevices ? &devices : nullptr, outputs, shared) {}
  void Frame(std::size_t bytes, std::uint8_t fill = 1) {
    auto* frame = new AudioFrame();
    frame->data.assign(bytes, fill);
    // Charged as the session charges the queue's bound; taking the frame, whatever becomes of
    // it (played, staged, dropped, no device), gives the charge back.
    EXPECT_TRUE(shared.AudioQueue.Charge(HeldBytes(*frame)));
    engine.OnMessage(audio_msg::kAudioFrame, reinterpret_cast<std::intptr_t>(frame), 1);
    EXPECT_EQ(shared.AudioQueue.Held(), 0u);
  }
  void Start() { engine.OnMessage(audio_msg::kAudioStartResult, 0, 0); }
  void Stop() { engine.OnMessage(audio_msg::kAudioStopped, 0, 0); }
  std::vector<std::string> TakeLog() {
    std::vector<std::string> out;
    out.swap(devices.log);
    return out;
  }
};

TEST(AudioPlayback, OpeningTheDevicesSetsFullVolumeAndEnablesAudio) {
  Rig r;
  EXPECT_EQ(r.TakeLog(), std::vector<std::string>{"vol:ffffffff"});
  EXPECT_EQ(r.shared.AudioEnabled, 1);
  EXPECT_EQ(r.shared.Volume, 255);
}

// Frames of one size, and when the staged audio first goes to the device.
TEST(AudioPlayback, PlaybackStartsWhenTheNextFrameWouldNotFit) {
  struct Case {
    std::size_t frameBytes;
    int framesBeforeStart;       // frames staged when both buffers are written
    std::uint32_t second;        // bytes in the second buffer
  };
  const Case cases[] = {
      {640, 8, 2560},   // 8 x 640 fill the 5120 bytes exactly
      {1024, 5, 2560},  // 5 x 1024 as well
      {1500, 3, 1940},  // 3 x 1500 = 4500; a fourth would not fit
      {2000, 2, 1440},  // 2 x 2000 = 4000
      {5120, 1, 2560},  // one frame fills the staging area
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameBytes);
    Rig r;
    r.Start();
    r.TakeLog();
    for (int i = 1; i < c.framesBeforeStart; ++i) r.Frame(c.frameBytes);
    EXPECT_TRUE(r.TakeLog().empty());
    r.Frame(c.frameBytes);
    EXPECT_EQ(r.TakeLog(), (std::vector<std::string>{"w0:2560", "w1:" + std::to_string(c.second)}));
    EXPECT_EQ(r.engine.Staged(), 0u);
    r.Frame(c.frameBytes);  // staged; written when a buffer comes back
    EXPECT_EQ(r.engine.Staged(), c.frameBytes);
  }
}

TEST(AudioPlayback, BuffersAreRefilledAsTheyComeBackAndFramesThatDoNotFitAreDropped) {
  Rig r;
  r.Start();
  for (int i = 0; i < 8; ++i) r.Frame(640, static_cast<std::uint8_t>(i));
  r.TakeLog();
  ASSERT_EQ(r.devices.written[0].size(), 2560u);
  // The first buffer holds frames 0 to 3 in order.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.devices.written[0][static_cast<std::size_t>(i) * 640], i);
  r.Frame(640, 8);
  r.engine.OnPlaybackDone(0);  // refilled at once with what is staged, even less than a buffer
  EXPECT_EQ(r.TakeLog(), std::vector<std::string>{"w0:640"});
  EXPECT_EQ(r.devices.written[0], std::vector<std::uint8_t>(640, 8));
  r.engine.OnPlaybackDone(1);  // nothing staged: the buffer is free
  EXPECT_TRUE(r.TakeLog().empty());
  for (int i = 0; i < 4; ++i) r.Frame(640, 9);  // 2560 staged and a free buffer: written at once
  EXPECT_EQ(r.TakeLog(), std::vector<std::string>{"w1:2560"});
  for (int i = 0; i < 8; ++i) r.Frame(640);  // both buffers out: staged up to 5120...
  r.Frame(640);                              // ...and the next frame is dropped
  EXPECT_EQ(r.engine.Staged(), 5120u);
  EXPECT_TRUE(r.TakeLog().empty());
}

TEST(AudioPlayback, NothingStagedBeforeAStopIsWrittenAfterIt) {
  Rig r;
  r.Start();
  for (int i = 0; i < 9; ++i) r.Frame(640, 1);  // both buffers out, 640 staged
  r.TakeLog();
  r.Stop();
  EXPECT_EQ(r.TakeLog(), std::vector<std::string>{"reset-out"});
  r.engine.OnPlaybackDone(0);  // the reset hands both buffers back
  r.engine.OnPlaybackDone(1);
  EXPECT_TRUE(r.TakeLog().empty());
  EXPECT_EQ(r.engine.Staged(), 0u);
  r.Frame(640, 2);  // not playing: dropped
  EXPECT_EQ(r.engine.Staged(), 0u);
  // A new start waits again for a full staging area, with the new stream's bytes only.
  r.Start();
  for (int i = 0; i < 7; ++i) r.Frame(640, 3);
  EXPECT_TRUE(r.TakeLog().empty());
  r.Frame(640, 3);
  EXPECT_EQ(r.TakeLog(), (std::vector<std::string>{"w0:2560", "w1:2560"}));
  EXPECT_EQ(r.devices.written[1], std::vector<std::uint8_t>(2560, 3));
}

TEST(AudioPlayback, AStartWaitsForBuffersStillOutFromTheLastStream) {
  Rig r;
  r.Start();
  for (int i = 0; i < 8; ++i) r.Frame(640);
  r.Stop();
  r.Start();  // the reset's buffers have not come back yet
  r.TakeLog();
  for (int i = 0; i < 8; ++i) r.Frame(640);
  EXPECT_TRUE(r.TakeLog().empty());  // not written twice
  r.engine.OnPlaybackDone(0);
  r.engine.OnPlaybackDone(1);
  r.Frame(640);  // the staging area is full: this one does not fit, so playback starts now
  EXPECT_EQ(r.TakeLog(), (std::vector<std::string>{"w0:2560", "w1:2560"}));
}

TEST(AudioPlayback, VolumeSetsBothChannels) {
  struct Case {
    int volume;
    const char* device;
  };
  for (const Case& c : {Case{255, "vol:ff00ff00"}, Case{0, "vol:00000000"}, Case{128, "vol:80008000"},
                        Case{1, "vol:01000100"}}) {
    Rig r;
    r.TakeLog();
    r.engine.OnMessage(audio_msg::kVolume, c.volume, 0);
    EXPECT_EQ(r.TakeLog(), std::vector<std::string>{c.device});
  }
}

TEST(TalkBack, CaptureIsCodedFromAFreshStateWithSerialsFromZero) {
  Rig r;
  r.TakeLog();
  r.engine.OnMessage(audio_msg::kTalkStartResult, 0, 0);
  EXPECT_EQ(r.TakeLog(), (std::vector<std::string>{"q0", "q1", "start-in"}));
  EXPECT_EQ(r.outputs.window, std::vector<std::string>{"1063 0 0"});
  std::vector<std::uint8_t> pcm(640);
  for (std::size_t i = 0; i < 320; ++i) {
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>((i % 16) * 2000 - 16000));
    pcm[2 * i] = static_cast<std::uint8_t>(v);
    pcm[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  r.engine.OnCaptureData(0, pcm.data(), 640);
  r.outputs.tick = 817;
  r.engine.OnCaptureData(1, pcm.data(), 600);  // a short buffer: only what was recorded
  EXPECT_EQ(r.TakeLog(), (std::vector<std::string>{"q0", "q1"}));
  ASSERT_EQ(r.outputs.talk.size(), 2u);
  // The same coding by hand, continuing the state across both buffers.
  std::vector<std::int16_t> samples(320);
  for (std::size_t i = 0; i < 320; ++i) samples[i] = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
  std::int32_t p = 0, x = 0;
  std::vector<std::uint8_t> first(160), second(150);
  AdpcmEncode(samples.data(), 640, first.data(), &p, &x);
  AdpcmEncode(samples.data(), 600, second.data(), &p, &x);
  const AudioFrame& a = *r.outputs.talk[0];
  const AudioFrame& b = *r.outputs.talk[1];
  EXPECT_EQ(a.data, first);
  EXPECT_EQ(b.data, second);
  EXPECT_EQ(a.serial, 0u);
  EXPECT_EQ(b.serial, 1u);
  EXPECT_EQ(a.time_stamp, 777u);
  EXPECT_EQ(b.time_stamp, 817u);
  EXPECT_EQ(a.time, 1700000000u);
  EXPECT_EQ(a.flag, 0);
  // A new talk-back start begins again at serial 0 and state 0.
  r.engine.OnMessage(audio_msg::kTalkStopped, 0, 0);
  r.engine.OnCaptureData(0, pcm.data(), 0);
  r.engine.OnCaptureData(1, pcm.data(), 0);
  r.engine.OnMessage(audio_msg::kTalkStartResult, 0, 0);
  r.engine.OnCaptureData(0, pcm.data(), 640);
  EXPECT_EQ(r.outputs.talk.back()->serial, 0u);
  EXPECT_EQ(r.outputs.talk.back()->data, first);
}

TEST(TalkBack, ABufferIsNeverQueuedTwice) {
  Rig r;
  std::vector<std::uint8_t> pcm(640, 0);
  r.engine.OnMessage(audio_msg::kTalkStartResult, 0, 0);
  r.engine.OnMessage(audio_msg::kTalkStopped, 0, 0);
  r.TakeLog();
  // Talk-back starts again before the stopped device handed its buffers back.
  r.engine.OnMessage(audio_msg::kTalkStartResult, 0, 0);
  EXPECT_EQ(r.TakeLog(), std::vector<std::string>{"start-in"});
  r.engine.OnCaptureData(0, pcm.data(), 0);  // the reset returns them empty: queued once again
  r.engine.OnCaptureData(1, pcm.data(), 0);
  EXPECT_EQ(r.TakeLog(), (std::vector<std::string>{"q0", "q1"}));
  EXPECT_TRUE(r.outputs.talk.empty());
  // After a stop, buffers that come back stay out of the device.
  r.engine.OnMessage(audio_msg::kTalkStopped, 7, 0);
  r.engine.OnCaptureData(0, pcm.data(), 640);
  EXPECT_EQ(r.TakeLog(), std::vector<std::string>{"reset-in"});
  EXPECT_EQ(r.outputs.window.back(), "1064 7 0");
}

// A failure in the capture path ends the talk: its end is reported with an error (TalkStatus
// goes to 0), the session is asked to stop it, and the session's stop of that talk that follows
// is not reported a second time. The next talk runs as usual.
TEST(TalkBack, AFailureInTheCapturePathEndsTheTalkWithAnError) {
  Rig r;
  const std::vector<std::uint8_t> pcm(640, 0);
  r.engine.OnMessage(audio_msg::kTalkStartResult, 0, 0);
  r.TakeLog();
  r.outputs.talkThrows = true;
  r.engine.OnCaptureData(0, pcm.data(), 640);
  EXPECT_FALSE(r.engine.Talking());
  EXPECT_EQ(r.outputs.sessionTalkStops, 1);
  EXPECT_EQ(r.outputs.window, (std::vector<std::string>{"1063 0 0", "1064 -2 0"}));
  EXPECT_EQ(r.TakeLog(), (std::vector<std::string>{"q0", "reset-in"}));
  r.engine.OnCaptureData(0, pcm.data(), 0);  // handed back by the reset: stays out
  r.engine.OnCaptureData(1, pcm.data(), 0);
  r.engine.OnMessage(audio_msg::kTalkStopped, 0, 0);  // the session's stop of the failed talk
  EXPECT_EQ(r.outputs.window.size(), 2u);
  r.outputs.talkThrows = false;
  r.engine.OnMessage(audio_msg::kTalkStartResult, 0, 0);
  r.engine.OnCaptureData(0, pcm.data(), 640);
  EXPECT_EQ(r.outputs.talk.size(), 1u);
  r.engine.OnMessage(audio_msg::kTalkStopped, 0, 0);
  EXPECT_EQ(r.outputs.window, (std::vector<std::string>{"1063 0 0", "1064 -2 0", "1063 0 0", "1064 0 0"}));
  EXPECT_EQ(r.outputs.sessionTalkStops, 1);
}

TEST(TalkBack, FailedStartAndTheThreadsEnd) {
  Rig r;
  r.TakeLog();
  r.engine.OnMessage(audio_msg::kTalkStartResult, static_cast<std::intptr_t>(-2), 0);
  EXPECT_TRUE(r.TakeLog().empty());
  EXPECT_FALSE(r.engine.Talking());
  r.engine.OnMessage(audio_msg::kTalkStartResult, 0, 0);
  r.engine.OnQuit();
  EXPECT_EQ(r.outputs.window, (std::vector<std::string>{"1063 -2 0", "1063 0 0", "1064 0 0"}));
  EXPECT_EQ(r.shared.AudioEnabled, 0);
}

TEST(NoSoundDevice, PlaysNothingStartsNoTalkBackAndStillPassesResultsOn) {
  Rig r(false);
  EXPECT_EQ(r.shared.AudioEnabled, 0);
  EXPECT_EQ(r.shared.Volume, 0);
  r.Start();
  for (int i = 0; i < 20; ++i) r.Frame(640);  // freed unplayed
  EXPECT_EQ(r.engine.Staged(), 0u);
  r.engine.OnMessage(audio_msg::kVolume, 100, 0);
  r.engine.OnMessage(audio_msg::kTalkStartResult, 0, 0);
  r.engine.OnMessage(audio_msg::kTalkStopped, 0, 0);
  r.engine.OnQuit();
  EXPECT_TRUE(r.devices.log.empty());
  EXPECT_FALSE(r.engine.Talking());
  EXPECT_EQ(r.outputs.window, (std::vector<std::string>{"1063 0 0", "1064 0 0"}));
}

}  // namespace
}  // namespace corvane::test
