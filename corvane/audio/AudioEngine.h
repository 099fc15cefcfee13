// The audio thread's logic without the sound devices: camera audio staged and played through two
// playback buffers, the playback volume, and talk-back captured in two buffers, coded as IMA
// ADPCM and handed to the live-view session. The platform layer (WINMM on Windows) owns the
// devices and the thread, and calls in here for each thread message.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/core/ControlState.h"
#include "corvane/core/HeapObjects.h"
#include "corvane/session/SessionClock.h"

namespace corvane {

// One playback and one capture device, each with two buffers (index 0 and 1).
class SoundDevices {
 public:
  virtual ~SoundDevices() = default;
  // The playback buffer's memory (kPlaybackBufferBytes), filled before it is written.
  virtual std::uint8_t* PlaybackBuffer(int index) = 0;
  virtual void WritePlayback(int index, std::uint32_t bytes) = 0;
  // Stops playback; the device hands back every buffer it holds (OnPlaybackDone follows).
  virtual void ResetPlayback() = 0;
  // Low 16 bits: left channel, high 16 bits: right channel.
  virtual void SetPlaybackVolume(std::uint32_t volume) = 0;
  virtual void QueueCapture(int index) = 0;
  virtual void StartCapture() = 0;
  // Stops capture; the device hands back its buffers (OnCaptureData follows, maybe with 0 bytes).
  virtual void ResetCapture() = 0;
};

// What the audio thread reports and whom it hands talk-back frames.
class AudioOutputs {
 public:
  virtual ~AudioOutputs() = default;
  virtual void PostWindow(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
  // Hands a talk-back frame to the live-view session (freed there when no session runs).
  virtual void PostTalkFrame(std::unique_ptr<AudioFrame> frame) = 0;
  // Asks the live-view session to stop talk-back: this thread ended the talk itself.
  virtual void StopSessionTalk() = 0;
  virtual Tick Now() = 0;             // the millisecond tick count
  virtual std::uint32_t Clock() = 0;  // seconds since 1970-01-01
};

class AudioEngine {
 public:
  // 8000 samples of 16 bits a second, mono: 160 bytes are 10 ms.
  static constexpr std::uint32_t kPlaybackBufferBytes = 2560;  // 160 ms
  static constexpr std::uint32_t kStagingBytes = 5120;         // 320 ms
  static constexpr std::uint32_t kCaptureBufferBytes = 640;    // 40 ms, one talk-back frame

  // `devices` is null when the computer has no playback or no capture device: camera audio is
  // then not played and talk-back cannot start, and everything else runs as usual.
  AudioEngine(SoundDevices* devices, AudioOutputs& outputs, WorkerSharedState& shared);

  // Thread messages 1030, 1031, 1032 (owns the frame in wParam), 1044, 1063 and 1064.
  void OnMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
  // A playback buffer came back from the device.
  void OnPlaybackDone(int index);
  // A capture buffer came back holding `bytesRecorded` bytes of samples.
  void OnCaptureData(int index, const std::uint8_t* samples, std::uint32_t bytesRecorded);
  // The thread ends (after the devices were closed).
  void OnQuit();

  bool HasAudio() const { return devices_ != nullptr; }
  bool Playing() const { return playing_; }
  bool Talking() const { return talking_; }
  std::uint32_t Staged() const { return static_cast<std::uint32_t>(staged_.size()); }

 private:
  void OnFrame(std::unique_ptr<AudioFrame> frame);
  void StartPlayback();
  // Moves up to one buffer of staged bytes into buffer `index` and writes it.
  void Refill(int index);
  void OnTalkStart(std::intptr_t wParam, std::intptr_t lParam);
  void OnTalkStop(std::intptr_t wParam, std::intptr_t lParam);
  // Codes one full capture buffer into a talk-back frame, queues the buffer again and hands the
  // frame on.
  void Capture(int index, const std::uint8_t* samples, std::uint32_t bytesRecorded);
  // A failure in the capture path ends the talk: its end is reported with an error and the
  // session is asked to stop it.
  void FailTalk();

  SoundDevices* devices_;
  AudioOutputs& outputs_;
  WorkerSharedState& shared_;

  bool playing_ = false;
  bool started_ = false;
  std::vector<std::uint8_t> staged_;
  bool playbackFree_[2] = {true, true};

  bool talking_ = false;
  // This thread reported the end of the talk itself: the session's stop of that talk, which
  // follows, is not reported a second time.
  bool endReported_ = false;
  bool captureInDevice_[2] = {false, false};
  std::int32_t encoderPredicted_ = 0;
  std::int32_t encoderStepIndex_ = 0;
  std::uint32_t talkSerial_ = 0;
};

}  // namespace corvane
